/*
 * Turns input paths into output path texts: it splits a final name into stem and extension, swaps
 * in the output extension, and builds numbered names "stem(n).ext" cut to a byte limit.
 * OutputClaims steps through those numbered names for each path. It remembers every path it has
 * handed out and the number where each search stopped, so claiming one path twice in a job gives
 * two different names. names_below splits a path that lies under a folder into single names, to be
 * opened one at a time.
 */
#include "commands/output_names.h"

#include <algorithm>

#include "platform/utf8.h"

namespace commands {
namespace {

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string_view final_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string_view> file_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot at index 0 marks a hidden name, so ".jpg" has no extension; "a." gives an empty
  // extension, which plain_extension refuses.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view file_stem(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string plain_extension(std::string_view path) {
  const auto extension = file_extension(final_name(path));
  if (!extension || extension->empty() ||
      !std::all_of(extension->begin(), extension->end(), is_ascii_alphanumeric)) {
    return "";
  }
  return "." + std::string(*extension);
}

std::string_view output_extension(bool is_video) { return is_video ? "mp4" : "jpg"; }

std::string with_output_extension(std::string_view path, bool is_video) {
  const auto name = final_name(path);
  const auto extension = file_extension(name);
  // Only the extension's bytes are dropped and its dot is kept, so "a/b.png" becomes "a/b." and
  // then "a/b.jpg"; "a/b" has no extension, so a dot is added before "jpg".
  std::string result(path.substr(0, path.size() - (extension ? extension->size() : 0)));
  if (!extension) result += '.';
  result += output_extension(is_video);
  return result;
}

std::optional<std::string> fitting_name(std::string_view name, std::uint64_t n, std::size_t limit) {
  const auto stem = file_stem(name);
  std::string after_stem;
  // The "(n)" and the extension are never cut: with limit 10, "IMG_7.jpg" and n = 2 give "(2).jpg"
  // of 7 bytes, which leaves 3 stem bytes, giving "IMG(2).jpg".
  if (n > 0) after_stem.append("(").append(std::to_string(n)).append(")");
  after_stem += name.substr(stem.size());
  if (after_stem.size() >= limit) return std::nullopt;
  const std::size_t kept = platform::utf8_prefix_length(stem, limit - after_stem.size());
  // When not even the stem's first character fits in the room left, there is no name at all,
  // rather than a bare suffix.
  if (kept == 0) return std::nullopt;
  return std::string(stem.substr(0, kept)) + after_stem;
}

std::optional<std::string> fitting_path(std::string_view path, std::uint64_t n, std::size_t limit) {
  const auto name = final_name(path);
  auto fitted = fitting_name(name, n, limit);
  if (!fitted) return std::nullopt;
  return std::string(path.substr(0, path.size() - name.size())) + *fitted;
}

std::optional<std::string> OutputClaims::claim(
    const std::string& path, const std::function<bool(const std::string&)>& taken) {
  // Because this is a reference into next_try_, a later claim of the same path resumes where this
  // one stops; a path's first claim starts at 0.
  std::uint64_t& n = next_try_[path];
  for (;; ++n) {
    auto candidate = fitting_path(path, n, name_limit_);
    // A larger n never makes the suffix shorter, so once one number fails to fit, every later one
    // fails too.
    if (!candidate) return std::nullopt;
    if (!given_.contains(*candidate) && !taken(*candidate)) {
      // Moves past the number just given, so the next claim of this path starts at the following
      // one.
      ++n;
      given_.insert(*candidate);
      return candidate;
    }
  }
}

std::string join_path_text(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::optional<std::vector<std::string>> names_below(std::string_view folder,
                                                    std::string_view path) {
  // Without a trailing "/" the byte right after the folder must be "/", so "/ab/c" is not below
  // "/a".
  if (!folder.ends_with('/')) {
    if (!path.starts_with(folder) || path.size() <= folder.size() || path[folder.size()] != '/') {
      return std::nullopt;
    }
    path.remove_prefix(folder.size() + 1);
  } else {
    if (!path.starts_with(folder)) return std::nullopt;
    path.remove_prefix(folder.size());
  }
  std::vector<std::string> names;
  for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos;) {
    names.emplace_back(path.substr(0, slash));
    path.remove_prefix(slash + 1);
  }
  names.emplace_back(path);
  // Empty names (from "//" or a trailing "/"), "." and ".." are refused, so that each name opens
  // exactly one entry further down.
  for (const auto& name : names) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
  }
  return names;
}

}  // namespace commands
