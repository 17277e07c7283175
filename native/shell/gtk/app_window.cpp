/*
 * Builds one GTK window with a WebKit web view and carries messages between the page and the
 * native commands. The constructor connects the parts in order: web context and view, the bridge
 * that hands page calls to the host, the GTK window, an optional drop target, the signal handlers,
 * and the queue whose batches deliver turns into one script for the page. Each answer carries the
 * document number taken when its call arrived, and deliver passes the current number to
 * delivery_script. The window can end from GTK's side, where on_destroyed clears the widget
 * pointers and tells the host, or through the destructor.
 */
#include "shell/gtk/app_window.h"

#include <utility>

#include "shell/core/app_origin.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/cross_thread_window.h"
#include "shell/gtk/drop_target.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/web_view.h"
#include "shell/gtk/window_setup.h"

namespace shell::gtk {

AppWindow::AppWindow(const WindowConfig& config, const Context& context, Options options,
                     WindowHost host)
    : config_(config),
      host_(std::move(host)),
      handle_(std::make_shared<CrossThreadWindow>(config.label, queue_)) {
  web_context_ = create_web_context(context, config.incognito);
  view_ = create_web_view(web_context_, options.page_script, options.controlled_by_automation);
  connect_bridge(
      webkit_web_view_get_user_content_manager(view_), view_, handle_, options.bridge_proof,
      [this](Invocation invocation) { host_.handle_call(*this, std::move(invocation)); },
      [this](CallId call) { return answer_to(call); });
  if (options.controlled_by_automation) allow_automation(web_context_, view_, context.package);

  window_ = create_gtk_window(config, context.default_window_icon);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  if (config.drag_drop_enabled) {
    // Dropped files become readable for the file-system plug-in, like files picked in a dialog.
    make_drop_target(
        window_, GTK_WIDGET(view_),
        [this](std::string_view event, std::string json) { emit(event, std::move(json)); },
        [&permissions = context.permissions](const std::vector<std::filesystem::path>& paths) {
          permissions.admit_for_reading(paths);
        });
  }
  // Every handler gets this as its data, which lets the destructor disconnect them all by that
  // pointer.
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroyed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  queue_->attach([this](std::vector<Delivery> batch) { deliver(batch); });

  webkit_web_view_load_uri(view_, window_start_url(config.url).c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  present_gtk_window(window_, config);
}

AppWindow::~AppWindow() {
  if (window_) {
    // Disconnecting first keeps on_destroyed from running while the object is being destroyed, as
    // gtk_widget_destroy would otherwise trigger it.
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    // Reached only when GTK has not already destroyed the window, since on_destroyed clears
    // window_.
    gtk_widget_destroy(window_);
  }
  queue_->detach();
  g_object_unref(web_context_);
}

base::Result<void> AppWindow::emit(std::string_view event, std::string payload_json) {
  return handle_->emit(event, std::move(payload_json));
}

void AppWindow::destroy() {
  if (!window_) return;
  GtkWidget* window = GTK_WIDGET(g_object_ref(window_));
  // The widget is destroyed on the main thread, and the extra reference keeps it alive until that
  // call runs.
  run_on_main([window] {
    gtk_widget_destroy(window);
    g_object_unref(window);
  });
}

// While the page listens for the close request, a close from the system only tells the page,
// which destroys the window itself when it agrees.
gboolean AppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<AppWindow*>(self);
  // Returning FALSE lets GTK close and destroy the window as usual; TRUE stops the default close.
  if (!window.listeners_.has(CLOSE_REQUESTED_EVENT)) return FALSE;
  window.emit(CLOSE_REQUESTED_EVENT, "null");
  return TRUE;
}

void AppWindow::on_destroyed(GtkWidget*, gpointer self) {
  auto& window = *static_cast<AppWindow*>(self);
  window.queue_->detach();
  window.listeners_.clear();
  window.window_ = nullptr;
  window.view_ = nullptr;
  window.host_.closed(window);
}

// A new document starts with no listeners and no calls.
void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Only a committed load counts as a new document; earlier load stages keep the old listeners.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& window = *static_cast<AppWindow*>(self);
  window.listeners_.clear();
  // Answers settled later for calls of the old document still carry the old number.
  ++window.document_;
}

void AppWindow::on_view_close(WebKitWebView*, gpointer self) {
  static_cast<AppWindow*>(self)->destroy();
}

Settle AppWindow::answer_to(CallId call) {
  // Captures the document number at the time the call arrives, and the queue by copy, so the
  // answer is pushed to that queue.
  return [queue = queue_, document = document_, call](Outcome outcome, std::string json) {
    queue->push(Answer{document, call, outcome, std::move(json)});
  };
}

void AppWindow::deliver(const std::vector<Delivery>& batch) {
  // Nothing is delivered once on_destroyed has cleared view_.
  if (!view_) return;
  auto script = listeners_.delivery_script(batch, document_);
  if (script.empty()) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
