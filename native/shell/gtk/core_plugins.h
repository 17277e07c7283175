#pragma once

#include <memory>

#include "shell/gtk/plugin.h"

namespace shell::gtk {

// The shell's own plug-ins, present in every application.
std::unique_ptr<Plugin> event_plugin();
std::unique_ptr<Plugin> window_plugin();

}  // namespace shell::gtk
