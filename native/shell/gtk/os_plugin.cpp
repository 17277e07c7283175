/*
 * Registers an "os" plugin with no commands of its own.
 */
#include <memory>

#include "shell/gtk/builder.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {

std::unique_ptr<Plugin> os_plugin() { return std::make_unique<Plugin>("os"); }

}  // namespace shell::gtk
