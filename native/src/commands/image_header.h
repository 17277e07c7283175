#pragma once

namespace commands {

// What the header of the image in an open file tells. Both read with pread only, so the file's
// offset stays where it was, and answer false for every other file (JPEG has neither) and for one
// that cannot be read or is cut short.

// Whether it has an alpha channel: a PNG of colour type 4 or 6 or with a "tRNS" chunk before its
// image data, or a WebP whose "VP8X" header sets the alpha flag or whose lossless "VP8L" header
// sets the alpha bit.
bool has_alpha_channel(int descriptor);

// Whether it is animated: a PNG with an "acTL" chunk before its image data, or a WebP whose
// "VP8X" header sets the animation flag.
bool is_animated_image(int descriptor);

}  // namespace commands
