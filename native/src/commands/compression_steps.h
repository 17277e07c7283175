#pragma once

#include <atomic>
#include <string>

#include "base/result.h"
#include "commands/records.h"
#include "shell/core/window.h"

namespace commands {

// What a step landed at the output: the encoder's output, or the source's own bytes when the
// encoding came out no smaller than the source.
enum class LandedOutput { encoded, copied };

struct StepOutput {
  std::string path;  // where the output landed
  LandedOutput landed = LandedOutput::encoded;
};

// Re-encodes one image (or video) with the values the current settings select. The output's
// folder is created first. The encoder writes a hidden draft beside the output; when the draft is
// not smaller than the source, the source's bytes replace it. The draft lands at the output path
// (or the next free numbered name, never replacing anything) only when the encoder succeeds and
// is removed on every other way out, so no output is ever left partial. The settings stay locked
// for the whole encoder run. The stop flag is only handed on to run_ffmpeg.
//
// An image with an alpha channel is laid over white. A video kept at its original size whose
// width or height is odd (or cannot be learned) loses its last column or row, as the encoder
// takes even dimensions only.
base::Result<StepOutput, CompressionError> compress_image(const shell::WindowHandle& window,
                                                          const std::string& input_path,
                                                          const std::string& output_path,
                                                          const std::atomic<bool>& stop_requested);
base::Result<StepOutput, CompressionError> compress_video(const shell::WindowHandle& window,
                                                          const std::string& input_path,
                                                          const std::string& output_path,
                                                          const std::atomic<bool>& stop_requested);

}  // namespace commands
