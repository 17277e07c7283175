// A source that another process changes during its step fails with what changed, and its output
// does not land.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "command_calls.h"
#include "commands/output_files.h"
#include "commands/source_files.h"
#include "platform/process.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::call;
using testing_support::make_media;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::real_tool;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// Prefix of each changed-source failure; the size change follows when the size moved, then the
// modification time change.
constexpr const char* CHANGED = "The source changed during its step: ";
// The time make_source sets on every source, written with nine nanosecond digits as the messages
// show it.
constexpr const char* AT_START = "1000000000.123456789";

// Runs a shell command line in a process of its own, with the source's path as "$1".
void change_by_another_process(const std::string& command, const fs::path& source) {
  platform::SpawnOptions run;
  run.program = "/bin/sh";
  // After -c and the command, sh becomes $0 and the source path becomes $1, which the commands
  // quote as "$1".
  run.arguments = {"-c", command, "sh", source.native()};
  auto ran = platform::run_to_end(std::move(run));
  // A failed spawn or non-zero exit fails the test, since the later expectations assume the change
  // happened.
  ASSERT_TRUE(ran && ran.value().status.success()) << command;
}

void make_source(const fs::path& path, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + i % 26);
  std::ofstream(path, std::ios::binary) << bytes;
  // UTIME_OMIT leaves the access time alone, and only the modification time is set to AT_START.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ChangedSources, ACopyWhoseSourceChangesMeanwhileDoesNotLand) {
  struct Case {
    std::string what;
    std::string change;  // empty: none
    std::string failure_start;
    bool exact = false;
  };
  // 320 * 1024 gives 327680 bytes before any change; appending "more" makes 327684.
  const std::string size_change = std::string(CHANGED) + "size from 327680 to ";
  // Messages are matched by prefix because the new time is the moment of the change. Only the last
  // case sets a known earlier time with touch, so it is compared whole. A same-size rewrite in
  // place reports only the time, and a time moved backwards still counts as a change.
  const Case cases[] = {
      {"left alone", "", ""},
      {"truncated to 0", "truncate -s 0 \"$1\"",
       size_change + "0 bytes, modification time from " + AT_START + " to "},
      {"grown", "printf more >> \"$1\"",
       size_change + "327684 bytes, modification time from " + AT_START + " to "},
      {"rewritten in place", "printf X | dd of=\"$1\" conv=notrunc status=none",
       std::string(CHANGED) + "modification time from " + AT_START + " to "},
      {"given back an earlier time", "touch -m -d @1000000000.5 \"$1\"",
       std::string(CHANGED) + "modification time from " + AT_START + " to 1000000000.500000000",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const fs::path source_path = folder.path() / "clip.mp4";
    make_source(source_path, 320 * 1024);
    auto source = commands::open_source("", source_path.native());
    ASSERT_TRUE(source);
    const fs::path out = folder.path() / "out";
    // The body copies the open source before and after the change and reports success, so any
    // failure comes from write_output's own check of the source.
    auto written = commands::write_output(
        {out.native(), (out / "clip.mp4").native(), true}, source.value(),
        [&](const commands::OutputDraft& draft) -> base::Result<void, commands::CompressionError> {
          // The copy runs on after the change, from where it was.
          EXPECT_TRUE(platform::copy_open_file(source.value(), draft.file()));
          if (!c.change.empty()) change_by_another_process(c.change, source_path);
          EXPECT_TRUE(platform::copy_open_file(source.value(), draft.file()));
          return {};
        });
    // An untouched source lands as the only file in out.
    if (c.failure_start.empty()) {
      ASSERT_TRUE(written);
      EXPECT_EQ(names_in(out), std::set<std::string>{"clip.mp4"});
      continue;
    }
    ASSERT_FALSE(written);
    // The failure must be the CommandFailed alternative carrying the message.
    const auto* failed = std::get_if<commands::CommandFailed>(&written.error());
    ASSERT_NE(failed, nullptr);
    if (c.exact) {
      EXPECT_EQ(failed->message, c.failure_start);
    } else {
      EXPECT_TRUE(failed->message.starts_with(c.failure_start)) << failed->message;
    }
    EXPECT_TRUE(names_in(out).empty()) << "nothing lands and no draft stays";
  }
}

// The real encoder, started through a script that first changes its source by another process.
class ChangedWhileEncoded : public ::testing::Test {
 protected:
  // ffprobe and mediainfo are the real tools, linked in; ffmpeg is written per case by
  // change_when_encoded. Process state is reset before and after each test.
  void SetUp() override {
    testing_support::reset_process_state();
    fs::create_directories(in_);
    for (const char* tool : {"ffprobe.exe", "mediainfo.exe"}) {
      fs::create_symlink(real_tool(tool), tools_.resources() / tool);
    }
  }
  void TearDown() override { testing_support::reset_process_state(); }

  // The loudness measurements leave the source alone; the encoding changes it first.
  void change_when_encoded(const std::string& change) {
    // Calls whose arguments contain volumedetect run unchanged. Every other call runs the change
    // first, then execs the real ffmpeg with the same arguments.
    tools_.write("ffmpeg.exe", "case \" $* \" in *volumedetect*) ;; *) " + change + " ;; esac\n" +
                                   "exec '" + real_tool("ffmpeg.exe").native() + "' \"$@\"\n");
  }

  TemporaryFolder folder_;
  fs::path in_ = folder_.path() / "in";
  fs::path out_ = folder_.path() / "out";
  StandInTools tools_;
};

TEST_F(ChangedWhileEncoded, TheFileFailsWithWhatChangedAndNothingLands) {
  struct Case {
    std::string what;
    fs::path input;
    std::vector<std::string> make;
    std::string change;
  };
  const Case cases[] = {
      {"a video truncated to half",
       in_ / "clip.mpg",
       {"-f", "lavfi", "-i", "nullsrc=s=320x240:d=2,geq=random(1)*255:128:128", "-f", "lavfi", "-i",
        "sine=duration=2", "-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2"},
       "truncate -s $(($(stat -c %s '{}') / 2)) '{}'"},
      {"an image grown at its end",
       in_ / "photo.jpg",
       {"-f", "lavfi", "-i", "testsrc=s=1280x960,noise=alls=30:allf=t", "-frames:v", "1", "-q:v",
        "3"},
       "printf trailing >> '{}'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out_);
    std::vector<std::string> make = c.make;
    make.push_back(c.input.native());
    make_media(make);
    // The size before the change, needed for the expected message.
    const auto size = fs::file_size(c.input);
    std::string change = c.change;
    // Every {} becomes the input path, so the first case truncates the file to half its own size.
    for (std::size_t at; (at = change.find("{}")) != std::string::npos;) {
      change.replace(at, 2, c.input.native());
    }
    change_when_encoded(change);

    ASSERT_EQ(
        call("setup_files_compression",
             json{{"outFolderPath", out_.native()},
                  {"filePaths", {c.input.native()}},
                  {"settings", {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}}}},
             tools_.window())
            .json,
        "null");
    // Both streams are captured to keep the run quiet, but only standard error is kept, where the
    // failure line is expected.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto answer = call("start_compression", json::object(), tools_.window());
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();

    const json summary = json::parse(answer.json);
    // The one input is listed as failed, and nothing is compressed, copied or counted in size.
    EXPECT_EQ(summary["failed_files"], json::array({c.input.native()}));
    EXPECT_EQ(summary["compressed_images"], 0);
    EXPECT_EQ(summary["compressed_videos"], 0);
    EXPECT_EQ(summary["copied_files"], 0);
    EXPECT_EQ(summary["compressed_size"], 0);
    // The line stops after "modification time from" because the clip's time depends on when it was
    // made; the new size is read after the run.
    const std::string line = "Failed to compress " + c.input.native() + ": CommandFailed(\"" +
                             CHANGED + "size from " + std::to_string(size) + " to " +
                             std::to_string(fs::file_size(c.input)) +
                             " bytes, modification time from ";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_TRUE(names_in(out_).empty());
  }
}

}  // namespace
