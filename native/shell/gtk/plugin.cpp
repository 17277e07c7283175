#include "shell/gtk/plugin.h"

#include <utility>
#include <variant>

namespace shell::gtk {

const nlohmann::json& PluginCall::arguments() const {
  static const nlohmann::json NONE;
  const auto* json = std::get_if<nlohmann::json>(&invocation.arguments);
  return json ? *json : NONE;
}

Plugin::Plugin(std::string name) : name_(std::move(name)) {}

Plugin& Plugin::command(std::string name, PluginCommand run) {
  commands_.insert_or_assign(std::move(name), std::move(run));
  return *this;
}

const PluginCommand* Plugin::find(std::string_view command) const {
  auto found = commands_.find(command);
  return found == commands_.end() ? nullptr : &found->second;
}

Plugin& Plugin::page_script(std::string script) {
  page_script_ = std::move(script);
  return *this;
}

}  // namespace shell::gtk
