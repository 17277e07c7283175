/*
 * Implements the "window" plug-in: destroying a window, listing window labels, finding a monitor
 * by point, and read-only queries of a window's title, sizes, positions, theme, monitors, cursor
 * and states. Each query is a plain function wrapped by query. The wrapper finds the target window
 * from the optional "label" argument, rejects the call when that window has no GTK window, and
 * resolves with the function's JSON as text. Sizes and positions become physical pixels by
 * multiplying by an integer scale factor.
 */
#include <gtk/gtk.h>
#include <strings.h>

#include <string>

#include "shell/core/plugin_arguments.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/application.h"
#include "shell/gtk/core_plugins.h"

namespace shell::gtk {
namespace {

using nlohmann::json;

// The window named by the "label" argument, else the calling one.
AppWindow* target_window(PluginCall& call) {
  auto label = text_argument(call.arguments(), "label");
  // Any failure to read a label, whether it is missing or not text, falls back to the calling
  // window. A label that names no open window gives null.
  if (!label) return &call.window;
  return call.application.find_window(label.value());
}

void destroy(PluginCall& call) {
  AppWindow* window = target_window(call);
  // A label that names no open window is rejected, and nothing is destroyed.
  if (!window) return call.invocation.answer.reject_text("no window has that label");
  window->destroy();
  call.invocation.answer.resolve("null");
}

// The window's answers. Sizes and positions are in physical pixels, as {width, height} and
// {x, y}; the window manager's frame counts for the outer ones.
using Query = json (*)(GtkWindow* window, const AppWindow& app_window);

PluginCommand query(Query ask) {
  // The function pointer is copied into the command, so one wrapper serves every query registered
  // below.
  return [ask](PluginCall& call) {
    AppWindow* window = target_window(call);
    if (!window || !window->gtk_window())
      return call.invocation.answer.reject_text("no window has that label");
    call.invocation.answer.resolve(json_text(ask(window->gtk_window(), *window)));
  };
}

GdkWindow* surface(GtkWindow* window) { return gtk_widget_get_window(GTK_WIDGET(window)); }

bool in_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = surface(window);
  // A window that has no GDK surface yet reports every state as false.
  return gdk && (gdk_window_get_state(gdk) & flag);
}

int scale(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

json size_json(int width, int height, int scale) {
  // Logical pixels times the factor: 800 by 600 at scale 2 gives {"width": 1600, "height": 1200}.
  return {{"width", width * scale}, {"height", height * scale}};
}

json position_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

GdkRectangle frame(GtkWindow* window) {
  GdkRectangle extents{};
  // With a surface, the frame extents include the window manager's decorations. Without one, GTK's
  // own position and size are used instead.
  if (GdkWindow* gdk = surface(window)) {
    gdk_window_get_frame_extents(gdk, &extents);
  } else {
    gtk_window_get_position(window, &extents.x, &extents.y);
    gtk_window_get_size(window, &extents.width, &extents.height);
  }
  return extents;
}

json inner_size(GtkWindow* window, const AppWindow&) {
  int width = 0, height = 0;
  // The inner size is the surface's own size, without the frame; before a surface exists, GTK's
  // size is used.
  if (GdkWindow* gdk = surface(window)) {
    width = gdk_window_get_width(gdk);
    height = gdk_window_get_height(gdk);
  } else {
    gtk_window_get_size(window, &width, &height);
  }
  return size_json(width, height, scale(window));
}

json outer_size(GtkWindow* window, const AppWindow&) {
  auto extents = frame(window);
  return size_json(extents.width, extents.height, scale(window));
}

json inner_position(GtkWindow* window, const AppWindow&) {
  int x = 0, y = 0;
  if (GdkWindow* gdk = surface(window)) {
    // The surface's origin in root-window coordinates, which leaves out the frame, unlike
    // outer_position.
    gdk_window_get_origin(gdk, &x, &y);
  } else {
    gtk_window_get_position(window, &x, &y);
  }
  return position_json(x, y, scale(window));
}

json outer_position(GtkWindow* window, const AppWindow&) {
  auto extents = frame(window);
  return position_json(extents.x, extents.y, scale(window));
}

json theme(GtkWindow*, const AppWindow&) {
  gboolean prefers_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark,
               "gtk-theme-name", &name, nullptr);
  // The theme is dark when the setting asks for it or when the theme's name holds "dark" in any
  // case, as in "Adwaita-dark".
  const bool dark = prefers_dark || (name && strcasestr(name, "dark"));
  g_free(name);
  return dark ? "dark" : "light";
}

json monitor_json(GdkMonitor* monitor) {
  // A missing monitor becomes JSON null.
  if (!monitor) return nullptr;
  GdkRectangle geometry, work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  // Each monitor uses its own scale factor, not the calling window's, for all of its sizes and
  // positions.
  const int factor = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", size_json(geometry.width, geometry.height, factor)},
          {"position", position_json(geometry.x, geometry.y, factor)},
          {"workArea",
           {{"position", position_json(work_area.x, work_area.y, factor)},
            {"size", size_json(work_area.width, work_area.height, factor)}}},
          {"scaleFactor", factor}};
}

GdkDisplay* display(GtkWindow* window) { return gtk_widget_get_display(GTK_WIDGET(window)); }

json current_monitor(GtkWindow* window, const AppWindow&) {
  GdkWindow* gdk = surface(window);
  // Without a surface GDK cannot say which monitor holds the window, so the answer is null.
  return gdk ? monitor_json(gdk_display_get_monitor_at_window(display(window), gdk)) : nullptr;
}

json primary_monitor(GtkWindow* window, const AppWindow&) {
  return monitor_json(gdk_display_get_primary_monitor(display(window)));
}

json available_monitors(GtkWindow* window, const AppWindow&) {
  auto monitors = json::array();
  GdkDisplay* gdk_display = display(window);
  for (int i = 0; i < gdk_display_get_n_monitors(gdk_display); ++i) {
    monitors.push_back(monitor_json(gdk_display_get_monitor(gdk_display, i)));
  }
  return monitors;
}

// {x, y} in physical pixels: the monitor that holds the point, or null.
void monitor_from_point(PluginCall& call) {
  const auto* x_value = argument_value(call.arguments(), "x");
  const auto* y_value = argument_value(call.arguments(), "y");
  // Both coordinates must be JSON numbers; integer and floating values are both accepted and read
  // as doubles.
  if (!x_value || !y_value || !x_value->is_number() || !y_value->is_number())
    return call.invocation.answer.reject_text("invalid arguments: expected numbers x and y");
  const double x = x_value->get<double>(), y = y_value->get<double>();
  // The calling window's display is searched; no "label" argument is read for this command.
  GdkDisplay* gdk_display = display(call.window.gtk_window());
  for (int i = 0; i < gdk_display_get_n_monitors(gdk_display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int factor = gdk_monitor_get_scale_factor(monitor);
    // Each monitor's rectangle is scaled by its own factor and tested half-open: a monitor at x
    // 1920, width 1920, scale 1 holds x from 1920 up to, but not including, 3840. The first match
    // wins.
    if (x >= area.x * factor && x < (area.x + area.width) * factor && y >= area.y * factor &&
        y < (area.y + area.height) * factor)
      return call.invocation.answer.resolve(json_text(monitor_json(monitor)));
  }
  // When no monitor holds the point, the answer is JSON null.
  call.invocation.answer.resolve("null");
}

json cursor_position(GtkWindow* window, const AppWindow&) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display(window)));
  double x = 0, y = 0;
  // Without a pointer device the position stays at 0, 0.
  if (pointer) gdk_device_get_position_double(pointer, nullptr, &x, &y);
  // The pointer position is scaled by the window's factor, not by the factor of the monitor under
  // the pointer.
  const int factor = scale(window);
  return {{"x", x * factor}, {"y", y * factor}};
}

void get_all_windows(PluginCall& call) {
  auto labels = json::array();
  // Labels come in the order in which the application lists its windows.
  for (const auto* window : call.application.windows()) labels.push_back(window->label());
  call.invocation.answer.resolve(json_text(labels));
}

}  // namespace

std::unique_ptr<Plugin> window_plugin() {
  auto plugin = std::make_unique<Plugin>("window");
  plugin->command("destroy", destroy)
      .command("get_all_windows", get_all_windows)
      .command("monitor_from_point", monitor_from_point)
      .command("title", query([](GtkWindow* w, const AppWindow&) -> json {
                 const char* title = gtk_window_get_title(w);
                 // A window without a title answers an empty string rather than null.
                 return title ? title : "";
               }))
      .command("scale_factor",
               query([](GtkWindow* w, const AppWindow&) -> json { return scale(w); }))
      .command("inner_size", query(inner_size))
      .command("outer_size", query(outer_size))
      .command("inner_position", query(inner_position))
      .command("outer_position", query(outer_position))
      .command("theme", query(theme))
      .command("current_monitor", query(current_monitor))
      .command("primary_monitor", query(primary_monitor))
      .command("available_monitors", query(available_monitors))
      .command("cursor_position", query(cursor_position))
      .command("is_fullscreen", query([](GtkWindow* w, const AppWindow&) -> json {
                 return in_state(w, GDK_WINDOW_STATE_FULLSCREEN);
               }))
      .command("is_minimized", query([](GtkWindow* w, const AppWindow&) -> json {
                 return in_state(w, GDK_WINDOW_STATE_ICONIFIED);
               }))
      .command("is_maximized", query([](GtkWindow* w, const AppWindow&) -> json {
                 return in_state(w, GDK_WINDOW_STATE_MAXIMIZED);
               }))
      .command("is_always_on_top", query([](GtkWindow* w, const AppWindow&) -> json {
                 return in_state(w, GDK_WINDOW_STATE_ABOVE);
               }))
      .command("is_focused", query([](GtkWindow* w, const AppWindow&) -> json {
                 return bool(gtk_window_is_active(w));
               }))
      .command("is_decorated", query([](GtkWindow* w, const AppWindow&) -> json {
                 return bool(gtk_window_get_decorated(w));
               }))
      .command("is_resizable", query([](GtkWindow* w, const AppWindow&) -> json {
                 return bool(gtk_window_get_resizable(w));
               }))
      .command("is_maximizable", query([](GtkWindow* w, const AppWindow& a) -> json {
                 // Maximizable needs both the configuration's flag and a window that can be
                 // resized.
                 return a.config().maximizable && gtk_window_get_resizable(w);
               }))
      .command("is_minimizable",
               query([](GtkWindow*, const AppWindow& a) -> json { return a.config().minimizable; }))
      .command("is_closable", query([](GtkWindow* w, const AppWindow&) -> json {
                 return bool(gtk_window_get_deletable(w));
               }))
      .command("is_visible", query([](GtkWindow* w, const AppWindow&) -> json {
                 return bool(gtk_widget_get_visible(GTK_WIDGET(w)));
               }))
      .command("is_enabled", query([](GtkWindow* w, const AppWindow&) -> json {
                 return bool(gtk_widget_get_sensitive(GTK_WIDGET(w)));
               }));
  return plugin;
}

}  // namespace shell::gtk
