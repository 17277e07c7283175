#pragma once

#include <cstddef>
#include <string_view>

namespace shell {

// How deeply JSON text nests its arrays and objects (a lone value is 0, "[]" is 1), found in one
// pass without recursion; brackets inside strings do not count. For text that is not JSON it
// bounds the depth of any prefix a parser reads.
std::size_t json_nesting_depth(std::string_view text);

}  // namespace shell
