/*
 * Detects the automation switch on the process's command line and lets a WebKit context accept
 * WebDriver sessions that drive one given view. Each session started on the context is given the
 * package's name and version, and each web view it asks for is that same view.
 */
#include "shell/gtk/automation.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace shell::gtk {
namespace {

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void start_session(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& [view, package] = *static_cast<std::pair<WebKitWebView*, PackageDescription>*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, package.name.c_str());
  webkit_application_info_set_version(info, package.version.major, package.version.minor,
                                      package.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), view);
}

}  // namespace

std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Arguments are separated by NUL bytes; for "app\0--automation\0" the loop yields "app" and
  // "--automation" and stops at the trailing NUL without an empty entry, while a last argument
  // lacking its NUL ends at the end of the file.
  while (start < all.size()) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

bool automation_requested() {
  auto arguments = process_arguments();
  return std::find(arguments.begin(), arguments.end(), AUTOMATION_SWITCH) != arguments.end();
}

void allow_automation(WebKitWebContext* context, WebKitWebView* view,
                      const PackageDescription& package) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The pair is copied to the heap and deleted when the handler is disconnected, which ties its
  // life to the context's signal.
  auto* data = new std::pair<WebKitWebView*, PackageDescription>(view, package);
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(start_session), data,
      [](gpointer pair, GClosure*) {
        delete static_cast<std::pair<WebKitWebView*, PackageDescription>*>(pair);
      },
      GConnectFlags(0));
}

}  // namespace shell::gtk
