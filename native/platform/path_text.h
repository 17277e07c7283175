#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The text form of a path: its bytes with invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace platform
