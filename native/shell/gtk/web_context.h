#pragma once

#include <webkit2/webkit2.h>

#include "shell/core/context.h"

namespace shell::gtk {

// The one web context of the application: its storage (kept under the user's data and cache
// directories, named by the identifier, unless the window is incognito) and the app's scheme.
// Its web and network processes end with the app, however it ends.
// The context must outlive the returned object. Owned by the caller.
WebKitWebContext* create_web_context(const Context& context, bool incognito);

}  // namespace shell::gtk
