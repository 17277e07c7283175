#include <memory>

#include "shell/gtk/app.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {

std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<Plugin>("opener"); }

}  // namespace shell::gtk
