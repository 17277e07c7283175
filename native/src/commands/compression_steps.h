#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "commands/output_files.h"
#include "commands/records.h"
#include "commands/source_files.h"
#include "platform/open_files.h"
#include "shell/core/window.h"

namespace commands {

// What a step landed: where, and, when the encoding came out no smaller than the source and the
// source's own bytes were kept instead, how many of them.
struct StepOutput {
  LandedOutput landed;
  std::optional<std::uint64_t> copied_bytes;
};

// Re-encodes one image (or video) with the values the current settings select. The encoder
// reads the opened source and writes the hidden draft, each by its descriptor (see
// write_output); when the draft is not smaller than the source, the source's bytes take its
// place. The draft lands at the output path (or the next free numbered name, never replacing
// anything) only when the encoder succeeds and is removed on every other way out, so no output is
// ever left partial. The settings stay locked for the whole encoder run. The stop flag is only
// handed on to the tools.
//
// An image with an alpha channel is laid over white. A PNG or WebP is turned upright by its EXIF
// orientation, as the decoder turns a JPEG. A still that the encoder refuses is encoded once more
// with its colour at half resolution (4:2:0), which the encoder takes for pictures too large for
// it at full resolution. A video kept at its original size whose
// width or height is odd (or cannot be learned) loses its last column or row, as the encoder
// takes even dimensions only. A video's soundtrack comes out stereo; `audio_channels`, the
// channels of the source's first audio stream as probed before the step, when known, lets a mono
// one come out at its own level in both channels.
base::Result<StepOutput, CompressionError> compress_image(const shell::WindowHandle& window,
                                                          const SourceFile& source,
                                                          const OutputTarget& target,
                                                          const std::atomic<bool>& stop_requested);
base::Result<StepOutput, CompressionError> compress_video(
    const shell::WindowHandle& window, const SourceFile& source, const OutputTarget& target,
    std::optional<std::uint64_t> audio_channels, const std::atomic<bool>& stop_requested);

}  // namespace commands
