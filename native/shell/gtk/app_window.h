#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/context.h"
#include "shell/core/events.h"
#include "shell/core/invocation.h"
#include "shell/gtk/emission_queue.h"

namespace shell::gtk {

class AppWindow;

// What a window asks of the running application.
struct WindowHost {
  std::function<void(AppWindow& window, Invocation invocation)> handle_call;
  std::function<void(AppWindow& window)> closed;
};

// One open window: the GTK window built from its configuration, holding the web view that shows
// the app's pages, the page's event listeners and the close request. Main thread only.
class AppWindow {
 public:
  struct Options {
    std::string page_script;
    // The secret that page_script posts with.
    std::string bridge_proof;
    bool controlled_by_automation = false;
  };

  AppWindow(const WindowConfig& config, const Context& context, Options options, WindowHost host);
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  const std::string& label() const { return config_.label; }
  // The configuration the window was built from.
  const WindowConfig& config() const { return config_; }
  bool is_open() const { return window_ != nullptr; }
  // Null once the window is destroyed.
  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  WebKitWebView* web_view() const { return view_; }
  // The handle commands keep; it outlives the GTK window.
  const WindowHandle& handle() const { return handle_; }
  EventListeners& listeners() { return listeners_; }

  // Queues an event for this window's page; see Window::emit.
  base::Result<void> emit(std::string_view event, std::string payload_json);

  // Closes the window at the next turn of the main loop, without a close request.
  void destroy();

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);

  // Where the answer to the current document's call goes, from any thread.
  Settle answer_to(CallId call);
  void deliver(const std::vector<Delivery>& batch);

  WindowConfig config_;
  WindowHost host_;
  std::shared_ptr<EmissionQueue> queue_ = std::make_shared<EmissionQueue>();
  WindowHandle handle_;
  EventListeners listeners_;
  // Counts the page's loads: answers go only to the document that made the call.
  std::uint64_t document_ = 0;
  WebKitWebContext* web_context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace shell::gtk
