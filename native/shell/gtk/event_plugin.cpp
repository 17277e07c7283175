/*
 * Serves the page's event commands: registering and removing listener ids on the calling window,
 * and emitting an event with its payload to every window or only to the windows with one label.
 * Each command checks its arguments before touching any window and answers once.
 */
#include <string>

#include "shell/core/events.h"
#include "shell/core/plugin_arguments.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/application.h"
#include "shell/gtk/core_plugins.h"

namespace shell::gtk {
namespace {

base::Result<std::string> event_name(const nlohmann::json& arguments) {
  auto event = text_argument(arguments, "event");
  // A missing event and a malformed name give the same message.
  if (!event || !is_valid_event_name(event.value()))
    return base::fail(std::string("invalid event name"));
  return event;
}

base::Result<ListenerId> listener_id(const nlohmann::json& arguments, std::string_view key) {
  auto id = number_argument(arguments, key);
  // Any error from the argument is replaced by one fixed text.
  if (!id) return base::fail(std::string("invalid listener id"));
  return id;
}

std::string payload_text(const nlohmann::json& arguments) {
  const auto* payload = argument_value(arguments, "payload");
  // A missing payload is sent as JSON null.
  return payload ? json_text(*payload) : "null";
}

// The window a target names: a label, or {"label": …}.
std::string target_label(const nlohmann::json& arguments) {
  // A text target is taken as the label, otherwise the target's label field; anything else gives
  // an empty label, which emit_to rejects.
  if (auto label = text_argument(arguments, "target")) return label.value();
  auto label = text_argument(object_argument(arguments, "target"), "label");
  return label ? label.value() : std::string();
}

void listen(PluginCall& call) {
  auto event = event_name(call.arguments());
  // listen reads the id from "handler", unlisten from "eventId".
  auto id = listener_id(call.arguments(), "handler");
  if (!event) return call.invocation.answer.reject_text(event.error());
  if (!id) return call.invocation.answer.reject_text(id.error());
  call.window.listeners().add(event.value(), id.value());
  // The answer is the same id the page passed in.
  call.invocation.answer.resolve(std::to_string(id.value()));
}

void unlisten(PluginCall& call) {
  auto event = event_name(call.arguments());
  auto id = listener_id(call.arguments(), "eventId");
  if (!event) return call.invocation.answer.reject_text(event.error());
  if (!id) return call.invocation.answer.reject_text(id.error());
  call.window.listeners().remove(event.value(), id.value());
  call.invocation.answer.resolve("null");
}

void emit_to_windows(PluginCall& call, const std::string& only_label) {
  auto event = event_name(call.arguments());
  if (!event) return call.invocation.answer.reject_text(event.error());
  auto payload = payload_text(call.arguments());
  for (auto* window : call.application.windows()) {
    // An empty label means every window.
    if (!only_label.empty() && window->label() != only_label) continue;
    // The first window that fails to take the event stops the loop and rejects the call; windows
    // before it have already received the event, later ones never do.
    if (auto sent = window->emit(event.value(), payload); !sent)
      return call.invocation.answer.reject_text(sent.error());
  }
  call.invocation.answer.resolve("null");
}

void emit(PluginCall& call) { emit_to_windows(call, {}); }

void emit_to(PluginCall& call) {
  auto label = target_label(call.arguments());
  if (label.empty()) return call.invocation.answer.reject_text("invalid event target");
  emit_to_windows(call, label);
}

}  // namespace

std::unique_ptr<Plugin> event_plugin() {
  auto plugin = std::make_unique<Plugin>("event");
  plugin->command("listen", listen)
      .command("unlisten", unlisten)
      .command("emit", emit)
      .command("emit_to", emit_to);
  return plugin;
}

}  // namespace shell::gtk
