/*
 * Turns the errno value held in an OsError into text, either the system's message with the number
 * or a symbolic kind name, and captures the calling thread's errno as an OsError.
 */
#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

// The result is built into a new string at once, so later strerror calls do not change it: ENOENT
// gives its message followed by " (os error 2)" on Linux.
std::string display_text(const OsError& error) {
  return std::string(std::strerror(error.code)) + " (os error " + std::to_string(error.code) + ")";
}

std::string kind_name(const OsError& error) {
  // EACCES and EPERM share one kind. Any code not listed, 0 included, falls to "Uncategorized".
  switch (error.code) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EEXIST:
      return "AlreadyExists";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    case ENOTDIR:
      return "NotADirectory";
    case EISDIR:
      return "IsADirectory";
    case ENOTEMPTY:
      return "DirectoryNotEmpty";
    case EROFS:
      return "ReadOnlyFilesystem";
    case ENOSPC:
      return "StorageFull";
    case EXDEV:
      return "CrossesDevices";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case ELOOP:
      return "FilesystemLoop";
    case EBUSY:
      return "ResourceBusy";
    case EAGAIN:
      return "WouldBlock";
    case ETIMEDOUT:
      return "TimedOut";
    case EPIPE:
      return "BrokenPipe";
    case ENOMEM:
      return "OutOfMemory";
    case EFBIG:
      return "FileTooLarge";
    case EMLINK:
      return "TooManyLinks";
    case ETXTBSY:
      return "ExecutableFileBusy";
    default:
      return "Uncategorized";
  }
}

// Call it straight after the failing call, before anything else can overwrite errno.
OsError last_os_error() { return OsError{errno}; }

}  // namespace platform
