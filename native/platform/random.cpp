/*
 * Loops on getrandom because a call may fill fewer bytes than asked; interrupted calls are
 * retried, and any other failure returns the OS error.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

base::Result<void, OsError> fill_random(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return base::fail(last_os_error());
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace platform
