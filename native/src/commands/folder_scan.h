#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/records.h"
#include "platform/os_error.h"
#include "shell/core/window.h"

namespace commands {

// A scan's place among the scans. Each scan takes the next number when it starts; it is over
// once a stop is requested or a newer scan has started, and a scan that is over stores nothing.
class ScanTurn {
 public:
  // Takes the next number: every scan that started earlier is over from now on.
  static ScanTurn take();

  // A stop was requested or a newer scan has started. Also the stop predicate of the tools that
  // the scan runs.
  bool over() const;

 private:
  explicit ScanTurn(std::uint64_t number) : number_(number) {}

  std::uint64_t number_;
};

// Why a folder walk answered no result: the system's error for the folder itself, or, with no
// error, the folder at the walked path is no longer the one the walk started on (removed,
// unmounted or another in its place meanwhile).
struct WalkError {
  std::optional<platform::OsError> os;
};

// The body of scan_folder: walks the folder, emits "folder-scan:progress" with the text of every
// file met, and stores the images and videos found as the pending job, with mirrored output
// paths in a new folder beside the scanned one. Only the newest scan stores its job: one that
// was stopped or superseded answers its partial counts and stores nothing; a failed one answers
// the error's display text and stores nothing. A sub-folder that cannot be read, or is gone by the
// time it is opened, is passed over with a line on standard error; the scanned folder gone or
// replaced fails the scan.
base::Result<ScanSummary> scan_folder_job(const shell::WindowHandle& window,
                                          const std::string& folder_path);

// The output path of a scanned file: the leading root text replaced by the output root text,
// and the extension set to "mp4" for a video, "jpg" for an image.
std::string mirror_output_path(std::string_view path_text, std::string_view root_text,
                               std::string_view output_root_text, bool is_video);

// The body of get_folder_size: the bytes of every file under the folder, or the error's display
// text.
base::Result<std::uint64_t> folder_size_job(const std::string& folder_path);

// The sizes of every file under the folder, links passed over, and sub-folders that cannot be
// read too (with a line on standard error). Only the folder's own errors are returned.
base::Result<std::uint64_t, WalkError> directory_size(const std::filesystem::path& folder);

}  // namespace commands
