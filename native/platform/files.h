#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "platform/file_kind.h"
#include "platform/os_error.h"

namespace platform {

// What a path names, with links followed.
struct Metadata {
  FileKind kind = FileKind::other;  // directory, file or other; never link
  std::uint64_t size = 0;
};

// Reads the metadata of a path, following links. Fails when nothing can be reached there.
base::Result<Metadata, OsError> metadata(const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder is no error.
base::Result<void, OsError> create_directories(const std::filesystem::path& folder);

// Copies a regular file byte for byte, replacing the target. The bytes go to a temporary file
// beside the target, which is renamed into place, so the target is never seen half-written; the
// temporary file is removed when anything fails.
base::Result<void, OsError> copy_file(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// Renames a path, replacing a file at the target.
base::Result<void, OsError> rename_path(const std::filesystem::path& from,
                                        const std::filesystem::path& to);

// Removes a file (or a link itself, not its target).
base::Result<void, OsError> remove_file(const std::filesystem::path& path);

}  // namespace platform
