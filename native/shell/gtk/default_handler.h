#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {

// Hands the address to the system's handler for its scheme (the browser for a web address, the
// file manager for a folder); fails with the system's text when none takes it.
base::Result<void> open_with_default_handler(const std::string& uri);

using AddressCheck = std::function<base::Result<void>(std::string_view address)>;

// Answers a call {KEY: address, with?} that opens the address in the system's default program
// once the check admits it; a named program is refused.
void open_address(PluginCall& call, std::string_view key, const AddressCheck& admit);

}  // namespace shell::gtk
