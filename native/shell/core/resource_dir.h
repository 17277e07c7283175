#pragma once

#include <filesystem>

#include "shell/core/result.h"

namespace shell {

// The folder that holds the running executable; the app's resources live beside it.
Result<std::filesystem::path> resource_directory();

}  // namespace shell
