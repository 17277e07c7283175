#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "commands/records.h"
#include "platform/os_error.h"
#include "shell/core/window.h"

namespace commands {

// The body of scan_folder: walks the folder, emits "folder-scan:progress" with the text of every
// file met, and stores the images and videos found as the pending job, with mirrored output
// paths in a new folder beside the scanned one. A stopped scan answers its partial counts and
// stores nothing; a failed one answers the error's display text and stores nothing.
base::Result<ScanSummary> scan_folder_job(const shell::WindowHandle& window,
                                          const std::string& folder_path);

// Walks one folder and its sub-folders depth first, in listing order, appending one JobFile per
// image or video to `files` and answering the counts of the whole subtree. Links are passed
// over. Returns early, with the counts so far, once a stop is requested.
base::Result<ScanSummary, platform::OsError> scan_directory(const std::filesystem::path& folder,
                                                            const shell::WindowHandle& window,
                                                            std::vector<JobFile>& files,
                                                            std::string_view root_text,
                                                            std::string_view output_root_text);

// The output path of a scanned file: the leading root text replaced by the output root text,
// and the extension set to "mp4" for a video, "jpg" for an image.
std::string mirror_output_path(std::string_view path_text, std::string_view root_text,
                               std::string_view output_root_text, bool is_video);

// The body of get_folder_size: the bytes of every file under the folder, or the error's display
// text.
base::Result<std::uint64_t> folder_size_job(const std::string& folder_path);

// The sizes of every file under the folder, links passed over.
base::Result<std::uint64_t, platform::OsError> directory_size(const std::filesystem::path& folder);

}  // namespace commands
