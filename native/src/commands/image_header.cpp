#include "commands/image_header.h"

#include <cstdint>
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

// Whether a chunk of this type comes ahead of the first IDAT, after the signature and the
// 13-byte IHDR.
bool png_chunk_before_data(int descriptor, std::string_view type) {
  std::uint64_t offset = PNG_SIGNATURE.size() + PNG_CHUNK_FRAME + 13;
  for (int chunk = 0; chunk < PNG_CHUNK_LIMIT; ++chunk) {
    Bytes<8> frame;
    if (!read_at(descriptor, offset, frame)) return false;
    if (holds(&frame[4], type)) return true;
    if (holds(&frame[4], "IDAT") || holds(&frame[4], "IEND")) return false;
    const std::uint64_t length = big_endian(frame.data());
    if (length > PNG_MAX_CHUNK_LENGTH) return false;
    offset += PNG_CHUNK_FRAME + length;
  }
  return false;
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
  return png_chunk_before_data(descriptor, "tRNS");
}

// An animated PNG announces itself by an acTL chunk ahead of the image data.
bool png_is_animated(int descriptor) {
  Bytes<26> header;
  return read_png_header(descriptor, header) && png_chunk_before_data(descriptor, "acTL");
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

}  // namespace

bool has_alpha_channel(int descriptor) {
  return png_has_alpha(descriptor) || webp_has_alpha(descriptor);
}

bool is_animated_image(int descriptor) {
  return png_is_animated(descriptor) || webp_is_animated(descriptor);
}

}  // namespace commands
