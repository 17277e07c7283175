// An app source that includes its own headers and those of the shell's core.
#include "commands/command_wrappers.h"
#include "lib/dispatch.h"
#include "shell/core/invocation.h"
