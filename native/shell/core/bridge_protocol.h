#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/core/invocation.h"

namespace shell {

// What the page posts: {"cmd": name, "args": value} as JSON text.
struct Call {
  std::string command;
  nlohmann::json arguments;
};

// The deepest a call may nest, its own object counting as one level.
constexpr std::size_t MAX_CALL_DEPTH = 256;

// Refuses text nested deeper than MAX_CALL_DEPTH before reading it, and says why text that is
// not JSON is refused.
base::Result<Call> parse_call(std::string_view message);

// "plugin:NAME|COMMAND" split into its plug-in and command names.
struct PluginTarget {
  std::string_view plugin;
  std::string_view command;
};

std::optional<PluginTarget> plugin_target(std::string_view command);

// Settles as `settle` does, but a command's answer that is not JSON becomes the reject "the
// command answered with invalid JSON", which the page can read.
Settle json_checked(Settle settle);

// A new secret for one view's bridge: only the script that holds it is answered.
base::Result<std::string> new_bridge_proof();

// Whether the message came with the view's proof; an empty proof admits nothing.
bool is_bridge_proof(std::string_view presented, std::string_view proof);

// The script the app's top-level page of a window runs at document start: window.__shell, which
// posts every call with the proof, then the plug-ins' own scripts.
std::string page_script(std::string_view window_label, std::string_view proof,
                        const std::vector<std::string_view>& plugin_scripts);

}  // namespace shell
