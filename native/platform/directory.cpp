/*
 * Lists one folder's entries through a directory stream, skipping "." and "..", and gives each
 * entry a kind and a size. The kind comes from the listing where it suffices; otherwise it, and
 * the size of anything that is not a folder or a link, come from one statx taken relative to the
 * folder's descriptor. open and open_sub_folder both go through open_with, which records the path,
 * the flags and the device-inode identity of the folder actually opened. next draws names from
 * next_name, which reads them straight from readdir or, after pause, from the names read ahead.
 * Entries that vanish before statx are skipped.
 */
#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// True for "." and ".." only: ".x" and "..." fail the checks on the second or third byte.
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

FolderIdentity identity_of(const struct stat& facts) { return {facts.st_dev, facts.st_ino}; }

FileKind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISREG(mode)) return FileKind::file;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

}  // namespace

base::Result<FolderIdentity, OsError> folder_identity(const std::filesystem::path& folder) {
  struct stat facts {};
  if (::stat(folder.c_str(), &facts) != 0) return base::fail(last_os_error());
  return identity_of(facts);
}

base::Result<DirectoryListing, OsError> DirectoryListing::open(
    const std::filesystem::path& folder) {
  return open_with(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

base::Result<DirectoryListing, OsError> DirectoryListing::open_sub_folder(
    const std::filesystem::path& folder) {
  return open_with(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

base::Result<DirectoryListing, OsError> DirectoryListing::open_with(
    const std::filesystem::path& folder, int flags) {
  const int fd = ::open(folder.c_str(), flags);
  if (fd < 0) return base::fail(last_os_error());
  struct stat facts {};
  // The identity is read from the descriptor itself, so it names the folder actually opened even
  // if the path changes later. On success fdopendir owns fd, and closedir closes it.
  DIR* stream = ::fstat(fd, &facts) == 0 ? ::fdopendir(fd) : nullptr;
  if (stream == nullptr) {
    // errno is read before close, which may change it; fd is closed here because no stream has
    // taken it.
    const OsError error = last_os_error();
    ::close(fd);
    return base::fail(error);
  }
  return DirectoryListing(folder.native(), flags, stream, identity_of(facts));
}

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : folder_(std::move(other.folder_)),
      flags_(other.flags_),
      stream_(std::exchange(other.stream_, nullptr)),
      paused_fd_(std::exchange(other.paused_fd_, -1)),
      paused_(other.paused_),
      identity_(other.identity_),
      unread_(std::move(other.unread_)),
      next_unread_(other.next_unread_),
      unread_error_(std::move(other.unread_error_)) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
  if (this != &other) {
    close();
    folder_ = std::move(other.folder_);
    flags_ = other.flags_;
    stream_ = std::exchange(other.stream_, nullptr);
    paused_fd_ = std::exchange(other.paused_fd_, -1);
    paused_ = other.paused_;
    identity_ = other.identity_;
    unread_ = std::move(other.unread_);
    next_unread_ = other.next_unread_;
    unread_error_ = std::move(other.unread_error_);
  }
  return *this;
}

DirectoryListing::~DirectoryListing() { close(); }

void DirectoryListing::close() {
  if (stream_ != nullptr) ::closedir(std::exchange(stream_, nullptr));
  if (paused_fd_ >= 0) ::close(std::exchange(paused_fd_, -1));
}

base::Result<std::optional<DirectoryEntry>, OsError> DirectoryListing::next() {
  for (;;) {
    auto name = next_name();
    if (!name) return base::fail(name.error());
    // A name error ends the call at once, so a failed reopen after pause is reported rather than
    // skipped, even when it is ENOENT.
    if (!name.value()) return std::optional<DirectoryEntry>();
    auto entry = describe(std::move(name.value()->name), name.value()->type);
    if (entry) return std::optional(std::move(entry).value());
    // Removed since it was listed: as if it had never been.
    if (entry.error().code != ENOENT) return base::fail(entry.error());
  }
}

void DirectoryListing::pause() {
  // A second pause only drops the reopened descriptor; the unread names stay, and the folder is
  // reopened when the next one is handed out.
  if (paused_) {
    if (paused_fd_ >= 0) ::close(std::exchange(paused_fd_, -1));
    return;
  }
  paused_ = true;
  while (!unread_error_) {
    // A null readdir result means the end of the listing only when errno stays 0, so errno is
    // cleared before each call.
    errno = 0;
    const dirent* raw = ::readdir(stream_);
    if (raw == nullptr) {
      if (errno != 0) unread_error_ = last_os_error();
      break;
    }
    if (!is_dot_or_dot_dot(raw->d_name)) unread_.push_back({raw->d_name, raw->d_type});
  }
  ::closedir(std::exchange(stream_, nullptr));
}

base::Result<std::optional<DirectoryListing::Unread>, OsError> DirectoryListing::next_name() {
  if (paused_) return next_unread();
  for (;;) {
    errno = 0;
    const dirent* raw = ::readdir(stream_);
    if (raw == nullptr) {
      if (errno != 0) return base::fail(last_os_error());
      return std::optional<Unread>();
    }
    if (!is_dot_or_dot_dot(raw->d_name)) return std::optional(Unread{raw->d_name, raw->d_type});
  }
}

base::Result<std::optional<DirectoryListing::Unread>, OsError> DirectoryListing::next_unread() {
  // The names are used up: a kept read-ahead error is returned once and then cleared, so the call
  // after that gives nothing.
  if (next_unread_ == unread_.size()) {
    if (unread_error_) return base::fail(*std::exchange(unread_error_, std::nullopt));
    return std::optional<Unread>();
  }
  // The folder is opened again only when a name is about to be handed out; describe needs
  // paused_fd_ because stream_ is null after pause.
  if (paused_fd_ < 0) {
    auto same = reopen();
    if (!same) return base::fail(same.error());
    if (!same.value()) {
      // Another folder now sits at the path, so the remaining names and any kept error belong to
      // the old one; they are dropped and the listing ends.
      next_unread_ = unread_.size();
      unread_error_.reset();
      return std::optional<Unread>();
    }
  }
  return std::optional(std::move(unread_[next_unread_++]));
}

// True when the folder is still there as the one listed; false when another has taken its place.
base::Result<bool, OsError> DirectoryListing::reopen() {
  const int fd = ::open(folder_.c_str(), flags_);
  if (fd < 0) return base::fail(last_os_error());
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) {
    const OsError error = last_os_error();
    ::close(fd);
    return base::fail(error);
  }
  // Device and inode differ when the folder was removed and another was made under the same path.
  if (identity_of(facts) != identity_) {
    ::close(fd);
    return false;
  }
  paused_fd_ = fd;
  return true;
}

base::Result<DirectoryEntry, OsError> DirectoryListing::describe(std::string name,
                                                                 unsigned char type) const {
  DirectoryEntry entry{std::move(name), kind_from_dirent_type(type), 0};
  const bool kind_known = type != DT_UNKNOWN;
  // A known folder or link needs no statx, and its size stays 0.
  if (kind_known && (entry.kind == FileKind::directory || entry.kind == FileKind::link)) {
    return entry;
  }

  struct statx facts;
  const unsigned mask = kind_known ? STATX_SIZE : STATX_TYPE | STATX_SIZE;
  // The name is looked up relative to the open folder: the stream's descriptor before pause and
  // the reopened one after it.
  const int folder_fd = stream_ != nullptr ? ::dirfd(stream_) : paused_fd_;
  if (::statx(folder_fd, entry.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &facts) !=
      0) {
    return base::fail(last_os_error());
  }
  // AT_SYMLINK_NOFOLLOW reports a link's own mode, so an entry of unknown type that is a link
  // comes out as link with size 0.
  if (!kind_known) entry.kind = kind_from_mode(facts.stx_mode);
  if (entry.kind != FileKind::directory && entry.kind != FileKind::link)
    entry.size = facts.stx_size;
  return entry;
}

}  // namespace platform
