#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// A web view of the context whose pages of the app's origin run the script at document start,
// with the navigation policy of the app: navigation stays on the app's scheme (and the
// browser's own about:, data: and blob: pages), new windows are refused, web and mail addresses
// the user follows open in the system's handler, and responses the view cannot show are dropped.
WebKitWebView* create_web_view(WebKitWebContext* context, const std::string& page_script,
                               bool controlled_by_automation);

}  // namespace shell::gtk
