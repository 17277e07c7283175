/*
 * Ties a path to an owning object: construction registers it with the exit registry, and keep() or
 * removal unregisters it. Moves pass ownership by clearing the source's owned_, so a moved-from
 * object removes nothing.
 */
#include "platform/temporary_path.h"

#include <stdlib.h>

#include <system_error>
#include <utility>

#include "platform/exit_registry.h"

namespace platform {

TemporaryPath::TemporaryPath(std::filesystem::path path) : path_(std::move(path)) {
  register_path(path_);
}

TemporaryPath::TemporaryPath(TemporaryPath&& other) noexcept
    : path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {}

TemporaryPath& TemporaryPath::operator=(TemporaryPath&& other) noexcept {
  if (this != &other) {
    // The path held until now is deleted before the other's is taken over.
    remove();
    path_ = std::move(other.path_);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

TemporaryPath::~TemporaryPath() { remove(); }

void TemporaryPath::keep() {
  if (!owned_) return;
  owned_ = false;
  forget_path(path_);
}

void TemporaryPath::remove() {
  if (!owned_) return;
  // Clears ownership first, so the path is unregistered once and a later destructor call does
  // nothing.
  keep();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

base::Result<TemporaryPath, OsError> create_temporary_folder(const std::string& prefix) {
  std::error_code no_temp;
  std::filesystem::path base = std::filesystem::temp_directory_path(no_temp);
  if (no_temp) base = "/tmp";
  std::string pattern = (base / (prefix + "XXXXXX")).native();
  if (mkdtemp(pattern.data()) == nullptr) return base::fail(last_os_error());
  return TemporaryPath(pattern);
}

}  // namespace platform
