#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/os_error.h"
#include "platform/temporary_path.h"

namespace commands {

// Paths as mediainfo reads them literally. A path is made absolute, so that no name can read as
// an option. A path that holds "%" or bytes that are not UTF-8 is reached through a link with a
// plain name in a private temporary folder, which goes away with this object.
class LiteralPaths {
 public:
  // The argument that names this file.
  base::Result<std::string, platform::OsError> file(const std::filesystem::path& path);

 private:
  std::optional<platform::TemporaryPath> links_;
  int link_count_ = 0;
};

}  // namespace commands
