#pragma once

#include <atomic>
#include <string>

#include "base/result.h"
#include "commands/output_files.h"
#include "commands/records.h"
#include "platform/open_files.h"
#include "shell/core/window.h"

namespace commands {

// Re-encodes one image (or video) with the values the current settings select. The encoder
// reads the opened source and writes a hidden draft in the output's opened folder (see
// write_output), which lands at the output path (or the next free numbered name, never
// replacing anything) only when the encoder succeeds and is removed on every other way out, so no
// output is ever left partial. Answers where the output landed. The settings stay locked for the
// whole encoder run. The stop flag is only handed on to run_ffmpeg.
base::Result<LandedOutput, CompressionError> compress_image(
    const shell::WindowHandle& window, const platform::OpenFile& source, const OutputTarget& target,
    const std::atomic<bool>& stop_requested);
base::Result<LandedOutput, CompressionError> compress_video(
    const shell::WindowHandle& window, const platform::OpenFile& source, const OutputTarget& target,
    const std::atomic<bool>& stop_requested);

}  // namespace commands
