// The reference of the start benchmark: the app's kind of window showing an empty page.
// A 1000 x 700 GTK window holding a web view whose web context keeps its storage in the user's
// data and cache folders (named by an identifier, as the app's are) and serves the page from a
// custom "app" scheme registered secure and CORS-enabled, as the app serves its own. The page is
// empty but for the app's background colour, so that its paint can be seen on the screen.
//   empty_window

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace {

constexpr const char* IDENTIFIER = "org.pelquin.empty-window";
constexpr std::string_view PAGE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>empty</title></head>"
    "<body style=\"margin:0;background-color:hsl(220 33% 98%)\"></body></html>";

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(PAGE.data(), static_cast<gssize>(PAGE.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, PAGE.size());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

WebKitWebsiteDataManager* persistent_data_manager() {
  gchar* data = g_build_filename(g_get_user_data_dir(), IDENTIFIER, nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), IDENTIFIER, nullptr);
  auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
                                                           "base-data-directory", data,
                                                           "base-cache-directory", cache, nullptr));
  g_free(data);
  g_free(cache);
  return manager;
}

WebKitWebContext* web_context() {
  WebKitWebsiteDataManager* manager = persistent_data_manager();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context, "app", serve_page, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  return context;
}

GtkWidget* window_of_size(int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Empty page");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GdkGeometry hints{};
  hints.min_width = width;
  hints.min_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = web_context();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = window_of_size(1000, 700);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(view, "app://localhost/");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  g_object_unref(context);
  return 0;
}
