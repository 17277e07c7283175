// The number reading of the tools' output with arbitrary text: trim_white_space and
// parse_number, as the duration query reads mediainfo. The text accepted is exactly an optional
// sign and then inf, infinity or nan in any letter case, or digits with an optional fraction
// and exponent; its value is the C library's correctly rounded one.

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/number_text.h"
#include "fuzz_check.h"
#include "unicode_text.h"

namespace {

// Counts the ASCII digits that run from at, so it returns zero at the end of the text or at a
// non-digit. The cast to unsigned char keeps bytes above 0x7F away from isdigit's undefined
// negative inputs.
std::size_t digits_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return end - at;
}

// Accepts unsigned decimal text only. Examples: "1.", ".5" and "2E-3" pass; "." fails for want of
// a digit, "1e" and "1e+" fail for an empty exponent, and "1.5x" fails because at stops short of
// the end.
bool is_decimal(std::string_view text) {
  std::size_t at = digits_at(text, 0);
  bool any_digit = at > 0;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = digits_at(text, at + 1);
    any_digit = any_digit || fraction > 0;
    at += 1 + fraction;
  }
  if (!any_digit) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = digits_at(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The sign is stripped once only for the word and decimal checks. A second sign, as in "+-1",
// leaves "-1", which is_decimal refuses. Hexadecimal such as "0x10", which strtod would read, is
// refused as well.
std::optional<double> expected_number(std::string_view text) {
  std::string_view unsigned_part = text;
  const bool negative = text.starts_with('-');
  if (text.starts_with('-') || text.starts_with('+')) unsigned_part.remove_prefix(1);
  const std::string word = lower(unsigned_part);
  if (word == "inf" || word == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  if (word == "nan") return std::nan("");
  if (!is_decimal(unsigned_part)) return std::nullopt;
  // The whole text goes to strtod, so the sign is applied there. Out-of-range input still yields
  // strtod's value, for example HUGE_VAL for "1e999".
  return std::strtod(std::string(text).c_str(), nullptr);
}

// Two empties match, and any NaN matches any NaN whatever its sign or payload. Other values are
// compared bit for bit, so 0.0 and -0.0 differ.
bool same(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return !a && !b;
  if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
  return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

std::string shown(const std::optional<double>& value) {
  if (!value) return "nothing";
  char text[64];
  // Seventeen significant digits tell any two distinct doubles apart in the report.
  std::snprintf(text, sizeof text, "%.17g", *value);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string_view trimmed = commands::trim_white_space(text);
  if (trimmed != fuzz::trimmed(text)) {
    fuzz::wrong("trim_white_space", fuzz::trimmed(text), trimmed);
  }
  fuzz::check_equal("first_word", fuzz::first_word(text), commands::first_word(text));

  // The raw text is checked as well. Since expected_number refuses surrounding white space,
  // parse_number must not skip it itself.
  for (std::string_view candidate : {text, trimmed}) {
    const auto expected = expected_number(candidate);
    const auto parsed = commands::parse_number(candidate);
    if (!same(expected, parsed)) {
      fuzz::wrong("parse_number of " + std::string(candidate), shown(expected), shown(parsed));
    }
  }
  return 0;
}
