#pragma once

#include <atomic>
#include <string>

#include "base/result.h"
#include "commands/records.h"
#include "shell/core/window.h"

namespace commands {

// Re-encodes one image (or video) with the values the current settings select. The output's
// folder is created first. The encoder writes a hidden temporary file beside the output, which
// is renamed onto the output only when the encoder succeeds and removed on every other way out,
// so no output is ever left partial. The settings stay locked for the whole encoder run. The
// stop flag is only handed on to run_ffmpeg.
base::Result<void, CompressionError> compress_image(const shell::WindowHandle& window,
                                                    const std::string& input_path,
                                                    const std::string& output_path,
                                                    const std::atomic<bool>& stop_requested);
base::Result<void, CompressionError> compress_video(const shell::WindowHandle& window,
                                                    const std::string& input_path,
                                                    const std::string& output_path,
                                                    const std::atomic<bool>& stop_requested);

}  // namespace commands
