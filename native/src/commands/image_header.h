#pragma once

#include <optional>
#include <string>

namespace commands {

// What the header of the image in an open file tells. All read with pread only, so the file's
// offset stays where it was. The first two answer false for every other file (JPEG has neither;
// the decoder gives a GIF's transparent pixels white itself) and for one that cannot be read or is
// cut short.

// Whether it has an alpha channel: a PNG of colour type 4 or 6 or with a "tRNS" chunk before its
// image data, or a WebP whose "VP8X" header sets the alpha flag or whose lossless "VP8L" header
// sets the alpha bit.
bool has_alpha_channel(int descriptor);

// Whether it is animated: a PNG with an "acTL" chunk before its image data, a WebP whose "VP8X"
// header sets the animation flag, or a GIF holding more than one picture.
bool is_animated_image(int descriptor);

// The colour space that the headers of the image's ICC profiles name ("RGB ", "GRAY", "CMYK" ...),
// of every profile that the decoder may take: for a JPEG the first "ICC_PROFILE" APP2 chunks of
// its first picture, those after the start of its scans too; for a PNG its "iCCP" chunks (only
// their first bytes inflated) and for a WebP its "ICCP" chunks, wherever they are. Nothing when
// the image carries no profile, an empty text when its profiles name different spaces or one's
// header cannot be read.
std::optional<std::string> colour_profile_space(int descriptor);

// The EXIF orientation of a picture stored as it is shown.
inline constexpr int UPRIGHT = 1;

// The EXIF orientation of a PNG's "eXIf" chunk or of an extended WebP's "EXIF" chunk, from 1 (as
// stored) to 8: the value of the orientation entry of their first directory. 1 for every other
// file, for one whose EXIF holds no such entry or another value, and for a JPEG, whose
// orientation the decoder applies itself.
int exif_orientation(int descriptor);

}  // namespace commands
