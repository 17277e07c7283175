/*
 * Builds the "shell" plug-in. Its one command, open, reads the "path" argument and opens it with
 * the default handler, but only after the context's permissions admit the address.
 */
#include <memory>
#include <string>

#include "shell/gtk/application.h"
#include "shell/gtk/builder.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {
namespace {

// {path, with?}: only mail, telephone and web addresses.
void open(PluginCall& call) {
  const auto& authority = call.application.context().permissions;
  open_address(call, "path", [&authority](std::string_view target) {
    return authority.admit_shell_open(target);
  });
}

}  // namespace

std::unique_ptr<Plugin> shell_plugin() {
  auto plugin = std::make_unique<Plugin>("shell");
  plugin->command("open", open);
  return plugin;
}

}  // namespace shell::gtk
