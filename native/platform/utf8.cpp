/*
 * Checks and repairs UTF-8 one sequence at a time. valid_sequence_length accepts only well-formed
 * sequences, refusing overlongs, surrogates and values above U+10FFFF, and the three public
 * functions walk the bytes with it. Where it finds none, utf8_lossy emits one U+FFFD and skips the
 * broken prefix that broken_sequence_length measures.
 */
#include "platform/utf8.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence starting at `at`, or 0 when none starts there.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  std::size_t left = bytes.size() - at;
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads C0 and C1 could only start overlong two-byte forms, so they are refused.
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && is_continuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !is_continuation(byte(1)) || !is_continuation(byte(2))) return 0;
    // With E0, a second byte below A0 would encode a value under U+0800.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !is_continuation(byte(1)) || !is_continuation(byte(2)) ||
        !is_continuation(byte(3)))
      return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Length of the maximal prefix of a sequence that starts at `at` but is cut short or broken.
std::size_t broken_sequence_length(std::string_view bytes, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(bytes[at]);
  std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // Bytes that cannot lead any sequence, stray continuations included, are replaced one at a time.
  if (lead < 0xC2 || lead > 0xF4) return 1;
  std::size_t length = 1;
  while (length < expected && at + length < bytes.size() &&
         is_continuation(static_cast<unsigned char>(bytes[at + length]))) {
    unsigned char next = static_cast<unsigned char>(bytes[at + length]);
    // A second byte outside the lead's allowed range ends the prefix at the lead alone: F0 80 80
    // 80 gives four U+FFFD, one per byte.
    if (length == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next >= 0xA0) ||
                        (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next >= 0x90)))
      break;
    ++length;
  }
  return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    if (std::size_t length = valid_sequence_length(bytes, at)) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text.append(REPLACEMENT);
      at += broken_sequence_length(bytes, at);
    }
  }
  return text;
}

std::size_t utf8_prefix_length(std::string_view bytes, std::size_t limit) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Ill-formed bytes count as length one, so the walk always advances.
    const std::size_t length = std::max<std::size_t>(valid_sequence_length(bytes, at), 1);
    // For "a" then C3 A9 with limit 2, the two-byte character would end at 3, so the result is 1.
    if (at + length > limit) break;
    at += length;
  }
  return at;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = valid_sequence_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace platform
