#pragma once

#include <string>

#include "base/result.h"

namespace shell::gtk {

// Hands the address to the system's handler for its scheme (the browser for a web address, the
// file manager for a folder); fails with the system's text when none takes it.
base::Result<void> open_with_default_handler(const std::string& uri);

}  // namespace shell::gtk
