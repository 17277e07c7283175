#pragma once

namespace commands {

// Whether the open file starts as one of the supported video containers (MP4 and QuickTime,
// AVI, MPEG program, elementary or transport stream, Matroska and WebM) and names no other file:
// a QuickTime or MP4 movie whose data references all point into the file itself and which is no
// reference movie. Playlists, manifests, lists and everything else answer false, as does a file
// that cannot be read. Reads with pread only.
bool is_self_contained_video(int descriptor);

}  // namespace commands
