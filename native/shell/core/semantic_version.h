#pragma once

#include <string_view>

#include "base/result.h"
#include "shell/core/context.h"

namespace shell {

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with no leading zeros in the three numbers.
base::Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace shell
