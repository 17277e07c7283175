#pragma once

#include "shell/core/context.h"

namespace context {

inline constexpr const char* PRODUCT_NAME = "Pelquin";
inline constexpr const char* VERSION = PELQUIN_VERSION;  // package.json's, from the build
inline constexpr const char* IDENTIFIER = "com.tarvenza.pelquin";

// Assembles the build-time configuration, the package, the icon and the embedded assets.
shell::Context build_app_context();

}  // namespace context
