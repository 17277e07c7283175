#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/open_files.h"
#include "platform/process.h"
#include "shell/core/window.h"

namespace commands {

// The coded size of a video stream, before any rotation the container asks for.
struct VideoDimensions {
  std::uint64_t width = 0;
  std::uint64_t height = 0;

  bool operator==(const VideoDimensions&) const = default;
};

// The width and height of the opened source's first video stream, read by ffprobe (found beside
// ffmpeg); nothing when the tool cannot run, is stopped, or reports no positive whole width and
// height.
std::optional<VideoDimensions> probe_video_dimensions(const shell::WindowHandle& window,
                                                      const platform::OpenFile& source,
                                                      const platform::StopCondition& stop);

// Reads the probe's JSON: the "width" and "height" of the first element of "streams".
std::optional<VideoDimensions> read_video_dimensions(const std::string& probe_output);

}  // namespace commands
