#pragma once

#include <string>
#include <string_view>

namespace shell {

// The text in double quotes, with each double quote and backslash preceded by a backslash and
// control characters escaped (\t \r \n \0, others as \u{hex}): the debug form of a text.
std::string debug_quoted(std::string_view text);

}  // namespace shell
