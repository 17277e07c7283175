#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now, reporting the error a late write may surface only here.
  base::Result<void, OsError> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return base::fail(last_os_error());
    return {};
  }

 private:
  int fd_;
};

FileKind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISREG(mode)) return FileKind::file;
  return FileKind::other;
}

bool names_directory(const std::filesystem::path& path) {
  auto facts = metadata(path);
  return facts && facts.value().kind == FileKind::directory;
}

// Writes all of `length` bytes, retrying short writes.
base::Result<void, OsError> write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_os_error());
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return {};
}

base::Result<void, OsError> copy_by_read_write(int from, int to) {
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_os_error());
    }
    if (auto wrote = write_all(to, buffer.data(), static_cast<std::size_t>(got)); !wrote) {
      return wrote;
    }
  }
}

// Copies the rest of `from` into `to`, in the kernel where the file systems allow it.
base::Result<void, OsError> copy_descriptor(int from, int to) {
  bool copied_any = false;
  for (;;) {
    const ssize_t moved = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (moved == 0) return {};
    if (moved > 0) {
      copied_any = true;
      continue;
    }
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                             errno == EINVAL || errno == EPERM;
    if (copied_any || !unsupported) return base::fail(last_os_error());
    return copy_by_read_write(from, to);
  }
}

// File systems that cannot rename without replacing say so with one of these.
bool rename_flag_unsupported(int code) {
  return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

base::Result<void, OsError> link_then_unlink(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return base::fail(last_os_error());
  if (::unlink(from.c_str()) != 0) return base::fail(last_os_error());
  return {};
}

}  // namespace

base::Result<Metadata, OsError> metadata(const std::filesystem::path& path) {
  struct statx facts;
  if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE | STATX_SIZE,
              &facts) != 0) {
    return base::fail(last_os_error());
  }
  return Metadata{kind_from_mode(facts.stx_mode), facts.stx_size,
                  static_cast<unsigned>(facts.stx_mode & 07777)};
}

base::Result<void, OsError> create_directories(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  OsError error = last_os_error();
  if (error.code == ENOENT) {
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
      if (auto made = platform::create_directories(parent); !made) return made;
      if (::mkdir(folder.c_str(), 0777) == 0) return {};
      error = last_os_error();
    }
  }
  if (names_directory(folder)) return {};
  return base::fail(error);
}

base::Result<void, OsError> create_new_file(const std::filesystem::path& path,
                                            unsigned permissions) {
  FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
  if (!file.valid()) return base::fail(last_os_error());
  return file.close();
}

base::Result<void, OsError> copy_contents(const std::filesystem::path& from,
                                          const std::filesystem::path& into) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!source.valid()) return base::fail(last_os_error());
  struct stat source_facts;
  if (::fstat(source.get(), &source_facts) != 0) return base::fail(last_os_error());
  if (!S_ISREG(source_facts.st_mode)) {
    return base::fail(OsError{S_ISDIR(source_facts.st_mode) ? EISDIR : EINVAL});
  }
  FileDescriptor target(::open(into.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
  if (!target.valid()) return base::fail(last_os_error());
  auto copied = copy_descriptor(source.get(), target.get());
  if (!copied) return copied;
  return target.close();
}

base::Result<void, OsError> set_permissions(const std::filesystem::path& path,
                                            unsigned permissions) {
  if (::fchmodat(AT_FDCWD, path.c_str(), permissions, 0) != 0) return base::fail(last_os_error());
  return {};
}

base::Result<void, OsError> rename_without_replacing(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const OsError error = last_os_error();
  if (rename_flag_unsupported(error.code)) return link_then_unlink(from, to);
  return base::fail(error);
}

}  // namespace platform
