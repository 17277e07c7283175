#pragma once

#include <optional>
#include <string>

namespace commands {

// What the header of the image in an open file tells. All read with pread only, so the file's
// offset stays where it was. The first two answer false for every other file (JPEG has neither)
// and for one that cannot be read or is cut short.

// Whether it has an alpha channel: a PNG of colour type 4 or 6 or with a "tRNS" chunk before its
// image data, or a WebP whose "VP8X" header sets the alpha flag or whose lossless "VP8L" header
// sets the alpha bit.
bool has_alpha_channel(int descriptor);

// Whether it is animated: a PNG with an "acTL" chunk before its image data, or a WebP whose
// "VP8X" header sets the animation flag.
bool is_animated_image(int descriptor);

// The colour space that the header of the image's ICC profile names ("RGB ", "GRAY", "CMYK" ...):
// a JPEG's first "ICC_PROFILE" APP2 segment ahead of the picture data, a PNG's "iCCP" chunk ahead
// of the image data (only its first bytes inflated), or a WebP's first "ICCP" chunk. Nothing when
// the image carries no profile, an empty text when it carries one whose header cannot be read.
std::optional<std::string> colour_profile_space(int descriptor);

}  // namespace commands
