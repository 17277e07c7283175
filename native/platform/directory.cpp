#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

FileKind kind_from_dirent_type(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return FileKind::directory;
    case DT_REG:
      return FileKind::file;
    case DT_LNK:
      return FileKind::link;
    default:
      return FileKind::other;
  }
}

FileKind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISREG(mode)) return FileKind::file;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

}  // namespace

base::Result<DirectoryListing, OsError> DirectoryListing::open(
    const std::filesystem::path& folder) {
  DIR* stream = ::opendir(folder.c_str());
  if (stream == nullptr) return base::fail(last_os_error());
  return DirectoryListing(stream);
}

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
  if (this != &other) {
    if (stream_ != nullptr) ::closedir(stream_);
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

DirectoryListing::~DirectoryListing() {
  if (stream_ != nullptr) ::closedir(stream_);
}

base::Result<std::optional<DirectoryEntry>, OsError> DirectoryListing::next() {
  for (;;) {
    errno = 0;
    const dirent* raw = ::readdir(stream_);
    if (raw == nullptr) {
      if (errno != 0) return base::fail(last_os_error());
      return std::optional<DirectoryEntry>();
    }
    if (is_dot_or_dot_dot(raw->d_name)) continue;
    auto entry = describe(raw);
    if (entry) return std::optional(std::move(entry).value());
    // Removed since it was listed: as if it had never been.
    if (entry.error().code != ENOENT) return base::fail(entry.error());
  }
}

base::Result<DirectoryEntry, OsError> DirectoryListing::describe(const dirent* raw) const {
  DirectoryEntry entry{raw->d_name, kind_from_dirent_type(raw->d_type), 0};
  const bool kind_known = raw->d_type != DT_UNKNOWN;
  if (kind_known && (entry.kind == FileKind::directory || entry.kind == FileKind::link)) {
    return entry;
  }

  struct statx facts;
  const unsigned mask = kind_known ? STATX_SIZE : STATX_TYPE | STATX_SIZE;
  if (::statx(::dirfd(stream_), raw->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &facts) !=
      0) {
    return base::fail(last_os_error());
  }
  if (!kind_known) entry.kind = kind_from_mode(facts.stx_mode);
  if (entry.kind != FileKind::directory && entry.kind != FileKind::link)
    entry.size = facts.stx_size;
  return entry;
}

}  // namespace platform
