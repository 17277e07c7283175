#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The text form of a path: its bytes with invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace platform
