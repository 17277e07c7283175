/*
 * Works on path text by syntax alone. names splits on '/' and drops empty and "." parts, and
 * joined puts names back together. normalize_path folds ".." over the kept names, and the join,
 * resolve, basename, dirname and extname helpers build on these.
 */
#include "shell/core/path_syntax.h"

namespace shell {
namespace {

// The names of the path, "." left out.
std::vector<std::string_view> names(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string joined(bool absolute, const std::vector<std::string_view>& parts, std::size_t count) {
  std::string text = absolute ? "/" : "";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += '/';
    text += parts[i];
  }
  return text;
}

}  // namespace

std::string normalize_path(std::string_view path) {
  const bool absolute = is_absolute_path(path);
  std::vector<std::string_view> kept;
  for (auto part : names(path)) {
    if (part != "..") {
      kept.push_back(part);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!absolute) {
      kept.push_back(part);
    }
  }
  std::string text = joined(absolute, kept, kept.size());
  if (text.empty()) text.push_back('.');
  // A trailing '/' on the input is kept, except when the result is the root itself.
  if (path.ends_with('/') && text != "/") text += '/';
  return text;
}

std::string join_paths(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += '/';
    text += part;
  }
  return normalize_path(text);
}

std::string resolve_paths(std::string_view start, const std::vector<std::string>& parts) {
  std::string text(start);
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // An absolute part discards everything before it. Start "/a" with parts "b", "/c", "d" gives
    // "/c/d".
    text = is_absolute_path(part) ? part : text + "/" + part;
  }
  text = normalize_path(text);
  // The root stays "/"; any other result loses the trailing '/' that normalize_path kept.
  if (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

bool is_absolute_path(std::string_view path) { return path.starts_with('/'); }

std::optional<std::string> path_basename(std::string_view path, std::string_view suffix) {
  auto parts = names(path);
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  auto name = parts.back();
  // The suffix is cut only when a non-empty name remains, so "a.txt" with suffix "a.txt" stays
  // "a.txt".
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
    name.remove_suffix(suffix.size());
  }
  return std::string(name);
}

std::optional<std::string> path_dirname(std::string_view path) {
  auto parts = names(path);
  if (parts.empty()) return std::nullopt;
  const bool absolute = is_absolute_path(path);
  if (!absolute && parts.size() == 1) return ".";
  return joined(absolute, parts, parts.size() - 1);
}

std::optional<std::string> path_extname(std::string_view path) {
  auto name = path_basename(path);
  if (!name) return std::nullopt;
  auto dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace shell
