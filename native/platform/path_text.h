#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// True when the text holds a NUL, at which the system's calls would cut a path short.
bool holds_nul(std::string_view text);

// The text form of a path: its bytes with invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace platform
