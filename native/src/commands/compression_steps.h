#pragma once

#include <atomic>
#include <string>

#include "base/result.h"
#include "commands/records.h"
#include "shell/core/window.h"

namespace commands {

// Re-encodes one image (or video) with the values the current settings select. The output's
// folder is created first. The encoder writes a hidden draft beside the output, which lands at
// the output path (or the next free numbered name, never replacing anything) only when the
// encoder succeeds and is removed on every other way out, so no output is ever left partial.
// Answers the path the output landed at. The settings stay locked for the whole encoder run. The
// stop flag is only handed on to run_ffmpeg.
base::Result<std::string, CompressionError> compress_image(const shell::WindowHandle& window,
                                                           const std::string& input_path,
                                                           const std::string& output_path,
                                                           const std::atomic<bool>& stop_requested);
base::Result<std::string, CompressionError> compress_video(const shell::WindowHandle& window,
                                                           const std::string& input_path,
                                                           const std::string& output_path,
                                                           const std::atomic<bool>& stop_requested);

}  // namespace commands
