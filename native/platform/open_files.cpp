/*
 * Wraps file descriptors in OpenFile, which closes its descriptor when destroyed, and works on
 * files relative to open folders: opening without following links, creating exclusively, copying,
 * linking, renaming without replacing and removing. Every failure returns an OsError built from
 * errno. Files are told apart by device and inode taken from fstat or fstatat, which is how
 * is_named and remove_own_file_in check that a name still holds the file they mean.
 */
#include "platform/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace platform {
namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
// from becoming the controlling one.
constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

base::Result<OpenFile, OsError> opened(int fd) {
  if (fd < 0) return base::fail(last_os_error());
  return OpenFile(fd);
}

// There is no link case: facts_in does not follow links, so a link it meets is reported as other.
FileKind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISREG(mode)) return FileKind::file;
  return FileKind::other;
}

OpenFileFacts facts_from(const struct stat& facts) {
  return OpenFileFacts{kind_from_mode(facts.st_mode),
                       static_cast<std::uint64_t>(facts.st_size),
                       static_cast<unsigned>(facts.st_mode & 07777),
                       FileTime{facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec},
                       static_cast<std::uint64_t>(facts.st_dev),
                       static_cast<std::uint64_t>(facts.st_ino)};
}

// Writes all of `length` bytes, retrying short writes.
base::Result<void, OsError> write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    // A write interrupted before writing anything is retried; a short write advances bytes and
    // goes round again.
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_os_error());
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return {};
}

// Counts on from copied: with copied 0, reads of 262144 and 1000 bytes followed by end of file
// give 263144.
base::Result<std::uint64_t, OsError> copy_by_read_write(int from, int to, std::uint64_t copied) {
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return copied;
    if (got < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_os_error());
    }
    if (auto wrote = write_all(to, buffer.data(), static_cast<std::size_t>(got)); !wrote) {
      return base::fail(wrote.error());
    }
    copied += static_cast<std::uint64_t>(got);
  }
}

// File systems that cannot rename without replacing say so with one of these.
bool rename_flag_unsupported(int code) {
  return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

// The answer of pathconf() for _PC_NAME_MAX, read with errno cleared before the call.
base::Result<std::size_t, OsError> name_limit_from(long limit) {
  // A non-negative answer is the limit itself; -1 means either no limit or a failure, and errno
  // tells the two apart.
  if (limit >= 0) return static_cast<std::size_t>(limit);
  // No error: the file system sets no limit.
  if (errno == 0) return std::numeric_limits<std::size_t>::max();
  return base::fail(last_os_error());
}

}  // namespace

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  // Swapping hands this file's old descriptor to other, which closes it when destroyed.
  std::swap(fd_, other.fd_);
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

// A path that reaches the open file by its descriptor number, such as /proc/self/fd/7 for fd 7.
std::string OpenFile::child_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

base::Result<OpenFileFacts, OsError> facts_of(const OpenFile& file) {
  struct stat facts;
  if (::fstat(file.fd(), &facts) != 0) return base::fail(last_os_error());
  return facts_from(facts);
}

bool same_file(const OpenFileFacts& a, const OpenFileFacts& b) {
  return a.device == b.device && a.inode == b.inode;
}

base::Result<OpenFileFacts, OsError> facts_in(const OpenFile& folder, const std::string& name) {
  struct stat facts;
  if (::fstatat(folder.fd(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
    return base::fail(last_os_error());
  }
  return facts_from(facts);
}

base::Result<std::size_t, OsError> name_limit(const OpenFile& folder) {
  errno = 0;
  return name_limit_from(::fpathconf(folder.fd(), _PC_NAME_MAX));
}

base::Result<std::size_t, OsError> name_limit_at(const std::filesystem::path& folder) {
  errno = 0;
  return name_limit_from(::pathconf(folder.c_str(), _PC_NAME_MAX));
}

base::Result<OpenFile, OsError> open_folder(const std::filesystem::path& folder) {
  return opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

base::Result<OpenFile, OsError> open_folder_in(const OpenFile& parent, const std::string& name,
                                               bool create) {
  // EEXIST is accepted so that an existing folder is opened; if the name holds something else,
  // openat fails.
  if (create && ::mkdirat(parent.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    return base::fail(last_os_error());
  }
  // O_NOFOLLOW makes a link in the folder's place fail instead of being entered.
  return opened(
      ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

base::Result<OpenFile, OsError> open_entry_in(const OpenFile& parent, const std::string& name) {
  return opened(::openat(parent.fd(), name.c_str(), READ_FLAGS | O_NOFOLLOW));
}

base::Result<OpenFile, OsError> open_for_reading(const std::filesystem::path& path) {
  return opened(::open(path.c_str(), READ_FLAGS));
}

base::Result<OpenFile, OsError> create_file_in(const OpenFile& folder, const std::string& name,
                                               unsigned permissions) {
  // O_EXCL fails with EEXIST on any existing name, link included, so only a newly made file is
  // returned; the process umask narrows the permissions.
  return opened(::openat(folder.fd(), name.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
}

// In the kernel where the file systems allow it, else by reading and writing.
base::Result<std::uint64_t, OsError> copy_open_file(const OpenFile& from, const OpenFile& into) {
  std::uint64_t copied = 0;
  for (;;) {
    // Null offsets use and advance both descriptors' file offsets; each call asks for at most 1 <<
    // 30 bytes, and a result of 0 means the end of the input.
    const ssize_t moved = ::copy_file_range(from.fd(), nullptr, into.fd(), nullptr, 1 << 30, 0);
    if (moved == 0) return copied;
    if (moved > 0) {
      copied += static_cast<std::uint64_t>(moved);
      continue;
    }
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                             errno == EINVAL || errno == EPERM;
    // The read-and-write fallback is taken only before any byte has moved, and only for errors
    // saying the kernel copy cannot work between these files; any other case returns the error.
    if (copied > 0 || !unsupported) return base::fail(last_os_error());
    return copy_by_read_write(from.fd(), into.fd(), copied);
  }
}

base::Result<void, OsError> set_permissions(const OpenFile& file, unsigned permissions) {
  if (::fchmod(file.fd(), permissions) != 0) return base::fail(last_os_error());
  return {};
}

base::Result<void, OsError> truncate_file(const OpenFile& file, std::uint64_t size) {
  if (::ftruncate(file.fd(), static_cast<off_t>(size)) != 0) return base::fail(last_os_error());
  return {};
}

// Through the descriptor's name in /proc, followed: the open file, not a name that another
// program may have swapped meanwhile.
base::Result<void, OsError> link_open_file_in(const OpenFile& file, const OpenFile& folder,
                                              const std::string& name) {
  if (::linkat(AT_FDCWD, file.child_path().c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) !=
      0) {
    return base::fail(last_os_error());
  }
  return {};
}

bool links_unsupported(const OsError& error) {
  return error.code == EPERM || error.code == EOPNOTSUPP || error.code == ENOSYS;
}

base::Result<void, OsError> rename_in_if_free(const OpenFile& folder, const std::string& from,
                                              const std::string& to) {
  const int fd = folder.fd();
  // RENAME_NOREPLACE fails with EEXIST when to already exists, and leaves both names as they were.
  if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const OsError error = last_os_error();
  if (!rename_flag_unsupported(error.code)) return base::fail(error);
  // Without the flag, to is looked at without following links: any entry there gives EEXIST, only
  // ENOENT lets a plain renameat go on, and other lookup errors are returned.
  auto there = facts_in(folder, to);
  if (there) return base::fail(OsError{EEXIST});
  if (there.error().code != ENOENT) return base::fail(there.error());
  if (::renameat(fd, from.c_str(), fd, to.c_str()) != 0) return base::fail(last_os_error());
  return {};
}

base::Result<void, OsError> remove_file_in(const OpenFile& folder, const std::string& name) {
  if (::unlinkat(folder.fd(), name.c_str(), 0) != 0) return base::fail(last_os_error());
  return {};
}

base::Result<bool, OsError> is_named(const OpenFile& folder, const std::string& name,
                                     const OpenFileFacts& own) {
  auto there = facts_in(folder, name);
  // A missing name means the file is not named there, which is no error.
  if (!there && there.error().code == ENOENT) return false;
  if (!there) return base::fail(there.error());
  return same_file(there.value(), own);
}

base::Result<void, OsError> remove_own_file_in(const OpenFile& folder, const std::string& name,
                                               const OpenFileFacts& own) {
  // Removes the name only when it holds the same device and inode as own; a missing name or a
  // different file leaves the folder untouched and still succeeds.
  auto own_there = is_named(folder, name, own);
  if (!own_there) return base::fail(own_there.error());
  if (!own_there.value()) return {};
  return remove_file_in(folder, name);
}

}  // namespace platform
