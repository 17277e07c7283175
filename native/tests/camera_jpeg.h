#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// How the picture is coded: baseline, progressive, or baseline with four CMYK components.
enum class JpegCoding { baseline, progressive, cmyk };

// A JPEG of noise, written by libjpeg as cameras and phones do, with an APP1 segment's data (EXIF)
// when `app1` is not empty and an ICC profile in APP2 segments when `profile` is not. Noise
// compresses poorly, so that a re-encoding is smaller.
inline std::string camera_jpeg(int width, int height, JpegCoding coding = JpegCoding::baseline,
                               const std::string& app1 = {}, int quality = 98,
                               const std::string& profile = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  const bool cmyk = coding == JpegCoding::cmyk;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (coding == JpegCoding::progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (!app1.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  }
  if (!profile.empty()) {
    jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(profile.data()),
                           static_cast<unsigned>(profile.size()));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width * info.input_components));
  std::uint32_t seed = 12345;
  while (info.next_scanline < info.image_height) {
    for (auto& sample : row) {
      seed = seed * 1664525u + 1013904223u;
      sample = static_cast<JSAMPLE>(seed >> 24);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

// What a JPEG's decoder sees of its colour: the number of components and the ICC profile (empty
// when there is none).
struct JpegColour {
  int components = 0;
  std::string profile;
};

inline JpegColour jpeg_colour(const std::string& jpeg) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
  jpeg_read_header(&info, TRUE);
  JpegColour colour{info.num_components, {}};
  JOCTET* profile = nullptr;
  unsigned size = 0;
  if (jpeg_read_icc_profile(&info, &profile, &size)) {
    colour.profile.assign(reinterpret_cast<const char*>(profile), size);
    std::free(profile);
  }
  jpeg_destroy_decompress(&info);
  return colour;
}

inline void put16(std::string& to, std::uint16_t value) {
  to += static_cast<char>(value);
  to += static_cast<char>(value >> 8);
}

inline void put32(std::string& to, std::uint32_t value) {
  put16(to, static_cast<std::uint16_t>(value));
  put16(to, static_cast<std::uint16_t>(value >> 16));
}

inline void ifd_entry(std::string& to, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                      std::uint32_t value) {
  put16(to, tag);
  put16(to, type);
  put32(to, count);
  put32(to, value);
}

// An EXIF APP1 (at most 65533 bytes) as cameras write it: a large maker note in IFD0 and a JPEG
// thumbnail in IFD1.
inline std::string exif_with_thumbnail(std::size_t maker_note_size, const std::string& thumbnail) {
  constexpr std::uint32_t IFD0 = 8, IFD0_SIZE = 2 + 12 + 4, IFD1_SIZE = 2 + 2 * 12 + 4;
  const auto note = static_cast<std::uint32_t>(maker_note_size);
  const std::uint32_t ifd1 = IFD0 + IFD0_SIZE + note;
  std::string tiff = "II*";
  tiff += '\0';
  put32(tiff, IFD0);
  put16(tiff, 1);
  ifd_entry(tiff, 0x927c, 7, note, IFD0 + IFD0_SIZE);  // MakerNote, undefined bytes
  put32(tiff, ifd1);
  tiff += std::string(note, '\x5a');
  put16(tiff, 2);
  ifd_entry(tiff, 0x0201, 4, 1, ifd1 + IFD1_SIZE);  // JPEGInterchangeFormat
  ifd_entry(tiff, 0x0202, 4, 1, static_cast<std::uint32_t>(thumbnail.size()));
  put32(tiff, 0);
  tiff += thumbnail;
  return std::string("Exif\0\0", 6) + tiff;
}

// Little-endian EXIF data (a TIFF structure, without the "Exif" prefix of a JPEG's APP1) whose
// first directory holds only an orientation.
inline std::string exif_orientation(std::uint16_t orientation) {
  std::string tiff = "II*";
  tiff += '\0';
  put32(tiff, 8);
  put16(tiff, 1);
  ifd_entry(tiff, 0x0112, 3, 1, orientation);  // Orientation, one short
  put32(tiff, 0);
  return tiff;
}

}  // namespace testing_support
