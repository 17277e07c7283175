#pragma once

#include <gtk/gtk.h>

#include "shell/core/context.h"

namespace shell::gtk {

// A top-level GTK window as the configuration describes it: title, default size, minimum and
// maximum size as geometry hints, position, icon pixels, resizable, decorations, closable and the
// window-manager states. Not shown yet.
GtkWidget* create_gtk_window(const WindowConfig& config, const Icon& icon);

// Shows the window as configured: visible or not, focused or not, maximised, full screen.
void present_gtk_window(GtkWidget* window, const WindowConfig& config);

}  // namespace shell::gtk
