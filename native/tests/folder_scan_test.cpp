/*
 * Tests folder scanning. scan_folder_job walks a folder depth first and emits one
 * "folder-scan:progress" event per regular file. It classifies the media, mirrors each output path
 * under a free "_compressed" folder beside the root, and stores the pending job only when the walk
 * ends whole and no newer scan has taken over. folder_size_job sums file sizes over the same walk.
 * HookedWindow lets a test act between two events: stop the scan, swap a sub-folder, change the
 * root or run a second scan. Every failure is checked to leave EARLIER_JOB stored.
 * mirror_output_path and comparable_extension are also checked on their own.
 */
#include "commands/folder_scan.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/media_classification.h"
#include "media_tree.h"
#include "platform/path_text.h"
#include "test_window.h"

namespace {

namespace fs = std::filesystem;
using commands::JobFile;
using commands::PendingJob;
using commands::ScanSummary;
using testing_support::make_file;
using testing_support::RecordingWindow;
using testing_support::StandInMediainfo;
using testing_support::TemporaryFolder;

const PendingJob EARLIER_JOB{"/earlier",
                             {{"/earlier/a.png", "/earlier_out/a.jpg", 1, false, true}}};

// Each payload is a JSON string holding the path text, parsed back here. The name check on every
// event makes any other kind of event fail the test.
std::vector<std::string> event_texts(const RecordingWindow& window) {
  std::vector<std::string> texts;
  for (const auto& event : window.events()) {
    EXPECT_EQ(event.name, "folder-scan:progress");
    texts.push_back(nlohmann::json::parse(event.payload).get<std::string>());
  }
  return texts;
}

// Every file under the folder that is neither a folder nor a link, in the order the standard
// library's walk (the same listing order, depth first) meets them.
std::vector<fs::path> reference_walk(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Both checks are needed. is_directory follows links and so drops folders but not links to
    // files, which is_symlink drops. The iterator does not descend into linked folders, so the
    // "up" link cannot loop the walk.
    if (!entry.is_symlink() && !entry.is_directory()) files.push_back(entry.path());
  }
  return files;
}

// copy returns an optional, so a test can tell a cleared job apart from an empty one.
std::optional<PendingJob> stored_job() { return commands::pending_job().copy(); }

// A window that runs a hook after recording each event.
class HookedWindow : public RecordingWindow {
 public:
  std::function<void(const std::string& text)> after_emit;

  // Records first, so inside the hook events() already counts the current event. The stop test
  // relies on this when it checks size() == 2.
  base::Result<void> emit(std::string_view event, std::string payload) override {
    auto recorded = RecordingWindow::emit(event, payload);
    if (after_emit) after_emit(nlohmann::json::parse(payload).get<std::string>());
    return recorded;
  }
};

// The expected outcome for one media file made by ScanTree.
struct MediaFile {
  std::string relative;  // bytes, under the scanned folder
  std::uint64_t size;
  std::string duration_ms;  // empty: the tool answers nothing
  // Relative to the output folder; it mirrors relative with the extension set to jpg or mp4.
  std::string output_relative;
  bool is_video;
  bool copy_only;
};

class ScanTree : public ::testing::Test {
 protected:
  // Builds a tree under Media/Trip with media in sub-folders, non-media files, links and names
  // holding raw bytes.
  void SetUp() override {
    media_ = fs::path(folder_.path()) / "Media";
    trip_ = media_ / "Trip";
    fs::create_directories(trip_);
    // The first two output-folder names are taken, by a folder and by a file.
    fs::create_directories(media_ / "Trip_compressed");
    // With Trip_compressed and Trip_compressed_(1) taken, the scan must pick Trip_compressed_(2),
    // as output_folder expects.
    make_file(media_ / "Trip_compressed_(1)", 1);

    const std::string repeated = "x" + trip_.string();  // the root's text again, deeper down
    // Size and duration decide copy_only. c.webp at 204799 bytes is copy-only and b.Jpeg at 204800
    // is not. The mkv of 5 bytes over 1 ms is copy-only. A video with no duration or a "0"
    // duration is expected to be compressed.
    media_files_ = {
        {"PHOTO.JPG", 300000, "", "PHOTO.jpg", false, false},
        {"b.Jpeg", 204800, "", "b.jpg", false, false},
        {"c.webp", 204799, "", "c.jpg", false, true},
        {"bad\xff.png", 300000, "", "bad\xff.jpg", false, false},
        {"Caf\xe9/caf\xe9.mkv", 5, "1", "Caf\xe9/caf\xe9.mp4", true, true},
        {"Day 1/clip.MPEG", 1310719, "10000", "Day 1/clip.mp4", true, true},
        {"Day 1/at.mp4", 1310720, "10000", "Day 1/at.mp4", true, false},
        {"Day 1/unknown.mkv", 5, "", "Day 1/unknown.mp4", true, false},
        {"Day 1/zero.avi", 5, "0", "Day 1/zero.mp4", true, false},
        {"Day 1/deep/k.M\xE2\x84\xAAV", 100, "", "Day 1/deep/k.mp4", true, false},
        {repeated + "/y.PNG", 300000, "", repeated + "/y.jpg", false, false},
    };
    for (const auto& file : media_files_) {
      make_file(trip_ / file.relative, file.size);
      if (!file.duration_ms.empty()) {
        tool_.set_duration(fs::path(file.relative).filename(), file.duration_ms);
      }
    }
    // Same stem, same output kind: whichever comes first in the walk keeps the plain name.
    make_file(trip_ / "same/a.png", 300000);
    make_file(trip_ / "same/a.jpg", 300000);
    // Reported in events but never put in the job: ".jpg" is expected to count as a name without
    // an extension, and a.heic as no media kind.
    other_files_ = {{"notes.txt", 50}, {"README", 60}, {".jpg", 70}, {"a.heic", 80}};
    for (const auto& [name, size] : other_files_) make_file(trip_ / name, size);
    // A link to a file and a link to the parent folder; neither is reported nor followed.
    fs::create_symlink(trip_ / "PHOTO.JPG", trip_ / "link.jpg");
    fs::create_symlink("..", trip_ / "Day 1" / "up");
  }

  std::string output_folder() const { return (media_ / "Trip_compressed_(2)").string(); }

  TemporaryFolder folder_;
  StandInMediainfo tool_;
  fs::path media_, trip_;
  std::vector<MediaFile> media_files_;
  std::vector<std::pair<std::string, std::uint64_t>> other_files_;
};

TEST_F(ScanTree, ReportsEveryFileAndStoresTheMediaWithMirroredOutputs) {
  commands::pending_job().replace(EARLIER_JOB);
  auto summary = commands::scan_folder_job(tool_.window(), trip_.string());
  ASSERT_TRUE(summary.ok()) << summary.error();

  // The expected order comes from the standard library walk, so the test assumes the scan lists
  // entries in that same order.
  const auto walk = reference_walk(trip_);
  std::vector<std::string> expected_events;
  for (const auto& path : walk) expected_events.push_back(platform::path_text(path));
  EXPECT_EQ(event_texts(*tool_.window()), expected_events);
  // The 2 counts same/a.png and same/a.jpg, which are not in media_files_.
  EXPECT_EQ(walk.size(), media_files_.size() + 2 + other_files_.size())
      << "links are never reported";

  std::map<fs::path, MediaFile> by_path;
  for (const auto& file : media_files_) by_path[trip_ / file.relative] = file;
  std::vector<JobFile> expected_files;
  std::vector<std::string> expected_calls;
  ScanSummary expected_summary;
  // Whichever of the pair the walk meets first gets a.jpg; the second gets a(1).jpg.
  std::string same_stem_output = output_folder() + "/same/a.jpg";
  for (const auto& path : walk) {
    if (path.parent_path().filename() == "same") {
      expected_files.push_back({path.native(), same_stem_output, 300000, false, false});
      same_stem_output = output_folder() + "/same/a(1).jpg";
      expected_summary.image_count++;
      expected_summary.total_image_size += 300000;
      continue;
    }
    auto found = by_path.find(path);
    // Non-media files are reported but add nothing to the job, the calls or the summary.
    if (found == by_path.end()) continue;
    const MediaFile& file = found->second;
    // The job keeps the names' bytes; only the events show their text form.
    expected_files.push_back({path.native(), output_folder() + "/" + file.output_relative,
                              file.size, file.is_video, file.copy_only});
    // Only videos are expected to reach the tool. An image with a duration set is never asked
    // about.
    if (file.is_video) expected_calls.push_back(path.string());
    // Copy-only files only raise a count. Files to compress raise a count and add their bytes to
    // the size total of their kind.
    if (file.is_video && file.copy_only) expected_summary.compressed_video_count++;
    if (!file.is_video && file.copy_only) expected_summary.compressed_image_count++;
    if (file.is_video && !file.copy_only) {
      expected_summary.video_count++;
      expected_summary.total_video_size += file.size;
    }
    if (!file.is_video && !file.copy_only) {
      expected_summary.image_count++;
      expected_summary.total_image_size += file.size;
    }
  }
  EXPECT_EQ(summary.value(), expected_summary);
  // The third field is the scanned root as given.
  EXPECT_EQ(stored_job(), (PendingJob{output_folder(), expected_files, trip_.string()}));
  EXPECT_EQ(tool_.calls(), expected_calls) << "the duration is asked for videos only";
  // The chosen output name is only reserved; the folder itself is not made.
  EXPECT_FALSE(fs::exists(output_folder())) << "the scan creates no folder";
}

TEST_F(ScanTree, TrailingSeparatorsNameTheSameFolder) {
  auto plain = commands::scan_folder_job(tool_.window(), trip_.string());
  ASSERT_TRUE(plain.ok()) << plain.error();
  const auto job = stored_job();
  // Every ending must give the same summary and the same stored job as the plain path. The job,
  // root text included, compares equal, so the trailing parts are dropped before anything is
  // stored.
  for (const std::string ending : {"//", "/.", "/./", "/././/"}) {
    auto same = commands::scan_folder_job(tool_.window(), trip_.string() + ending);
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(same.value(), plain.value()) << ending;
    EXPECT_EQ(stored_job(), job) << ending;
  }
}

TEST_F(ScanTree, FolderSizeCountsEveryFileOnceAndNoLink) {
  // Non-media files count too. link.jpg would count PHOTO.JPG twice, and "up" would recount the
  // tree.
  std::uint64_t expected = 2 * 300000;  // same/a.png and same/a.jpg
  for (const auto& file : media_files_) expected += file.size;
  for (const auto& [name, size] : other_files_) expected += size;
  auto size = commands::folder_size_job(trip_.string());
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(size.value(), expected);
}

TEST(FolderScan, EmptyFolderStoresAnEmptyJobEvenAfterAnEarlierStop) {
  TemporaryFolder folder;
  const auto root = folder.path() / "Empty";
  fs::create_directories(root);
  auto window = std::make_shared<RecordingWindow>();
  commands::request_stop(commands::scan_cancel_requested);  // no scan runs: dropped at the start
  commands::pending_job().replace(EARLIER_JOB);

  // No folder named Empty_compressed exists, so the plain name is expected without a number.
  auto summary = commands::scan_folder_job(window, root.string());
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary.value(), ScanSummary{});
  EXPECT_EQ(stored_job(), (PendingJob{root.string() + "_compressed", {}, root.string()}));
  EXPECT_TRUE(window->events().empty());
  // An empty folder sums to 0 without an error.
  EXPECT_EQ(commands::folder_size_job(root.string()).value(), 0u);
}

TEST(FolderScan, FailedEmissionsDoNotStopTheWalk) {
  TemporaryFolder folder;
  make_file(folder.path() / "in" / "a.png", 10);
  auto window = std::make_shared<RecordingWindow>();
  // Every emit fails; the scan must ignore that and still finish and store.
  window->fail_emissions_with("window gone");
  auto summary = commands::scan_folder_job(window, (folder.path() / "in").string());
  ASSERT_TRUE(summary.ok()) << summary.error();
  // a.png at 10 bytes is a copy-only image, so it raises only compressed_image_count.
  EXPECT_EQ(summary.value().compressed_image_count, 1u);
  ASSERT_TRUE(stored_job().has_value());
  EXPECT_EQ(stored_job()->files.size(), 1u);
}

TEST(FolderScan, StopDuringTheWalkAnswersPartialCountsAndKeepsTheEarlierJob) {
  TemporaryFolder folder;
  const auto root = folder.path() / "in";
  for (const char* name :
       {"1.png", "2.png", "3.png", "sub/4.png", "sub/5.png", "sub/deeper/6.png"}) {
    make_file(root / name, 300000);
  }
  auto window = std::make_shared<HookedWindow>();
  // Fires after the second event is recorded, so exactly two files are met before the stop.
  window->after_emit = [&](const std::string&) {
    if (window->events().size() == 2) commands::request_stop(commands::scan_cancel_requested);
  };
  commands::pending_job().replace(EARLIER_JOB);

  auto summary = commands::scan_folder_job(window, root.string());
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(window->events().size(), 2u) << "no entry is taken after the stop";
  // The partial counts cover the two images met, 2 × 300000 bytes, though no job is stored.
  EXPECT_EQ(summary.value(), (ScanSummary{2, 0, 600000, 0, 0, 0}));
  EXPECT_EQ(stored_job(), EARLIER_JOB);
  // The stop flag is process-wide, so it is cleared to keep it from reaching later tests.
  commands::clear_stop_request(commands::scan_cancel_requested);
}

TEST(FolderScan, UnreadableFoldersAnswerTheSystemErrorAndKeepTheEarlierJob) {
  TemporaryFolder folder;
  make_file(folder.path() / "file.png", 10);
  // A missing path and a regular file. Both scan_folder_job and folder_size_job must answer the OS
  // text and leave the earlier job stored.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {folder.path() / "missing", "No such file or directory (os error 2)"},
      {folder.path() / "file.png", "Not a directory (os error 20)"},
  };
  for (const auto& [path, text] : cases) {
    commands::pending_job().replace(EARLIER_JOB);
    auto scan = commands::scan_folder_job(std::make_shared<RecordingWindow>(), path.string());
    ASSERT_FALSE(scan.ok()) << path;
    EXPECT_EQ(scan.error(), text);
    EXPECT_EQ(stored_job(), EARLIER_JOB);
    auto size = commands::folder_size_job(path.string());
    ASSERT_FALSE(size.ok()) << path;
    EXPECT_EQ(size.error(), text);
  }
}

TEST(FolderScan, ASubFolderSwappedAfterItsParentWasListedIsPassedOverWithALine) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> swap;
    std::string error;  // of the swapped folder's line
  };
  const std::string NOT_A_FOLDER = "Not a directory (os error 20)";
  // The second sub-folder is replaced by a file, by a link to a folder outside the root, or by
  // nothing. Each case differs only in the OS text of its stderr line.
  const Case cases[] = {
      {"for a file", [](const fs::path& folder, const fs::path&) { make_file(folder, 1); },
       NOT_A_FOLDER},
      {"for a link",
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::create_directory_symlink(elsewhere, folder);
       },
       NOT_A_FOLDER},
      {"for nothing", [](const fs::path&, const fs::path&) {},
       "No such file or directory (os error 2)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const auto root = folder.path() / "in";
    make_file(root / "d1" / "f.png", 300000);
    make_file(root / "d2" / "f.png", 300000);
    make_file(folder.path() / "elsewhere" / "secret.png", 300000);
    auto window = std::make_shared<HookedWindow>();
    // When the first sub-folder reports its file, the other one, already listed by the parent,
    // is swapped.
    fs::path swapped;
    // The listing order of d1 and d2 is not fixed, so the folder swapped is whichever one did not
    // report first. The early return makes the swap happen once.
    window->after_emit = [&](const std::string& text) {
      if (!swapped.empty()) return;
      swapped = root / (fs::path(text).parent_path().filename() == "d1" ? "d2" : "d1");
      fs::remove_all(swapped);
      c.swap(swapped, folder.path() / "elsewhere");
    };

    testing::internal::CaptureStderr();
    auto scan = commands::scan_folder_job(window, root.string());
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(scan.ok()) << scan.error();
    // Only the first sub-folder's image is counted. The swapped one is passed over with a stderr
    // line, and the scan still succeeds and stores. In the link case, secret.png outside the root
    // is never reached.
    EXPECT_EQ(scan.value(), (ScanSummary{1, 0, 300000, 0, 0, 0}));
    EXPECT_EQ(window->events().size(), 1u);
    ASSERT_TRUE(stored_job().has_value());
    EXPECT_EQ(stored_job()->files.size(), 1u);
    EXPECT_EQ(errors, "Passed over the folder " + swapped.native() + ": " + c.error + "\n");
  }
}

// What happens to the scanned folder once the scan has met its first file.
struct RootChange {
  std::string name;
  std::function<void(const fs::path& root)> change;
  bool stop = false;  // the scan is stopped at the same time
};

// Scans a tree made under `root` that changes as the case says: the scan fails, stores nothing
// and writes no line for the folders that went with the root.
void expect_the_scan_to_fail(const fs::path& root, const RootChange& c) {
  SCOPED_TRACE(c.name);
  for (const char* name : {"a.png", "d/b.png", "d/deeper/c.png", "e/f.png", "g.png"}) {
    make_file(root / name, 300000);
  }
  auto window = std::make_shared<HookedWindow>();
  bool changed = false;
  window->after_emit = [&](const std::string&) {
    // std::exchange returns the old value, so the change runs once, at the first event.
    if (std::exchange(changed, true)) return;
    c.change(root);
    if (c.stop) commands::request_stop(commands::scan_cancel_requested);
  };
  commands::pending_job().replace(EARLIER_JOB);

  testing::internal::CaptureStderr();
  auto scan = commands::scan_folder_job(window, root.string());
  const std::string errors = testing::internal::GetCapturedStderr();
  // Cleared before the assertions, since a failed ASSERT returns at once and would leave the stop
  // set for later tests.
  commands::clear_stop_request(commands::scan_cancel_requested);
  // The message is only built when the scan wrongly succeeded, so value() is read only then.
  ASSERT_FALSE(scan.ok()) << "answered " << commands::scan_summary_to_json(scan.value());
  EXPECT_EQ(scan.error(), "Cannot scan \"" + root.native() +
                              "\": the folder was removed, replaced or unmounted meanwhile");
  EXPECT_EQ(stored_job(), EARLIER_JOB);
  // No "Passed over" line may appear: losing the root fails the scan as a whole rather than being
  // reported folder by folder.
  EXPECT_EQ(errors, "");
}

TEST(ScanRoot, AScannedFolderRemovedOrReplacedDuringTheScanFailsIt) {
  // The new tree reuses the same folder and file names, so the names alone cannot show the swap.
  const auto replace = [](const fs::path& root) {
    fs::rename(root, root.parent_path() / "old");
    for (const char* name : {"a.png", "d/b.png", "e/f.png"}) make_file(root / name, 300000);
  };
  const RootChange cases[] = {
      {"removed", [](const fs::path& root) { fs::remove_all(root); }},
      {"replaced by another folder of the same name", replace},
      {"replaced by a link to another folder",
       [](const fs::path& root) {
         fs::rename(root, root.parent_path() / "old");
         fs::create_directories(root.parent_path() / "other" / "d");
         fs::create_directory_symlink(root.parent_path() / "other", root);
       }},
      {"replaced, and the scan stopped", replace, true},
  };
  for (const auto& c : cases) {
    TemporaryFolder folder;
    expect_the_scan_to_fail(folder.path() / "Trip", c);
  }
}

// A file system mounted for one test, detached at its end if it is still there.
class TestMount {
 public:
  explicit TestMount(fs::path at) : at_(std::move(at)) {
    fs::create_directories(at_);
    // Mounting needs privileges. A failure only leaves mounted_ false, and the test is skipped.
    mounted_ = ::mount("pelquin-test", at_.c_str(), "tmpfs", 0, "size=16m") == 0;
  }
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;
  ~TestMount() { detach(); }

  bool mounted() const { return mounted_; }

  // As a card pulled out: the mount goes at once, open folders stay readable.
  void detach() {
    // std::exchange makes detaching happen at most once, so the destructor after an explicit
    // detach does nothing.
    if (std::exchange(mounted_, false)) ::umount2(at_.c_str(), MNT_DETACH);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST(ScanRoot, AScannedFolderWhoseMountGoesDuringTheScanFailsIt) {
  struct Case {
    std::string name;
    std::string below;  // the scanned folder, under the mount point
  };
  // Both the mount point itself and a folder below it must fail the scan once the mount goes.
  const Case cases[] = {{"the mount point itself", ""}, {"a folder on the mount", "DCIM"}};
  for (const auto& c : cases) {
    TemporaryFolder folder;
    TestMount card(folder.path() / "card");
    if (!card.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const fs::path root =
        c.below.empty() ? folder.path() / "card" : folder.path() / "card" / c.below;
    expect_the_scan_to_fail(root, {c.name, [&](const fs::path&) { card.detach(); }});
  }
}

// Scan A meets its first file; then, on a thread of its own, scan B runs to its end, and A
// sees that it is over.
struct Overtaking {
  std::string name;
  bool stop_first;  // a stop request for A comes before B starts, and B clears it
  std::vector<std::string> a_files;
};

// B runs inside A's hook on its own thread and is joined at once, so B scans, stores and finishes
// between A's first and second entry.
TEST(ScanSupersession, OnlyTheNewestScanStoresItsJob) {
  const Overtaking cases[] = {
      {"stopped, then overtaken", true, {"1.png", "2.png", "sub/3.png", "sub/4.png"}},
      {"overtaken without a stop", false, {"1.png", "2.png", "sub/3.png", "sub/4.png"}},
      {"overtaken at its last file", false, {"only.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const auto a = folder.path() / "A", b = folder.path() / "B";
    for (const auto& name : c.a_files) make_file(a / name, 300000);
    make_file(b / "b.png", 1000);
    commands::pending_job().replace(EARLIER_JOB);

    std::optional<base::Result<ScanSummary>> b_answer;
    auto a_window = std::make_shared<HookedWindow>();
    a_window->after_emit = [&](const std::string&) {
      // After B has run, the hook does nothing for A's later events.
      if (b_answer) return;
      // A stop for A made before B starts; B clears it at its start, so A must end because it was
      // overtaken, not because of the stop.
      if (c.stop_first) commands::request_stop(commands::scan_cancel_requested);
      std::thread([&] {
        b_answer = commands::scan_folder_job(std::make_shared<RecordingWindow>(), b.string());
      }).join();
    };
    auto a_answer = commands::scan_folder_job(a_window, a.string());

    ASSERT_TRUE(b_answer && b_answer->ok());
    EXPECT_EQ(b_answer->value().compressed_image_count, 1u);
    ASSERT_TRUE(a_answer.ok()) << a_answer.error();
    // With "only.png", A has no next entry, yet it must still see that it was overtaken and not
    // store.
    EXPECT_EQ(a_window->events().size(), 1u) << "A ends at its next entry";
    EXPECT_EQ(a_answer.value(), (ScanSummary{1, 0, 300000, 0, 0, 0})) << "its partial counts";
    // Only B's job remains stored: its 1000-byte image is copy-only, with the output folder beside
    // B.
    EXPECT_EQ(stored_job(),
              (PendingJob{folder.path().string() + "/B_compressed",
                          {{(b / "b.png").string(), folder.path().string() + "/B_compressed/b.jpg",
                            1000, false, true}},
                          b.string()}));
  }
}

TEST(FolderScan, PathsWithoutAFolderNameOrNotAbsoluteAreRefused) {
  TemporaryFolder folder;
  fs::create_directories(folder.path() / "Trip");
  // "", "/", "//", "/." and "/tmp/.." are refused because no folder name ends them. The last two
  // cases are refused as relative even though Trip exists under the working folder.
  const std::string no_name = "\": the path does not end in a folder name";
  const std::pair<std::string, std::string> cases[] = {
      {"", "Cannot scan \"" + no_name},
      {"/", "Cannot scan \"/" + no_name},
      {"//", "Cannot scan \"//" + no_name},
      {"/.", "Cannot scan \"/." + no_name},
      {"/tmp/..", "Cannot scan \"/tmp/.." + no_name},
      {"Trip", "The folder to scan is not an absolute path: Trip"},
      {"./Trip/.", "The folder to scan is not an absolute path: ./Trip/."},
  };
  const auto working = fs::current_path();
  // The working folder is set to where Trip exists, so the relative paths would name a real
  // folder; it is restored after the loop.
  fs::current_path(folder.path());
  for (const auto& [path, error] : cases) {
    commands::pending_job().replace(EARLIER_JOB);
    auto scan = commands::scan_folder_job(std::make_shared<RecordingWindow>(), path);
    ASSERT_FALSE(scan.ok()) << path;
    EXPECT_EQ(scan.error(), error);
    EXPECT_EQ(stored_job(), EARLIER_JOB);
  }
  fs::current_path(working);
}

TEST(MirrorOutputPath, ReplacesTheLeadingRootAndSetsTheOutputExtension) {
  struct Case {
    std::string path, root, output_root;
    bool is_video;
    std::string expected;
  };
  // Only the leading root is replaced, even when the root's text appears again deeper down. Only
  // the last dot in the file name starts the extension, so a dot in a folder name is left alone. A
  // name without an extension gets one appended.
  const std::vector<Case> cases = {
      {"/data/x/data/y.jpg", "/data", "/data_compressed", false, "/data_compressed/x/data/y.jpg"},
      {"/m/Trip/Day 1/IMG_7.PNG", "/m/Trip", "/m/Trip_compressed", false,
       "/m/Trip_compressed/Day 1/IMG_7.jpg"},
      {"/m/Trip/a.b.avi", "/m/Trip", "/m/Trip_c", true, "/m/Trip_c/a.b.mp4"},
      {"/m/Trip/clip.webm", "/m/Trip", "/m/Trip_c", true, "/m/Trip_c/clip.mp4"},
      {"/m/Trip/noext", "/m/Trip", "/m/Trip_c", false, "/m/Trip_c/noext.jpg"},
      {"/m/Trip/.hidden", "/m/Trip", "/m/Trip_c", true, "/m/Trip_c/.hidden.mp4"},
      {"/m/Trip.d/x.png", "/m/Trip.d", "/m/Trip.d_c", false, "/m/Trip.d_c/x.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::mirror_output_path(c.path, c.root, c.output_root, c.is_video), c.expected)
        << c.path;
  }
}

TEST(MediaClassification, ExtensionRule) {
  // comparable_extension returns the extension lowered, or nullopt when it is not UTF-8.
  const std::vector<std::pair<std::string, std::optional<std::string>>> lowered = {
      {"JPG", "jpg"},
      {"Jpeg", "jpeg"},
      {"M\xE2\x84\xAAV", "mkv"},     // KELVIN SIGN lower-cases to k
      {"\xC3\x89PG", "\xC3\x89pg"},  // É has no ASCII lower case
      {"jp\xff", std::nullopt},      // not UTF-8: never media
  };
  for (const auto& [extension, expected] : lowered) {
    EXPECT_EQ(commands::comparable_extension(extension), expected) << extension;
  }
}

}  // namespace
