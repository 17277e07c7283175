#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes as UTF-8 text, with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace platform
