#pragma once

#include <webkit2/webkit2.h>

#include "shell/core/assets.h"

namespace shell::gtk {

// The header that keeps frames, objects and embeds out of the app's pages; it restricts nothing
// else.
inline constexpr const char* NESTING_FORBIDDING_POLICY = "frame-src 'none'; object-src 'none'";

// Serves the embedded front end at app://localhost/ in this web context. The table must outlive
// the context.
void register_asset_scheme(WebKitWebContext* context, const EmbeddedAssetTable& table);

}  // namespace shell::gtk
