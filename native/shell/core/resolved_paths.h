#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace shell {

// The absolute path with "." and ".." folded and every link of its existing leading part
// followed, dangling links included, so that the result names what the system would reach.
// Results are normal (no repeated separator, no "." part, ".." folded), so two of them are the
// same path exactly when their texts are equal.
base::Result<std::filesystem::path> resolve_path(const std::filesystem::path& path);

// A resolved path, with what it names when resolving read that on the way: the same facts as
// platform::metadata gives.
struct ResolvedPath {
  std::filesystem::path path;
  std::optional<platform::Metadata> metadata;
};

// resolve_path of each path in order; a folder that several of them share is resolved once, and
// of a path inside it only the last part is read.
std::vector<base::Result<ResolvedPath>> resolve_paths(
    const std::vector<std::filesystem::path>& paths);

}  // namespace shell
