#pragma once

#include "shell/core/assets.h"

namespace context {

// The front end's built files, compressed into the executable by the build.
shell::EmbeddedAssetTable generated_asset_table();

}  // namespace context
