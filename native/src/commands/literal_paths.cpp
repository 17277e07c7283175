/*
 * Gives mediainfo an absolute path for each input file. When a name holds '%' or is not UTF-8, a
 * symbolic link with a plain numbered name stands in for it. These links live in one temporary
 * folder, which is made at the first such file and then reused.
 */
#include "commands/literal_paths.h"

#include <unistd.h>

#include <system_error>
#include <utility>

#include "commands/plain_extension.h"
#include "platform/utf8.h"

namespace commands {
namespace {

base::Result<std::filesystem::path, platform::OsError> absolute_path(
    const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // The error_code's value is passed on as an OsError.
  if (error) return base::fail(platform::OsError{error.value()});
  return absolute;
}

// "%" reads as a pattern to mediainfo, and names that are not UTF-8 confuse it.
bool needs_plain_name(const std::filesystem::path& path) {
  return path.native().find('%') != std::string::npos || !platform::is_valid_utf8(path.native());
}

}  // namespace

base::Result<std::string, platform::OsError> LiteralPaths::file(const std::filesystem::path& path) {
  auto absolute = absolute_path(path);
  if (!absolute) return base::fail(absolute.error());
  if (!needs_plain_name(absolute.value())) return absolute.value().native();
  // The folder is made only once; later links from the same LiteralPaths go into it.
  if (!links_) {
    auto folder = platform::create_temporary_folder("pelquin-");
    if (!folder) return base::fail(folder.error());
    links_.emplace(std::move(folder).value());
  }
  // link_count_ grows with each link, which keeps the names in one folder apart: input-0, input-1,
  // and so on, each with its plain extension.
  std::filesystem::path link = links_->path() / ("input-" + std::to_string(link_count_++) +
                                                 plain_extension(absolute.value()));
  // If the link cannot be made, the system error is returned and no path is given.
  if (symlink(absolute.value().c_str(), link.c_str()) != 0) {
    return base::fail(platform::last_os_error());
  }
  return link.native();
}

}  // namespace commands
