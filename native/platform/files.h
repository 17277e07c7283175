#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "platform/file_kind.h"
#include "platform/os_error.h"

namespace platform {

// What a path names, with links followed.
struct Metadata {
  FileKind kind = FileKind::other;  // link only when read without following links
  std::uint64_t size = 0;
  unsigned permissions = 0;  // the mode's permission bits
};

// Reads the metadata of a path, following links. Fails when nothing can be reached there.
base::Result<Metadata, OsError> metadata(const std::filesystem::path& path);

// Reads the metadata of the path itself: a link is told as a link, not followed.
base::Result<Metadata, OsError> link_metadata(const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder is no error.
base::Result<void, OsError> create_directories(const std::filesystem::path& folder);

// Creates the folder like create_directories and leaves it open to its owner alone (0700), also
// when it existed with a wider mode. The missing parents get the usual mode.
base::Result<void, OsError> create_private_directory(const std::filesystem::path& folder);

}  // namespace platform
