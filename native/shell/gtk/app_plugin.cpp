/*
 * Registers the "app" plug-in, whose four commands each answer one text from the application
 * Context as a JSON string. answer turns a plain function that picks the text into a PluginCommand
 * that resolves the call with it; the commands read no arguments.
 */
#include <memory>
#include <string>

#include "shell/core/plugin_arguments.h"
#include "shell/gtk/application.h"
#include "shell/gtk/core_plugins.h"

namespace shell::gtk {
namespace {

using Field = std::string (*)(const Context& context);

// A command that answers one text of the Context.
PluginCommand answer(Field field) {
  // A captureless lambda converts to Field, so each command holds only a function pointer.
  return [field](PluginCall& call) {
    call.invocation.answer.resolve(json_text(field(call.application.context())));
  };
}

}  // namespace

std::unique_ptr<Plugin> app_plugin() {
  auto plugin = std::make_unique<Plugin>("app");
  plugin->command("name", answer([](const Context& c) { return c.config.product_name; }))
      .command("version", answer([](const Context& c) { return c.config.version; }))
      .command("identifier", answer([](const Context& c) { return c.config.identifier; }))
      .command("shell_version", answer([](const Context&) { return std::string(SHELL_VERSION); }));
  return plugin;
}

}  // namespace shell::gtk
