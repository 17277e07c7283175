#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {

void open_closed_standard_streams() {
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower streams are open, so the null device takes this one's number.
    int null_device = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_device >= 0 && null_device != stream) {
      dup2(null_device, stream);
      close(null_device);
    }
  }
}

}  // namespace platform
