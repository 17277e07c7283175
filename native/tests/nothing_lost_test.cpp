// The user's files come first: every file of a job ends in the output or in the failed list, no
// file the job did not write is replaced, names keep their bytes, outputs are never more readable
// than their sources, and no path from the page can hang a command.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_calls.h"
#include "commands/folder_scan.h"
#include "commands/job_state.h"
#include "platform/utf8.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Outcome;
using testing_support::call;
using testing_support::make_file;
using testing_support::make_media;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::real_tools_window;
using testing_support::rejection;
using testing_support::run_stored_job;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// Settings sent unchanged with every setup_files_compression call in this file.
const json SETTINGS = {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}};

// Masks to the twelve permission bits, setuid, setgid and sticky included, so the result compares
// directly with an octal mode. If stat fails, the failure is reported and the zero-initialised
// struct gives 0.
unsigned mode_of(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

// A job of chosen files, run with a stand-in encoder that writes "encoded".
class ChosenFiles : public ::testing::Test {
 protected:
  // The script writes "encoded" into $output, which FIND_OUTPUT provides. Every compressed output
  // therefore holds those 7 bytes, and compressed_size can be checked against them.
  void SetUp() override {
    tools_.write("ffmpeg.exe",
                 std::string(testing_support::FIND_OUTPUT) + "printf encoded > \"$output\"\n");
  }

  fs::path in(const std::string& name) const { return folder_.path() / "in" / name; }
  fs::path out(const std::string& name = "") const { return folder_.path() / "out" / name; }

  // The inputs are sent as their native bytes; on success the set-up answers the JSON text "null".
  void set_up(const std::vector<fs::path>& inputs) {
    std::vector<std::string> paths;
    for (const auto& input : inputs) paths.push_back(input.native());
    ASSERT_EQ(
        call("setup_files_compression",
             json{{"outFolderPath", out().native()}, {"filePaths", paths}, {"settings", SETTINGS}},
             tools_.window())
            .json,
        "null");
  }

  // Runs the job that set_up stored; error text from the run ends up in errors_, which the tests
  // search.
  json run() { return run_stored_job(tools_.window(), errors_); }

  TemporaryFolder folder_;
  StandInTools tools_;
  std::string errors_;
};

// gone.png is removed after set-up, so the job meets it missing. It is listed in failed_files,
// with the OS error in the error text. The PNG with the 251-byte stem is copied at its 1000 bytes
// under a 255-byte ".jpg" name.
TEST_F(ChosenFiles, ACopyOfAnyValidNameLandsAndAFailedOneIsListed) {
  const std::string longest(251, 'n');  // with ".png", 255 bytes: the longest name there is
  make_file(in(longest + ".png"), 1000);
  make_file(in("gone.png"), 1000);
  set_up({in(longest + ".png"), in("gone.png")});
  fs::remove(in("gone.png"));

  const json summary = run();
  EXPECT_EQ(summary["copied_files"], 1);
  EXPECT_EQ(summary["copied_files_size"], 1000);
  EXPECT_EQ(summary["failed_files"], json::array({in("gone.png").native()}));
  EXPECT_NE(errors_.find("Failed to compress " + in("gone.png").native() +
                         ": IoError(Os { code: 2, kind: NotFound, message: \"No such file or "
                         "directory\" })"),
            std::string::npos)
      << errors_;
  EXPECT_EQ(names_in(out()), std::set<std::string>{longest + ".jpg"});
}

// The user's files appear only after set-up, so free names must be chosen again when writing.
// photo goes to photo(1).jpg. small finds small.jpg and small(1).jpg taken and goes to
// small(2).jpg. Five names in all means no temporary file remains.
TEST_F(ChosenFiles, FilesThatAppearAfterTheSetUpAreNeverReplaced) {
  make_file(in("photo.jpg"), 300000);
  make_file(in("small.png"), 1000);
  set_up({in("photo.jpg"), in("small.png")});
  fs::create_directories(out());
  std::ofstream(out("photo.jpg")) << "the user's photo";
  std::ofstream(out("small.jpg")) << "the user's small";
  std::ofstream(out("small(1).jpg")) << "the user's second";

  const json summary = run();
  EXPECT_EQ(read_text(out("photo.jpg")), "the user's photo");
  EXPECT_EQ(read_text(out("small.jpg")), "the user's small");
  EXPECT_EQ(read_text(out("small(1).jpg")), "the user's second");
  EXPECT_EQ(read_text(out("photo(1).jpg")), "encoded");
  EXPECT_EQ(fs::file_size(out("small(2).jpg")), 1000u);
  EXPECT_EQ(names_in(out()).size(), 5u) << "no draft is left behind";
  EXPECT_EQ(summary["compressed_images"], 1);
  // compressed_size counts the bytes written, here the 7 of "encoded".
  EXPECT_EQ(summary["compressed_size"], std::string("encoded").size());
  EXPECT_EQ(summary["copied_files"], 1);
  EXPECT_EQ(summary["failed_files"], json::array());
}

// Outputs keep only the source's read and write bits: 0755 gives 0644, and 0604 stays 0604.
TEST_F(ChosenFiles, OutputsGetTheSourcesReadAndWriteBitsAndNoMore) {
  for (unsigned mode : {0600u, 0640u, 0644u, 0604u, 0755u}) {
    SCOPED_TRACE(mode);
    // Emptied each round so the outputs keep the plain names photo.jpg and small.jpg instead of
    // gaining numbers.
    fs::remove_all(out());
    make_file(in("photo.jpg"), 300000);
    make_file(in("small.png"), 1000);
    ::chmod(in("photo.jpg").c_str(), mode);
    ::chmod(in("small.png").c_str(), mode);
    set_up({in("photo.jpg"), in("small.png")});
    run();
    EXPECT_EQ(mode_of(out("photo.jpg")), mode & 0666);
    EXPECT_EQ(mode_of(out("small.jpg")), mode & 0666);
  }
}

// The same file picked many times: every pick gets the next free name, however many there are.
TEST_F(ChosenFiles, EverySameNamedPickGetsTheNextFreeName) {
  // a.jpg and a(2).jpg already exist, so the first pick gets a(1), the next skips to a(3), and the
  // 10001st ends at a(10002). Only the pending job's planned paths are checked; the job is never
  // run.
  make_file(in("a.png"), 1000);
  fs::create_directories(out());
  make_file(out("a.jpg"), 1);
  make_file(out("a(2).jpg"), 1);
  constexpr unsigned PICKS = 10001;
  set_up(std::vector<fs::path>(PICKS, in("a.png")));

  const auto job = commands::pending_job().copy();
  ASSERT_TRUE(job);
  ASSERT_EQ(job->files.size(), PICKS);
  std::vector<std::string> expected;
  for (unsigned n = 1; expected.size() < PICKS; ++n) {
    if (n != 2) expected.push_back(out("a(" + std::to_string(n) + ").jpg").native());
  }
  for (unsigned i = 0; i < PICKS; ++i) {
    ASSERT_EQ(job->files[i].output_path, expected[i]) << i;
  }
}

// Each case hides a NUL byte in one path argument. The call must be refused naming that key, leave
// no pending job, create nothing beside big.jpg and emit no event, so the check comes before any
// work. In the last case the first entry is valid, yet one bad entry refuses the whole list.
TEST(NulInPaths, EveryPathArgumentIsRefusedBeforeAnythingHappens) {
  TemporaryFolder folder;
  const std::string real = folder.path().native();
  make_file(folder.path() / "big.jpg", 300000);
  struct Case {
    std::string command;
    json arguments;
    std::string key;
  };
  // Built with an explicit length, because constructing from the literal alone would stop at the
  // NUL and give an empty string.
  const std::string nul("\0", 1);
  const Case cases[] = {
      {"scan_folder", {{"folderPath", real + nul + "x"}}, "folderPath"},
      {"get_folder_size", {{"folderPath", real + nul}}, "folderPath"},
      {"setup_files_compression",
       {{"outFolderPath", real + "/out" + nul + "y"},
        {"filePaths", json::array()},
        {"settings", SETTINGS}},
       "outFolderPath"},
      {"setup_files_compression",
       {{"outFolderPath", real + "/out"},
        {"filePaths", {real + "/big.jpg", real + "/big.jpg" + nul + ".png"}},
        {"settings", SETTINGS}},
       "filePaths"},
  };
  auto window = std::make_shared<testing_support::RecordingWindow>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.key);
    auto answer = call(c.command, c.arguments, window);
    EXPECT_EQ(answer.json, rejection("invalid args `" + c.key + "` for command `" + c.command +
                                     "`: a path must not hold a NUL character"));
    EXPECT_EQ(commands::pending_job().copy(), std::nullopt);
  }
  EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"big.jpg"});
  EXPECT_TRUE(window->events().empty());
}

// A window that runs a hook after each event it records.
class HookedWindow : public testing_support::RecordingWindow {
 public:
  // Runs once: std::exchange clears the hook before calling it, so events emitted during or after
  // the hook do not run it again.
  std::function<void()> after_emit;

  // The event is recorded before the hook runs, so the hook can read it from events().
  base::Result<void> emit(std::string_view event, std::string payload) override {
    auto recorded = RecordingWindow::emit(event, std::move(payload));
    if (after_emit) std::exchange(after_emit, nullptr)();
    return recorded;
  }
};

// The hook fires after the first progress event and deletes every other file, plus each subfolder
// not holding that first file. The scan must still succeed, count one image, emit no further event
// and store a job of one file.
TEST(VanishingTree, TheScanPassesOverWhatIsRemovedWhileItWalks) {
  TemporaryFolder folder;
  const fs::path trip = folder.path() / "Trip";
  for (const char* name : {"a/1.jpg", "a/2.jpg", "b/c/3.jpg", "b/4.jpg", "5.jpg"}) {
    make_file(trip / name, 300000);
  }
  auto window = std::make_shared<HookedWindow>();
  // After the first file met, everything but that file goes.
  window->after_emit = [&] {
    // The first event's payload is the JSON string of the file met, which names the one file to
    // keep.
    const fs::path first = nlohmann::json::parse(window->events()[0].payload).get<std::string>();
    for (const auto& entry : fs::recursive_directory_iterator(trip)) {
      if (entry.is_regular_file() && entry.path() != first) fs::remove(entry.path());
    }
    for (const char* sub : {"a", "b"}) {
      if (!first.native().starts_with((trip / sub).native())) fs::remove_all(trip / sub);
    }
  };
  auto summary = commands::scan_folder_job(window, trip.native());
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary.value().image_count, 1u);
  EXPECT_EQ(window->events().size(), 1u);
  EXPECT_EQ(commands::pending_job().copy()->files.size(), 1u);
}

// A second thread deletes files and whole folders while directory_size and scan_folder_job walk
// the same tree. Both must succeed whatever they meet, over three rounds of 20000 one-byte files
// rebuilt each time.
TEST(VanishingTree, WalksSucceedWhileFilesAndFoldersAreRemovedUnderThem) {
  TemporaryFolder folder;
  const fs::path root = folder.path() / "Camera";
  constexpr int FOLDERS = 40, FILES = 500;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int f = 0; f < FOLDERS; ++f) {
      for (int i = 0; i < FILES; ++i) {
        make_file(root / std::to_string(f) / (std::to_string(i) + ".txt"), 1);
      }
    }
    std::atomic<bool> walking{true};
    // Removes every other file, and every fifth folder whole, from the end backwards.
    std::thread remover([&] {
      // Counting down from the last folder while the walks run; walking turns false once both are
      // done, which ends the loop early if it is still going.
      for (int f = FOLDERS - 1; f >= 0 && walking; --f) {
        const fs::path sub = root / std::to_string(f);
        // Folders 0, 5, 10 and so on go whole; the others lose their even-numbered files.
        if (f % 5 == 0) {
          fs::remove_all(sub);
          continue;
        }
        for (int i = 0; i < FILES; i += 2) fs::remove(sub / (std::to_string(i) + ".txt"));
      }
    });
    auto size = commands::directory_size(root);
    auto scan = commands::scan_folder_job(std::make_shared<testing_support::RecordingWindow>(),
                                          root.native());
    walking = false;
    // Joined before the tree is removed and rebuilt, so the next round never races a remover from
    // the last one.
    remover.join();
    EXPECT_TRUE(size.ok());
    EXPECT_TRUE(scan.ok()) << scan.error();
    fs::remove_all(root);
  }
}

// Folder and file names holding a non-UTF-8 byte must reach the outputs with the same bytes.
// Progress events for the page carry a valid UTF-8 form with that byte replaced. The noisy JPEG
// must exceed 204800 bytes, and the summary counts it as compressed while the small PNG is counted
// as copied.
TEST(NamesThatAreNotUtf8, KeepTheirBytesFromTheListingToTheOutputs) {
  TemporaryFolder folder;
  const fs::path trip = folder.path() / "Trip";
  const std::string cafe = "caf\xe9", small = "petit\xe9";
  fs::create_directories(trip / cafe);
  make_media({"-f", "lavfi", "-i", "testsrc=s=1280x960,noise=alls=30:allf=t", "-frames:v", "1",
              "-q:v", "3", (trip / cafe / (cafe + ".jpg")).native()});
  make_media({"-f", "lavfi", "-i", "testsrc=s=64x64", "-frames:v", "1",
              (trip / (small + ".png")).native()});
  ASSERT_GT(fs::file_size(trip / cafe / (cafe + ".jpg")), 204800u);

  auto window = real_tools_window();
  auto scanned = call("scan_folder", json{{"folderPath", trip.native()}}, window);
  ASSERT_EQ(scanned.outcome, Outcome::Resolve) << scanned.json;
  testing::internal::CaptureStdout();
  auto answer = call("start_compression", json::object(), window);
  // The captured text is discarded; capturing keeps it out of the test's own output.
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;

  const json summary = json::parse(answer.json);
  EXPECT_EQ(summary["failed_files"], json::array());
  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(summary["copied_files"], 1);
  // Output from a folder job lands in a sibling folder named after the source with "_compressed"
  // added.
  const fs::path out = folder.path() / "Trip_compressed";
  EXPECT_EQ(names_in(out), (std::set<std::string>{cafe, small + ".jpg"}));
  EXPECT_EQ(names_in(out / cafe), std::set<std::string>{cafe + ".jpg"});
  // The page sees the names' text form.
  std::set<std::string> shown;
  for (const auto& event : window->events()) {
    if (event.name == "folder-scan:progress") shown.insert(json::parse(event.payload));
  }
  // The page shows the folder and file name with the ill-formed byte replaced by this sequence.
  const std::string replaced = "caf\xEF\xBF\xBD";
  EXPECT_TRUE(shown.contains((trip / replaced / (replaced + ".jpg")).native())) << json(shown);
  for (const auto& text : shown) EXPECT_TRUE(platform::is_valid_utf8(text));
}

// The folder route behaves like chosen files: a.jpg written into the output folder after the scan
// is kept, and the 1000-byte copy of a.png goes to a(1).jpg.
TEST(FolderRoad, FilesPutInTheChosenFolderAfterTheScanAreNeverReplaced) {
  TemporaryFolder folder;
  const fs::path trip = folder.path() / "Trip";
  make_file(trip / "a.png", 1000);
  StandInTools tools;
  ASSERT_EQ(call("scan_folder", json{{"folderPath", trip.native()}}, tools.window()).outcome,
            Outcome::Resolve);
  const fs::path out = folder.path() / "Trip_compressed";
  fs::create_directories(out);
  std::ofstream(out / "a.jpg") << "the user's";

  testing::internal::CaptureStdout();
  auto answer = call("start_compression", json::object(), tools.window());
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
  EXPECT_EQ(json::parse(answer.json)["copied_files"], 1);
  EXPECT_EQ(read_text(out / "a.jpg"), "the user's");
  EXPECT_EQ(fs::file_size(out / "a(1).jpg"), 1000u);
}

}  // namespace
