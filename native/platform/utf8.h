#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes as UTF-8 text, with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The length of the longest start of the bytes, at most `limit`, that ends at a character
// boundary: no well-formed sequence is cut. A byte of an ill-formed one counts as a character.
std::size_t utf8_prefix_length(std::string_view bytes, std::size_t limit);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace platform
