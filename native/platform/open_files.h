#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "platform/file_kind.h"
#include "platform/os_error.h"

namespace platform {

// An open file or folder, closed when it goes away. Opened close-on-exec: a child gets it only
// when it is named in SpawnOptions::kept_descriptors.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  int fd() const { return fd_; }

  // The name by which a child that keeps the descriptor reaches this very file:
  // "/proc/self/fd/N".
  std::string child_path() const;

 private:
  int fd_ = -1;
};

// A file time to the nanosecond.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  bool operator==(const FileTime&) const = default;
};

// What an open file is, read from the descriptor.
struct OpenFileFacts {
  FileKind kind = FileKind::other;  // directory, file or other
  std::uint64_t size = 0;
  unsigned permissions = 0;
  FileTime modified;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Whether both facts are of one file.
bool same_file(const OpenFileFacts& a, const OpenFileFacts& b);

base::Result<OpenFileFacts, OsError> facts_of(const OpenFile& file);

// What `name` inside `folder` is, without following a link there (a link is "other") and without
// opening it.
base::Result<OpenFileFacts, OsError> facts_in(const OpenFile& folder, const std::string& name);

// The longest name, in bytes, that the file system of the open folder takes.
base::Result<std::size_t, OsError> name_limit(const OpenFile& folder);
// The same for a folder reached by its path, links followed.
base::Result<std::size_t, OsError> name_limit_at(const std::filesystem::path& folder);

// Opens a folder for reading, following links.
base::Result<OpenFile, OsError> open_folder(const std::filesystem::path& folder);

// Opens the folder `name` inside `parent` without following a link there (ENOTDIR for a link
// and for anything else that is not a folder). With `create`, makes it first when it is missing.
base::Result<OpenFile, OsError> open_folder_in(const OpenFile& parent, const std::string& name,
                                               bool create);

// Opens `name` inside `parent` for reading without following a link there (ELOOP) and without
// waiting on a FIFO or a device (a socket cannot be opened: ENXIO). Whatever else it is, the
// caller looks at facts_of().
base::Result<OpenFile, OsError> open_entry_in(const OpenFile& parent, const std::string& name);

// Opens a path for reading, following links, without waiting on a FIFO or a device.
base::Result<OpenFile, OsError> open_for_reading(const std::filesystem::path& path);

// Creates a new file `name` inside `folder`, for reading and writing, with these permission bits;
// fails with EEXIST when anything, a link too, is there.
base::Result<OpenFile, OsError> create_file_in(const OpenFile& folder, const std::string& name,
                                               unsigned permissions);

// Copies the bytes of `from`, from its current offset to its end, into `into`. Answers how many
// were copied.
base::Result<std::uint64_t, OsError> copy_open_file(const OpenFile& from, const OpenFile& into);

base::Result<void, OsError> set_permissions(const OpenFile& file, unsigned permissions);

// Cuts or extends the open file to `size` bytes.
base::Result<void, OsError> truncate_file(const OpenFile& file, std::uint64_t size);

// Gives the open file the further name `name` inside `folder`, unless anything, a link too, is
// there: then it fails with EEXIST and nothing changes. The open file itself gets the name,
// whatever its other names hold by then. A file system without hard links fails with an error
// that links_unsupported() knows.
base::Result<void, OsError> link_open_file_in(const OpenFile& file, const OpenFile& folder,
                                              const std::string& name);

// Whether the error is how a file system says it has no hard links.
bool links_unsupported(const OsError& error);

// Renames `from` to `to`, both inside `folder`, unless anything, a link too, is at `to`: then it
// fails with EEXIST and nothing moves. Where the file system cannot rename without replacing (as
// through FUSE), `to` is looked at first and renamed onto only when nothing was there; a file put
// at `to` in the moment between that look and the rename would be replaced. No file made there
// announces the rename beforehand.
base::Result<void, OsError> rename_in_if_free(const OpenFile& folder, const std::string& from,
                                              const std::string& to);

// Removes the file `name` inside `folder`.
base::Result<void, OsError> remove_file_in(const OpenFile& folder, const std::string& name);

// Whether `name` inside `folder` is the file `own` is of, looked at without following a link.
base::Result<bool, OsError> is_named(const OpenFile& folder, const std::string& name,
                                     const OpenFileFacts& own);

// Removes `name` inside `folder` while it is still the file `own` is of, looked at without
// following a link; anything else there stays. Succeeds when nothing of that file is left there.
base::Result<void, OsError> remove_own_file_in(const OpenFile& folder, const std::string& name,
                                               const OpenFileFacts& own);

}  // namespace platform
