/*
 * Checks the header readers in commands against hand-built and encoder-made image files.
 * has_alpha_channel and is_animated_image are checked on PNG, WebP, JPEG and other bytes,
 * colour_profile_space on ICC profiles embedded in a JPEG, PNG or WebP, and exif_orientation on
 * the EXIF of a PNG or WebP. Each helper writes the bytes to one file in a temporary folder, opens
 * it, and hands only the descriptor to the reader. The hand-built cases cover files that are cut
 * short, reordered, duplicated or malformed. The encoder cases build real files through make_media
 * with lavfi sources and per-case options.
 */
#include "commands/image_header.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "camera_jpeg.h"
#include "icc_profile.h"
#include "platform/open_files.h"
#include "tool_test_support.h"

namespace {

using testing_support::icc_profile;
using testing_support::little32;
using testing_support::make_media;
using testing_support::riff_chunk;
using testing_support::TemporaryFolder;
using testing_support::webp_of;
using testing_support::with_png_profile;

// As a step looks: on the file opened for reading, without waiting on a FIFO.
bool alpha_of(const std::filesystem::path& path) {
  // Returns false when opening fails; otherwise the result is whatever has_alpha_channel reports
  // for the descriptor.
  auto opened = platform::open_for_reading(path);
  return opened && commands::has_alpha_channel(opened.value().fd());
}

// Most significant byte first, as PNG lengths are stored: be32(0x01020304) gives the bytes 01 02
// 03 04.
std::string be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG chunk with a zero checksum: the reader does not check it.
std::string chunk(const std::string& type, const std::string& data) {
  // Layout is length, type, data, checksum. chunk("IDAT", "xx") is 4 + 4 + 2 + 4 = 14 bytes.
  return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(0);
}

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

// Signature and IHDR of a 2x2 PNG with 8 bits per sample and this colour type.
std::string png(unsigned colour_type) {
  // The 13 IHDR data bytes are width 2, height 2, bit depth 8, the colour type, then three zero
  // bytes. png() is therefore always 8 + 12 + 13 = 33 bytes, which is why substr(33) later keeps
  // only the chunks added after IHDR.
  std::string header =
      be32(2) + be32(2) + '\x08' + static_cast<char>(colour_type) + std::string(3, '\0');
  return PNG_SIGNATURE + chunk("IHDR", header);
}

std::string webp(const std::string& first_chunk, const std::string& data) {
  return webp_of(riff_chunk(first_chunk, data));
}

// The VP8L header of a 2x2 image: the signature byte, then width-1 and height-1 in 14 bits each,
// the alpha bit and a 3-bit version.
std::string vp8l(bool alpha) {
  // Bits 0–13 hold width-1 = 1, bits 14–27 hold height-1 = 1, and bit 28 is the alpha bit. The
  // version bits stay zero, and eight zero bytes follow the 5-byte header.
  const std::uint32_t bits = 1u | (1u << 14) | (alpha ? 1u << 28 : 0u);
  return std::string(1, '\x2f') + little32(bits) + std::string(8, '\0');
}

// VP8X flags, 3 reserved bytes, and the canvas size minus one in 3 bytes each.
std::string vp8x(unsigned char flags) {
  // The six bytes of 1 make each 3-byte canvas field 0x010101, so the canvas is non-zero. The
  // tests vary only the flag byte.
  return std::string(1, static_cast<char>(flags)) + std::string(3, '\0') + std::string(6, '\1');
}

// Unlike the path overload, this opens with a plain ::open. A failed open is only recorded by
// EXPECT_GE, and -1 is still passed on; has_alpha_channel(-1) is checked below to be false.
bool alpha_of(const TemporaryFolder& folder, const std::string& bytes) {
  const auto path = folder.path() / "image";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is reopened. The trunc flag ensures a shorter case leaves no bytes of the
  // previous one behind.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(descriptor, 0);
  const bool alpha = commands::has_alpha_channel(descriptor);
  ::close(descriptor);
  return alpha;
}

// PNG colour types 4 and 6 carry alpha, while 0, 2 and 3 count only with a tRNS chunk before the
// first IDAT. A file cut right after IHDR is still judged by its colour type. For WebP, lossless
// files are judged by the VP8L alpha bit and extended files by the VP8X flag.
TEST(ImageAlpha, TheHeaderTellsWhetherThereIsAnAlphaChannel) {
  const std::string idat = chunk("IDAT", "xx");
  const std::string iend = chunk("IEND", "");
  const std::string trns = chunk("tRNS", std::string(1, '\0'));
  const std::string vp8 = "\x9d\x01\x2a" + std::string(7, '\0');
  struct Case {
    std::string what, bytes;
    bool alpha;
  };
  // png(6).substr(0, 20) keeps the signature, the IHDR length and type, and the width, so the
  // colour type is absent. The impossible-length case puts 0xfffffff0 before a tRNS, and it must
  // not be read as having alpha.
  const Case cases[] = {
      {"PNG grey", png(0) + idat + iend, false},
      {"PNG RGB", png(2) + idat + iend, false},
      {"PNG palette", png(3) + chunk("PLTE", std::string(6, '\0')) + idat + iend, false},
      {"PNG grey and alpha", png(4) + idat + iend, true},
      {"PNG RGBA", png(6) + idat + iend, true},
      {"PNG palette with tRNS", png(3) + chunk("PLTE", std::string(6, '\0')) + trns + idat, true},
      {"PNG RGB with tRNS after text", png(2) + chunk("tEXt", "a\0b") + trns + idat, true},
      {"PNG tRNS after the image data", png(3) + idat + trns + iend, false},
      {"PNG RGBA cut after IHDR", png(6), true},
      {"PNG palette cut after IHDR", png(3), false},
      {"PNG cut inside IHDR", png(6).substr(0, 20), false},
      {"PNG whose first chunk is not IHDR", PNG_SIGNATURE + chunk("tEXt", "0123456789abc"), false},
      {"PNG chunk with an impossible length", png(2) + be32(0xfffffff0) + "tEXt" + trns, false},
      {"WebP lossy", webp("VP8 ", vp8), false},
      {"WebP lossless", webp("VP8L", vp8l(false)), false},
      {"WebP lossless with alpha", webp("VP8L", vp8l(true)), true},
      {"WebP lossless with a bad signature",
       webp("VP8L", std::string(1, '\x2e') + vp8l(true).substr(1)), false},
      {"WebP extended with alpha", webp("VP8X", vp8x(0x10)), true},
      {"WebP extended, animated without alpha", webp("VP8X", vp8x(0x02)), false},
      {"WebP cut before its flags", webp("VP8X", vp8x(0x10)).substr(0, 20), false},
      {"RIFF that is not WebP", "RIFF" + little32(100) + "AVI LIST" + std::string(20, '\x10'),
       false},
      {"JPEG", "\xff\xd8\xff\xe0" + std::string(40, '\0'), false},
      {"garbage", std::string(64, '\x10'), false},
      {"empty", "", false},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) EXPECT_EQ(alpha_of(folder, c.bytes), c.alpha) << c.what;
}

// The transparent source is black at alpha 0 in RGBA. The palettegen/paletteuse chain turns it
// into a palette PNG, which the test still expects to report alpha. Lossy WebP of the transparent
// source must report alpha too, and every opaque red output must not.
TEST(ImageAlpha, RealEncodersHeadersAreRead) {
  TemporaryFolder folder;
  const std::string transparent = "color=c=black@0.0:s=32x24:d=0.1,format=rgba";
  struct Case {
    std::string name, source;
    std::vector<std::string> options;
    bool alpha;
  };
  const Case cases[] = {
      {"rgba.png", transparent, {}, true},
      {"ya.png", transparent, {"-pix_fmt", "ya8"}, true},
      {"rgb.png", "color=red:s=32x24:d=0.1", {}, false},
      {"palette.png", transparent + ",split[a][b];[a]palettegen[p];[b][p]paletteuse", {}, true},
      {"lossless.webp", transparent, {"-c:v", "libwebp", "-lossless", "1"}, true},
      {"lossy.webp", transparent, {"-c:v", "libwebp"}, true},
      {"opaque-lossless.webp",
       "color=red:s=32x24:d=0.1",
       {"-c:v", "libwebp", "-lossless", "1"},
       false},
      {"opaque-lossy.webp", "color=red:s=32x24:d=0.1", {"-c:v", "libwebp"}, false},
      {"photo.jpg", "color=red:s=32x24:d=0.1", {}, false},
  };
  for (const auto& c : cases) {
    // Each command reads one frame from a lavfi source, appends the case's options, and ends with
    // the output path.
    std::vector<std::string> making{"-f", "lavfi", "-i", c.source, "-frames:v", "1"};
    making.insert(making.end(), c.options.begin(), c.options.end());
    making.push_back((folder.path() / c.name).native());
    make_media(making);
    EXPECT_EQ(alpha_of(folder.path() / c.name), c.alpha) << c.name;
  }
}

// Returns false when opening fails; otherwise the result is what is_animated_image reports.
bool animated_of(const TemporaryFolder& folder, const std::string& bytes) {
  const auto path = folder.path() / "image";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  auto opened = platform::open_for_reading(path);
  return opened && commands::is_animated_image(opened.value().fd());
}

// A PNG counts as animated only when acTL comes before the first IDAT. A second PNG appended after
// the first is not looked at. WebP animation follows the VP8X flag 0x02 with or without the alpha
// flag 0x10, and the alpha flag alone is not animation.
TEST(ImageAnimation, TheHeaderTellsWhetherTheImageIsAnimated) {
  const std::string idat = chunk("IDAT", "xx");
  // acTL data is the frame count, 2, then the play count, 0.
  const std::string actl = chunk("acTL", be32(2) + be32(0));
  const std::string vp8 = "\x9d\x01\x2a" + std::string(7, '\0');
  struct Case {
    std::string what, bytes;
    bool animated;
  };
  const Case cases[] = {
      {"PNG still", png(2) + idat, false},
      {"PNG still followed by an animated one", png(2) + idat + png(2) + actl + idat, false},
      {"animated PNG", png(6) + actl + idat, true},
      {"animated PNG, acTL after text", png(2) + chunk("tEXt", "a\0b") + actl + idat, true},
      {"PNG with acTL after the image data", png(2) + idat + actl, false},
      {"WebP lossy", webp("VP8 ", vp8), false},
      {"WebP extended with alpha", webp("VP8X", vp8x(0x10)), false},
      {"animated WebP", webp("VP8X", vp8x(0x02)), true},
      {"animated WebP with alpha", webp("VP8X", vp8x(0x12)), true},
      {"JPEG", "\xff\xd8\xff\xe0" + std::string(40, '\0'), false},
      {"empty", "", false},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) EXPECT_EQ(animated_of(folder, c.bytes), c.animated) << c.what;
}

// testsrc lasting 0.5 s at 4 frames per second gives 2 frames, so the outputs without "-frames:v
// 1" hold more than one frame. The GIF with no options is expected to be animated.
TEST(ImageAnimation, RealEncodersAnimationsAreSeen) {
  TemporaryFolder folder;
  const std::vector<std::string> frames = {"-f", "lavfi", "-i", "testsrc=s=32x24:d=0.5:r=4"};
  struct Case {
    std::string name;
    std::vector<std::string> options;
    bool animated;
  };
  const Case cases[] = {
      {"animated.png", {"-plays", "0", "-f", "apng"}, true},
      {"animated.webp", {"-c:v", "libwebp", "-loop", "0"}, true},
      {"still.png", {"-frames:v", "1"}, false},
      {"still.webp", {"-frames:v", "1", "-c:v", "libwebp"}, false},
      {"animated.gif", {}, true},
      {"still.gif", {"-frames:v", "1"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> making = frames;
    making.insert(making.end(), c.options.begin(), c.options.end());
    making.push_back((folder.path() / c.name).native());
    make_media(making);
    auto opened = platform::open_for_reading(folder.path() / c.name);
    ASSERT_TRUE(opened) << c.name;
    EXPECT_EQ(commands::is_animated_image(opened.value().fd()), c.animated) << c.name;
  }
}

// A directory, a FIFO with no writer, and the descriptor -1 all report no alpha. The FIFO must
// return rather than wait for a writer, because it goes through open_for_reading.
TEST(ImageAlpha, AFileThatCannotBeReadHasNoAlpha) {
  TemporaryFolder folder;
  EXPECT_FALSE(alpha_of(folder.path()));
  // A FIFO with no writer neither blocks the look nor counts as an image.
  const auto fifo = folder.path() / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(alpha_of(fifo));
  EXPECT_FALSE(commands::has_alpha_channel(-1));
}

}  // namespace

namespace {

// In the expectations, nullopt means no profile was found, an empty text means a profile was found
// but could not be read or disagreed with another, and otherwise the result is the four-character
// colour space from the profile header.
std::optional<std::string> profile_space_of(const TemporaryFolder& folder,
                                            const std::string& bytes) {
  const auto path = folder.path() / "image";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  auto opened = platform::open_for_reading(path);
  EXPECT_TRUE(opened.ok());
  return commands::colour_profile_space(opened.value().fd());
}

// The two-byte big-endian length counts itself plus the data, so 14 data bytes give length 16.
std::string jpeg_segment(unsigned char type, const std::string& data) {
  const auto length = static_cast<std::uint16_t>(data.size() + 2);
  return std::string{'\xff', static_cast<char>(type), static_cast<char>(length >> 8),
                     static_cast<char>(length)} +
         data;
}

// One APP2 chunk of a JPEG's profile: the name, the chunk's number from 1 and the count.
std::string icc_chunk(int number, int count, const std::string& part) {
  // Same layout as the segments jpeg_profile_segments writes, but with the number and count chosen
  // by the caller, so cases can reorder chunks, drop chunks or repeat profiles.
  return jpeg_segment(0xe2, std::string("ICC_PROFILE\0", 12) + static_cast<char>(number) +
                                static_cast<char>(count) + part);
}

TEST(ImageProfile, TheProfileHeaderTellsItsColourSpace) {
  // 70000 padding bytes make the profile larger than one APP2 segment can hold, so it is split by
  // hand at 60000 into chunks 1 and 2 of 2.
  const std::string press = icc_profile("CMYK", "prtr", 70000);
  const std::string grey = icc_profile("GRAY", "mntr");
  const std::string rgb = icc_profile("RGB ", "mntr");
  const std::string soi = "\xff\xd8";
  const std::string jfif = jpeg_segment(0xe0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  const std::string exif = jpeg_segment(0xe1, std::string("Exif\0\0", 6) + std::string(30, 'x'));
  // A scan header followed by two data bytes and the end-of-image marker.
  const std::string sos = jpeg_segment(0xda, std::string(10, '\0')) + "\x12\x34\xff\xd9";
  // A scan's header and coded data with a stuffed 0xff and a restart marker, before the end.
  const std::string scan =
      jpeg_segment(0xda, std::string(10, '\0')) + std::string("\x12\xff\x00\x34\xff\xd0\x56", 7);
  const std::string eoi = "\xff\xd9";
  // Both halves declare a count of 2. A JPEG holding only the second chunk therefore has a profile
  // it cannot assemble, and the expectation is the empty text.
  const std::string first = icc_chunk(1, 2, press.substr(0, 60000));
  const std::string second = icc_chunk(2, 2, press.substr(60000));
  // with_png_profile puts the iCCP chunk right after IHDR. Taking substr(33) of it on a bare png()
  // leaves just that chunk, which the cases can then place after text or after IDAT.
  const std::string idat = chunk("IDAT", "xx");
  const std::string iend = chunk("IEND", "");
  // The name "ICC Profile", its terminating zero and a compression byte of zero are followed by
  // bytes that are not a zlib stream, so the profile is found but unreadable.
  const std::string bad_stream = chunk("iCCP", std::string("ICC Profile\0\0", 13) + "no zlib");
  const std::string vp8x_chunk = riff_chunk("VP8X", vp8x(0x20));
  const std::string vp8 = riff_chunk("VP8 ", "\x9d\x01\x2a" + std::string(7, '\0'));
  struct Case {
    std::string what, bytes;
    std::optional<std::string> space;
  };
  // For JPEG, chunks before the picture data are read in any order, and the reader follows a scan
  // without an end marker through stuffed bytes and a restart marker to later chunks. A profile
  // after the end of the image is ignored. For PNG and WebP, a profile after the image data is
  // still read. Two profiles with different spaces give the empty text, while a repeat with the
  // same space keeps it. The nested with_png_profile places RGB first, then grey.
  const Case cases[] = {
      {"JPEG with a press profile in two chunks", soi + jfif + exif + first + second + sos, "CMYK"},
      {"JPEG with its profile chunks out of order", soi + second + jfif + first + sos, "CMYK"},
      {"JPEG with an RGB profile after fill bytes", soi + "\xff\xff" + icc_chunk(1, 1, rgb) + sos,
       "RGB "},
      {"JPEG holding only a later chunk", soi + jfif + second + sos, ""},
      {"JPEG with a profile after the picture data", soi + jfif + sos + first, std::nullopt},
      {"JPEG with a press profile after the start of its scan",
       soi + jfif + scan + first + second + eoi, "CMYK"},
      {"JPEG with an RGB profile and a press one between its scans",
       soi + icc_chunk(1, 1, rgb) + scan + first + second + scan + eoi, ""},
      {"JPEG with an RGB profile and another one after its scan",
       soi + icc_chunk(1, 1, rgb) + scan + icc_chunk(1, 1, rgb) + eoi, "RGB "},
      {"JPEG without a profile", soi + jfif + exif + sos, std::nullopt},
      {"JPEG cut inside its profile chunk", soi + jfif + first.substr(0, 20), std::nullopt},
      {"PNG with a grey profile", with_png_profile(png(0) + idat + iend, grey), "GRAY"},
      {"PNG with an RGB profile after text",
       png(2) + chunk("tEXt", "a\0b") + with_png_profile(png(2), rgb).substr(33) + idat, "RGB "},
      {"PNG whose profile is no zlib stream", png(0) + bad_stream + idat, ""},
      {"PNG whose profile chunk has no name's end", png(0) + chunk("iCCP", "ICC"), ""},
      {"PNG with a profile after the image data",
       png(0) + idat + with_png_profile(png(0), grey).substr(33), "GRAY"},
      {"PNG with an RGB profile, then a grey one",
       with_png_profile(with_png_profile(png(2) + idat, grey), rgb), ""},
      {"PNG with an RGB profile before its image data and after it",
       with_png_profile(png(2) + idat + with_png_profile(png(2), rgb).substr(33), rgb), "RGB "},
      {"PNG without a profile", png(2) + idat + iend, std::nullopt},
      {"WebP with an RGB profile after its VP8X",
       webp_of(vp8x_chunk + riff_chunk("ICCP", rgb) + vp8), "RGB "},
      {"WebP with a grey profile after its image",
       webp_of(vp8x_chunk + vp8 + riff_chunk("ICCP", grey)), "GRAY"},
      {"WebP with an RGB profile, then a grey one",
       webp_of(vp8x_chunk + riff_chunk("ICCP", rgb) + riff_chunk("ICCP", grey) + vp8), ""},
      {"WebP whose profile is cut short", webp_of(vp8x_chunk + "ICCP" + little32(300) + "abc"), ""},
      {"WebP without a profile", webp_of(vp8x_chunk + vp8), std::nullopt},
      {"garbage", std::string(64, '\x10'), std::nullopt},
      {"empty", "", std::nullopt},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) EXPECT_EQ(profile_space_of(folder, c.bytes), c.space) << c.what;
}

}  // namespace

namespace {

std::string be16(std::uint16_t value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Big-endian EXIF data whose first directory holds a resolution entry, then an orientation entry
// of this type and value.
std::string big_endian_exif(std::uint16_t type, std::uint32_t value) {
  // With type 3, a 16-bit value fills the first two bytes of the four-byte value field and zeros
  // pad the rest; other types use all four bytes.
  const std::string padded =
      type == 3 ? be16(static_cast<std::uint16_t>(value)) + be16(0) : be32(value);
  // "MM" marks big-endian order and the first directory starts at offset 8 with 2 entries. The
  // resolution entry's value offset is 38: 8 header bytes, 2 for the count, 2 × 12 for the entries
  // and 4 for the next-directory offset, which is where the trailing 8 bytes begin.
  return std::string("MM\0*", 4) + be32(8) + be16(2) + be16(0x011a) + be16(5) + be32(1) + be32(38) +
         be16(0x0112) + be16(type) + be32(1) + padded + be32(0) + std::string(8, '\1');
}

// Writes the bytes, opens the file, and returns exif_orientation for its descriptor; the
// expectations use 1 for every file without a usable orientation.
int orientation_of(const TemporaryFolder& folder, const std::string& bytes) {
  const auto path = folder.path() / "image";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  auto opened = platform::open_for_reading(path);
  EXPECT_TRUE(opened.ok());
  return commands::exif_orientation(opened.value().fd());
}

// A PNG's eXIf is read wherever it lies, with or without the "Exif\0\0" prefix. An orientation
// outside 1–8, of a type other than short or long, in a cut directory, or without a valid byte
// order gives 1. A WebP's EXIF chunk counts only when the file has a VP8X header.
TEST(ImageOrientation, TheExifOfAPngOrAWebPTellsItsOrientation) {
  using testing_support::exif_orientation;
  const std::string idat = chunk("IDAT", "xx");
  const std::string iend = chunk("IEND", "");
  const std::string vp8x_chunk = riff_chunk("VP8X", vp8x(0x08));
  const std::string vp8 = riff_chunk("VP8 ", "\x9d\x01\x2a" + std::string(7, '\0'));
  struct Case {
    std::string what, bytes;
    int orientation;
  };
  const Case cases[] = {
      {"PNG, little-endian EXIF", png(2) + chunk("eXIf", exif_orientation(6)) + idat + iend, 6},
      {"PNG, big-endian EXIF after another entry",
       png(2) + chunk("eXIf", big_endian_exif(3, 8)) + idat + iend, 8},
      {"PNG, orientation as a long", png(2) + chunk("eXIf", big_endian_exif(4, 5)) + idat, 5},
      {"PNG, EXIF after the image data", png(2) + idat + chunk("eXIf", exif_orientation(3)), 3},
      {"PNG, EXIF with the JPEG's prefix",
       png(2) + chunk("eXIf", std::string("Exif\0\0", 6) + exif_orientation(7)) + idat, 7},
      {"PNG, orientation out of range", png(2) + chunk("eXIf", exif_orientation(9)) + idat, 1},
      {"PNG, orientation of another type", png(2) + chunk("eXIf", big_endian_exif(1, 6)) + idat, 1},
      {"PNG, directory cut short", png(2) + chunk("eXIf", exif_orientation(6).substr(0, 14)), 1},
      {"PNG, no byte order", png(2) + chunk("eXIf", "XX" + exif_orientation(6).substr(2)), 1},
      {"PNG without EXIF", png(2) + idat + iend, 1},
      {"WebP, EXIF after the image",
       webp_of(vp8x_chunk + vp8 + riff_chunk("EXIF", exif_orientation(2))), 2},
      {"WebP, EXIF before the image",
       webp_of(vp8x_chunk + riff_chunk("EXIF", big_endian_exif(3, 4)) + vp8), 4},
      {"WebP, EXIF without the extended header",
       webp_of(vp8 + riff_chunk("EXIF", exif_orientation(6))), 1},
      {"WebP without EXIF", webp_of(vp8x_chunk + vp8), 1},
      // The decoder turns a JPEG by its own EXIF.
      {"JPEG", "\xff\xd8" + jpeg_segment(0xe1, std::string("Exif\0\0", 6) + exif_orientation(6)),
       1},
      {"empty", "", 1},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) EXPECT_EQ(orientation_of(folder, c.bytes), c.orientation) << c.what;
}

}  // namespace
