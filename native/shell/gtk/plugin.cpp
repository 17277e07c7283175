/*
 * Backs the plug-in types: a call's JSON arguments, a plug-in's command table keyed by name and
 * its page script, and the shared opener of addresses. Commands are registered with chained calls,
 * looked up through find, and each receives a PluginCall whose answer it settles.
 */
#include "shell/gtk/plugin.h"

#include <utility>
#include <variant>

#include "shell/core/plugin_arguments.h"
#include "shell/gtk/default_handler.h"

namespace shell::gtk {

const nlohmann::json& PluginCall::arguments() const {
  // One shared null value, so a call that sent raw bytes still yields a reference that lives past
  // the call.
  static const nlohmann::json NONE;
  const auto* json = std::get_if<nlohmann::json>(&invocation.arguments);
  return json ? *json : NONE;
}

Plugin::Plugin(std::string name) : name_(std::move(name)) {}

Plugin& Plugin::command(std::string name, PluginCommand run) {
  // A second registration under the same name replaces the first.
  commands_.insert_or_assign(std::move(name), std::move(run));
  return *this;
}

const PluginCommand* Plugin::find(std::string_view command) const {
  // The std::less<> comparator lets a string_view be looked up without building a std::string.
  auto found = commands_.find(command);
  return found == commands_.end() ? nullptr : &found->second;
}

Plugin& Plugin::page_script(std::string script) {
  page_script_ = std::move(script);
  return *this;
}

void open_address(PluginCall& call, std::string_view key, const AddressCheck& admit) {
  auto& answer = call.invocation.answer;
  auto address = text_argument(call.arguments(), key);
  auto program = optional_text(call.arguments(), "with");
  // Checks run in this order: a bad address, a bad "with", any named program, then the admission
  // check. The first failure is the answer, and nothing is opened.
  if (!address) return answer.reject_text(address.error());
  if (!program) return answer.reject_text(program.error());
  if (program.value()) return answer.reject_text("opening with a named program is not supported");
  if (auto admitted = admit(address.value()); !admitted)
    return answer.reject_text(admitted.error());
  auto opened = open_with_default_handler(address.value());
  if (!opened) return answer.reject_text(opened.error());
  answer.resolve("null");
}

}  // namespace shell::gtk
