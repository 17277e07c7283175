/*
 * Asks GIO to launch the application registered for the address, using GDK's launch context for
 * the default display, and turns a failed launch into a failure carrying GLib's message.
 */
#include "shell/gtk/default_handler.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

namespace shell::gtk {

base::Result<void> open_with_default_handler(const std::string& uri) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
  GError* error = nullptr;
  const bool opened =
      g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
  g_object_unref(launch);
  if (opened) return {};
  // When GIO reports failure without an error, a fixed message is given instead.
  std::string text = error ? error->message : "the address could not be opened";
  if (error) g_error_free(error);
  return base::fail(std::move(text));
}

}  // namespace shell::gtk
