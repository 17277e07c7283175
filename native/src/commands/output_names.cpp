#include "commands/output_names.h"

#include "commands/media_classification.h"

namespace commands {

std::string_view output_extension(bool is_video) { return is_video ? "mp4" : "jpg"; }

std::string with_output_extension(std::string_view path, bool is_video) {
  const auto name = final_name(path);
  const auto extension = file_extension(name);
  std::string result(path.substr(0, path.size() - (extension ? extension->size() : 0)));
  if (!extension) result += '.';
  result += output_extension(is_video);
  return result;
}

std::string numbered_output_name(std::string_view stem, unsigned n, bool is_video) {
  std::string name(stem);
  if (n > 0) name.append("(").append(std::to_string(n)).append(")");
  name += '.';
  name += output_extension(is_video);
  return name;
}

std::string numbered_path(std::string_view path, unsigned n) {
  const auto name = final_name(path);
  const auto stem = file_stem(name);
  std::string numbered(path.substr(0, path.size() - name.size()));
  numbered += stem;
  numbered.append("(").append(std::to_string(n)).append(")");
  numbered += name.substr(stem.size());
  return numbered;
}

std::string join_path_text(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::optional<std::vector<std::string>> names_below(std::string_view folder,
                                                    std::string_view path) {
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
  for (const auto& name : names) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
  }
  return names;
}

}  // namespace commands
