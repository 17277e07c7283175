#include <string>

#include "shell/gtk/app_window.h"
#include "shell/gtk/application.h"
#include "shell/gtk/core_plugins.h"

namespace shell::gtk {
namespace {

// The window named by the "label" argument, else the calling one.
AppWindow* target_window(PluginCall& call) {
  auto label = call.arguments().find("label");
  if (label == call.arguments().end() || !label->is_string()) return &call.window;
  return call.application.find_window(label->get_ref<const std::string&>());
}

void destroy(PluginCall& call) {
  AppWindow* window = target_window(call);
  if (!window) return call.invocation.answer.reject_text("no window has that label");
  window->destroy();
  call.invocation.answer.resolve("null");
}

}  // namespace

std::unique_ptr<Plugin> window_plugin() {
  auto plugin = std::make_unique<Plugin>("window");
  plugin->command("destroy", destroy);
  return plugin;
}

}  // namespace shell::gtk
