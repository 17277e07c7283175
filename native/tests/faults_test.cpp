// Faults from outside the process: missing or misbehaving tools, sources that change under the
// loop, outputs that cannot be written, and many calls at once. After each, the inputs are as they
// were, no partial output has a final name, and later calls are still answered.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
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
using testing_support::AnswerRecorder;
using testing_support::call;
using testing_support::dispatch;
using testing_support::dispatch_to;
using testing_support::eventually;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::rejection;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;
using Lines = std::vector<std::string>;

const json NO_ARGUMENTS = json::object();

// The encoder's volume measurement answers fixed levels; an encoding logs "start <name>", fails
// like ffmpeg when its input is not a file, then runs the case's own lines.
std::string encoder(const std::string& encoding) {
  // The case pattern puts a space on each side of all the arguments, so any argument containing
  // volumedetect gets the fixed loudness answer before anything else runs. The script writes its
  // pid ($$) next to itself so tests can find it. output becomes the third argument from the end:
  // with 10 arguments, $((10 - 2)) selects $8. The basename of the target that $6 links to is
  // logged.
  return "case \" $* \" in *volumedetect*)\n"
         "  printf 'mean_volume: -20.0 dB\\nmax_volume: -3.0 dB\\n' >&2; exit 0;;\n"
         "esac\n"
         "echo $$ > \"$0.pid\"\n"
         "eval \"output=\\${$(($# - 2))}\"\n"
         "echo \"start $(basename \"$(readlink \"$6\")\")\" >> \"$(dirname \"$0\")/log\"\n"
         "[ -f \"$6\" ] || { echo \"$6: No such file or directory\" >&2; exit 1; }\n" +
         encoding;
}
// Writes "encoded " followed by the input's link target name, so each output is small and shows
// which input it came from.
const std::string GOOD_ENCODER =
    encoder("printf \"encoded $(basename \"$(readlink \"$6\")\")\" > \"$output\"\n");

// Bytes that differ from place to place, so that any change to a file shows.
void write_pattern(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::string bytes(size, '\0');
  // Multiplying by 7, an odd number, gives every byte in a 256-byte run a different value. The i /
  // 251 term shifts the run every 251 bytes, so the pattern never repeats with period 256. For
  // example, i = 1 gives 7 and i = 251 gives (1757 + 1) % 256 = 222.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  std::ofstream(path, std::ios::binary) << bytes;
}

void expect_state_reset() {
  EXPECT_EQ(commands::pending_job().copy(), std::nullopt);
  EXPECT_EQ(commands::current_settings().copy(), commands::default_compression_settings());
  EXPECT_FALSE(commands::stop_requested(commands::compression_cancel_requested));
}

// No name in the folder is a hidden work file.
void expect_no_work_files(const fs::path& folder) {
  // A folder that was never created holds nothing to check.
  if (!fs::is_directory(folder)) return;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Work files are hidden, which means their names start with a dot.
    EXPECT_NE(entry.path().filename().native().front(), '.') << entry.path();
  }
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the default process state, with all three tools present as scripts.
    testing_support::reset_process_state();
    tools_.write("ffmpeg.exe", GOOD_ENCODER);
    tools_.write("ffprobe.exe", "exit 0\n");
    tools_.write("mediainfo.exe", "echo 1000\n");  // one second: no video is only copied
  }
  void TearDown() override { testing_support::reset_process_state(); }

  std::string in(const std::string& name) const { return (in_ / name).string(); }

  // An image and a video above the copy limits, and a small image that is only copied.
  Lines mixed_inputs() const {
    // The image and the clip are above the copy limits, and the 1000-byte PNG is below them.
    write_pattern(in("a.jpg"), 300000);
    write_pattern(in("clip.mp4"), 1000000);
    write_pattern(in("small.png"), 1000);
    return {in("a.jpg"), in("clip.mp4"), in("small.png")};
  }

  Lines images(int count) const {
    Lines paths;
    for (int i = 0; i < count; ++i) {
      // Names run a.jpg, b.jpg, and so on, so count can be at most 26.
      paths.push_back(in(std::string(1, static_cast<char>('a' + i)) + ".jpg"));
      write_pattern(paths.back(), 300000);
    }
    return paths;
  }

  void remember(const Lines& inputs) {
    // Keeps each input's exact bytes, so expect_inputs_unchanged can compare them after the run.
    for (const auto& input : inputs) before_[input] = read_text(input);
  }
  void expect_inputs_unchanged() const {
    for (const auto& [path, bytes] : before_) EXPECT_EQ(read_text(path), bytes) << path;
  }

  void set_up(const Lines& files) const {
    auto answer =
        call("setup_files_compression",
             json{{"outFolderPath", out_.string()},
                  {"filePaths", files},
                  {"settings", {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}}}},
             tools_.window());
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failure.
    ASSERT_EQ(answer.json, "null");
  }

  // Runs the stored job; the summary, with the console's error lines beside it.
  json run(std::string* errors = nullptr) const {
    // stderr is captured because each failed file prints a "Failed to compress <path>: <error>"
    // line there.
    testing::internal::CaptureStderr();
    auto answer = call("start_compression", NO_ARGUMENTS, tools_.window());
    const std::string written = testing::internal::GetCapturedStderr();
    if (errors) *errors = written;
    EXPECT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
    // A rejected run fails the EXPECT above and returns an empty object, so the caller's checks
    // fail rather than json::parse trying to read the rejection.
    return answer.outcome == Outcome::Resolve ? json::parse(answer.json) : json::object();
  }

  // The state is back to its defaults and the app still answers.
  void expect_still_working() const {
    expect_state_reset();
    // With no job stored, start must reject. An empty set-up must then run to its end without
    // being stopped, which also shows that no stop request is left over.
    EXPECT_EQ(call("start_compression", NO_ARGUMENTS, tools_.window()).json,
              rejection("No files selected for compression"));
    set_up({});
    EXPECT_EQ(run()["stopped_manually"], false);
  }

  TemporaryFolder folder_;
  // Tests that loop over cases point in_ and out_ at a fresh folder for each case.
  fs::path in_ = folder_.path() / "in";
  fs::path out_ = folder_.path() / "out";
  StandInTools tools_;
  // Bytes recorded by remember, keyed by path; tests clear it between cases.
  std::map<std::string, std::string> before_;
};

TEST_F(Faults, AMissingToolFailsOnlyWhatNeedsIt) {
  struct Case {
    std::string tool;
    int images, videos;
    std::set<std::string> outputs;
  };
  const Case cases[] = {
      {"ffmpeg.exe", 0, 0, {"small.jpg"}},
      {"ffprobe.exe", 1, 1, {"a.jpg", "clip.mp4", "small.jpg"}},
      {"mediainfo.exe", 1, 1, {"a.jpg", "clip.mp4", "small.jpg"}},
  };
  // Each case deletes one tool and restores all three at the end, because the next case expects
  // every tool to be present.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    TemporaryFolder case_folder;
    in_ = case_folder.path() / "in";
    out_ = case_folder.path() / "out";
    const Lines inputs = mixed_inputs();
    remember(inputs);
    fs::remove(tools_.resources() / c.tool);

    set_up(inputs);
    std::string errors;
    const json summary = run(&errors);
    EXPECT_EQ(summary["compressed_images"], c.images);
    EXPECT_EQ(summary["compressed_videos"], c.videos);
    EXPECT_EQ(summary["copied_files"], 1);
    // Only a missing ffmpeg makes encodings fail: the image and the clip then fail with an
    // IoError. A missing ffprobe or mediainfo still lets both of them compress.
    const json failed = c.images == 0 ? json::array({inputs[0], inputs[1]}) : json::array();
    EXPECT_EQ(summary["failed_files"], failed);
    for (const auto& path : failed) {
      EXPECT_NE(errors.find("Failed to compress " + path.get<std::string>() + ": IoError("),
                std::string::npos)
          << errors;
    }
    // The video's record is there; no encoder, no loudness.
    ASSERT_EQ(summary["video_audio_diagnostics"].size(), 1u);
    const json& audio = summary["video_audio_diagnostics"][0];
    EXPECT_EQ(audio["audio_codec"], nullptr);
    // The -20.0 is the encoder script's volumedetect answer, so it appears only when ffmpeg
    // exists.
    EXPECT_EQ(audio["input_mean_volume_db"], c.images == 0 ? json(nullptr) : json(-20.0));
    EXPECT_EQ(names_in(out_), c.outputs);
    expect_inputs_unchanged();
    expect_still_working();
    tools_.write("ffmpeg.exe", GOOD_ENCODER);
    tools_.write("ffprobe.exe", "exit 0\n");
    tools_.write("mediainfo.exe", "echo 1000\n");
    before_.clear();
  }
}

TEST_F(Faults, AnEncoderThatCrashesOrWritesGarbage) {
  struct Case {
    std::string what;
    std::string encoding;
    bool succeeds;
  };
  const Case cases[] = {
      {"crashes", "printf partial > \"$output\"\nkill -SEGV $$\n", false},
      {"writes garbage and exits 0", "head -c 1000 /dev/urandom > \"$output\"\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder case_folder;
    in_ = case_folder.path() / "in";
    out_ = case_folder.path() / "out";
    tools_.write("ffmpeg.exe", encoder(c.encoding));
    const Lines inputs = images(2);
    remember(inputs);

    set_up(inputs);
    std::string errors;
    const json summary = run(&errors);
    if (c.succeeds) {
      // Exit code 0 is success: the bytes are taken as they are.
      EXPECT_EQ(summary["compressed_images"], 2);
      // Two outputs of 1000 random bytes each add up to 2000.
      EXPECT_EQ(summary["compressed_size"], 2000);
      EXPECT_EQ(summary["failed_files"], json::array());
      EXPECT_EQ(names_in(out_), (std::set<std::string>{"a.jpg", "b.jpg"}));
      EXPECT_EQ(fs::file_size(out_ / "a.jpg"), 1000u);
    } else {
      EXPECT_EQ(summary["compressed_images"], 0);
      EXPECT_EQ(summary["failed_files"], json::array({inputs[0], inputs[1]}));
      EXPECT_NE(errors.find("Failed to compress " + inputs[1] +
                            ": CommandFailed(\"FFmpeg process failed\")"),
                std::string::npos)
          << errors;
      EXPECT_TRUE(names_in(out_).empty());
    }
    expect_inputs_unchanged();
    expect_still_working();
    before_.clear();
  }
}

TEST_F(Faults, AnEncoderThatHangsIsKilledByAStop) {
  // exec replaces the shell with sleep, so the pid the script wrote is the pid of the hanging
  // process.
  tools_.write("ffmpeg.exe", encoder("printf partial > \"$output\"\nexec sleep 600\n"));
  const Lines inputs = images(2);
  remember(inputs);
  set_up(inputs);

  testing::internal::CaptureStderr();
  auto running = dispatch("start_compression", NO_ARGUMENTS, tools_.window());
  // Waits until the script has written its pid, which means the first encoding has started before
  // the stop is sent.
  ASSERT_TRUE(eventually([&] { return tools_.noted_pid("ffmpeg.exe"); }));
  const pid_t encoder_pid = tools_.pid("ffmpeg.exe");
  EXPECT_EQ(call("stop_compression", NO_ARGUMENTS, tools_.window()).json, "null");
  auto answer = answer_of(running);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;

  const json summary = json::parse(answer.json);
  EXPECT_EQ(summary["stopped_manually"], true);
  // The stop fails the first image, which was being encoded. The second image never started, so it
  // is not listed.
  EXPECT_EQ(summary["failed_files"], json::array({inputs[0]}));
  EXPECT_TRUE(eventually([&] { return testing_support::process_gone(encoder_pid); }));
  EXPECT_TRUE(names_in(out_).empty());
  expect_inputs_unchanged();
  expect_still_working();
}

TEST_F(Faults, SourcesThatChangeAfterTheSetUp) {
  struct Case {
    std::string what;
    bool into_folder;
  };
  for (const auto& c : {Case{"vanished", false}, Case{"replaced by a folder", true}}) {
    SCOPED_TRACE(c.what);
    TemporaryFolder case_folder;
    in_ = case_folder.path() / "in";
    out_ = case_folder.path() / "out";
    const Lines inputs = mixed_inputs();
    // last.jpg is left in place, and its success shows that the loop keeps going after the three
    // failures.
    write_pattern(in("last.jpg"), 300000);
    set_up({inputs[0], inputs[1], inputs[2], in("last.jpg")});
    remember({in("last.jpg")});
    // The inputs are removed only after set-up has accepted them, so the change happens between
    // set-up and start.
    for (const auto& input : inputs) {
      fs::remove(input);
      if (c.into_folder) fs::create_directory(input);
    }

    std::string errors;
    const json summary = run(&errors);
    EXPECT_EQ(summary["compressed_images"], 1);
    EXPECT_EQ(summary["compressed_videos"], 0);
    EXPECT_EQ(summary["copied_files"], 0);
    EXPECT_EQ(summary["failed_files"], json::array({inputs[0], inputs[1], inputs[2]}))
        << "a copy that fails is listed like an encoding";
    EXPECT_EQ(names_in(out_), std::set<std::string>{"last.jpg"});
    for (const auto& input : inputs) {
      EXPECT_EQ(fs::exists(input), c.into_folder);
      if (c.into_folder) {
        // The run must not have written anything into the folders that replaced the files.
        EXPECT_TRUE(fs::is_empty(input)) << input;
      }
    }
    expect_inputs_unchanged();
    expect_still_working();
    before_.clear();
  }
}

TEST_F(Faults, AVanishedSourceFailsBeforeTheRealEncoderStarts) {
  const Lines inputs = images(1);
  // Uses the real tools, so the failure has to come before the real ffmpeg starts.
  auto window = testing_support::real_tools_window();
  ASSERT_EQ(call("setup_files_compression",
                 json{{"outFolderPath", out_.string()},
                      {"filePaths", inputs},
                      {"settings", {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}}}},
                 window)
                .json,
            "null");
  fs::remove(inputs[0]);

  testing::internal::CaptureStderr();
  auto answer = call("start_compression", NO_ARGUMENTS, window);
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
  EXPECT_EQ(json::parse(answer.json)["failed_files"], json::array({inputs[0]}));
  EXPECT_NE(errors.find("Failed to compress " + inputs[0] +
                        ": IoError(Os { code: 2, kind: NotFound, message: \"No such file or "
                        "directory\" })"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(names_in(out_).empty());
  expect_still_working();
}

TEST_F(Faults, AnOutputFolderUnderAFileFailsEachFileAndTheLoopGoesOn) {
  const Lines inputs = mixed_inputs();
  write_pattern(in("last.jpg"), 300000);
  remember({inputs[0], inputs[1], inputs[2], in("last.jpg")});
  write_pattern(out_ / "blocked", 10);
  const fs::path blocked = out_ / "blocked" / "sub";
  // The job is stored directly so that three outputs can point into out_/blocked/sub, under the
  // regular file blocked, while last.jpg is written straight into out_.
  commands::pending_job().replace(
      commands::PendingJob{out_.string(),
                           {{inputs[0], (blocked / "a.jpg").string(), 300000, false, false},
                            {inputs[1], (blocked / "clip.mp4").string(), 1000000, true, false},
                            {inputs[2], (blocked / "small.png").string(), 1000, false, true},
                            {in("last.jpg"), (out_ / "last.jpg").string(), 300000, false, false}}});

  std::string errors;
  const json summary = run(&errors);
  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(summary["copied_files"], 0);
  EXPECT_EQ(summary["failed_files"], json::array({inputs[0], inputs[1], inputs[2]}));
  for (const auto& input : inputs) {
    EXPECT_NE(errors.find("Failed to compress " + input +
                          ": CommandFailed(\"Not a folder reached without links: " +
                          (out_ / "blocked").string() + "\")"),
              std::string::npos)
        << errors;
  }
  EXPECT_EQ(names_in(out_), (std::set<std::string>{"blocked", "last.jpg"}));
  // The file that blocks the path stays exactly as it was, at 10 bytes.
  EXPECT_EQ(fs::file_size(out_ / "blocked"), 10u);
  expect_inputs_unchanged();
  expect_still_working();
}

// A small file system mounted for one test, taken away after it.
class FaultsFullDisk : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    // Mounting needs privileges. Without them, GTEST_SKIP in SetUp skips the test instead of
    // failing it, and mounted_ stays false so TearDown unmounts nothing.
    if (::mount("tmpfs", disk_.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
    // Only outputs go to the 64 KiB disk; the inputs stay in the ordinary folder.
    out_ = disk_.path() / "out";
  }
  void TearDown() override {
    // MNT_DETACH takes the mount away even if something under it is still open.
    if (mounted_) ::umount2(disk_.path().c_str(), MNT_DETACH);
    Faults::TearDown();
  }

  TemporaryFolder disk_;
  bool mounted_ = false;
};

TEST_F(FaultsFullDisk, OutputsThatDoNotFitLeaveNothingBehind) {
  // 200,000 bytes cannot fit into 64 KiB, and `|| exit 1` turns a failed write into a failed
  // encoding.
  tools_.write("ffmpeg.exe", encoder("head -c 200000 /dev/zero > \"$output\" || exit 1\n"));
  write_pattern(in("big.jpg"), 300000);
  write_pattern(in("copied.png"), 150000);
  write_pattern(in("fits.png"), 1000);
  const Lines inputs{in("big.jpg"), in("copied.png"), in("fits.png")};
  remember(inputs);
  set_up(inputs);

  std::string errors;
  const json summary = run(&errors);
  EXPECT_EQ(summary["compressed_images"], 0);
  EXPECT_EQ(summary["copied_files"], 1);
  EXPECT_EQ(summary["copied_files_size"], 1000);
  EXPECT_EQ(summary["failed_files"], json::array({inputs[0], inputs[1]}));
  // Error 28 is ENOSPC on Linux, meaning no space is left on the device.
  EXPECT_NE(errors.find("Failed to compress " + inputs[1] + ": IoError(Os { code: 28, "),
            std::string::npos)
      << errors;
  EXPECT_EQ(names_in(out_), std::set<std::string>{"fits.jpg"});
  // The copied file keeps its input's exact bytes under the name fits.jpg.
  EXPECT_EQ(read_text(out_ / "fits.jpg"), before_[inputs[2]]);
  expect_inputs_unchanged();
  expect_still_working();
}

TEST_F(Faults, AThousandStopsDuringARunAreEachAnsweredOnce) {
  tools_.write("ffmpeg.exe", encoder("printf partial > \"$output\"\nexec sleep 600\n"));
  const Lines inputs = images(3);
  remember(inputs);
  set_up(inputs);

  testing::internal::CaptureStderr();
  auto running = dispatch("start_compression", NO_ARGUMENTS, tools_.window());
  ASSERT_TRUE(eventually([&] { return tools_.noted_pid("ffmpeg.exe"); }));
  // The run cannot end, and so clear the request, until every stop has been answered.
  std::promise<void> held, release;
  // The holder takes the pending job's lock. held signals that the lock is taken before any stop
  // is sent, and release lets the lock go only after every answer has been checked.
  std::thread holder([&] {
    commands::pending_job().with_lock([&](auto&) {
      held.set_value();
      release.get_future().wait();
    });
  });
  held.get_future().wait();
  std::vector<AnswerRecorder> stops(1000);
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      // Thread t takes indices t, t + 4, t + 8, and so on, so the four threads split the 1000
      // stops with no overlap.
      for (std::size_t i = t; i < stops.size(); i += 4) {
        dispatch_to(stops[i], "stop_compression", NO_ARGUMENTS, tools_.window());
      }
    });
  }
  for (auto& caller : callers) caller.join();
  // Every stop is answered with null while the job's lock is still held, so answering a stop does
  // not wait for that lock.
  for (const auto& stop : stops) EXPECT_EQ(answer_of(stop).json, "null");
  release.set_value();
  holder.join();
  auto answer = answer_of(running);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;

  const json summary = json::parse(answer.json);
  EXPECT_EQ(summary["stopped_manually"], true);
  EXPECT_EQ(summary["failed_files"], json::array({inputs[0]}));
  EXPECT_TRUE(names_in(out_).empty());
  expect_inputs_unchanged();
  expect_still_working();

  // No request is left over: the next run goes to its end.
  tools_.write("ffmpeg.exe", GOOD_ENCODER);
  set_up(inputs);
  // All three images are compressed, so no stop from the burst carried over into this run.
  EXPECT_EQ(run()["compressed_images"], 3);
}

TEST_F(Faults, AHundredMixedCallsAtOnceAreEachAnsweredOnce) {
  const Lines inputs = images(3);
  remember(inputs);
  const json set_up_arguments{
      {"outFolderPath", out_.string()},
      {"filePaths", inputs},
      {"settings", {{"quality", "best"}, {"size", "original"}, {"speed", "ultra-fast"}}}};
  const json folder{{"folderPath", in_.string()}};
  struct Call {
    std::string command;
    json arguments;
  };
  const Call kinds[] = {{"scan_folder", folder},
                        {"get_folder_size", folder},
                        {"setup_files_compression", set_up_arguments},
                        {"start_compression", NO_ARGUMENTS},
                        {"stop_compression", NO_ARGUMENTS},
                        {"stop_folder_scan", NO_ARGUMENTS}};
  // 120 calls give 20 of each of the six kinds, and i % 6 picks the kind.
  constexpr std::size_t CALLS = 120;
  std::vector<AnswerRecorder> answers(CALLS);
  std::vector<std::thread> callers;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (std::size_t i = t; i < CALLS; i += 4) {
        // The same per-thread split as in the stops test: four threads, indices taken four apart.
        const Call& c = kinds[i % std::size(kinds)];
        dispatch_to(answers[i], c.command, c.arguments, tools_.window());
      }
    });
  }
  for (auto& caller : callers) caller.join();
  for (std::size_t i = 0; i < CALLS; ++i) {
    const std::string& command = kinds[i % std::size(kinds)].command;
    SCOPED_TRACE(command + " #" + std::to_string(i));
    const auto answer = answer_of(answers[i]);
    // Depending on the order, a start may find no job and be rejected with that message, or run a
    // job and return a summary.
    if (command == "start_compression") {
      if (answer.outcome == Outcome::Reject) {
        EXPECT_EQ(answer.json, rejection("No files selected for compression"));
      } else {
        EXPECT_TRUE(json::parse(answer.json).contains("stopped_manually")) << answer.json;
      }
    } else {
      EXPECT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
    }
  }
  // Waits until every channel is closed before counting answers, so a late second answer would
  // also be counted.
  ASSERT_TRUE(eventually([&] {
    return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.closed(); });
  }));
  for (const auto& answer : answers) EXPECT_EQ(answer.count(), 1u);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  expect_inputs_unchanged();

  // Once a scan and a run have ended undisturbed, the state is its defaults again.
  EXPECT_EQ(call("scan_folder", folder, tools_.window()).outcome, Outcome::Resolve);
  // A scan that ends undisturbed leaves its cancel flag clear.
  EXPECT_FALSE(commands::stop_requested(commands::scan_cancel_requested));
  set_up(inputs);
  run();  // a stop that came late ends it at once
  expect_state_reset();
  expect_no_work_files(folder_.path());
  expect_still_working();
}

}  // namespace
