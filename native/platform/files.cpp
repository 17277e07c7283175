/*
 * Reads a path's kind, size and permission bits with one statx, following links or not, and
 * creates folders, making missing parents first and treating an existing folder as success.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

namespace {

FileKind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISREG(mode)) return FileKind::file;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

base::Result<Metadata, OsError> read_metadata(const std::filesystem::path& path, int flags) {
  struct statx facts;
  if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT | flags, STATX_TYPE | STATX_MODE | STATX_SIZE,
              &facts) != 0) {
    return base::fail(last_os_error());
  }
  // The 07777 mask keeps the set-user, set-group and sticky bits along with the read, write and
  // execute bits.
  return Metadata{kind_from_mode(facts.stx_mode), facts.stx_size,
                  static_cast<unsigned>(facts.stx_mode & 07777)};
}

bool names_directory(const std::filesystem::path& path) {
  auto facts = metadata(path);
  return facts && facts.value().kind == FileKind::directory;
}

}  // namespace

base::Result<Metadata, OsError> metadata(const std::filesystem::path& path) {
  return read_metadata(path, 0);
}

base::Result<Metadata, OsError> link_metadata(const std::filesystem::path& path) {
  return read_metadata(path, AT_SYMLINK_NOFOLLOW);
}

base::Result<void, OsError> create_directories(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  OsError error = last_os_error();
  if (error.code == ENOENT) {
    const auto parent = folder.parent_path();
    // A root such as "/" is its own parent, and this check stops the recursion there.
    if (!parent.empty() && parent != folder) {
      if (auto made = platform::create_directories(parent); !made) return made;
      if (::mkdir(folder.c_str(), 0777) == 0) return {};
      error = last_os_error();
    }
  }
  // Any failure, EEXIST included, counts as success when a folder is now there (links followed),
  // as when another process made it meanwhile.
  if (names_directory(folder)) return {};
  return base::fail(error);
}

base::Result<void, OsError> create_private_directory(const std::filesystem::path& folder) {
  if (auto made = platform::create_directories(folder); !made) return made;
  // Only the last folder is narrowed, and chmod runs even when that folder already existed.
  if (::chmod(folder.c_str(), 0700) != 0) return base::fail(last_os_error());
  return {};
}

}  // namespace platform
