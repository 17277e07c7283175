/*
 * Reads file bytes by descriptor with pread at explicit offsets, so the descriptor's own offset
 * never moves. read_exactly_at loops until the full count arrives. ForwardReader holds a 64 KiB
 * block, where offset_ is the file position of the block's first byte and at_ and size_ are the
 * cursor and the fill inside it.
 */
#include "commands/file_bytes.h"

#include <unistd.h>

#include <cstring>

namespace commands {

bool read_exactly_at(int descriptor, std::uint64_t offset, unsigned char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(descriptor, into + done, size - done, static_cast<off_t>(offset + done));
    // Zero, meaning end of file, or an error gives false; a short read loops for the rest.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::string> read_text_at(int descriptor, std::uint64_t offset, std::size_t size) {
  std::string text(size, '\0');
  if (!read_exactly_at(descriptor, offset, reinterpret_cast<unsigned char*>(text.data()), size)) {
    return std::nullopt;
  }
  return text;
}

namespace {

constexpr std::size_t FORWARD_READ_SIZE = 64 * 1024;

}  // namespace

ForwardReader::ForwardReader(int descriptor, std::uint64_t offset)
    : descriptor_(descriptor), offset_(offset), block_(FORWARD_READ_SIZE) {}

void ForwardReader::skip(std::uint64_t count) {
  if (count <= size_ - at_) {
    at_ += count;
    return;
  }
  // With size_ 100, at_ 90 and count 30, offset_ moves 120, so reading resumes 20 past the block;
  // size_ 0 keeps fill from adding it again.
  offset_ += size_ + (count - (size_ - at_));
  at_ = size_ = 0;
}

bool ForwardReader::skip_to(unsigned char value) {
  for (;;) {
    if (const void* found = std::memchr(block_.data() + at_, value, size_ - at_)) {
      at_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - block_.data());
      return true;
    }
    // Consumes the whole block, so fill advances offset_ by its full size.
    at_ = size_;
    if (!fill()) return false;
  }
}

bool ForwardReader::fill() {
  offset_ += size_;
  at_ = size_ = 0;
  const ssize_t got =
      ::pread(descriptor_, block_.data(), block_.size(), static_cast<off_t>(offset_));
  if (got <= 0) return false;
  size_ = static_cast<std::size_t>(got);
  return true;
}

}  // namespace commands
