#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "platform/os_error.h"

namespace platform {

// A path that the app owns for a while (a child's temporary output, a private folder): removed,
// with its contents, when this object goes away, and by the app's clean end after the live
// children have been killed. keep() hands the path over to the caller instead.
class TemporaryPath {
 public:
  explicit TemporaryPath(std::filesystem::path path);
  TemporaryPath(TemporaryPath&& other) noexcept;
  TemporaryPath& operator=(TemporaryPath&& other) noexcept;
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;
  ~TemporaryPath();

  const std::filesystem::path& path() const { return path_; }

  // From now on the path is the caller's: it is no longer removed.
  void keep();

 private:
  void remove();

  std::filesystem::path path_;
  bool owned_ = true;
};

// Creates a new private folder (mode 0700) under the system's temporary folder, named after the
// prefix and a random suffix.
base::Result<TemporaryPath, OsError> create_temporary_folder(const std::string& prefix);

}  // namespace platform
