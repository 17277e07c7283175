#pragma once

#include <filesystem>
#include <optional>

#include "platform/process.h"
#include "shell/core/window.h"

namespace commands {

// The media's duration in seconds, as mediainfo reports it; nothing when the tool cannot be
// found or run, fails (its error text then goes to standard error), prints no number, or is
// killed because the stop held (see platform::run_to_end).
std::optional<double> get_media_duration(const shell::WindowHandle& window,
                                         const std::filesystem::path& media,
                                         const platform::StopCondition& stop);

}  // namespace commands
