/*
 * Keeps a path's extension, with its dot, only when the rest is ASCII letters and digits.
 */
#include "commands/plain_extension.h"

#include <algorithm>

namespace commands {
namespace {

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string plain_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().native();
  // Index 0 is the dot, so a lone "." is refused.
  bool plain = extension.size() > 1 &&
               std::all_of(extension.begin() + 1, extension.end(), is_ascii_alphanumeric);
  return plain ? extension : "";
}

}  // namespace commands
