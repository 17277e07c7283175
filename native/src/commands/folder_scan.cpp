#include "commands/folder_scan.h"

#include <cerrno>
#include <iostream>
#include <optional>
#include <utility>

#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/media_classification.h"
#include "commands/output_files.h"
#include "commands/output_names.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace commands {

namespace {

constexpr std::string_view SCAN_PROGRESS_EVENT = "folder-scan:progress";

std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The path bytes of an entry: the folder joined with the entry's name. Kept as bytes: building a
// std::filesystem::path for every file would split it into components each time.
std::string entry_path(std::string_view folder, const std::string& name) {
  std::string bytes(folder);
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

// Keeps the outputs of one walk apart: a path already given becomes "stem(n).ext". When no name
// fits, the mirrored path stays, and the compression step refuses it.
std::string claim_output_path(std::string mirrored, OutputClaims& claims) {
  auto claimed = claims.claim(mirrored, [](const std::string&) { return false; });
  return claimed ? std::move(claimed).value() : mirrored;
}

void report_passed_over(const std::string& folder, const platform::OsError& error) {
  std::cerr << ("Passed over the folder " + platform::path_text(folder) + ": " +
                platform::display_text(error) + "\n")
            << std::flush;
}

// The folder a walk started on, as the walk opened it.
struct WalkRoot {
  const std::string& path;
  platform::FolderIdentity identity;
};

// Fails when the path no longer leads to the folder the walk opened: gone, unmounted, or another
// folder in its place. Any other error reaching it is the folder's own.
base::Result<void, WalkError> check_root(const WalkRoot& root) {
  auto now = platform::folder_identity(root.path);
  if (!now && now.error().code != ENOENT) return base::fail(WalkError{now.error()});
  if (!now || now.value() != root.identity) return base::fail(WalkError{});
  return {};
}

template <typename Visit, typename Over>
base::Result<void, WalkError> walk_listing(platform::DirectoryListing& listing,
                                           const std::string& folder, const WalkRoot& root,
                                           Visit& visit, Over& over);

template <typename Visit, typename Over>
base::Result<void, WalkError> walk_sub_folder(const std::string& folder, const WalkRoot& root,
                                              Visit& visit, Over& over) {
  auto listing = platform::DirectoryListing::open_sub_folder(folder);
  if (!listing) return base::fail(WalkError{listing.error()});
  return walk_listing(listing.value(), folder, root, visit, over);
}

template <typename Visit, typename Over>
base::Result<void, WalkError> walk_listing(platform::DirectoryListing& listing,
                                           const std::string& folder, const WalkRoot& root,
                                           Visit& visit, Over& over) {
  for (;;) {
    auto next = listing.next();
    if (next && !next.value()) return {};
    if (over()) return {};
    if (!next) return base::fail(WalkError{next.error()});
    const platform::DirectoryEntry& entry = *next.value();
    if (entry.kind == platform::FileKind::link) continue;
    if (entry.kind != platform::FileKind::directory) {
      visit(folder, entry);
      continue;
    }
    // One listing open at a time, whatever the depth.
    listing.pause();
    const std::string path = entry_path(folder, entry.name);
    auto sub = walk_sub_folder(path, root, visit, over);
    if (sub) continue;
    if (!sub.error().os) return sub;
    // A sub-folder's errors end only its branch, unless they come from the root having gone.
    if (auto checked = check_root(root); !checked) return checked;
    report_passed_over(path, *sub.error().os);
  }
}

// Walks the folder depth first, in listing order, and hands every entry that is neither a folder
// nor a link to visit(its folder, entry) until over() says so. Links are never followed below the
// folder itself. A sub-folder that cannot be read, or is gone by the time it is opened, is passed
// over with a line on standard error; only the folder's own errors are returned, and the folder
// no longer being the one the walk started on.
template <typename Visit, typename Over>
base::Result<void, WalkError> walk_tree(const std::string& folder, Visit visit, Over over) {
  auto listing = platform::DirectoryListing::open(folder);
  if (!listing) return base::fail(WalkError{listing.error()});
  const WalkRoot root{folder, listing.value().identity()};
  auto walked = walk_listing(listing.value(), folder, root, visit, over);
  if (!walked && !walked.error().os) return walked;
  // What was met counts only while the folder is still there: a listing goes on in a folder
  // unmounted meanwhile, and its errors may come from its going.
  if (auto checked = check_root(root); !checked) return checked;
  return walked;
}

// The display text of the system's error, or a sentence for the folder that went away.
std::string walk_error_text(const WalkError& error, const std::string& folder_path,
                            std::string_view walk) {
  if (error.os) return platform::display_text(*error.os);
  return "Cannot " + std::string(walk) + " \"" + folder_path +
         "\": the folder was removed, replaced or unmounted meanwhile";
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

// The payload is the path's text form: invalid UTF-8 shows as U+FFFD.
void emit_progress(const shell::WindowHandle& window, const std::string& path) {
  std::string payload;
  payload.reserve(path.size() + 2);
  write_json_string(payload, path);
  (void)window->emit(SCAN_PROGRESS_EVENT, std::move(payload));
}

// Walks the folder for the scan: reports every file met and appends one JobFile per image or
// video to `files`, answering the counts of the whole walk. Ends early, with the counts so far,
// once the scan's turn is over.
base::Result<ScanSummary, WalkError> scan_directory(
    const std::string& folder, const shell::WindowHandle& window, std::vector<JobFile>& files,
    std::string_view root_text, std::string_view output_root_text, const ScanTurn& turn) {
  ScanSummary summary;
  OutputClaims claims(output_name_limit(output_root_text));
  auto walked = walk_tree(
      folder,
      [&](const std::string& in_folder, const platform::DirectoryEntry& entry) {
        std::string path = entry_path(in_folder, entry.name);
        emit_progress(window, path);
        // Special files (pipes, sockets, devices) are reported but never media: a duration
        // query could block on them.
        if (entry.kind != platform::FileKind::file) return;
        const auto media =
            classify_media(window, path, entry.size, [&turn] { return turn.over(); });
        if (!media) return;
        count(summary, *media, entry.size);
        std::string output = claim_output_path(
            mirror_output_path(path, root_text, output_root_text, media->is_video), claims);
        files.push_back(JobFile{std::move(path), std::move(output), entry.size, media->is_video,
                                media->copy_only});
      },
      [&turn] { return turn.over(); });
  if (!walked) return base::fail(walked.error());
  return summary;
}

}  // namespace

ScanTurn ScanTurn::take() { return ScanTurn(newest_scan_number.fetch_add(1) + 1); }

bool ScanTurn::over() const {
  // The flag first: a newer scan takes its number before it clears the flag.
  return stop_requested(scan_cancel_requested) || newest_scan_number.load() != number_;
}

base::Result<ScanSummary> scan_folder_job(const shell::WindowHandle& window,
                                          const std::string& folder_path) {
  const ScanTurn turn = ScanTurn::take();
  clear_stop_request(scan_cancel_requested);
  const std::string root_text(folder_root_text(folder_path));
  if (auto problem = root_problem(folder_path, root_text)) return base::fail(*problem);
  auto output_folder = choose_output_folder(root_text);
  if (!output_folder) return base::fail(std::move(output_folder).error());

  std::vector<JobFile> files;
  auto summary = scan_directory(root_text, window, files, root_text, output_folder.value(), turn);
  if (!summary) return base::fail(walk_error_text(summary.error(), folder_path, "scan"));
  pending_job().with_lock([&](std::optional<PendingJob>& job) {
    // Under the lock: a scan overtaken meanwhile never replaces a newer one's job.
    if (!turn.over()) {
      job = PendingJob{std::move(output_folder).value(), std::move(files), root_text};
    }
  });
  return summary.value();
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
  if (!size) return base::fail(walk_error_text(size.error(), folder_path, "measure"));
  return size.value();
}

base::Result<std::uint64_t, WalkError> directory_size(const std::filesystem::path& folder) {
  std::uint64_t total = 0;
  auto walked = walk_tree(
      folder.native(),
      [&total](const std::string&, const platform::DirectoryEntry& entry) { total += entry.size; },
      [] { return false; });
  if (!walked) return base::fail(walked.error());
  return total;
}

}  // namespace commands
