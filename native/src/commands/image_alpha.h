#pragma once

namespace commands {

// Whether the image in the open file has an alpha channel, as its header tells: a PNG of colour
// type 4 or 6 or with a "tRNS" chunk before its image data, or a WebP whose "VP8X" header sets
// the alpha flag or whose lossless "VP8L" header sets the alpha bit. False for every other file
// (JPEG has no alpha) and for one that cannot be read or is cut short. Reads with pread only, so
// the file's offset stays where it was.
bool has_alpha_channel(int descriptor);

}  // namespace commands
