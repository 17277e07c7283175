#include "shell/gtk/web_context.h"

#include <cstdio>

#include "platform/exit_registry.h"
#include "platform/files.h"
#include "shell/gtk/asset_scheme.h"

namespace shell::gtk {
namespace {

// The stored values and caches are the user's alone, whatever the mode of the folders above.
void make_private(const gchar* folder) {
  if (auto made = platform::create_private_directory(folder); !made)
    std::fprintf(stderr, "could not make %s private: %s\n", folder,
                 platform::display_text(made.error()).c_str());
}

WebKitWebsiteDataManager* data_manager(const std::string& identifier, bool incognito) {
  if (incognito) return webkit_website_data_manager_new_ephemeral();
  gchar* data = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  make_private(data);
  make_private(cache);
  auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
                                                           "base-data-directory", data,
                                                           "base-cache-directory", cache, nullptr));
  g_free(data);
  g_free(cache);
  return manager;
}

}  // namespace

WebKitWebContext* create_web_context(const Context& context, bool incognito) {
  // A busy web process does not notice that the app has gone: the app's end ends them.
  platform::end_at_exit_children_running("WebKitWebProcess");
  platform::end_at_exit_children_running("WebKitNetworkProcess");
  WebKitWebsiteDataManager* manager = data_manager(context.config.identifier, incognito);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The memory cache keeps the page's images decoded. Without it each screen's logo was loaded and
  // decoded again (about 1 MB), and the web process kept much of every copy for the session.
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_asset_scheme(web_context, context.assets);
  return web_context;
}

}  // namespace shell::gtk
