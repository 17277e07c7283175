#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "shell/core/context.h"
#include "shell/core/invocation.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {

// The running application: the Context, the plug-ins, the command handler and the open
// windows. Routes every admitted call of a page. Main thread only.
class Application {
 public:
  Application(Context context, std::vector<std::unique_ptr<Plugin>> plugins,
              CommandHandler handler);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Opens the configured windows and runs the main loop until the last window closes.
  base::Result<void> run();

  const Context& context() const { return context_; }
  // The open windows, in the order they were opened.
  std::vector<AppWindow*> windows() const;
  AppWindow* find_window(std::string_view label) const;

 private:
  void handle_call(AppWindow& window, Invocation invocation);
  void call_plugin(AppWindow& window, Invocation invocation);
  void call_application(Invocation invocation);
  base::Result<void> admit_call(const AppWindow& window, const Invocation& invocation) const;
  const Plugin* find_plugin(std::string_view name) const;
  std::string page_script(std::string_view window_label, std::string_view proof) const;
  void window_closed();

  Context context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  std::vector<std::unique_ptr<AppWindow>> windows_;
};

}  // namespace shell::gtk
