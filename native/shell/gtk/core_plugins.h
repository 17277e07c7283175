#pragma once

#include <memory>
#include <string_view>

#include "shell/gtk/plugin.h"

namespace shell::gtk {

// The shell's own version, answered by "plugin:app|shell_version".
inline constexpr std::string_view SHELL_VERSION = "1.0.0";

// The shell's own plug-ins, present in every application.
std::unique_ptr<Plugin> event_plugin();
std::unique_ptr<Plugin> window_plugin();
std::unique_ptr<Plugin> path_plugin();
std::unique_ptr<Plugin> app_plugin();

}  // namespace shell::gtk
