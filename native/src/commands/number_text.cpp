/*
 * Parses the numbers and words that the media tools print, treating Unicode white space, not only
 * ASCII, as blanks. trim_white_space and first_word step over white space one whole UTF-8 sequence
 * at a time. parse_number accepts only the strict decimal shape checked by is_unsigned_decimal
 * before from_chars converts it, and a decimal beyond a double's range becomes infinity or zero as
 * is_too_large decides.
 */
#include "commands/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace commands {
namespace {

// Bytes of the Unicode white-space character that starts at `at`, or 0.
std::size_t white_space_length(std::string_view text, std::size_t at) {
  // Offsets past the end read as 0, which matches no case, so a sequence cut off by the end of the
  // text is not white space.
  auto byte = [&](std::size_t offset) {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
  };
  unsigned char lead = byte(0);
  if ((lead >= 0x09 && lead <= 0x0D) || lead == 0x20) return 1;
  if (lead == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (lead == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
  if (lead == 0xE2 && byte(1) == 0x80) {
    unsigned char last = byte(2);
    bool spaces = last >= 0x80 && last <= 0x8A;  // U+2000..U+200A
    if (spaces || last == 0xA8 || last == 0xA9 || last == 0xAF) return 3;
  }
  if (lead == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  if (lead == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Bytes of the white-space character that ends the text, or 0.
std::size_t trailing_white_space_length(std::string_view text) {
  // Lengths are tried from 1 up and accepted only when the character starting there is exactly
  // that long, so a trailing byte inside a longer sequence is never taken alone.
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    if (white_space_length(text, text.size() - length) == length) return length;
  }
  return 0;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
  return text.size() == lower_case.size() &&
         std::equal(text.begin(), text.end(), lower_case.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - at;
}

// Digits with an optional fraction (at least one digit in all) and an optional exponent.
bool is_unsigned_decimal(std::string_view text) {
  // Examples: "5." and ".5" pass, "." and "1e" fail, and "2.5E-3" passes.
  std::size_t at = count_digits(text, 0);
  std::size_t digits = at;
  if (at < text.size() && text[at] == '.') {
    std::size_t fraction = count_digits(text, at + 1);
    digits += fraction;
    at += 1 + fraction;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent = count_digits(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

// For a decimal too large or too small for a double: whether it is too large. The sign of its
// decimal magnitude decides, which is far from zero in both cases.
bool is_too_large(std::string_view decimal) {
  std::size_t exponent_at = std::min(decimal.find_first_of("eE"), decimal.size());
  std::string_view mantissa = decimal.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at < decimal.size()) {
    std::string_view digits = decimal.substr(exponent_at + 1);
    bool negative = digits.front() == '-';
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    // The cap keeps a long exponent from overflowing long long.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;
  // Magnitude counts the digits before the point, or minus the zeros right after it: "123.4e306"
  // gives 3 + 306 = 309, too large; "0.005e-330" gives -2 - 330, too small.
  long long magnitude = first < point ? static_cast<long long>(point - first)
                                      : -static_cast<long long>(first - point - 1);
  return magnitude + exponent > 0;
}

}  // namespace

// Characters are removed from each end one at a time until none is white space; an all-white text
// trims to empty.
std::string_view trim_white_space(std::string_view text) {
  while (std::size_t length = white_space_length(text, 0)) text.remove_prefix(length);
  while (std::size_t length = trailing_white_space_length(text)) text.remove_suffix(length);
  return text;
}

std::string_view first_word(std::string_view text) {
  text = trim_white_space(text);
  // end stops at the first white space inside the trimmed text, so a tab followed by "7 s" gives
  // "7".
  std::size_t end = 0;
  while (end < text.size() && white_space_length(text, end) == 0) ++end;
  return text.substr(0, end);
}

std::optional<double> parse_number(std::string_view text) {
  // "-Infinity" gives minus infinity and "NaN" a quiet NaN with no sign applied; only one sign is
  // stripped, so "+-1" is rejected.
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return negative ? -infinity : infinity;
  }
  if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_unsigned_decimal(text)) return std::nullopt;

  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars leaves value untouched on this error, so it is set from is_too_large: infinity for
  // a value too large, zero for one too small.
  if (error == std::errc::result_out_of_range) {
    value = is_too_large(text) ? infinity : 0.0;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // The sign removed at the start is applied last, to finite and overflowed values alike.
  return negative ? -value : value;
}

}  // namespace commands
