#pragma once

#include <optional>
#include <string_view>

namespace commands {

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The first run of characters that are not Unicode white space; empty when there is none.
std::string_view first_word(std::string_view text);

// A decimal number as the tools print it: an optional sign, then digits with an optional
// fraction and exponent, or inf, infinity or nan in any letter case. Nothing else: no blanks,
// no separators, no unit.
std::optional<double> parse_number(std::string_view text);

}  // namespace commands
