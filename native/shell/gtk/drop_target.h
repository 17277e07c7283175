#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::gtk {

using EmitWindowEvent = std::function<void(std::string_view event, std::string payload_json)>;
using DroppedPaths = std::function<void(const std::vector<std::filesystem::path>& paths)>;

// Makes the window, not the web view, the target of dropped files, so that the page learns the
// paths instead of the view opening them: the drag-enter, drag-leave and drag-drop events.
// The drop's payload is {"paths": [...], "position": {"x", "y"}}, the enter's {"position"}.
// `dropped` learns the paths before the page does.
void make_drop_target(GtkWidget* window, GtkWidget* web_view, EmitWindowEvent emit,
                      DroppedPaths dropped);

}  // namespace shell::gtk
