#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/records.h"
#include "shell/core/invocation.h"

namespace commands {

// Reads the `settings` argument of setup_files_compression: an object or an array of three
// strings. The error is the command's full answer text ("invalid args `settings` for command
// `setup_files_compression`: …").
base::Result<CompressionSettings> settings_argument_from_invoke(
    const shell::Invocation& invocation);

// The same, from the command name and the call's arguments.
base::Result<CompressionSettings> settings_argument_from_arguments(
    std::string_view command, const shell::Arguments& arguments);

// {"quality":…,"size":…,"speed":…}; other members are ignored. The error is the reader message.
base::Result<CompressionSettings> compression_settings_from_object(const nlohmann::json& object);

// [quality, size, speed]. The error is the reader message.
base::Result<CompressionSettings> compression_settings_from_array(const nlohmann::json& array);

}  // namespace commands
