#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/core/context.h"

namespace shell::gtk {

inline constexpr std::string_view AUTOMATION_SWITCH = "--automation";

// The process's own arguments after the program name, read from /proc/self/cmdline.
std::vector<std::string> process_arguments();

// Whether the process was started with the automation switch.
bool automation_requested();

// Lets WebKitWebDriver drive the view: the context accepts automation sessions, and a session's
// request for a browsing context gets this view, which must have been created with
// "is-controlled-by-automation". The view must outlive the context's sessions.
void allow_automation(WebKitWebContext* context, WebKitWebView* view,
                      const PackageDescription& package);

}  // namespace shell::gtk
