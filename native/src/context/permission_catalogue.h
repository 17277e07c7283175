#pragma once

#include <string>
#include <string_view>

#include "shell/core/permissions.h"

namespace context {

// The shell's own command that answers its version.
inline constexpr std::string_view SHELL_VERSION_COMMAND = "shell_version";

// "allow-" or "deny-" followed by the command with each "_" written "-".
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

// The permissions of every plug-in the app is built with.
shell::PermissionCatalogue build_permission_catalogue();

}  // namespace context
