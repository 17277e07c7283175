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
  unsigned permissions = 0;  // the mode's permission bits
};

// Reads the metadata of a path, following links. Fails when nothing can be reached there.
base::Result<Metadata, OsError> metadata(const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder is no error.
base::Result<void, OsError> create_directories(const std::filesystem::path& folder);

// Creates a new, empty file with the given permission bits; fails when anything exists there.
base::Result<void, OsError> create_new_file(const std::filesystem::path& path,
                                            unsigned permissions);

// Copies the bytes of a regular file into an existing file (never a link), replacing what it
// held.
base::Result<void, OsError> copy_contents(const std::filesystem::path& from,
                                          const std::filesystem::path& into);

// Gives the file at the path these permission bits.
base::Result<void, OsError> set_permissions(const std::filesystem::path& path,
                                            unsigned permissions);

// Moves `from` to `to` unless something exists at `to`: then it fails with EEXIST and nothing
// moves. Where the file system cannot rename without replacing, the file is linked to its new
// name and the old one unlinked.
base::Result<void, OsError> rename_without_replacing(const std::filesystem::path& from,
                                                     const std::filesystem::path& to);

}  // namespace platform
