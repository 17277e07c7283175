/*
 * Builds the running application from its context and plug-ins, opens each configured window and
 * routes the calls their pages make. run gives every window the same WindowHost, whose callbacks
 * lead back into handle_call and window_closed. A call is first checked against the window's
 * grants, then goes to the named plug-in's command or, when it names no plug-in, to the
 * application's command handler. A call that neither can serve is rejected with a "not found" text
 * through the invocation's answer.
 */
#include "shell/gtk/application.h"

#include <algorithm>
#include <utility>

#include "shell/core/bridge_protocol.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/core_plugins.h"

namespace shell::gtk {
namespace {

// The rejection text for an unknown command, for example "Command greet not found".
std::string not_found(const std::string& command) { return "Command " + command + " not found"; }

}  // namespace

Application::Application(Context context, std::vector<std::unique_ptr<Plugin>> plugins,
                         CommandHandler handler)
    : context_(std::move(context)), handler_(handler) {
  // The core plug-ins come first and find_plugin takes the first name that matches, so an added
  // plug-in with a core plug-in's name is never reached.
  plugins_.push_back(event_plugin());
  plugins_.push_back(window_plugin());
  plugins_.push_back(path_plugin());
  plugins_.push_back(app_plugin());
  for (auto& plugin : plugins) plugins_.push_back(std::move(plugin));
}

Application::~Application() = default;

base::Result<void> Application::run() {
  // Read once; only the first window created is marked for automation, because windows_ is still
  // empty only then.
  bool automation = automation_requested();
  WindowHost host{[this](AppWindow& window, Invocation invocation) {
                    handle_call(window, std::move(invocation));
                  },
                  [this](AppWindow&) { window_closed(); }};
  for (const auto& config : context_.config.windows) {
    if (!config.create) continue;
    // Each window gets its own proof, placed both in its page script and in its options; if one
    // cannot be made, run fails before the main loop starts.
    auto proof = new_bridge_proof();
    if (!proof) return base::fail(std::move(proof).error());
    AppWindow::Options options{page_script(config.label, proof.value()), proof.value(),
                               automation && windows_.empty()};
    windows_.push_back(std::make_unique<AppWindow>(config, context_, std::move(options), host));
  }
  // Windows whose config has create unset are skipped, so a configuration with none set fails
  // here.
  if (windows_.empty()) return base::fail("the configuration creates no window");
  gtk_main();
  return {};
}

// Closed windows stay in windows_; only those whose GTK window still exists are listed.
std::vector<AppWindow*> Application::windows() const {
  std::vector<AppWindow*> open;
  for (const auto& window : windows_) {
    if (window->is_open()) open.push_back(window.get());
  }
  return open;
}

AppWindow* Application::find_window(std::string_view label) const {
  for (auto* window : windows()) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

void Application::handle_call(AppWindow& window, Invocation invocation) {
  if (auto admitted = admit_call(window, invocation); !admitted) {
    invocation.answer.reject_text(admitted.error());
    return;
  }
  if (plugin_target(invocation.command)) {
    call_plugin(window, std::move(invocation));
  } else {
    call_application(std::move(invocation));
  }
}

void Application::call_plugin(AppWindow& window, Invocation invocation) {
  auto target = *plugin_target(invocation.command);
  const Plugin* plugin = find_plugin(target.plugin);
  const PluginCommand* command = plugin ? plugin->find(target.command) : nullptr;
  if (!command) {
    invocation.answer.reject_text(not_found(invocation.command));
    return;
  }
  PluginCall call{std::move(invocation), window, *this};
  (*command)(call);
}

void Application::call_application(Invocation invocation) {
  // The handler reports whether it took the call; false, or no handler at all, ends in the
  // not-found rejection.
  if (handler_ && handler_(invocation)) return;
  invocation.answer.reject_text(not_found(invocation.command));
}

// The window's grants decide a call before any plug-in or command runs; the caller's origin is
// that of the page the view shows now.
base::Result<void> Application::admit_call(const AppWindow& window,
                                           const Invocation& invocation) const {
  // A view that has no URI yet gives an empty page origin.
  const char* uri = window.web_view() ? webkit_web_view_get_uri(window.web_view()) : nullptr;
  const Caller caller{origin_of_page(uri ? uri : ""), window.label(), invocation.webview_label};
  return context_.permissions.authorize(caller, invocation.command);
}

const Plugin* Application::find_plugin(std::string_view name) const {
  auto found = std::find_if(plugins_.begin(), plugins_.end(),
                            [&](const auto& plugin) { return plugin->name() == name; });
  return found == plugins_.end() ? nullptr : found->get();
}

std::string Application::page_script(std::string_view window_label, std::string_view proof) const {
  std::vector<std::string_view> own;
  for (const auto& plugin : plugins_) own.push_back(plugin->page_script());
  return shell::page_script(window_label, proof, own);
}

void Application::window_closed() {
  // Called on each close; the main loop, and with it run, ends only once no window is open.
  if (windows().empty()) gtk_main_quit();
}

}  // namespace shell::gtk
