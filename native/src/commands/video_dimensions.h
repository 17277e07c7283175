#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/window.h"

namespace commands {

// The coded size of a video stream, before any rotation the container asks for.
struct VideoDimensions {
  std::uint64_t width = 0;
  std::uint64_t height = 0;

  bool operator==(const VideoDimensions&) const = default;
};

// ffprobe's arguments for the width and height of the first video stream, as JSON.
std::vector<std::string> dimension_probe_arguments(std::string input);

// The width and height of the input's first video stream, read by ffprobe (found beside ffmpeg)
// from the input argument exactly as the encoder gets it; nothing when the tool cannot run or
// reports no positive whole width and height.
std::optional<VideoDimensions> probe_video_dimensions(const shell::WindowHandle& window,
                                                      const std::string& input_argument);

// Reads the probe's JSON: the "width" and "height" of the first element of "streams".
std::optional<VideoDimensions> read_video_dimensions(const std::string& probe_output);

}  // namespace commands
