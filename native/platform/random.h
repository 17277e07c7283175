#pragma once

#include <span>

#include "base/result.h"
#include "platform/os_error.h"

namespace platform {

// Fills the bytes from the kernel's random source, fit for secrets.
base::Result<void, OsError> fill_random(std::span<unsigned char> bytes);

}  // namespace platform
