#pragma once

#include <filesystem>

#include "base/result.h"

namespace shell {

// The folder that holds the running executable; the app's resources live beside it.
base::Result<std::filesystem::path> resource_directory();

}  // namespace shell
