#include <memory>

#include "shell/gtk/app.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {

std::unique_ptr<Plugin> shell_plugin() { return std::make_unique<Plugin>("shell"); }

}  // namespace shell::gtk
