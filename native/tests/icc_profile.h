#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

inline std::string big32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string little32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// A RIFF chunk, as a WebP holds them: its type, its length and its data, padded to an even length.
inline std::string riff_chunk(const std::string& type, const std::string& data) {
  return type + little32(static_cast<std::uint32_t>(data.size())) + data +
         std::string(data.size() % 2, '\0');
}

// A WebP file of these chunks.
inline std::string webp_of(const std::string& chunks) {
  return "RIFF" + little32(static_cast<std::uint32_t>(4 + chunks.size())) + "WEBP" + chunks;
}

// An ICC profile of version 2.1 as profile makers write one: the 128-byte header naming this
// colour space ("RGB ", "GRAY", "CMYK") and device class ("mntr", "prtr"), then a tag table with
// a description, a copyright and the white point. `padding` bytes in a private tag make it as large
// as a press profile is.
inline std::string icc_profile(const std::string& space, const std::string& device_class,
                               std::size_t padding = 0) {
  const std::string d50 = big32(63190) + big32(65536) + big32(54061);
  std::vector<std::pair<std::string, std::string>> tags = {
      {"desc", "desc" + std::string(4, '\0') + big32(5) + std::string("test", 5) +
                   std::string(8 + 3 + 67, '\0')},
      {"cprt", "text" + std::string(4, '\0') + std::string("none", 5)},
      {"wtpt", "XYZ " + std::string(4, '\0') + d50},
  };
  if (padding > 0) tags.push_back({"pelq", std::string(padding, '\x5a')});
  const std::size_t first = 128 + 4 + 12 * tags.size();
  std::string table = big32(static_cast<std::uint32_t>(tags.size())), data;
  for (const auto& [signature, bytes] : tags) {
    table += signature + big32(static_cast<std::uint32_t>(first + data.size())) +
             big32(static_cast<std::uint32_t>(bytes.size()));
    data += bytes;
    data.resize((data.size() + 3) / 4 * 4, '\0');
  }
  std::string header = big32(static_cast<std::uint32_t>(first + data.size())) + "lcms" +
                       big32(0x02100000) + device_class + space + "XYZ " + std::string(12, '\0') +
                       "acsp" + "APPL" + std::string(24, '\0') + big32(0) + d50 + "lcms" +
                       std::string(44, '\0');
  return header + table + data;
}

// The PNG with a chunk of this type and data right after its IHDR.
inline std::string with_png_chunk(const std::string& png, const std::string& type,
                                  const std::string& data) {
  const std::string body = type + data;
  const auto crc =
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  const std::string chunk = big32(static_cast<std::uint32_t>(data.size())) + body +
                            big32(static_cast<std::uint32_t>(crc));
  constexpr std::size_t AFTER_IHDR = 8 + 12 + 13;
  return png.substr(0, AFTER_IHDR) + chunk + png.substr(AFTER_IHDR);
}

// The PNG with the profile in an iCCP chunk right after its IHDR, as editors write it.
inline std::string with_png_profile(const std::string& png, const std::string& profile) {
  uLongf size = compressBound(static_cast<uLong>(profile.size()));
  std::string compressed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
            reinterpret_cast<const Bytef*>(profile.data()), static_cast<uLong>(profile.size()),
            Z_BEST_COMPRESSION);
  compressed.resize(size);
  return with_png_chunk(png, "iCCP", std::string("ICC Profile\0\0", 13) + compressed);
}

// A JPEG's APP2 segments holding the profile in chunks of at most 65519 bytes.
inline std::string jpeg_profile_segments(const std::string& profile) {
  constexpr std::size_t PART = 65519;
  const std::size_t count = (profile.size() + PART - 1) / PART;
  std::string segments;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string data = std::string("ICC_PROFILE\0", 12) + static_cast<char>(i + 1) +
                             static_cast<char>(count) + profile.substr(i * PART, PART);
    const auto length = static_cast<std::uint16_t>(data.size() + 2);
    segments +=
        std::string{'\xff', '\xe2', static_cast<char>(length >> 8), static_cast<char>(length)} +
        data;
  }
  return segments;
}

}  // namespace testing_support
