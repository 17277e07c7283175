#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "commands/output_names.h"
#include "commands/records.h"
#include "shell/core/window.h"

namespace commands {

// The body of setup_files_compression: one JobFile per chosen image or video, in the order
// given, with free output names in the output folder; then the settings and the job are stored.
// The first path whose metadata cannot be read ends the set-up with the error's display text,
// and nothing is stored. The output folder must be an absolute path.
base::Result<void> setup_files_job(const shell::WindowHandle& window,
                                   const std::string& output_folder,
                                   const std::vector<std::string>& file_paths,
                                   CompressionSettings settings);

// The first output path in the folder, "stem.jpg", "stem(1).jpg", ... (".mp4" for a video), at
// which nothing exists on the disk and which the claims have not given yet, each name cut to the
// claims' name limit. When no name fits, "stem.jpg" uncut, which the compression step refuses.
std::string unique_output_path(std::string_view input_path, std::string_view output_folder,
                               bool is_video, OutputClaims& claims);

}  // namespace commands
