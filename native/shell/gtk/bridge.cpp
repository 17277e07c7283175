#include "shell/gtk/bridge.h"

#include <cmath>
#include <optional>
#include <utility>

#include "shell/core/app_origin.h"
#include "shell/core/bridge_protocol.h"

namespace shell::gtk {
namespace {

constexpr const char* CHANNEL = "shell";

struct BridgeEnd {
  WebKitWebView* view;
  WindowHandle window;
  std::string proof;
  CallRouter route;
  AnswerRoute answer_to;
};

std::string text_of(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string copy(text ? text : "");
  g_free(text);
  return copy;
}

// The page's call numbers are whole numbers from 1 that a JavaScript number holds exactly.
std::optional<CallId> call_id_of(JSCValue* value) {
  constexpr double MOST = 9007199254740991.0;  // Number.MAX_SAFE_INTEGER
  if (!value || !jsc_value_is_number(value)) return std::nullopt;
  const double number = jsc_value_to_double(value);
  if (!(number >= 1 && number <= MOST) || std::floor(number) != number) return std::nullopt;
  return static_cast<CallId>(number);
}

// What the page posted: [proof, call id, call text] from the app's own script, else bare call
// text (or anything else, which reads as no text).
struct Message {
  std::string proof;
  std::optional<CallId> id;
  std::string call;
};

// What `read` makes of the array's item at the index.
template <typename Read>
auto read_item(JSCValue* array, guint index, Read read) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  auto value = read(item);
  g_object_unref(item);
  return value;
}

Message read_message(JSCValue* message) {
  if (!jsc_value_is_array(message)) return {{}, std::nullopt, text_of(message)};
  return {read_item(message, 0, text_of), read_item(message, 1, call_id_of),
          read_item(message, 2, text_of)};
}

// Only the script injected into the app's own top-level page holds the proof: a nested document
// (an object, an embed, a frame), a page of another origin, or a page script posting past
// window.__shell is refused every command.
bool from_app_page(const BridgeEnd& end, const Message& message) {
  const char* uri = webkit_web_view_get_uri(end.view);
  return message.id && uri && is_app_page(uri) && is_bridge_proof(message.proof, end.proof);
}

// Every message is done with before the handler returns: a refused one gets its reason as its
// reply's error; a call's reply is left to WebKit, which answers it with undefined as it drops it
// here, and the call's answer reaches the page later through its deliver, like an event.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& end = *static_cast<BridgeEnd*>(data);
  const Message message = read_message(value);
  auto call = parse_call(message.call);
  if (!from_app_page(end, message)) {
    const std::string refusal =
        call ? "Command " + call.value().command + " not allowed by ACL" : call.error();
    webkit_script_message_reply_return_error_message(reply, refusal.c_str());
    return TRUE;
  }
  AnswerChannel answer(json_checked(end.answer_to(*message.id)));
  if (!call) {
    answer.reject_text(call.error());
    return TRUE;
  }
  auto& [command, arguments] = call.value();
  end.route(Invocation{std::move(command), std::move(arguments), end.window, end.window->label(),
                       std::move(answer)});
  return TRUE;
}

}  // namespace

void connect_bridge(WebKitUserContentManager* manager, WebKitWebView* view, WindowHandle window,
                    std::string proof, CallRouter route, AnswerRoute answer_to) {
  auto* end = new BridgeEnd{view, std::move(window), std::move(proof), std::move(route),
                            std::move(answer_to)};
  const std::string signal = std::string("script-message-with-reply-received::") + CHANNEL;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), end,
      [](gpointer data, GClosure*) { delete static_cast<BridgeEnd*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, CHANNEL, nullptr);
}

}  // namespace shell::gtk
