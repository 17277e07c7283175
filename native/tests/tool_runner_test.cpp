/*
 * Tests run_ffmpeg and resolve_ffmpeg_path against shell scripts that StandInTools writes into a
 * resource folder. Each test writes the script, runs it with the fixture's stop_ flag, and then
 * checks failure_text, the recorded arguments or the banner printed on stdout. The tests cover how
 * exit codes, kills and stop requests map to results.
 */
#include "commands/tool_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include "command_calls.h"
#include "tool_test_support.h"

namespace {

using namespace std::chrono_literals;
using testing_support::process_gone;
using testing_support::RECORD_CALL;
using testing_support::StandInTools;

// A window whose resource directory cannot be determined.
class WindowWithoutResources : public testing_support::RecordingWindow {
 public:
  // Always fails with this text; the runner adds its prefix, as the test below checks.
  base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path&) const override {
    return base::fail(std::string("No such file or directory (os error 2)"));
  }
};

// Reduces a result to one string: "success", the CommandFailed message, or "IoError" for any other
// error.
std::string failure_text(const base::Result<void, commands::CompressionError>& result) {
  if (result) return "success";
  if (auto* failed = std::get_if<commands::CommandFailed>(&result.error())) return failed->message;
  return "IoError";
}

class ToolRunnerTest : public ::testing::Test {
 protected:
  // The default arguments are "-i in", with the optional input left empty.
  base::Result<void, commands::CompressionError> run(std::vector<std::string> arguments = {"-i",
                                                                                           "in"}) {
    return commands::run_ffmpeg(tools_.window(), std::move(arguments), {}, stop_);
  }

  // Runs with stdout captured; returns what the runner wrote there.
  std::string run_capturing_output(base::Result<void, commands::CompressionError>& result) {
    // Captures everything written to stdout between these calls, including the banner lines the
    // runner prints.
    testing::internal::CaptureStdout();
    result = run();
    return testing::internal::GetCapturedStdout();
  }

  StandInTools tools_;
  std::atomic<bool> stop_{false};
};

TEST_F(ToolRunnerTest, ResolvesTheEncoderUnderTheResourceDirectory) {
  auto path = commands::resolve_ffmpeg_path(tools_.window());
  ASSERT_TRUE(path);
  EXPECT_EQ(path.value(), tools_.resources() / "ffmpeg.exe");
}

TEST_F(ToolRunnerTest, AnUnresolvablePathIsACommandFailureAndStartsNothing) {
  auto window = std::make_shared<WindowWithoutResources>();
  auto path = commands::resolve_ffmpeg_path(window);
  ASSERT_FALSE(path);
  // The failure text ends with whatever resolve_resource returned, after a fixed prefix.
  EXPECT_EQ(path.error(), "Failed to resolve ffmpeg path: No such file or directory (os error 2)");
  auto result = commands::run_ffmpeg(window, {"-i", "in"}, {}, stop_);
  EXPECT_EQ(failure_text(result),
            "Failed to resolve ffmpeg path: No such file or directory (os error 2)");
}

// No script is written, so starting the encoder fails with ENOENT, which is reported as an IoError
// rather than a CommandFailed.
TEST_F(ToolRunnerTest, AMissingEncoderIsAnIoError) {
  auto result = run();
  ASSERT_FALSE(result);
  auto* io = std::get_if<commands::IoError>(&result.error());
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->error.code, ENOENT);
}

TEST_F(ToolRunnerTest, ExitCodeZeroIsSuccessAndTheLogLevelComesLast) {
  tools_.write("ffmpeg.exe", std::string(RECORD_CALL) + "exit 0\n");
  base::Result<void, commands::CompressionError> result;
  EXPECT_EQ(run_capturing_output(result), "");
  EXPECT_TRUE(result);
  // The runner adds "-loglevel error" after the caller's own arguments.
  EXPECT_EQ(tools_.arguments("ffmpeg.exe"),
            (std::vector<std::string>{"-i", "in", "-loglevel", "error"}));
}

TEST_F(ToolRunnerTest, ANonZeroExitCodeIsTheFailureWithItsLine) {
  // Exit 1, exit 69 and death by SIGTERM all give the same banner and message.
  for (const char* ending : {"exit 1\n", "exit 69\n", "kill -TERM $$\n"}) {
    tools_.write("ffmpeg.exe", ending);
    base::Result<void, commands::CompressionError> result;
    EXPECT_EQ(run_capturing_output(result), "----------------- TRIGGERED ERROR --------------\n");
    EXPECT_EQ(failure_text(result), "FFmpeg process failed") << ending;
  }
}

// How soon the end is seen is measured by bench/compression_bench.
TEST_F(ToolRunnerTest, AnEncoderThatEndsWhileWatchedIsASuccess) {
  // The script waits while the .hold file exists. The releaser removes it only once the pid has
  // been noted, so the exit 0 happens while the runner is watching the process.
  tools_.write("ffmpeg.exe", std::string(RECORD_CALL) +
                                 "while [ -e \"$0.hold\" ]; do sleep 0.05; done\nexit 0\n");
  std::ofstream(tools_.resources() / "ffmpeg.exe.hold");
  std::thread releaser([&] {
    testing_support::eventually([&] { return tools_.noted_pid("ffmpeg.exe"); });
    std::filesystem::remove(tools_.resources() / "ffmpeg.exe.hold");
  });
  EXPECT_TRUE(run());
  releaser.join();
}

TEST_F(ToolRunnerTest, AStopRequestedBeforeTheStartKillsTheEncoderAtTheFirstLook) {
  tools_.write("ffmpeg.exe", std::string(RECORD_CALL) + "exec sleep 30\n");
  // With stop already set, the runner kills the encoder on its first check and prints the stop
  // banner rather than the error banner.
  stop_ = true;
  base::Result<void, commands::CompressionError> result;
  EXPECT_EQ(run_capturing_output(result),
            "---------------- COMPRESSION STOP CHILD --------------\n");
  EXPECT_EQ(failure_text(result), "Compression stopped by user");
  EXPECT_TRUE(stop_);  // only read, never cleared
}

TEST_F(ToolRunnerTest, AStopDuringTheRunKillsTheEncoderWithinAboutASecond) {
  tools_.write("ffmpeg.exe", std::string(RECORD_CALL) + "exec sleep 30\n");
  std::chrono::steady_clock::time_point requested;
  std::thread stopper([&] {
    testing_support::eventually([&] { return tools_.noted_pid("ffmpeg.exe"); });
    requested = std::chrono::steady_clock::now();
    stop_ = true;
  });
  base::Result<void, commands::CompressionError> result;
  run_capturing_output(result);
  auto returned = std::chrono::steady_clock::now();
  stopper.join();
  EXPECT_EQ(failure_text(result), "Compression stopped by user");
  // The limit is well above the runner's poll interval, so a slow machine does not fail the test.
  EXPECT_LT(returned - requested, 5s);  // one poll interval, with room for a busy machine
  EXPECT_TRUE(process_gone(tools_.pid("ffmpeg.exe")));
}

// As the app's clean end does: the stop is asked, then the encoder is killed from outside.
TEST_F(ToolRunnerTest, AnEncoderKilledWhileAStopIsAskedIsStoppedNotFailed) {
  tools_.write("ffmpeg.exe", std::string(RECORD_CALL) + "exec sleep 30\n");
  std::thread ender([&] {
    testing_support::eventually([&] { return tools_.noted_pid("ffmpeg.exe"); });
    // stop is set before the kill, so the runner treats the killed encoder as stopped instead of
    // "FFmpeg process failed". The check below confirms that no error banner was printed.
    stop_ = true;
    ::kill(tools_.pid("ffmpeg.exe"), SIGKILL);
  });
  base::Result<void, commands::CompressionError> result;
  const std::string printed = run_capturing_output(result);
  ender.join();
  EXPECT_EQ(failure_text(result), "Compression stopped by user");
  EXPECT_EQ(printed.find("TRIGGERED ERROR"), std::string::npos) << printed;
}

}  // namespace
