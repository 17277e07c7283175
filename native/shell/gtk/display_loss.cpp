#include "shell/gtk/display_loss.h"

#include <gdk/gdkx.h>

#include <cstdio>

#include "platform/exit_registry.h"

namespace shell::gtk {
namespace {

// Runs inside Xlib, on the thread whose call found the connection gone; it must not return.
int end_on_lost_display(Display* display) {
  std::fprintf(stderr, "Lost the connection to the display %s\n", DisplayString(display));
  platform::clean_up_and_exit_now(LOST_DISPLAY_EXIT_CODE);
}

}  // namespace

void end_cleanly_on_display_loss() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(end_on_lost_display);
}

}  // namespace shell::gtk
