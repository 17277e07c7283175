#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/records.h"
#include "shell/core/window.h"

namespace commands {

// The longest time between two looks at the stop flag while the encoder runs.
inline constexpr std::chrono::seconds POLL_INTERVAL{1};

// The full path of "resources/ffmpeg.exe" in the resource directory, or "Failed to resolve
// ffmpeg path: " and the resolver's error. The file itself is not looked at.
base::Result<std::filesystem::path> resolve_ffmpeg_path(const shell::WindowHandle& window);

// The failure of a step whose tool was killed by a stop request: "Compression stopped by user".
CompressionError stopped_by_user();

// Whether the failure is that of an encoder that ended with an error ("FFmpeg process failed"),
// rather than of a stop or of the encoder's start.
bool is_encoder_failure(const CompressionError& error);

// Runs ffmpeg for one encoding with the arguments and "-loglevel" "error", its output and error
// streams the app's own, keeping the app's descriptors that the arguments name. Reads the stop flag
// right after the start and then at least once per POLL_INTERVAL; when it is set the encoder is
// killed ("Compression stopped by user"); so is an encoder killed from outside while the flag is
// set. An exit code other than 0 answers "FFmpeg process failed".
base::Result<void, CompressionError> run_ffmpeg(const shell::WindowHandle& window,
                                                std::vector<std::string> arguments,
                                                std::vector<int> kept_descriptors,
                                                const std::atomic<bool>& stop_requested);

}  // namespace commands
