#include "shell/gtk/bridge.h"

#include <utility>

#include "shell/core/app_origin.h"
#include "shell/core/bridge_protocol.h"
#include "shell/gtk/main_thread.h"

namespace shell::gtk {
namespace {

constexpr const char* CHANNEL = "shell";

struct BridgeEnd {
  WebKitWebView* view;
  WindowHandle window;
  std::string proof;
  CallRouter route;
};

// The replies' values are made in a context of the bridge's own, made once on the main thread
// and kept for the life of the process. WebKit drops the context that it reads a message in a
// while after the message came; a reply held longer must not keep it, since its last release
// would then destroy a JavaScriptCore VM where WebKit does not expect it.
JSCContext* reply_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}

void return_on_main(WebKitScriptMessageReply* reply, const std::string& envelope) {
  JSCValue* value = jsc_value_new_string(reply_context(), envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply);
}

// Keeps the reply until the answer comes, from whatever thread, and settles it on the main thread.
Settle settle_later(WebKitScriptMessageReply* reply) {
  webkit_script_message_reply_ref(reply);
  return [reply](Outcome outcome, std::string json) {
    if (!nlohmann::json::accept(json)) {
      outcome = Outcome::Reject;
      json = R"("the command answered with invalid JSON")";
    }
    run_on_main_soon(
        [reply, envelope = answer_envelope(outcome, json)] { return_on_main(reply, envelope); });
  };
}

std::string text_of(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string copy(text ? text : "");
  g_free(text);
  return copy;
}

std::string text_at(JSCValue* array, guint index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  std::string text = text_of(item);
  g_object_unref(item);
  return text;
}

// What the page posted: [proof, call text] from the app's own script, else bare call text (or
// anything else, which reads as no text).
struct Message {
  std::string proof;
  std::string call;
};

Message read_message(JSCValue* message) {
  if (!jsc_value_is_array(message)) return {{}, text_of(message)};
  return {text_at(message, 0), text_at(message, 1)};
}

// Only the script injected into the app's own top-level page holds the proof: a nested document
// (an object, an embed, a frame), a page of another origin, or a page script posting past
// window.__shell is refused every command.
bool from_app_page(const BridgeEnd& end, const Message& message) {
  const char* uri = webkit_web_view_get_uri(end.view);
  return uri && is_app_page(uri) && is_bridge_proof(message.proof, end.proof);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& end = *static_cast<BridgeEnd*>(data);
  AnswerChannel answer(settle_later(reply));
  const Message message = read_message(value);
  auto call = parse_call(message.call);
  if (!call) {
    answer.reject_text(call.error());
    return TRUE;
  }
  if (!from_app_page(end, message)) {
    answer.reject_text("Command " + call.value().command + " not allowed by ACL");
    return TRUE;
  }
  auto& [command, arguments] = call.value();
  end.route(Invocation{std::move(command), std::move(arguments), end.window, end.window->label(),
                       std::move(answer)});
  return TRUE;
}

}  // namespace

void connect_bridge(WebKitUserContentManager* manager, WebKitWebView* view, WindowHandle window,
                    std::string proof, CallRouter route) {
  auto* end = new BridgeEnd{view, std::move(window), std::move(proof), std::move(route)};
  const std::string signal = std::string("script-message-with-reply-received::") + CHANNEL;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), end,
      [](gpointer data, GClosure*) { delete static_cast<BridgeEnd*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, CHANNEL, nullptr);
  reply_context();  // made here, on the main thread
}

}  // namespace shell::gtk
