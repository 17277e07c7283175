#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/core/invocation.h"

namespace shell::gtk {

// Where a page's call of the app's own origin goes, before its grants are checked; runs on the
// main thread.
using CallRouter = std::function<void(Invocation invocation)>;

// Receives the calls of the view's pages (window.__shell.invoke) and answers each exactly once,
// on the main thread, with the envelope that the page's script turns into a resolve or a reject.
// Only the app's own top-level page, whose injected script posts with the proof, is heard; any
// other document is refused every command.
void connect_bridge(WebKitUserContentManager* manager, WebKitWebView* view, WindowHandle window,
                    std::string proof, CallRouter route);

}  // namespace shell::gtk
