#include "commands/files_setup.h"

#include <optional>
#include <utility>

#include "commands/job_state.h"
#include "commands/media_classification.h"
#include "commands/output_files.h"
#include "commands/output_names.h"
#include "platform/files.h"

namespace commands {

namespace {

// Outputs must not land wherever the process happens to run.
std::optional<std::string> output_folder_problem(const std::string& output_folder) {
  if (output_folder.empty()) return "No output folder was given";
  if (output_folder.front() != '/') {
    return "The output folder is not an absolute path: " + output_folder;
  }
  return std::nullopt;
}

}  // namespace

base::Result<void> setup_files_job(const shell::WindowHandle& window,
                                   const std::string& output_folder,
                                   const std::vector<std::string>& file_paths,
                                   CompressionSettings settings) {
  if (auto problem = output_folder_problem(output_folder)) return base::fail(*problem);

  std::vector<JobFile> files;
  OutputClaims claims(output_name_limit(output_folder));
  for (const std::string& path : file_paths) {
    auto facts = platform::metadata(path);
    if (!facts) return base::fail(platform::display_text(facts.error()));
    // Folders, also reached through a link, and special files are passed over.
    if (facts.value().kind != platform::FileKind::file) continue;

    const std::uint64_t size = facts.value().size;
    // The set-up has no stop command: its duration queries run to their ends.
    const auto media = classify_media(window, path, size, {});
    if (!media) continue;
    files.push_back(JobFile{path, unique_output_path(path, output_folder, media->is_video, claims),
                            size, media->is_video, media->copy_only});
  }

  current_settings().replace(std::move(settings));
  pending_job().replace(PendingJob{output_folder, std::move(files)});
  return {};
}

std::string unique_output_path(std::string_view input_path, std::string_view output_folder,
                               bool is_video, OutputClaims& claims) {
  std::string name(file_stem(final_name(input_path)));
  name.append(".").append(output_extension(is_video));
  std::string plain = join_path_text(output_folder, name);
  // Any failure to read a candidate's metadata leaves it free.
  auto claimed = claims.claim(
      plain, [](const std::string& candidate) { return platform::metadata(candidate).ok(); });
  // No name fits: the step refuses the file before it encodes it.
  return claimed ? std::move(claimed).value() : plain;
}

}  // namespace commands
