#include "commands/image_header.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// A PNG's iCCP chunk: a name of at most 79 bytes, its terminator, a compression method byte, then
// the profile as a zlib stream, whose first bytes come out of its first few hundred.
constexpr std::size_t PNG_ICCP_NAME_LIMIT = 79 + 1;
constexpr std::uint64_t PNG_ICCP_READ_LIMIT = 4096;

std::string space_text(const unsigned char* profile_header) {
  return {reinterpret_cast<const char*>(profile_header) + ICC_SPACE_OFFSET, 4};
}

// A chunk's data: where it starts and how long it is.
struct Span {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The data of the first chunk of this type ahead of the first IDAT, after the signature and the
// 13-byte IHDR.
std::optional<Span> png_chunk_before_data(int descriptor, std::string_view type) {
  std::uint64_t offset = PNG_SIGNATURE.size() + PNG_CHUNK_FRAME + 13;
  for (int chunk = 0; chunk < PNG_CHUNK_LIMIT; ++chunk) {
    Bytes<8> frame;
    if (!read_at(descriptor, offset, frame)) return std::nullopt;
    const std::uint64_t length = big_endian(frame.data());
    if (holds(&frame[4], type)) return Span{offset + 8, length};
    if (holds(&frame[4], "IDAT") || holds(&frame[4], "IEND")) return std::nullopt;
    if (length > PNG_MAX_CHUNK_LENGTH) return std::nullopt;
    offset += PNG_CHUNK_FRAME + length;
  }
  return std::nullopt;
}

// The signature and the IHDR chunk; false when the file is no PNG.
bool read_png_header(int descriptor, Bytes<26>& header) {
  return read_at(descriptor, 0, header) && holds(header.data(), PNG_SIGNATURE) &&
         big_endian(&header[8]) == 13 && holds(&header[12], "IHDR");
}

// The colour type after the IHDR, then a tRNS chunk.
bool png_has_alpha(int descriptor) {
  Bytes<26> header;
  if (!read_png_header(descriptor, header)) return false;
  const unsigned colour_type = header[25];
  if (colour_type == PNG_GRAY_ALPHA || colour_type == PNG_RGB_ALPHA) return true;
  return png_chunk_before_data(descriptor, "tRNS").has_value();
}

// An animated PNG announces itself by an acTL chunk ahead of the image data.
bool png_is_animated(int descriptor) {
  Bytes<26> header;
  return read_png_header(descriptor, header) && png_chunk_before_data(descriptor, "acTL");
}

// The colour space of the first profile chunk that the segments ahead of the picture data hold;
// an empty text when they hold profile chunks but not the first one.
std::optional<std::string> jpeg_profile_space(int descriptor) {
  Bytes<2> start;
  if (!read_at(descriptor, 0, start) || start[0] != 0xff || start[1] != 0xd8) return std::nullopt;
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
    if (type == JPEG_SOS || type == JPEG_EOI) break;
    // Markers without a length: TEM and the restart markers.
    if (type == 0x01 || (type >= 0xd0 && type <= 0xd7)) {
      offset += 2;
      continue;
    }
    const std::uint64_t length = std::uint64_t{marker[2]} << 8 | marker[3];
    if (length < 2) break;
    Bytes<JPEG_ICC_HEADER + ICC_SPACE_END> chunk;
    if (type == JPEG_APP2 && length >= 2 + chunk.size() && read_at(descriptor, offset + 4, chunk) &&
        holds(chunk.data(), JPEG_ICC_NAME)) {
      if (chunk[JPEG_ICC_NAME.size()] == 1) return space_text(&chunk[JPEG_ICC_HEADER]);
      chunks_met = true;
    }
    offset += 2 + length;
  }
  if (chunks_met) return std::string();
  return std::nullopt;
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

std::optional<std::string> png_profile_space(int descriptor) {
  Bytes<26> header;
  if (!read_png_header(descriptor, header)) return std::nullopt;
  const auto chunk = png_chunk_before_data(descriptor, "iCCP");
  if (!chunk) return std::nullopt;
  Bytes<PNG_ICCP_NAME_LIMIT + 1> start{};
  const std::size_t known = std::min<std::uint64_t>(chunk->length, start.size());
  if (!read_exactly_at(descriptor, chunk->offset, start.data(), known)) return std::string();
  const auto name_end = std::find(start.begin(), start.begin() + known, 0);
  // After the name's terminator, the compression method.
  const std::uint64_t skipped = static_cast<std::uint64_t>(name_end - start.begin()) + 2;
  if (name_end == start.begin() + known || skipped > chunk->length) return std::string();
  return inflated_profile_space(descriptor, {chunk->offset + skipped, chunk->length - skipped})
      .value_or(std::string());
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

// The first ICCP chunk, wherever it is: the decoder takes it there.
std::optional<std::string> webp_profile_space(int descriptor) {
  Bytes<25> header;
  if (!read_webp_header(descriptor, header)) return std::nullopt;
  std::uint64_t offset = WEBP_FIRST_CHUNK;
  for (int chunk = 0; chunk < WEBP_CHUNK_LIMIT; ++chunk) {
    Bytes<WEBP_CHUNK_HEADER> frame;
    if (!read_at(descriptor, offset, frame)) return std::nullopt;
    if (holds(frame.data(), "ICCP")) {
      Bytes<ICC_SPACE_END> profile;
      if (!read_at(descriptor, offset + WEBP_CHUNK_HEADER, profile)) return std::string();
      return space_text(profile.data());
    }
    const std::uint64_t length = little_endian(&frame[4]);
    offset += WEBP_CHUNK_HEADER + length + (length & 1);
  }
  return std::nullopt;
}

}  // namespace

bool has_alpha_channel(int descriptor) {
  return png_has_alpha(descriptor) || webp_has_alpha(descriptor);
}

bool is_animated_image(int descriptor) {
  return png_is_animated(descriptor) || webp_is_animated(descriptor);
}

std::optional<std::string> colour_profile_space(int descriptor) {
  if (auto space = jpeg_profile_space(descriptor)) return space;
  if (auto space = png_profile_space(descriptor)) return space;
  return webp_profile_space(descriptor);
}

}  // namespace commands
