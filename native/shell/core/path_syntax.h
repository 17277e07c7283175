#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Path texts taken apart and put together by their syntax alone ("/" separates), without
// asking the file system.

// "." and ".." folded, repeated separators merged; a trailing separator stays; "" becomes ".".
std::string normalize_path(std::string_view path);

// The non-empty parts joined with "/", then normalised.
std::string join_paths(const std::vector<std::string>& parts);

// The absolute path the parts name, taken from `start` on: each absolute part starts afresh.
// Normalised, without a trailing separator.
std::string resolve_paths(std::string_view start, const std::vector<std::string>& parts);

bool is_absolute_path(std::string_view path);

// The last name of the path, trailing separators ignored, without `suffix` when it ends so;
// nothing for a path that ends in no name ("", "/", "..").
std::optional<std::string> path_basename(std::string_view path, std::string_view suffix = {});

// The path without its last name; "." when only one relative name is left; nothing when the
// path has no name to drop ("", "/").
std::optional<std::string> path_dirname(std::string_view path);

// The extension of the last name, without its dot; nothing when the name has no dot, or its
// only dot leads it (".profile").
std::optional<std::string> path_extname(std::string_view path);

}  // namespace shell
