#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "commands/video_container.h"
#include "platform/process.h"
#include "shell/core/window.h"

namespace commands {

// The longest a duration query may run; a query still running then is killed.
inline constexpr std::chrono::seconds DURATION_QUERY_TIME_LIMIT{10};

// The name of mediainfo's parser for the container, as --File_ForceParser takes it. A descriptor
// has no extension to go by: without the parser named, mediainfo tries some two dozen formats
// first, several of which read the whole file before they give up.
std::string_view mediainfo_parser(VideoContainer container);

// The media's duration in seconds, as mediainfo reports it. The file is opened without waiting
// on a FIFO or a device, and mediainfo reads it only through its descriptor, with the parser of
// its container named, and only when it is a regular file that starts as a supported video
// container and names no other file (see self_contained_video): mediainfo follows playlists and
// references, which could make it read other files or wait on them for ever. Nothing when the
// file is not such a video, the tool cannot be found or run, fails (its error text then goes to
// standard error), prints no number, or is killed because the stop held or
// DURATION_QUERY_TIME_LIMIT passed (see platform::run_to_end).
std::optional<double> get_media_duration(const shell::WindowHandle& window,
                                         const std::filesystem::path& media,
                                         const platform::StopCondition& stop);

}  // namespace commands
