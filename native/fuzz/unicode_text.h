#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

// One character of a text: its code point and its bytes. A byte that starts no valid UTF-8
// sequence is a character of its own (code point 0xFFFD stands for it).
struct Character {
  char32_t point;
  std::size_t length;
};

inline Character character_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {0xFFFD, 1};
    point = point << 6 | (byte(k) & 0x3F);
  }
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  if (overlong || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) return {0xFFFD, 1};
  return {point, length};
}

// Unicode White_Space.
inline bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The first run of characters that are not white space.
inline std::string_view first_word(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Character c = character_at(text, start);
    if (!is_white_space(c.point)) break;
    start += c.length;
  }
  std::size_t end = start;
  while (end < text.size()) {
    const Character c = character_at(text, end);
    if (is_white_space(c.point)) break;
    end += c.length;
  }
  return text.substr(start, end - start);
}

// The text without white space at either end.
inline std::string_view trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;  // after the last character that is not white space
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    at += c.length;
    if (is_white_space(c.point)) {
      if (end == 0) start = at;
    } else {
      end = at;
    }
  }
  return end == 0 ? text.substr(text.size()) : text.substr(start, end - start);
}

}  // namespace fuzz
