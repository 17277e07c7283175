/*
 * Serves the "opener" commands: open_url hands an admitted address to the system's default
 * handler, and reveal_item_in_dir asks the desktop's file manager over the session bus to show
 * items, opening their folders when that fails. The reveal keeps its answer and paths in one heap
 * Reveal, which passes from g_bus_get to the ShowItems call and then to its reply, each step
 * taking ownership in a unique_ptr and releasing it to the next. The plugin also installs a page
 * script that routes outside links to open_url.
 */
#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "shell/core/plugin_arguments.h"
#include "shell/gtk/application.h"
#include "shell/gtk/builder.h"
#include "shell/gtk/default_handler.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// How long to wait for the file manager's reply; on a timeout the folders are opened instead.
constexpr int SHOW_ITEMS_TIMEOUT_MS = 10'000;

// Links that leave the app's origin for the web, mail or telephone go to the opener instead of
// the view, so that its scope decides and links meant for a new window work too.
constexpr std::string_view LINK_SCRIPT = R"js(
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0) return;
  const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
  if (!link) return;
  const url = new URL(link.href, location.href);
  const outside = ["http:", "https:", "mailto:", "tel:"].includes(url.protocol);
  if (!outside || url.origin === location.origin) return;
  event.preventDefault();
  window.__shell.invoke("plugin:opener|open_url", { url: url.href }).catch(console.error);
});
)js";

// {url, with?}: only addresses of the opener's scope.
void open_url(PluginCall& call) {
  // The address is checked by the authority's admit_url, passed to open_address through the
  // lambda.
  const auto& authority = call.application.context().permissions;
  open_address(call, "url",
               [&authority](std::string_view url) { return authority.admit_url(url); });
}

struct Reveal {
  AnswerChannel answer;
  std::vector<fs::path> items;
};

std::string file_uri(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // A path that GLib cannot turn into a URI gives an empty text.
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

// Without a file manager on the bus, the folders that hold the items open.
void open_folders(std::unique_ptr<Reveal> reveal) {
  // A set, so items sharing a folder open it once, in path order.
  std::set<fs::path> folders;
  for (const auto& item : reveal->items) folders.insert(item.parent_path());
  for (const auto& folder : folders) {
    auto opened = open_with_default_handler(file_uri(folder));
    // The first folder that fails rejects the call; folders before it are already open.
    if (!opened) {
      return reveal->answer.reject_text("could not open the folder " + platform::path_text(folder) +
                                        ": " + opened.error());
    }
  }
  reveal->answer.resolve("null");
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  // Any error from the call, such as no file manager on the bus or a timeout, is dropped and the
  // folders are opened instead.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply) return open_folders(std::move(reveal));
  g_variant_unref(reply);
  reveal->answer.resolve("null");
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  // Without a session bus, the folders are opened directly.
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return open_folders(std::move(reveal));
  std::vector<std::string> uris;
  for (const auto& item : reveal->items) uris.push_back(file_uri(item));
  // The uris vector owns the texts and list only points into them, so uris must outlive the call
  // below; the trailing null ends the array for the ^as format.
  std::vector<const gchar*> list;
  for (const auto& uri : uris) list.push_back(uri.c_str());
  list.push_back(nullptr);
  // The second ShowItems argument, the startup id, is empty; ownership of the Reveal passes to
  // on_shown.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", list.data(), ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         SHOW_ITEMS_TIMEOUT_MS, nullptr, on_shown, reveal.release());
  g_object_unref(bus);
}

// {paths}: the system's file manager shows the items, each of which must exist.
void reveal_item_in_dir(PluginCall& call) {
  auto paths = path_list_argument(call.arguments(), "paths");
  if (!paths) return call.invocation.answer.reject_text(paths.error());
  // An empty list is rejected before any bus work.
  if (paths.value().empty()) return call.invocation.answer.reject_text("no item to reveal");
  auto reveal = std::make_unique<Reveal>(Reveal{std::move(call.invocation.answer), {}});
  for (const auto& text : paths.value()) {
    std::error_code error;
    fs::path item = fs::absolute(text, error);
    // symlink_status makes a dangling link count as an existing item; a failing fs::absolute also
    // rejects.
    if (error || !fs::exists(fs::symlink_status(item, error))) {
      return reveal->answer.reject_text("the item does not exist: " + text);
    }
    // Normalised so that, for example, /x/./a.txt gives the parent /x rather than /x/., and both
    // forms open one folder.
    reveal->items.push_back(item.lexically_normal());
  }
  // The unique_ptr gives up the Reveal to on_bus, which takes it back.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal.release());
}

}  // namespace

std::unique_ptr<Plugin> opener_plugin() {
  auto plugin = std::make_unique<Plugin>("opener");
  plugin->command("open_url", open_url)
      .command("reveal_item_in_dir", reveal_item_in_dir)
      .page_script(std::string(LINK_SCRIPT));
  return plugin;
}

}  // namespace shell::gtk
