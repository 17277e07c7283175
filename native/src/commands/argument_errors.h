#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/core/invocation.h"

namespace commands {

// "invalid args `{key}` for command `{command}`: {reason}": the answer to an argument that
// cannot be read.
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

// "command {command} missing required key {key}"
std::string missing_key_reason(std::string_view command, std::string_view key);

// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// Why a path text is refused before it reaches the system.
inline constexpr std::string_view NUL_IN_PATH_REASON = "a path must not hold a NUL character";

// "invalid type: {found}, expected {expected}"
std::string invalid_type_reason(const nlohmann::json& found, std::string_view expected);

// The description of a value met: "null", "boolean `true`", "integer `N`", "floating point `X`",
// "string \"…\"", "sequence" or "map".
std::string describe_json_value(const nlohmann::json& value);

// The value under key, or the missing-key or bytes-payload reason (not yet wrapped).
base::Result<const nlohmann::json*> find_argument(const shell::Arguments& arguments,
                                                  std::string_view command, std::string_view key);

}  // namespace commands
