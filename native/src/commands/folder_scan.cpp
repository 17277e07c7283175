#include "commands/folder_scan.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/media_classification.h"
#include "commands/output_names.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/utf8.h"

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

// The first free folder beside the scanned one: "<name>_compressed", then
// "<name>_compressed_(1)", "<name>_compressed_(2)" ... while something exists at the candidate.
std::string choose_output_folder(std::string_view root_text) {
  const auto name = final_name(root_text);
  auto parent = root_text.substr(0, root_text.size() - name.size());
  parent = without_trailing_separators(parent);
  const std::string base = std::string(name) + "_compressed";
  std::string candidate = join_path_text(parent, base);
  for (unsigned n = 1; platform::metadata(candidate).ok(); ++n) {
    candidate = join_path_text(parent, base + "_(" + std::to_string(n) + ")");
  }
  return candidate;
}

bool has_folder_name(std::string_view root_text) {
  const auto name = final_name(root_text);
  return !name.empty() && name != "." && name != "..";
}

// Keeps the outputs of one folder apart: a path already given becomes "stem(n).ext".
std::string claim_output_path(std::string mirrored, bool is_video,
                              std::unordered_set<std::string>& given) {
  if (given.insert(mirrored).second) return mirrored;
  const auto name = final_name(mirrored);
  const auto folder = std::string_view(mirrored).substr(0, mirrored.size() - name.size());
  const auto stem = file_stem(name);
  for (unsigned n = 1;; ++n) {
    std::string candidate = std::string(folder) + numbered_output_name(stem, n, is_video);
    if (given.insert(candidate).second) return candidate;
  }
}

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

void emit_progress(const shell::WindowHandle& window, const std::string& text) {
  std::string payload;
  payload.reserve(text.size() + 2);
  write_json_string(payload, text);
  (void)window->emit(SCAN_PROGRESS_EVENT, std::move(payload));
}

}  // namespace

base::Result<ScanSummary> scan_folder_job(const shell::WindowHandle& window,
                                          const std::string& folder_path) {
  clear_stop_request(scan_cancel_requested);
  const std::string root_text(without_trailing_separators(folder_path));
  if (!has_folder_name(root_text)) {
    return base::fail("Cannot scan \"" + folder_path +
                      "\": the path does not end in a folder name");
  }
  std::string output_folder = choose_output_folder(root_text);

  std::vector<JobFile> files;
  auto summary = scan_directory(root_text, window, files, root_text, output_folder);
  if (!summary) return base::fail(platform::display_text(summary.error()));
  if (stop_requested(scan_cancel_requested)) return summary.value();

  pending_job().replace(PendingJob{std::move(output_folder), std::move(files)});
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
      if (!sub) return sub;
      add(summary, sub.value());
      continue;
    }

    std::string text = platform::utf8_lossy(path);
    emit_progress(window, text);
    // Special files (pipes, sockets, devices) are reported but never media: a duration query
    // could block on them.
    if (entry.kind != platform::FileKind::file) continue;
    const auto media = classify_media(window, path, entry.size);
    if (!media) continue;
    count(summary, *media, entry.size);
    std::string output =
        claim_output_path(mirror_output_path(text, root_text, output_root_text, media->is_video),
                          media->is_video, given_outputs);
    files.push_back(
        JobFile{std::move(text), std::move(output), entry.size, media->is_video, media->copy_only});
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
      if (!sub) return sub;
      total += sub.value();
    } else {
      total += entry.size;
    }
  }
}

}  // namespace commands
