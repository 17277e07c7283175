/*
 * Tracks a file drag over the window and reports it to the page as enter, leave and drop events.
 * One heap DropTarget is shared by the three signal handlers; its inside flag turns the repeated
 * motion signals into one enter event and lets leave report only after an enter. On a drop, the
 * URIs become local paths, which go to the dropped callback and are then emitted with the drop
 * position.
 */
#include "shell/gtk/drop_target.h"

#include <nlohmann/json.hpp>

#include "platform/utf8.h"
#include "shell/core/events.h"

namespace shell::gtk {
namespace {

// inside is true from the first motion of a drag until its leave or drop.
struct DropTarget {
  EmitWindowEvent emit;
  DroppedPaths dropped;
  bool inside = false;
};

std::string dump(const nlohmann::json& json) {
  // Bytes that are not valid UTF-8 are replaced instead of making dump throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json position(int x, int y) { return {{"x", x}, {"y", y}}; }

std::vector<std::filesystem::path> dropped_paths(GtkSelectionData* selection) {
  std::vector<std::filesystem::path> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    // URIs that do not name local files give no file name and are skipped.
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (!path) continue;
    paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

nlohmann::json path_texts(const std::vector<std::filesystem::path>& paths) {
  auto texts = nlohmann::json::array();
  for (const auto& path : paths) texts.push_back(platform::utf8_lossy(path.native()));
  return texts;
}

gboolean on_motion(GtkWidget*, GdkDragContext*, int x, int y, guint, gpointer data) {
  auto& target = *static_cast<DropTarget*>(data);
  if (!target.inside) {
    target.inside = true;
    target.emit(DRAG_ENTER_EVENT, dump({{"position", position(x, y)}}));
  }
  return FALSE;
}

// GTK also sends this just before a drop.
void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto& target = *static_cast<DropTarget*>(data);
  if (!target.inside) return;
  target.inside = false;
  target.emit(DRAG_LEAVE_EVENT, "null");
}

void on_data(GtkWidget*, GdkDragContext*, int x, int y, GtkSelectionData* selection, guint, guint,
             gpointer data) {
  auto& target = *static_cast<DropTarget*>(data);
  // Cleared here as well, so the next drag reports its own enter.
  target.inside = false;
  auto paths = dropped_paths(selection);
  target.dropped(paths);
  target.emit(DRAG_DROP_EVENT, dump({{"paths", path_texts(paths)}, {"position", position(x, y)}}));
}

}  // namespace

void make_drop_target(GtkWidget* window, GtkWidget* web_view, EmitWindowEvent emit,
                      DroppedPaths dropped) {
  // One target, URI lists only, offered with the copy action.
  static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_dest_unset(web_view);
  gtk_drag_dest_set(window, GTK_DEST_DEFAULT_ALL, &uri_list, 1, GDK_ACTION_COPY);
  // The target lives as long as the drag-data-received connection, whose destroy notify deletes
  // it; the other two handlers share it without owning it.
  auto* target = new DropTarget{std::move(emit), std::move(dropped)};
  g_signal_connect(window, "drag-motion", G_CALLBACK(on_motion), target);
  g_signal_connect(window, "drag-leave", G_CALLBACK(on_leave), target);
  g_signal_connect_data(
      window, "drag-data-received", G_CALLBACK(on_data), target,
      [](gpointer data, GClosure*) { delete static_cast<DropTarget*>(data); }, GConnectFlags(0));
}

}  // namespace shell::gtk
