#include "commands/folder_scan.h"

#include <cerrno>
#include <optional>
#include <unordered_set>
#include <utility>

#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/media_classification.h"
#include "commands/output_names.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace commands {

namespace {

constexpr std::string_view SCAN_PROGRESS_EVENT = "folder-scan:progress";

std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The path bytes of an entry: the folder joined with the entry's name. Kept as bytes: building a
// std::filesystem::path for every file would split it into components each time.
std::string entry_path(const std::filesystem::path& folder, const std::string& name) {
  std::string bytes = folder.native();
  if (!bytes.empty() && bytes.back() != '/') bytes += '/';
  bytes += name;
  return bytes;
}

// "/a/Trip/", "/a/Trip/." and "/a/Trip/./" all name the folder /a/Trip.
std::string_view folder_root_text(std::string_view path) {
  for (;;) {
    path = without_trailing_separators(path);
    if (!path.ends_with("/.")) return path;
    path.remove_suffix(1);
  }
}

std::optional<std::string> root_problem(const std::string& folder_path,
                                        std::string_view root_text) {
  const auto name = final_name(root_text);
  if (name.empty() || name == "." || name == "..") {
    return "Cannot scan \"" + folder_path + "\": the path does not end in a folder name";
  }
  if (!root_text.starts_with('/'))
    return "The folder to scan is not an absolute path: " + folder_path;
  return std::nullopt;
}

// The first free folder beside the scanned one: "<name>_compressed", then
// "<name>_compressed_(1)", "<name>_compressed_(2)" ... while something exists at the candidate.
base::Result<std::string> choose_output_folder(std::string_view root_text) {
  const auto name = final_name(root_text);
  auto parent = root_text.substr(0, root_text.size() - name.size());
  parent = without_trailing_separators(parent);
  const std::string base = std::string(name) + "_compressed";
  std::string candidate = join_path_text(parent, base);
  for (unsigned n = 1; n <= MAX_NAME_TRIES; ++n) {
    if (!platform::metadata(candidate).ok()) return candidate;
    candidate = join_path_text(parent, base + "_(" + std::to_string(n) + ")");
  }
  return base::fail("Cannot choose an output folder beside \"" + std::string(root_text) +
                    "\": " + std::to_string(MAX_NAME_TRIES) + " names are taken");
}

// Keeps the outputs of one folder apart: a path already given becomes "stem(n).ext".
std::string claim_output_path(std::string mirrored, std::unordered_set<std::string>& given) {
  if (given.insert(mirrored).second) return mirrored;
  // Ends within given.size() + 1 tries.
  for (unsigned n = 1;; ++n) {
    std::string candidate = numbered_path(mirrored, n);
    if (given.insert(candidate).second) return candidate;
  }
}

// A sub-folder removed since its parent was listed is passed over like a vanished file.
bool vanished(const platform::OsError& error) { return error.code == ENOENT; }

void add(ScanSummary& total, const ScanSummary& part) {
  total.image_count += part.image_count;
  total.video_count += part.video_count;
  total.total_image_size += part.total_image_size;
  total.total_video_size += part.total_video_size;
  total.compressed_image_count += part.compressed_image_count;
  total.compressed_video_count += part.compressed_video_count;
}

void count(ScanSummary& summary, const MediaClass& media, std::uint64_t size) {
  if (media.is_video) {
    if (media.copy_only) {
      ++summary.compressed_video_count;
    } else {
      ++summary.video_count;
      summary.total_video_size += size;
    }
  } else if (media.copy_only) {
    ++summary.compressed_image_count;
  } else {
    ++summary.image_count;
    summary.total_image_size += size;
  }
}

// A stop of the scan also ends a duration query that runs.
bool scan_stop_requested() { return stop_requested(scan_cancel_requested); }

// The payload is the path's text form: invalid UTF-8 shows as U+FFFD.
void emit_progress(const shell::WindowHandle& window, const std::string& path) {
  std::string payload;
  payload.reserve(path.size() + 2);
  write_json_string(payload, path);
  (void)window->emit(SCAN_PROGRESS_EVENT, std::move(payload));
}

}  // namespace

base::Result<ScanSummary> scan_folder_job(const shell::WindowHandle& window,
                                          const std::string& folder_path) {
  clear_stop_request(scan_cancel_requested);
  const std::string root_text(folder_root_text(folder_path));
  if (auto problem = root_problem(folder_path, root_text)) return base::fail(*problem);
  auto output_folder = choose_output_folder(root_text);
  if (!output_folder) return base::fail(std::move(output_folder).error());

  std::vector<JobFile> files;
  auto summary = scan_directory(root_text, window, files, root_text, output_folder.value());
  if (!summary) return base::fail(platform::display_text(summary.error()));
  if (stop_requested(scan_cancel_requested)) return summary.value();

  pending_job().replace(PendingJob{std::move(output_folder).value(), std::move(files)});
  return summary.value();
}

base::Result<ScanSummary, platform::OsError> scan_directory(const std::filesystem::path& folder,
                                                            const shell::WindowHandle& window,
                                                            std::vector<JobFile>& files,
                                                            std::string_view root_text,
                                                            std::string_view output_root_text) {
  auto listing = platform::DirectoryListing::open(folder);
  if (!listing) return base::fail(listing.error());
  ScanSummary summary;
  std::unordered_set<std::string> given_outputs;
  for (;;) {
    auto next = listing.value().next();
    if (next && !next.value()) return summary;
    if (stop_requested(scan_cancel_requested)) return summary;
    if (!next) return base::fail(next.error());
    const platform::DirectoryEntry& entry = *next.value();
    if (entry.kind == platform::FileKind::link) continue;

    auto path = entry_path(folder, entry.name);
    if (entry.kind == platform::FileKind::directory) {
      auto sub = scan_directory(path, window, files, root_text, output_root_text);
      if (!sub && !vanished(sub.error())) return sub;
      if (sub) add(summary, sub.value());
      continue;
    }

    emit_progress(window, path);
    // Special files (pipes, sockets, devices) are reported but never media: a duration query
    // could block on them.
    if (entry.kind != platform::FileKind::file) continue;
    const auto media = classify_media(window, path, entry.size, scan_stop_requested);
    if (!media) continue;
    count(summary, *media, entry.size);
    std::string output = claim_output_path(
        mirror_output_path(path, root_text, output_root_text, media->is_video), given_outputs);
    files.push_back(
        JobFile{std::move(path), std::move(output), entry.size, media->is_video, media->copy_only});
  }
}

std::string mirror_output_path(std::string_view path_text, std::string_view root_text,
                               std::string_view output_root_text, bool is_video) {
  std::string mirrored;
  if (path_text.starts_with(root_text)) {
    mirrored = std::string(output_root_text);
    mirrored += path_text.substr(root_text.size());
  } else {
    mirrored = std::string(path_text);
  }
  return with_output_extension(mirrored, is_video);
}

base::Result<std::uint64_t> folder_size_job(const std::string& folder_path) {
  auto size = directory_size(folder_path);
  if (!size) return base::fail(platform::display_text(size.error()));
  return size.value();
}

base::Result<std::uint64_t, platform::OsError> directory_size(const std::filesystem::path& folder) {
  auto listing = platform::DirectoryListing::open(folder);
  if (!listing) return base::fail(listing.error());
  std::uint64_t total = 0;
  for (;;) {
    auto next = listing.value().next();
    if (!next) return base::fail(next.error());
    if (!next.value()) return total;
    const platform::DirectoryEntry& entry = *next.value();
    if (entry.kind == platform::FileKind::link) continue;
    if (entry.kind == platform::FileKind::directory) {
      auto sub = directory_size(entry_path(folder, entry.name));
      if (!sub && !vanished(sub.error())) return sub;
      if (sub) total += sub.value();
    } else {
      total += entry.size;
    }
  }
}

}  // namespace commands
