/*
 * Drives each command through the same dispatch the shell uses and checks what the wrappers
 * answer: rejections that name the first unreadable argument, body results and errors passed on as
 * JSON, exact large folder sizes, and calls still answered while other bodies wait. Every test
 * starts and ends with reset_process_state, so the process-wide job, settings and stop request
 * never carry over between tests. The fixture's RecordingWindow collects events, which some tests
 * require to stay empty when no body ran. The death test runs two check functions in fresh
 * processes, each leaving one lock failed, and reads their verdict from the exit code and standard
 * error.
 */
#include "commands/command_wrappers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_calls.h"
#include "commands/job_state.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Outcome;
using testing_support::answer_of;
using testing_support::call;
using testing_support::dispatch;
using testing_support::eventually;
using testing_support::make_file;
using testing_support::RecordedAnswer;
using testing_support::RecordingWindow;
using testing_support::rejection;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

using Bytes = std::vector<std::uint8_t>;

// Valid settings in the object form; tests about other keys pass them so that the settings key is
// never the first one to fail.
const json SETTINGS = {{"quality", "best"}, {"size", "original"}, {"speed", "fast"}};

class CommandWrappers : public ::testing::Test {
 protected:
  // Resetting on both sides keeps each test independent of the order the tests run in.
  void SetUp() override { testing_support::reset_process_state(); }
  void TearDown() override { testing_support::reset_process_state(); }

  // Every call from a test goes through the fixture's one window, so its events can be counted
  // afterwards.
  RecordedAnswer run(const std::string& command, shell::Arguments arguments) {
    return call(command, std::move(arguments), window_);
  }

  std::shared_ptr<RecordingWindow> window_ = std::make_shared<RecordingWindow>();
  TemporaryFolder folder_;
};

TEST_F(CommandWrappers, ArgumentsThatCannotBeReadAreAnsweredWithTheFirstOne) {
  struct Case {
    std::string command;
    shell::Arguments arguments;
    std::string key;
    std::string reason;
  };
  const std::string size = "get_folder_size";
  const std::string scan = "scan_folder";
  const std::string setup = "setup_files_compression";
  // The rejection names the first key that fails, in the order outFolderPath, filePaths, settings:
  // a case missing outFolderPath reports that key even when filePaths is also wrong. Arrays, bytes
  // payloads and keys that differ only in case never count as the expected object key.
  const Case cases[] = {
      {size, json::object(), "folderPath",
       "command get_folder_size missing required key folderPath"},
      {size, json::array({"/tmp"}), "folderPath",
       "command get_folder_size missing required key folderPath"},
      {size, json{{"FolderPath", "/tmp"}}, "folderPath",
       "command get_folder_size missing required key folderPath"},
      {size, Bytes{1, 2, 3}, "folderPath",
       "command get_folder_size expected a value for key folderPath but the IPC call used a "
       "bytes payload"},
      {size, json{{"folderPath", 5}}, "folderPath", "invalid type: integer `5`, expected a string"},
      {size, json{{"folderPath", nullptr}}, "folderPath", "invalid type: null, expected a string"},
      {scan, json::object(), "folderPath", "command scan_folder missing required key folderPath"},
      {scan, json{{"folderPath", json::array({"/tmp"})}}, "folderPath",
       "invalid type: sequence, expected a string"},
      {scan, Bytes{}, "folderPath",
       "command scan_folder expected a value for key folderPath but the IPC call used a bytes "
       "payload"},
      {setup, json{{"filePaths", "a.jpg"}}, "outFolderPath",
       "command setup_files_compression missing required key outFolderPath"},
      {setup, json{{"outFolderPath", 7}, {"filePaths", json::array()}, {"settings", SETTINGS}},
       "outFolderPath", "invalid type: integer `7`, expected a string"},
      {setup, json{{"outFolderPath", "/out"}, {"filePaths", "a.jpg"}, {"settings", SETTINGS}},
       "filePaths", "invalid type: string \"a.jpg\", expected a sequence"},
      {setup, json{{"outFolderPath", "/out"}, {"filePaths", {{"a", 1}}}}, "filePaths",
       "invalid type: map, expected a sequence"},
      {setup,
       json{{"outFolderPath", "/out"},
            {"filePaths", json::array({"a.jpg", 1})},
            {"settings", SETTINGS}},
       "filePaths", "invalid type: integer `1`, expected a string"},
      {setup, json{{"outFolderPath", "/out"}, {"filePaths", json::array({"a.jpg", nullptr})}},
       "filePaths", "invalid type: null, expected a string"},
      {setup, json{{"outFolderPath", "/out"}, {"filePaths", json::array()}}, "settings",
       "command setup_files_compression missing required key settings"},
      {setup, json{{"outFolderPath", "/out"}, {"filePaths", json::array()}, {"settings", 3}},
       "settings", "invalid type: integer `3`, expected struct CompressionSettings"},
      {setup,
       json{{"outFolderPath", "/out"},
            {"filePaths", json::array()},
            {"settings", json::array({"best", "original"})}},
       "settings", "invalid length 2, expected struct CompressionSettings with 3 elements"},
      {setup, Bytes{0}, "outFolderPath",
       "command setup_files_compression expected a value for key outFolderPath but the IPC call "
       "used a bytes payload"},
  };
  // Each expected text is wrapped as "invalid args `<key>` for command `<command>`: <reason>" and
  // then JSON-encoded, the form rejection() gives.
  for (const auto& c : cases) {
    const auto answer = run(c.command, c.arguments);
    EXPECT_EQ(answer.outcome, Outcome::Reject);
    EXPECT_EQ(answer.json, rejection("invalid args `" + c.key + "` for command `" + c.command +
                                     "`: " + c.reason));
  }
  // A rejected argument stops the call before its body, so no job, no settings and no event may
  // appear.
  EXPECT_EQ(commands::pending_job().copy(), std::nullopt) << "no body ran";
  EXPECT_EQ(commands::current_settings().copy(), commands::default_compression_settings());
  EXPECT_TRUE(window_->events().empty());
}

TEST_F(CommandWrappers, ExtraKeysAreIgnoredAndAnEmptyListIsAJob) {
  const std::string out = (folder_.path() / "out").string();
  // The settings arrive as a three-element array, read in the order quality, size, speed; the
  // extra folderPath and the differently cased OutFolderPath are ignored even though their values
  // have the wrong types.
  auto answer = run("setup_files_compression",
                    json{{"outFolderPath", out},
                         {"filePaths", json::array()},
                         {"settings", json::array({"good", "reduced", "ultra-fast"})},
                         {"folderPath", 12},
                         {"OutFolderPath", false}});
  EXPECT_EQ(answer.outcome, Outcome::Resolve);
  EXPECT_EQ(answer.json, "null");
  // An empty file list is still stored as a job, one with no files.
  EXPECT_EQ(commands::pending_job().copy(), (commands::PendingJob{out, {}}));
  EXPECT_EQ(commands::current_settings().copy(),
            (commands::CompressionSettings{"good", "reduced", "ultra-fast"}));

  // start_compression reads no arguments, whatever is sent.
  for (shell::Arguments ignored : {shell::Arguments(json{{"folderPath", 1}}),
                                   shell::Arguments(json(nullptr)), shell::Arguments(Bytes{9})}) {
    // A run resets the stored state at its end, so the job is stored again before each pass.
    commands::pending_job().replace(commands::PendingJob{out, {}});
    answer = run("start_compression", std::move(ignored));
    EXPECT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
    // The summary names the stored folder, which shows the run used the job and not any argument.
    EXPECT_EQ(json::parse(answer.json)["compressed_folder"], out);
  }
}

TEST_F(CommandWrappers, BodyValuesAndErrorsAreAnsweredAsTheyAre) {
  const fs::path tree = folder_.path() / "tree";
  make_file(tree / "photo.jpg", 300000);
  make_file(tree / "deep" / "icon.png", 10);
  make_file(tree / "notes.txt", 7);
  const std::string missing = (folder_.path() / "missing").string();
  const std::string no_such = rejection("No such file or directory (os error 2)");
  struct Case {
    std::string command;
    json arguments;
    Outcome outcome;
    std::string answer;
  };
  // photo.jpg, deep/icon.png and notes.txt give 300000 + 10 + 7 = 300017 bytes, so the size walk
  // descends into subfolders and counts every file, while the scan counts only photo.jpg as an
  // image. A missing path is answered with the operating system's error text unchanged, and
  // setup_files_compression rejects a missing listed file with the same text.
  const Case cases[] = {
      {"get_folder_size", {{"folderPath", tree.string()}}, Outcome::Resolve, "300017"},
      {"get_folder_size", {{"folderPath", missing}}, Outcome::Reject, no_such},
      {"scan_folder",
       {{"folderPath", tree.string()}},
       Outcome::Resolve,
       R"({"image_count":1,"video_count":0,"total_image_size":300000,"total_video_size":0,)"
       R"("compressed_image_count":1,"compressed_video_count":0})"},
      {"scan_folder", {{"folderPath", missing}}, Outcome::Reject, no_such},
      {"setup_files_compression",
       {{"outFolderPath", "/out"}, {"filePaths", json::array({missing})}, {"settings", SETTINGS}},
       Outcome::Reject,
       no_such},
      {"start_compression", json::object(), Outcome::Reject,
       rejection("No files selected for compression")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.arguments.dump());
    // Clearing the job before each case keeps the start_compression case answering that nothing
    // was selected, whatever an earlier case did.
    commands::pending_job().replace(std::nullopt);
    const auto answer = run(c.command, c.arguments);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.json, c.answer);
  }
  // The scan emitted through the calling window, once per file met.
  EXPECT_EQ(window_->events().size(), 3u);
}

TEST_F(CommandWrappers, FolderSizesAboveTwoToThe53AreExact) {
  std::error_code error;
  const fs::path shared_memory = "/dev/shm";
  if (!fs::is_directory(shared_memory, error)) GTEST_SKIP() << "no /dev/shm";
  TemporaryFolder dummy;
  // A sparse file in /dev/shm takes no real space; the folder's name reuses the temporary folder's
  // name, which keeps it distinct per run.
  const fs::path folder = shared_memory / ("pelquin-size-" + dummy.path().filename().string());
  fs::create_directories(folder);
  try {
    // 2^53 + 1 bytes cannot be held exactly in a double; together with the one-byte file the total
    // is 9007199254740994, which the answer must show digit for digit.
    make_file(folder / "huge", (std::uint64_t{1} << 53) + 1);
  } catch (const std::runtime_error&) {
    fs::remove_all(folder);
    GTEST_SKIP() << "no sparse file of that size here";
  }
  make_file(folder / "one", 1);
  const auto answer = run("get_folder_size", json{{"folderPath", folder.string()}});
  // The folder is removed as soon as the answer is in, ahead of the checks.
  fs::remove_all(folder);
  EXPECT_EQ(answer.outcome, Outcome::Resolve);
  EXPECT_EQ(answer.json, "9007199254740994");
}

// Each held body occupies a thread for as long as it waits; calls made meanwhile are still
// answered, as are the held ones once they go on.
TEST_F(CommandWrappers, BodiesThatWaitHoldBackNoOtherCall) {
  StandInTools tools;
  // The script loops while the hold file sits next to it, then writes to its output, the argument
  // third from the end.
  tools.write("ffmpeg.exe",
              "while [ -f \"$(dirname \"$0\")/hold\" ]; do sleep 0.05; done\n"
              "eval \"output=\\${$(($# - 2))}\"\nprintf encoded > \"$output\"\n");
  std::ofstream(tools.resources() / "hold");
  const fs::path photo = folder_.path() / "photo.jpg";
  make_file(photo, 300000);
  const std::string out = (folder_.path() / "out").string();
  commands::pending_job().replace(
      commands::PendingJob{out, {{photo.string(), out + "/photo.jpg", 300000, false, false}}});

  // More runs than there are worker threads, each copying the job before it waits for the
  // encoder or for the settings that the encoder holds.
  const unsigned runs = std::max(2u, std::thread::hardware_concurrency()) + 2;
  std::vector<testing_support::AnswerRecorder> held;
  for (unsigned i = 0; i < runs; ++i) {
    // Each dispatch returns at once with its own recorder; the answers come later.
    held.push_back(dispatch("start_compression", json::object(), tools.window()));
  }
  // Each run emits its first progress event before it reaches the encoder, so one event per run
  // means every run now holds a thread.
  ASSERT_TRUE(eventually([&] { return tools.window()->events().size() == runs; }));

  auto size = run("get_folder_size", json{{"folderPath", folder_.path().string()}});
  EXPECT_EQ(size.outcome, Outcome::Resolve) << size.json;
  auto scan = run("scan_folder", json{{"folderPath", folder_.path().string()}});
  EXPECT_EQ(scan.outcome, Outcome::Resolve) << scan.json;
  // The two calls above were answered while none of the held runs has answered yet.
  for (const auto& recorder : held) EXPECT_EQ(recorder.count(), 0u);

  // Removing the hold file lets every encoder finish; each held run must then answer exactly once
  // and resolve.
  fs::remove(tools.resources() / "hold");
  for (const auto& recorder : held) {
    const auto answer = answer_of(recorder);
    EXPECT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
  }
}

// The checks of a child process: each failed one is written to standard error.
struct ChildChecks {
  // ok stays false once any check fails, yet every check still runs so that all failures are
  // printed.
  bool ok = true;
  void require(bool condition, const std::string& what) {
    if (!condition) std::fprintf(stderr, "failed: %s\n", what.c_str());
    ok = ok && condition;
  }
  void require_match(const RecordedAnswer& answer, Outcome outcome, const std::string& pattern,
                     const std::string& what) {
    // Every answer is printed to standard error whether it matches or not; EXPECT_EXIT matches its
    // pattern against this text, as the "start:" and "scan:" patterns do.
    std::fprintf(stderr, "%s: %s\n", what.c_str(), answer.json.c_str());
    require(answer.outcome == outcome && std::regex_match(answer.json, std::regex(pattern)), what);
  }
};

template <typename Slot>
void fail_lock(Slot& slot) {
  // The holder's body throws while it holds the lock, on a thread that is joined before returning,
  // so the slot's lock is left failed; the exception itself is swallowed.
  std::thread([&slot] {
    try {
      slot.with_lock([](auto&) -> int { throw std::runtime_error("holder failed"); });
    } catch (const std::runtime_error&) {
    }
  }).join();
}

// The opening of a JSON string holding the task failure text, where the task number varies;
// callers append which lock was found failed.
const std::string TASK_FAILURE = R"(^"task \d+ failed with message \\"the lock of )";
// The whole answer must be digits, as a resolved folder size is.
const std::string NUMBER = "^[0-9]+$";

// Runs in a fresh process: the settings lock is left failed there.
bool calls_with_a_failed_settings_lock() {
  ChildChecks checks;
  TemporaryFolder folder;
  auto window = std::make_shared<RecordingWindow>();
  make_file(folder.path() / "small.png", 10);
  make_file(folder.path() / "photo.jpg", 300000);
  const std::string out = (folder.path() / "out").string();
  // The first entry is handled without the settings, so its copy exists even though the run then
  // fails at the photo with the settings lock error.
  const commands::PendingJob job{
      out,
      {{(folder.path() / "small.png").string(), out + "/small.jpg", 10, false, true},
       {(folder.path() / "photo.jpg").string(), out + "/photo.jpg", 300000, false, false}}};
  commands::pending_job().replace(job);
  fail_lock(commands::current_settings());

  const std::string settings_failed = TASK_FAILURE + R"(current_settings was found failed.*$)";
  checks.require_match(call("start_compression", json::object(), window), Outcome::Reject,
                       settings_failed, "start");
  checks.require(fs::exists(out + "/small.jpg"), "the copy before the image was made");
  checks.require(commands::pending_job().copy() == job, "no reset");
  checks.require_match(
      call("setup_files_compression",
           json{{"outFolderPath", out}, {"filePaths", json::array()}, {"settings", SETTINGS}},
           window),
      Outcome::Reject, settings_failed, "set-up");
  checks.require(commands::pending_job().copy() == job, "the set-up stored nothing");
  // Calls that touch neither lock, folder size and stop, still answer normally in the same
  // process.
  checks.require_match(
      call("get_folder_size", json{{"folderPath", folder.path().string()}}, window),
      Outcome::Resolve, NUMBER, "size");
  checks.require_match(call("stop_compression", json::object(), window), Outcome::Resolve, "^null$",
                       "stop");
  return checks.ok;
}

// Runs in a fresh process: the job lock is left failed there.
bool calls_with_a_failed_job_lock() {
  ChildChecks checks;
  TemporaryFolder folder;
  auto window = std::make_shared<RecordingWindow>();
  make_file(folder.path() / "tree" / "photo.jpg", 300000);
  fail_lock(commands::pending_job());

  const std::string job_failed = TASK_FAILURE + R"(pending_job was found failed.*$)";
  checks.require_match(call("start_compression", json::object(), window), Outcome::Reject,
                       job_failed, "start");
  checks.require_match(
      call("scan_folder", json{{"folderPath", (folder.path() / "tree").string()}}, window),
      Outcome::Reject, job_failed, "scan");
  // scan_folder emits for the one file before it reaches the job lock, and only then fails.
  checks.require(window->events().size() == 1, "the scan walked the folder first");
  checks.require_match(call("setup_files_compression",
                            json{{"outFolderPath", (folder.path() / "out").string()},
                                 {"filePaths", json::array()},
                                 {"settings", SETTINGS}},
                            window),
                       Outcome::Reject, job_failed, "set-up");
  // setup_files_compression stores its settings before it reaches the job lock, so they are kept
  // even though the call is rejected.
  checks.require(commands::current_settings().copy() ==
                     commands::CompressionSettings{"best", "original", "fast"},
                 "the set-up stored its settings before the job");
  checks.require_match(
      call("get_folder_size", json{{"folderPath", folder.path().string()}}, window),
      Outcome::Resolve, NUMBER, "size");
  return checks.ok;
}

TEST(CommandWrappersDeathTest, AFailedLockFailsItsCallersOnlyAndLaterCallsAreAnswered) {
  // The threadsafe style starts the test binary anew for each EXPECT_EXIT, so the failed lock
  // exists only in that child and the parent's state is untouched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only when every one of its checks passed.
  EXPECT_EXIT(std::exit(calls_with_a_failed_settings_lock() ? 0 : 1), ::testing::ExitedWithCode(0),
              "start: \"task [0-9]+ failed with message");
  EXPECT_EXIT(std::exit(calls_with_a_failed_job_lock() ? 0 : 1), ::testing::ExitedWithCode(0),
              "scan: \"task [0-9]+ failed with message");
}

}  // namespace
