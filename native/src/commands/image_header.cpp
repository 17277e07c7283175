#include "commands/image_header.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_bytes.h"

namespace commands {
namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr unsigned PNG_GRAY_ALPHA = 4;
constexpr unsigned PNG_RGB_ALPHA = 6;
// A PNG chunk: its length (4 bytes), its type (4), its data and a checksum (4).
constexpr std::uint64_t PNG_CHUNK_FRAME = 12;
constexpr std::uint64_t PNG_MAX_CHUNK_LENGTH = 0x7fffffff;
// Chunks looked at before the image data at most: real files have a handful.
constexpr int PNG_CHUNK_LIMIT = 4096;
constexpr unsigned WEBP_VP8X_ALPHA_FLAG = 0x10;
constexpr unsigned WEBP_VP8X_ANIMATION_FLAG = 0x02;
constexpr unsigned char WEBP_VP8L_SIGNATURE = 0x2f;
// A WebP chunk: its type (4 bytes), its length (4) and its data, padded to an even length.
constexpr std::uint64_t WEBP_CHUNK_HEADER = 8;
constexpr int WEBP_CHUNK_LIMIT = 4096;
constexpr std::uint64_t WEBP_FIRST_CHUNK = 12;

// An ICC profile's header names its colour space in bytes 16 to 19.
constexpr std::size_t ICC_SPACE_OFFSET = 16;
constexpr std::size_t ICC_SPACE_END = ICC_SPACE_OFFSET + 4;
// A JPEG's profile comes in APP2 segments of this name, a sequence number from 1 and the count.
constexpr std::string_view JPEG_ICC_NAME{"ICC_PROFILE\0", 12};
constexpr std::size_t JPEG_ICC_HEADER = JPEG_ICC_NAME.size() + 2;
constexpr unsigned JPEG_APP2 = 0xe2;
constexpr unsigned JPEG_SOS = 0xda;
constexpr unsigned JPEG_EOI = 0xd9;
constexpr int JPEG_SEGMENT_LIMIT = 4096;
// The restart markers, which may stand inside a scan's coded data.
constexpr unsigned JPEG_RST0 = 0xd0;
constexpr unsigned JPEG_RST7 = 0xd7;
// A PNG's iCCP chunk: a name of at most 79 bytes, its terminator, a compression method byte, then
// the profile as a zlib stream, whose first bytes come out of its first few hundred.
constexpr std::size_t PNG_ICCP_NAME_LIMIT = 79 + 1;
constexpr std::uint64_t PNG_ICCP_READ_LIMIT = 4096;

// A GIF: its signature, the logical screen (its size, then flags: bit 7 a global colour table of
// 3 << (1 + bits 0 to 2) bytes follows), then blocks: extensions (0x21, a label and data
// sub-blocks), pictures (0x2c, a 9-byte descriptor whose last byte has the same colour table
// flags, a code size, then data sub-blocks) and the trailer (0x3b).
constexpr std::size_t GIF_SCREEN_END = 13;
constexpr unsigned char GIF_EXTENSION = 0x21;
constexpr unsigned char GIF_PICTURE = 0x2c;
constexpr unsigned GIF_COLOUR_TABLE_FLAG = 0x80;
constexpr std::uint64_t GIF_PICTURE_DESCRIPTOR = 9;

// EXIF data is a TIFF structure: a byte order mark ("II" or "MM"), 42, the offset of the first
// directory, whose 12-byte entries hold a tag, a type, a count and a value that fits in 4 bytes.
constexpr unsigned EXIF_ORIENTATION_TAG = 0x0112;
constexpr unsigned TIFF_SHORT = 3;
constexpr unsigned TIFF_LONG = 4;
constexpr std::size_t TIFF_ENTRY = 12;
// Some writers keep the "Exif\0\0" that precedes the structure in a JPEG's APP1.
constexpr std::string_view EXIF_PREFIX{"Exif\0\0", 6};
// The first directory lies in the first bytes of the data; entries further on are not looked at.
constexpr std::size_t EXIF_READ_LIMIT = 64 * 1024;
constexpr std::string_view TIFF_LITTLE_ENDIAN{"II*\0", 4};
constexpr std::string_view TIFF_BIG_ENDIAN{"MM\0*", 4};
constexpr int HIGHEST_ORIENTATION = 8;

std::string space_text(const unsigned char* profile_header) {
  return {reinterpret_cast<const char*>(profile_header) + ICC_SPACE_OFFSET, 4};
}

// A chunk's data: where it starts and how long it is.
struct Span {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// How far a walk of a PNG's chunks goes: up to the first IDAT (PNG_CHUNK_LIMIT chunks at most),
// or up to IEND, past the image data, where the decoder reads chunks too.
enum class PngReach { before_data, whole_file };

// The data of every chunk of this type, after the signature and the 13-byte IHDR, as far as the
// reach.
std::vector<Span> png_chunks(int descriptor, std::string_view type, PngReach reach) {
  std::vector<Span> found;
  std::uint64_t offset = PNG_SIGNATURE.size() + PNG_CHUNK_FRAME + 13;
  Bytes<8> frame;
  for (int chunk = 0; read_at(descriptor, offset, frame) && !holds(&frame[4], "IEND"); ++chunk) {
    if (reach == PngReach::before_data && (chunk == PNG_CHUNK_LIMIT || holds(&frame[4], "IDAT"))) {
      break;
    }
    const std::uint64_t length = big_endian(frame.data());
    if (holds(&frame[4], type)) found.push_back({offset + 8, length});
    if (length > PNG_MAX_CHUNK_LENGTH) break;
    offset += PNG_CHUNK_FRAME + length;
  }
  return found;
}

// Whether a chunk of this type stands ahead of the first IDAT.
bool png_chunk_before_data(int descriptor, std::string_view type) {
  return !png_chunks(descriptor, type, PngReach::before_data).empty();
}

// The signature and the IHDR chunk; false when the file is no PNG.
bool read_png_header(int descriptor, Bytes<26>& header) {
  return read_at(descriptor, 0, header) && holds(header.data(), PNG_SIGNATURE) &&
         big_endian(&header[8]) == 13 && holds(&header[12], "IHDR");
}

std::uint64_t gif_colour_table_size(unsigned flags) {
  return (flags & GIF_COLOUR_TABLE_FLAG) != 0 ? 3u << ((flags & 7) + 1) : 0;
}

// Skips data sub-blocks up to the empty one that ends them; false when the file ends first.
bool skip_sub_blocks(ForwardReader& reader) {
  for (auto size = reader.byte(); size; size = reader.byte()) {
    if (*size == 0) return true;
    reader.skip(*size);
  }
  return false;
}

// A GIF holding more than one picture: walks its blocks until the second picture, the trailer,
// the end of the file or a block that is none of a GIF's.
bool gif_is_animated(int descriptor) {
  Bytes<GIF_SCREEN_END> screen;
  if (!read_at(descriptor, 0, screen) ||
      !(holds(screen.data(), "GIF87a") || holds(screen.data(), "GIF89a"))) {
    return false;
  }
  ForwardReader reader(descriptor, GIF_SCREEN_END + gif_colour_table_size(screen[10]));
  for (int pictures = 0;;) {
    const auto block = reader.byte();
    if (block == GIF_EXTENSION) {
      if (!reader.byte() || !skip_sub_blocks(reader)) return false;  // its label, its data
    } else if (block == GIF_PICTURE) {
      if (++pictures > 1) return true;
      reader.skip(GIF_PICTURE_DESCRIPTOR - 1);
      const auto flags = reader.byte();
      if (!flags) return false;
      reader.skip(gif_colour_table_size(*flags) + 1);  // and the code size
      if (!skip_sub_blocks(reader)) return false;
    } else {
      return false;  // the trailer, the end of the file or no GIF's block
    }
  }
}

// The colour type after the IHDR, then a tRNS chunk.
bool png_has_alpha(int descriptor) {
  Bytes<26> header;
  if (!read_png_header(descriptor, header)) return false;
  const unsigned colour_type = header[25];
  if (colour_type == PNG_GRAY_ALPHA || colour_type == PNG_RGB_ALPHA) return true;
  return png_chunk_before_data(descriptor, "tRNS");
}

// An animated PNG announces itself by an acTL chunk ahead of the image data.
bool png_is_animated(int descriptor) {
  Bytes<26> header;
  return read_png_header(descriptor, header) && png_chunk_before_data(descriptor, "acTL");
}

// Adds one profile's colour space to those of the profiles met before: an empty text once two
// differ.
void meet(std::optional<std::string>& common, const std::string& space) {
  if (!common) {
    common = space;
  } else if (*common != space) {
    common = std::string();
  }
}

// Where the marker that ends a scan's coded data starts: the first 0xff (after any fill bytes of
// 0xff) followed by neither a stuffed zero nor a restart marker. Nothing when the file ends first.
std::optional<std::uint64_t> marker_after_scan(int descriptor, std::uint64_t offset) {
  ForwardReader reader(descriptor, offset);
  while (reader.skip_to(0xff)) {
    std::uint64_t marker = reader.offset();
    reader.skip(1);
    auto type = reader.byte();
    for (; type == 0xff; type = reader.byte()) marker = reader.offset() - 1;
    if (!type) break;
    if (*type != 0 && (*type < JPEG_RST0 || *type > JPEG_RST7)) return marker;
  }
  return std::nullopt;
}

// The colour spaces of the profiles of the first picture: of every first "ICC_PROFILE" chunk in
// its segments up to its end, those between and after its scans too, as the decoder takes them
// there. An empty text when they hold profile chunks but no first one.
std::optional<std::string> jpeg_profile_space(int descriptor) {
  Bytes<2> start;
  if (!read_at(descriptor, 0, start) || start[0] != 0xff || start[1] != 0xd8) return std::nullopt;
  std::optional<std::string> common;
  bool chunks_met = false;
  std::uint64_t offset = start.size();
  for (int segment = 0; segment < JPEG_SEGMENT_LIMIT; ++segment) {
    Bytes<4> marker;
    if (!read_at(descriptor, offset, marker) || marker[0] != 0xff) break;
    const unsigned type = marker[1];
    if (type == 0xff) {  // a fill byte
      ++offset;
      continue;
    }
    if (type == JPEG_EOI) break;
    // Markers without a length: TEM and the restart markers.
    if (type == 0x01 || (type >= JPEG_RST0 && type <= JPEG_RST7)) {
      offset += 2;
      continue;
    }
    const std::uint64_t length = std::uint64_t{marker[2]} << 8 | marker[3];
    if (length < 2) break;
    Bytes<JPEG_ICC_HEADER + ICC_SPACE_END> chunk;
    if (type == JPEG_APP2 && length >= 2 + chunk.size() && read_at(descriptor, offset + 4, chunk) &&
        holds(chunk.data(), JPEG_ICC_NAME)) {
      if (chunk[JPEG_ICC_NAME.size()] == 1) {
        meet(common, space_text(&chunk[JPEG_ICC_HEADER]));
      } else {
        chunks_met = true;
      }
    }
    offset += 2 + length;
    if (type == JPEG_SOS) {
      const auto next = marker_after_scan(descriptor, offset);
      if (!next) break;
      offset = *next;
    }
  }
  if (chunks_met && !common) return std::string();
  return common;
}

// The colour space in the header of a zlib-compressed profile, inflating only that much of it.
std::optional<std::string> inflated_profile_space(int descriptor, Span stream) {
  z_stream inflater{};
  if (inflateInit(&inflater) != Z_OK) return std::nullopt;
  Bytes<ICC_SPACE_END> header;
  inflater.next_out = header.data();
  inflater.avail_out = header.size();
  Bytes<512> input;
  const std::uint64_t end = stream.offset + std::min(stream.length, PNG_ICCP_READ_LIMIT);
  int status = Z_OK;
  for (std::uint64_t at = stream.offset; status == Z_OK && inflater.avail_out > 0 && at < end;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), end - at));
    if (!read_exactly_at(descriptor, at, input.data(), piece)) break;
    at += piece;
    inflater.next_in = input.data();
    inflater.avail_in = static_cast<uInt>(piece);
    status = inflate(&inflater, Z_NO_FLUSH);
  }
  const bool whole = inflater.avail_out == 0;
  inflateEnd(&inflater);
  if (!whole) return std::nullopt;
  return space_text(header.data());
}

// The colour space of the profile in an iCCP chunk; an empty text when it cannot be read.
std::string iccp_space(int descriptor, Span chunk) {
  Bytes<PNG_ICCP_NAME_LIMIT + 1> start{};
  const std::size_t known = std::min<std::uint64_t>(chunk.length, start.size());
  if (!read_exactly_at(descriptor, chunk.offset, start.data(), known)) return std::string();
  const auto name_end = std::find(start.begin(), start.begin() + known, 0);
  // After the name's terminator, the compression method.
  const std::uint64_t skipped = static_cast<std::uint64_t>(name_end - start.begin()) + 2;
  if (name_end == start.begin() + known || skipped > chunk.length) return std::string();
  return inflated_profile_space(descriptor, {chunk.offset + skipped, chunk.length - skipped})
      .value_or(std::string());
}

// Of every iCCP chunk: the decoder keeps the last one, before or after the image data.
std::optional<std::string> png_profile_space(int descriptor) {
  Bytes<26> header;
  if (!read_png_header(descriptor, header)) return std::nullopt;
  std::optional<std::string> common;
  for (const Span& chunk : png_chunks(descriptor, "iCCP", PngReach::whole_file)) {
    meet(common, iccp_space(descriptor, chunk));
  }
  return common;
}

// The first chunk after "RIFF", the size and "WEBP"; false when the file is no WebP.
bool read_webp_header(int descriptor, Bytes<25>& header) {
  return read_at(descriptor, 0, header) && holds(header.data(), "RIFF") &&
         holds(&header[8], "WEBP");
}

// VP8X carries flags, VP8L a header whose bit 28 (after the signature byte) marks alpha, and
// plain lossy VP8 has none.
bool webp_has_alpha(int descriptor) {
  Bytes<25> header;
  if (!read_webp_header(descriptor, header)) return false;
  if (holds(&header[12], "VP8X")) return (header[20] & WEBP_VP8X_ALPHA_FLAG) != 0;
  if (holds(&header[12], "VP8L")) {
    return header[20] == WEBP_VP8L_SIGNATURE && (little_endian(&header[21]) >> 28 & 1) != 0;
  }
  return false;
}

// Only the extended VP8X header can announce an animation.
bool webp_is_animated(int descriptor) {
  Bytes<25> header;
  return read_webp_header(descriptor, header) && holds(&header[12], "VP8X") &&
         (header[20] & WEBP_VP8X_ANIMATION_FLAG) != 0;
}

// Every chunk of this type after the header, wherever it is: the decoder reads them all.
std::vector<Span> webp_chunks(int descriptor, std::string_view type) {
  std::vector<Span> found;
  std::uint64_t offset = WEBP_FIRST_CHUNK;
  Bytes<WEBP_CHUNK_HEADER> frame;
  for (int chunk = 0; chunk < WEBP_CHUNK_LIMIT && read_at(descriptor, offset, frame); ++chunk) {
    const std::uint64_t length = little_endian(&frame[4]);
    if (holds(frame.data(), type)) found.push_back({offset + WEBP_CHUNK_HEADER, length});
    offset += WEBP_CHUNK_HEADER + length + (length & 1);
  }
  return found;
}

// Of every ICCP chunk: the decoder takes the first one, wherever it is.
std::optional<std::string> webp_profile_space(int descriptor) {
  Bytes<25> header;
  if (!read_webp_header(descriptor, header)) return std::nullopt;
  std::optional<std::string> common;
  for (const Span& chunk : webp_chunks(descriptor, "ICCP")) {
    Bytes<ICC_SPACE_END> profile;
    meet(common, read_at(descriptor, chunk.offset, profile) ? space_text(profile.data()) : "");
  }
  return common;
}

// The value of the orientation entry in the first directory of EXIF data.
int orientation_in(std::string_view exif) {
  if (exif.starts_with(EXIF_PREFIX)) exif.remove_prefix(EXIF_PREFIX.size());
  if (exif.size() < 8) return UPRIGHT;
  const auto* bytes = reinterpret_cast<const unsigned char*>(exif.data());
  const bool little = holds(bytes, TIFF_LITTLE_ENDIAN);
  if (!little && !holds(bytes, TIFF_BIG_ENDIAN)) return UPRIGHT;
  const auto u16 = [&](std::uint64_t at) -> std::uint32_t {
    return little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
  };
  const auto u32 = [&](std::uint64_t at) {
    return little ? little_endian(bytes + at) : big_endian(bytes + at);
  };
  const std::uint64_t directory = u32(4);
  if (directory + 2 > exif.size()) return UPRIGHT;
  const std::uint32_t entries = u16(directory);
  for (std::uint64_t entry = directory + 2;
       entry < directory + 2 + entries * TIFF_ENTRY && entry + TIFF_ENTRY <= exif.size();
       entry += TIFF_ENTRY) {
    if (u16(entry) != EXIF_ORIENTATION_TAG) continue;
    const std::uint32_t type = u16(entry + 2);
    const std::uint32_t value = type == TIFF_SHORT  ? u16(entry + 8)
                                : type == TIFF_LONG ? u32(entry + 8)
                                                    : 0;
    return value >= UPRIGHT && value <= HIGHEST_ORIENTATION ? static_cast<int>(value) : UPRIGHT;
  }
  return UPRIGHT;
}

// The orientation in the first of these EXIF chunks.
int orientation_of(int descriptor, const std::vector<Span>& chunks) {
  if (chunks.empty()) return UPRIGHT;
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(chunks[0].length, EXIF_READ_LIMIT));
  const auto exif = read_text_at(descriptor, chunks[0].offset, size);
  return exif ? orientation_in(*exif) : UPRIGHT;
}

int png_orientation(int descriptor) {
  Bytes<26> header;
  if (!read_png_header(descriptor, header)) return UPRIGHT;
  return orientation_of(descriptor, png_chunks(descriptor, "eXIf", PngReach::whole_file));
}

// EXIF belongs to the extended format, which starts with its VP8X header.
int webp_orientation(int descriptor) {
  Bytes<25> header;
  if (!read_webp_header(descriptor, header) || !holds(&header[12], "VP8X")) return UPRIGHT;
  return orientation_of(descriptor, webp_chunks(descriptor, "EXIF"));
}

}  // namespace

bool has_alpha_channel(int descriptor) {
  return png_has_alpha(descriptor) || webp_has_alpha(descriptor);
}

bool is_animated_image(int descriptor) {
  return png_is_animated(descriptor) || webp_is_animated(descriptor) || gif_is_animated(descriptor);
}

std::optional<std::string> colour_profile_space(int descriptor) {
  if (auto space = jpeg_profile_space(descriptor)) return space;
  if (auto space = png_profile_space(descriptor)) return space;
  return webp_profile_space(descriptor);
}

int exif_orientation(int descriptor) {
  if (const int orientation = png_orientation(descriptor); orientation != UPRIGHT) {
    return orientation;
  }
  return webp_orientation(descriptor);
}

}  // namespace commands
