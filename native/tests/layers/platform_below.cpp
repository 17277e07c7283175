// A platform source that includes its own layer's headers and the base's.
#include "base/result.h"
#include "platform/files.h"
