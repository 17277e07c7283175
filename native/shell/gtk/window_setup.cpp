/*
 * Turns a window configuration into a GTK top-level window in two steps. create_gtk_window sets
 * the title, size, geometry hints, position, icon and window-manager hints on a hidden window.
 * present_gtk_window later applies the maximised and full-screen states, then shows and focuses
 * the window. Logical sizes become whole pixels by rounding.
 */
#include "shell/gtk/window_setup.h"

#include <climits>

namespace shell::gtk {
namespace {

// Adds one half and truncates, which rounds to nearest for non-negative values: 799.5 gives 800,
// and 799.4 gives 799.
int pixels(double logical) { return static_cast<int>(logical + 0.5); }

void set_size(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_default_size(window, pixels(config.width), pixels(config.height));
  GdkGeometry hints{};
  int mask = 0;
  if (config.min_width || config.min_height) {
    // When only one minimum is set, the other becomes 0, so that side has no lower bound.
    hints.min_width = pixels(config.min_width.value_or(0));
    hints.min_height = pixels(config.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    // An unset maximum becomes INT_MAX, so setting only max_width leaves the height unbounded.
    hints.max_width = config.max_width ? pixels(*config.max_width) : INT_MAX;
    hints.max_height = config.max_height ? pixels(*config.max_height) : INT_MAX;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(mask));
}

void set_position(GtkWindow* window, const WindowConfig& config) {
  // An explicit position needs both coordinates. Otherwise center is honoured, and with neither
  // set the window manager places the window.
  if (config.x && config.y) {
    gtk_window_move(window, pixels(*config.x), pixels(*config.y));
  } else if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
}

// The pixels stay in the executable: the pixbuf refers to them.
void set_icon(GtkWindow* window, const Icon& icon) {
  // A zero side, or a pixel buffer whose length is not width × height × 4, means no icon is set
  // here: 32 by 32 needs exactly 4096 bytes.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

void set_window_manager_hints(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  // This only sets stickiness; a false value does not unstick the window.
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
}

}  // namespace

GtkWidget* create_gtk_window(const WindowConfig& config, const Icon& icon) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, config.title.c_str());
  set_size(window, config);
  set_position(window, config);
  set_icon(window, icon);
  set_window_manager_hints(window, config);
  return widget;
}

void present_gtk_window(GtkWidget* widget, const WindowConfig& config) {
  GtkWindow* window = GTK_WINDOW(widget);
  // The maximise and full-screen requests are made before the visibility check, so a window that
  // stays hidden still receives them.
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (!config.visible) return;
  gtk_widget_show_all(widget);
  // The window is raised and focused only when focus is configured.
  if (config.focus) gtk_window_present(window);
}

}  // namespace shell::gtk
