#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace commands {

// Reading a file's headers by descriptor, with pread only, so that its offset stays where it was.

template <std::size_t N>
using Bytes = std::array<unsigned char, N>;

// Reads exactly `size` bytes at the offset into `into`; false when the file ends first or cannot
// be read.
bool read_exactly_at(int descriptor, std::uint64_t offset, unsigned char* into, std::size_t size);

template <std::size_t N>
bool read_at(int descriptor, std::uint64_t offset, Bytes<N>& bytes) {
  return read_exactly_at(descriptor, offset, bytes.data(), N);
}

// `size` bytes at the offset, or nothing when the file ends first or cannot be read.
std::optional<std::string> read_text_at(int descriptor, std::uint64_t offset, std::size_t size);

inline bool holds(const unsigned char* bytes, std::string_view text) {
  return std::string_view(reinterpret_cast<const char*>(bytes), text.size()) == text;
}

inline std::uint32_t big_endian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

inline std::uint32_t little_endian(const unsigned char* bytes) {
  return std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[0]};
}

}  // namespace commands
