#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "shell/core/window.h"

namespace commands {

// Images below this many bytes are copied unchanged.
inline constexpr std::uint64_t IMAGE_COPY_LIMIT_BYTES = 204800;
// Videos below this many bytes per second of playing time are copied unchanged.
inline constexpr double VIDEO_COPY_RATE_LIMIT = 131072.0;
inline constexpr std::array<std::string_view, 7> VIDEO_EXTENSIONS = {"mp4", "avi",  "mov", "mpg",
                                                                     "mkv", "mpeg", "webm"};

// The extension lower-cased for comparison with the extension lists, or nothing when it is not
// valid UTF-8. Only letters whose lower case is ASCII are changed: no other character lower-cases
// to a text that could equal an entry of the lists.
std::optional<std::string> comparable_extension(std::string_view extension);

// An image or video, and whether it is only copied.
struct MediaClass {
  bool is_video = false;
  bool copy_only = false;
};

// Decides whether the file at `path` (its bytes) is an image or a video and whether it is only
// copied. The extension of the final name decides the kind (images first); a video's duration is
// measured with mediainfo on the path itself, and the query is killed when the stop holds (the
// video is then not copied). Nothing for any other file.
std::optional<MediaClass> classify_media(const shell::WindowHandle& window, std::string_view path,
                                         std::uint64_t size, const platform::StopCondition& stop);

}  // namespace commands
