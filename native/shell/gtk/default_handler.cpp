#include "shell/gtk/default_handler.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include "shell/gtk/plugin_arguments.h"

namespace shell::gtk {

base::Result<void> open_with_default_handler(const std::string& uri) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
  GError* error = nullptr;
  const bool opened =
      g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
  g_object_unref(launch);
  if (opened) return {};
  std::string text = error ? error->message : "the address could not be opened";
  if (error) g_error_free(error);
  return base::fail(std::move(text));
}

void open_address(PluginCall& call, std::string_view key, const AddressCheck& admit) {
  auto& answer = call.invocation.answer;
  auto address = text_argument(call.arguments(), key);
  auto program = optional_text(call.arguments(), "with");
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
