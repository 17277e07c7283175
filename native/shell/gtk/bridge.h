#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/core/events.h"
#include "shell/core/invocation.h"

namespace shell::gtk {

// Where a page's call of the app's own origin goes, before its grants are checked; runs on the
// main thread.
using CallRouter = std::function<void(Invocation invocation)>;

// Where the answer to the page's call of that number goes; called on the main thread as the call
// comes, the answer then settled from any thread.
using AnswerRoute = std::function<Settle(CallId call)>;

// Receives the calls of the view's pages (window.__shell.invoke). Every message is done with as it
// comes, so that WebKit holds nothing of it: a call of the app's own top-level page, whose
// injected script posts with the proof, is answered exactly once through `answer_to`; any other
// message is refused at once with the reason as its reply's error.
void connect_bridge(WebKitUserContentManager* manager, WebKitWebView* view, WindowHandle window,
                    std::string proof, CallRouter route, AnswerRoute answer_to);

}  // namespace shell::gtk
