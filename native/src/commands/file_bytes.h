#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Reads a file forward from an offset through a buffer.
class ForwardReader {
 public:
  ForwardReader(int descriptor, std::uint64_t offset);

  // Where the next byte is.
  std::uint64_t offset() const { return offset_ + at_; }

  // The next byte; nothing at the end of the file or when it cannot be read.
  std::optional<unsigned char> byte() {
    if (at_ == size_ && !fill()) return std::nullopt;
    return block_[at_++];
  }

  void skip(std::uint64_t count);

  // Moves to the next byte of this value, which byte() then answers; false when the file ends
  // first.
  bool skip_to(unsigned char value);

 private:
  // Reads the block after the buffered one; false at the end of the file.
  bool fill();

  int descriptor_;
  std::uint64_t offset_;  // of the buffer's first byte
  std::vector<unsigned char> block_;
  std::size_t at_ = 0, size_ = 0;
};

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
