#pragma once

#include <string_view>

namespace context {

// The main window's permission references (config/capabilities/main.json), as built in.
std::string_view main_window_capability();

}  // namespace context
