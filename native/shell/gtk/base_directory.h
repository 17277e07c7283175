#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/core/permissions.h"

namespace shell::gtk {

// The folders the page names by number (7 is the user's Downloads folder) and the file-system
// scope names by variable ("$DOWNLOAD"). The application's own folders are named after its
// identifier.

// The folder of that number; fails for an unknown number or a folder the system does not have.
base::Result<std::filesystem::path> base_directory(std::uint64_t number,
                                                   const std::string& identifier);

// The folder each scope variable stands for.
BaseDirectoryResolver base_directory_resolver(std::string identifier);

}  // namespace shell::gtk
