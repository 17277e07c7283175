/*
 * Resolves absolute paths to what the file system would reach by walking them one part at a time.
 * resolve_path keeps a queue of parts still to visit and pushes each link's target to its front,
 * so the target's parts are visited before the rest. A missing part ends the walk, and the
 * unvisited rest is appended as text. resolve_paths adds a cache of resolved folders, keyed by
 * their text, that lives for one call. For a plain absolute path it looks only at the last part,
 * through platform::link_metadata. Any other path, or one whose last part is a link, falls back to
 * the full walk.
 */
#include "shell/core/resolved_paths.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace shell {

namespace fs = std::filesystem;

namespace {

// Limit on links followed in one walk; passing it fails with "too many levels of links", which
// also ends a loop of links.
constexpr int MAX_LINKS = 40;

// relative_path drops any leading root, so an absolute link target adds only its parts, and the
// caller resets the walk to the root.
void push_front_parts(std::deque<std::string>& pending, const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.relative_path()) parts.push_back(part.native());
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

// An absolute path text with no empty, "." or ".." part and no trailing separator: its folder
// and name are then plain cuts of the text.
bool is_plain_absolute(std::string_view text) {
  // Refuses relative texts and "/" itself, which is shorter than two characters.
  if (text.size() < 2 || text.front() != '/') return false;
  // start may reach size, so a trailing slash yields a final empty part and fails: "/a/b/" ends
  // with the empty part after "b".
  for (std::size_t start = 1; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Resolved folders by their text as given.
using ResolvedFolders = std::unordered_map<std::string, base::Result<fs::path>>;

// Each distinct folder text is resolved once per batch, and failures are cached too, so every path
// in a failing folder reports the same error. The returned reference survives later insertions
// because unordered_map does not move its elements.
const base::Result<fs::path>& resolved_folder(std::string_view folder, ResolvedFolders& folders) {
  std::string key(folder);
  auto found = folders.find(key);
  if (found == folders.end()) found = folders.emplace(key, resolve_path(fs::path(key))).first;
  return found->second;
}

// The full walk reads no metadata, so the result carries none.
base::Result<ResolvedPath> walked(const fs::path& path) {
  auto resolved = resolve_path(path);
  if (!resolved) return base::fail(std::move(resolved).error());
  return ResolvedPath{std::move(resolved).value(), std::nullopt};
}

// resolve_path of a plain path whose folder may have been resolved before: only its last part is
// read, unless that is a link.
base::Result<ResolvedPath> resolve_in_folder(const fs::path& path, ResolvedFolders& folders) {
  const std::string_view text = path.native();
  // The folder and name are plain cuts of the text only for a plain absolute path; any other text
  // takes the full walk.
  if (!is_plain_absolute(text)) return walked(path);
  const std::size_t slash = text.rfind('/');
  // A path directly under the root, such as "/etc", has its slash at 0 and uses "/" as its folder;
  // "/a/b" uses "/a".
  const auto& folder = resolved_folder(slash == 0 ? "/" : text.substr(0, slash), folders);
  if (!folder) return base::fail(folder.error());
  std::string joined = folder.value().native();
  // The root resolves to "/", which already ends in a separator, while other resolved folders do
  // not.
  if (joined.back() != '/') joined += '/';
  joined += text.substr(slash + 1);
  fs::path candidate(std::move(joined));
  auto facts = platform::link_metadata(candidate);
  if (!facts) {
    const int code = facts.error().code;
    // A missing last part, or a folder that is no directory, is treated as a path not yet created:
    // it gives the joined path with no metadata.
    if (code == ENOENT || code == ENOTDIR) return ResolvedPath{std::move(candidate), std::nullopt};
    return base::fail(std::error_code(code, std::generic_category()).message());
  }
  // A link as the last part must have its target followed, so the whole path is walked again from
  // the start.
  if (facts.value().kind == platform::FileKind::link) return walked(path);
  return ResolvedPath{std::move(candidate), facts.value()};
}

}  // namespace

base::Result<fs::path> resolve_path(const fs::path& path) {
  if (!path.is_absolute()) return base::fail("not an absolute path");
  std::deque<std::string> pending;
  // Folds "." and ".." of the given text before any link is read; parts brought in by link targets
  // are handled in the loop.
  push_front_parts(pending, path.lexically_normal());
  fs::path resolved = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    // Empty and "." parts can come from link targets pushed onto the queue.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." from a link target steps back from the resolved folder; the parent of "/" is "/",
      // so it cannot climb above the root.
      resolved = resolved.parent_path();
      continue;
    }
    fs::path candidate = resolved / part;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(candidate, error);
    // The first missing part ends the walk: it and every later pending part are joined as text and
    // normalised, so a file not yet created still resolves.
    if (status.type() == fs::file_type::not_found) {
      for (const auto& rest : pending) {
        if (!rest.empty()) candidate /= rest;
      }
      return candidate.lexically_normal();
    }
    // Checked after the not-found case, which can carry an error code of its own; any other
    // failure ends the walk.
    if (error) return base::fail(error.message());
    if (!fs::is_symlink(status)) {
      resolved = std::move(candidate);
      continue;
    }
    // Counted over the whole walk, so both a long chain of links and a loop of links fail once the
    // count passes MAX_LINKS.
    if (++links > MAX_LINKS) return base::fail("too many levels of links");
    const fs::path target = fs::read_symlink(candidate, error);
    if (error) return base::fail(error.message());
    // A relative target continues from the link's folder, because resolved still holds that folder
    // and not the link.
    if (target.is_absolute()) resolved = "/";
    push_front_parts(pending, target);
  }
  return resolved;
}

std::vector<base::Result<ResolvedPath>> resolve_paths(const std::vector<fs::path>& paths) {
  ResolvedFolders folders;
  std::vector<base::Result<ResolvedPath>> resolved;
  resolved.reserve(paths.size());
  // One folder cache serves the whole batch, so paths that share a folder resolve it once.
  for (const auto& path : paths) resolved.push_back(resolve_in_folder(path, folders));
  return resolved;
}

}  // namespace shell
