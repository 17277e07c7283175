#pragma once

#include <cstddef>
#include <optional>

namespace commands {

// The supported video containers, as their first bytes tell them apart.
enum class VideoContainer {
  quicktime,         // MP4 and QuickTime
  matroska,          // Matroska and WebM
  avi,               // RIFF AVI
  mpeg_program,      // MPEG program stream
  mpeg_video,        // MPEG video elementary stream
  transport_stream,  // MPEG transport stream, 188-byte packets
  bdav,              // MPEG transport stream with a time code before each packet (M2TS)
};

// Boxes below the movie box that the reference check descends into at most; real files nest
// four (track, media, media information, data information).
inline constexpr std::size_t MOVIE_NESTING_LIMIT = 8;

// The container the open file starts as, when it is one of the supported ones and names no other
// file: a QuickTime or MP4 movie must be no reference movie, and all its data references must
// point into the file itself, within MOVIE_NESTING_LIMIT levels of boxes. Playlists, manifests,
// lists and everything else answer nothing, as does a file that cannot be read. Reads with pread
// only; the work is bounded by the size of the movie box.
std::optional<VideoContainer> self_contained_video(int descriptor);

}  // namespace commands
