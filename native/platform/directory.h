#pragma once

#include <dirent.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

// The open listing of one folder. Entries come in the order the file system returns them,
// without "." and "..", and without those removed before they could be looked at. The kind is taken
// from the listing itself (one statx where the file system does not give it), the size from one
// statx that does not follow links.
class DirectoryListing {
 public:
  static base::Result<DirectoryListing, OsError> open(const std::filesystem::path& folder);

  DirectoryListing(DirectoryListing&& other) noexcept;
  DirectoryListing& operator=(DirectoryListing&& other) noexcept;
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  ~DirectoryListing();

  // The next entry, nothing once the listing is exhausted, or the error met for this entry.
  base::Result<std::optional<DirectoryEntry>, OsError> next();

 private:
  explicit DirectoryListing(DIR* stream) : stream_(stream) {}
  base::Result<DirectoryEntry, OsError> describe(const dirent* raw) const;

  DIR* stream_ = nullptr;
};

}  // namespace platform
