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
  CallRouter route;
};

void return_on_main(WebKitScriptMessageReply* reply, JSCContext* js, std::string envelope) {
  JSCValue* value = jsc_value_new_string(js, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_object_unref(js);
  webkit_script_message_reply_unref(reply);
}

// Keeps the reply until the answer comes, from whatever thread, and settles it on the main thread.
Settle settle_later(WebKitScriptMessageReply* reply, JSCContext* js) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  return [reply, js](Outcome outcome, std::string json) {
    if (!nlohmann::json::accept(json)) {
      outcome = Outcome::Reject;
      json = R"("the command answered with invalid JSON")";
    }
    run_on_main([reply, js, envelope = answer_envelope(outcome, json)]() mutable {
      return_on_main(reply, js, std::move(envelope));
    });
  };
}

std::string message_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) return {};
  gchar* text = jsc_value_to_string(message);
  std::string copy(text ? text : "");
  g_free(text);
  return copy;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& end = *static_cast<BridgeEnd*>(data);
  AnswerChannel answer(settle_later(reply, jsc_value_get_context(message)));
  auto call = parse_call(message_text(message));
  if (!call) {
    answer.reject_text(call.error());
    return TRUE;
  }
  const char* uri = webkit_web_view_get_uri(end.view);
  if (!uri || !is_app_page(uri)) {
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
                    CallRouter route) {
  auto* end = new BridgeEnd{view, std::move(window), std::move(route)};
  const std::string signal = std::string("script-message-with-reply-received::") + CHANNEL;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), end,
      [](gpointer data, GClosure*) { delete static_cast<BridgeEnd*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, CHANNEL, nullptr);
}

}  // namespace shell::gtk
