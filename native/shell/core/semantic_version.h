#pragma once

#include <string_view>

#include "shell/core/context.h"
#include "shell/core/result.h"

namespace shell {

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with no leading zeros in the three numbers.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace shell
