#include "commands/file_bytes.h"

#include <unistd.h>

namespace commands {

bool read_exactly_at(int descriptor, std::uint64_t offset, unsigned char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(descriptor, into + done, size - done, static_cast<off_t>(offset + done));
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

}  // namespace commands
