#pragma once

#include "shell/core/invocation.h"

namespace lib {

// Handles the six application commands; false for any other name, which the shell then fails.
// Takes the invocation only when it handles it.
bool dispatch_command(shell::Invocation& invocation);

}  // namespace lib
