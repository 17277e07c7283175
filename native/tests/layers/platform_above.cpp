// A platform source that includes a header of the shell, a layer above it.
#include "platform/files.h"
#include "shell/core/invocation.h"
