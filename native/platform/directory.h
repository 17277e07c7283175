#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/file_kind.h"
#include "platform/os_error.h"

namespace platform {

// One entry of a directory listing. Links are reported as links, never followed.
struct DirectoryEntry {
  std::string name;  // the entry's bytes, as the file system holds them
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;  // for files and other non-directories that are not links; 0 otherwise
};

// What tells one folder from another while both exist: its device and inode.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder at the path now, links followed.
base::Result<FolderIdentity, OsError> folder_identity(const std::filesystem::path& folder);

// The open listing of one folder. Entries come in the order the file system returns them,
// without "." and "..", and without those removed before they could be looked at. The kind is taken
// from the listing itself; the size of anything but a folder or a link, and the kind where the
// listing does not give it, from one statx that does not follow links.
class DirectoryListing {
 public:
  // The folder at the path, links followed: the folder a walk starts from.
  static base::Result<DirectoryListing, OsError> open(const std::filesystem::path& folder);
  // A folder met during a walk: a link in its place is not followed and fails with ENOTDIR.
  static base::Result<DirectoryListing, OsError> open_sub_folder(
      const std::filesystem::path& folder);

  DirectoryListing(DirectoryListing&& other) noexcept;
  DirectoryListing& operator=(DirectoryListing&& other) noexcept;
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  ~DirectoryListing();

  // The folder that was opened.
  const FolderIdentity& identity() const { return identity_; }

  // The next entry, nothing once the listing is exhausted, or the error met for this entry.
  base::Result<std::optional<DirectoryEntry>, OsError> next();

  // Reads the rest of the listing and closes its descriptor, so that a walk that pauses a folder
  // before entering a sub-folder holds one descriptor whatever its depth. next() goes on with
  // the names read, looking at each in the folder opened again: it fails with ENOENT when the
  // folder is gone by then, and nothing is left when another folder has taken its place.
  void pause();

 private:
  // A name read ahead by pause(), not looked at yet.
  struct Unread {
    std::string name;
    unsigned char type;
  };

  DirectoryListing(std::string folder, int flags, DIR* stream, FolderIdentity identity)
      : folder_(std::move(folder)), flags_(flags), stream_(stream), identity_(identity) {}
  static base::Result<DirectoryListing, OsError> open_with(const std::filesystem::path& folder,
                                                           int flags);
  base::Result<std::optional<Unread>, OsError> next_name();
  base::Result<std::optional<Unread>, OsError> next_unread();
  base::Result<bool, OsError> reopen();
  base::Result<DirectoryEntry, OsError> describe(std::string name, unsigned char type) const;
  void close();

  std::string folder_;
  int flags_ = 0;
  DIR* stream_ = nullptr;
  int paused_fd_ = -1;  // the folder opened again after a pause, for looking at the names
  bool paused_ = false;
  FolderIdentity identity_;
  std::vector<Unread> unread_;
  std::size_t next_unread_ = 0;
  std::optional<OsError> unread_error_;  // met while reading ahead; comes after the names read
};

}  // namespace platform
