/*
 * Tests the platform process layer. run_to_end runs a program to its end and captures both output
 * streams and the exit status, and Child::spawn returns a handle with try_wait, wait, wait_for,
 * kill and id. Small helpers build SpawnOptions from a path and arguments, and turn failures into
 * a recorded test failure or an exception. The tests cover arguments passed without a shell, the
 * environment, which descriptors and signal settings a child starts with, stopping a run, and
 * children ending along with their Child object or with the app. The death tests check that last
 * case from outside a separate process.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "command_calls.h"
#include "platform/temporary_path.h"
#include "tool_test_support.h"

namespace {

using namespace std::chrono_literals;
using testing_support::process_gone;
using testing_support::read_text;
using testing_support::TemporaryFolder;

platform::SpawnOptions program(std::string path, std::vector<std::string> arguments) {
  platform::SpawnOptions options;
  options.program = std::move(path);
  options.arguments = std::move(arguments);
  return options;
}

platform::Output run(platform::SpawnOptions options) {
  auto output = platform::run_to_end(std::move(options));
  EXPECT_TRUE(output) << (output ? ""
                                 : platform::display_text(
                                       std::get<platform::OsError>(output.error())));
  // After a recorded failure an empty Output is returned, so the test goes on and its later checks
  // fail on empty fields.
  return output ? std::move(output).value() : platform::Output{};
}

platform::Child spawn(platform::SpawnOptions options) {
  auto child = platform::Child::spawn(options);
  // Throwing ends the test with the OS error text instead of reading a value that is not there.
  if (!child) throw std::runtime_error(platform::display_text(child.error()));
  return std::move(child).value();
}

// Makes the app's own standard input a pipe holding `text` for as long as it lives.
class StandardInputHolding {
 public:
  // saved_ holds a duplicate of the real standard input, so the destructor can put it back.
  explicit StandardInputHolding(const std::string& text) : saved_(dup(STDIN_FILENO)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // The whole text is written before anything reads, so it must be small enough that the write
    // does not block. Closing the write end then lets a reader reach end of file.
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    // After dup2 and close, descriptor 0 is the only one still holding the read end.
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~StandardInputHolding() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(ProcessTest, ArgumentsReachTheProgramLiterallyWithoutAShell) {
  // printf reuses its format for each argument and prints one bracketed line per argument. Shell
  // syntax, an empty text, an option-like "-n" and non-UTF-8 bytes must all arrive unchanged.
  auto output = run(program("/usr/bin/printf", {"[%s]\n", "two words", "$(echo x)", "'q' \"dq\"",
                                                "", "-n", "a;b|c", "\xff\xfe"}));
  EXPECT_EQ(output.standard_output,
            "[two words]\n[$(echo x)]\n['q' \"dq\"]\n[]\n[-n]\n[a;b|c]\n[\xff\xfe]\n");
  EXPECT_TRUE(output.status.success());
}

TEST(ProcessTest, CapturesBothStreamsAndTheExitCode) {
  auto output = run(program("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}));
  EXPECT_EQ(output.standard_output, "out\n");
  EXPECT_EQ(output.standard_error, "err\n");
  EXPECT_EQ(output.status.code, 3);
  EXPECT_FALSE(output.status.success());
}

TEST(ProcessTest, CapturesOutputLargerThanAPipeOnBothStreamsAtOnce) {
  // The two streams are filled in turn with 300000 and 200000 bytes. Reading them only one after
  // the other could leave the child stuck on a full pipe.
  auto output = run(program("/bin/sh", {"-c",
                                        "head -c 300000 /dev/zero; head -c 200000 "
                                        "/dev/zero >&2"}));
  EXPECT_EQ(output.standard_output.size(), 300000u);
  EXPECT_EQ(output.standard_error.size(), 200000u);
}

TEST(ProcessTest, StandardInputIsTheNullDevice) {
  // The app's own standard input holds "q\n", yet cat prints nothing, so the child does not read
  // the app's input.
  StandardInputHolding input("q\n");
  auto output = run(program("/bin/cat", {}));
  EXPECT_EQ(output.standard_output, "");
}

TEST(ProcessTest, ExtraEnvironmentIsAddedAndReplacesTheAppsOwn) {
  ::setenv("PELQUIN_PROCESS_TEST", "old", 1);
  auto options = program("/usr/bin/env", {});
  options.extra_environment = {"PELQUIN_PROCESS_TEST=new", "PELQUIN_PROCESS_EXTRA=1"};
  auto output = run(std::move(options));
  ::unsetenv("PELQUIN_PROCESS_TEST");
  // The leading and trailing newlines make the search match a whole entry and not the tail of a
  // longer name.
  EXPECT_NE(output.standard_output.find("\nPELQUIN_PROCESS_TEST=new\n"), std::string::npos);
  EXPECT_NE(output.standard_output.find("\nPELQUIN_PROCESS_EXTRA=1\n"), std::string::npos);
  EXPECT_EQ(output.standard_output.find("PELQUIN_PROCESS_TEST=old"), std::string::npos);
  // PATH from the app's environment is still passed on, so the extra entries are added to it and
  // do not replace it.
  EXPECT_NE(output.standard_output.find("PATH="), std::string::npos);
}

TEST(ProcessTest, DescriptorsOfTheAppDoNotReachTheChild) {
  // dup2 copies the descriptor to 100 without close-on-exec, a number that is easy to spot in ls
  // output.
  int inheritable = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(dup2(inheritable, 100), 0);
  auto output = run(program("/bin/ls", {"/proc/self/fd"}));
  close(100);
  close(inheritable);
  EXPECT_EQ(output.standard_output.find("100"), std::string::npos) << output.standard_output;
}

TEST(ProcessTest, OnlyTheKeptDescriptorsReachTheChildUnderTheirNumbers) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "kept") << "kept bytes";
  std::ofstream(folder.path() / "other") << "other bytes";
  const int kept = open((folder.path() / "kept").c_str(), O_RDONLY | O_CLOEXEC);
  const int other = open((folder.path() / "other").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(kept, 3);
  ASSERT_GE(other, 3);
  // sh gets the two descriptor numbers as $0 and $1. Only the kept one can be read in the child;
  // the other gives "No such file".
  auto options = program("/bin/sh", {"-c", "cat /proc/self/fd/$0; cat /proc/self/fd/$1",
                                     std::to_string(kept), std::to_string(other)});
  options.kept_descriptors = {kept};
  auto output = run(std::move(options));
  // Keeping a descriptor for the child leaves the app's own descriptor with its close-on-exec
  // flag.
  EXPECT_EQ(fcntl(kept, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "only the child's copy is kept";
  close(kept);
  close(other);
  EXPECT_EQ(output.standard_output, "kept bytes");
  EXPECT_NE(output.standard_error.find("No such file"), std::string::npos) << output.standard_error;
}

TEST(ProcessTest, AProgramThatCannotStartIsAnOsError) {
  TemporaryFolder folder;
  auto missing = platform::Child::spawn(program((folder.path() / "missing").native(), {}));
  ASSERT_FALSE(missing);
  // A start failure is reported by spawn itself as an OS error, ENOENT for a missing program or
  // EACCES for a plain file, and not as an exit status.
  EXPECT_EQ(missing.error().code, ENOENT);

  std::ofstream(folder.path() / "plain") << "not a program";
  auto not_executable = platform::Child::spawn(program((folder.path() / "plain").native(), {}));
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error().code, EACCES);
}

TEST(ProcessTest, TryWaitDoesNotBlockAndSeesTheEnd) {
  TemporaryFolder folder;
  const auto hold = folder.path() / "hold";
  std::ofstream(hold) << "";
  auto child =
      spawn(program("/bin/sh", {"-c", "while [ -e \"$0\" ]; do sleep 0.05; done", hold.native()}));
  auto running = child.try_wait();
  ASSERT_TRUE(running);
  // While the child runs, try_wait succeeds with an empty result; after wait, it gives the stored
  // status.
  EXPECT_FALSE(running.value());
  std::filesystem::remove(hold);
  auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status.value().code, 0);
  auto after = child.try_wait();
  ASSERT_TRUE(after && after.value());
  EXPECT_TRUE(after.value()->success());
}

TEST(ProcessTest, BoundedWaitReturnsAsSoonAsTheChildEnds) {
  auto child = spawn(program("/bin/sleep", {"0.2"}));
  auto start = std::chrono::steady_clock::now();
  // The bound is 20 s, but the check allows only 10 s, so the wait must return when sleep ends and
  // not at the bound.
  auto ended = child.wait_for(20s);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended.value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(ProcessTest, BoundedWaitEndsAtItsTimeWhileTheChildRuns) {
  auto child = spawn(program("/bin/sleep", {"30"}));
  auto ended = child.wait_for(100ms);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended.value());
}

TEST(ProcessTest, KillEndsTheChildBySignal) {
  auto child = spawn(program("/bin/sleep", {"30"}));
  ASSERT_TRUE(child.kill());
  auto status = child.wait();
  ASSERT_TRUE(status);
  // A child ended by a signal has no exit code, and the signal field names SIGKILL.
  EXPECT_FALSE(status.value().code);
  EXPECT_EQ(status.value().signal, SIGKILL);
  EXPECT_TRUE(child.kill());  // once ended, no error
}

TEST(ProcessTest, AStopKillsTheChildOfARunToItsEnd) {
  struct Case {
    std::string what;
    std::string script;
    bool stop_at_once;
  };
  // The first two cases set the stop only after the tool's pid file appears, one with the tool's
  // stdout and stderr open and one with them closed (`exec >&- 2>&-`). The third sets the stop
  // before the run begins.
  const Case cases[] = {
      {"a child that keeps its streams open", "", false},
      {"a child that has closed its streams", "exec >&- 2>&-\n", false},
      {"a stop that holds before the start", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const auto tool = folder.path() / "tool";
    std::ofstream(tool) << "#!/bin/sh\n" << c.script << testing_support::HANG;
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const auto pid_file = folder.path() / "tool.pid";
    std::atomic<bool> stop{c.stop_at_once};
    std::thread stopper([&] {
      // The stopper thread waits for the pid file before setting the stop, so the stop lands while
      // the tool is running.
      if (!c.stop_at_once && testing_support::eventually([&] { return exists(pid_file); })) {
        stop = true;
      }
    });
    auto run = testing_support::returned_in_time(
        [&] { return platform::run_to_end(program(tool, {}), [&] { return stop.load(); }); },
        pid_file);
    stopper.join();
    ASSERT_FALSE(run);
    EXPECT_TRUE(platform::was_stopped(run.error()));
    // When the stop holds before the start there may be no pid file and no process to check.
    if (exists(pid_file)) {
      EXPECT_TRUE(process_gone(std::stoi(read_text(pid_file))));
    }
  }
}

TEST(ProcessTest, AChildObjectThatGoesAwayTakesItsProcessWithIt) {
  pid_t pid;
  {
    // The Child is destroyed at the end of this block, and its process must go with it.
    auto child = spawn(program("/bin/sleep", {"30"}));
    pid = child.id();
  }
  EXPECT_TRUE(process_gone(pid));
}

// Starts `sleep 30`, writes its id into the file and returns the child, kept running.
platform::Child sleeper_noted_in(const std::filesystem::path& pid_file) {
  auto child = spawn(program("/bin/sleep", {"30"}));
  std::ofstream(pid_file) << child.id();
  return child;
}

TEST(ProcessDeathTest, ANormalExitKillsLiveChildrenAndRemovesTemporaryPaths) {
  TemporaryFolder folder;
  const auto pid_file = folder.path() / "pid";
  const auto temporary = folder.path() / "partial.mp4";
  // EXPECT_EXIT runs the block in a separate process, and the checks afterwards look at what that
  // process's exit left behind.
  EXPECT_EXIT(
      {
        // Never destroyed, so that only the exit itself can end the child and remove the file.
        static auto* child = new platform::Child(sleeper_noted_in(pid_file));
        static auto* output = new platform::TemporaryPath(temporary);
        (void)child;
        (void)output;
        std::ofstream(temporary) << "partial";
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The sleeper's id was written to the file before the exit. The exit must have ended it and
  // removed the temporary file.
  EXPECT_TRUE(process_gone(std::stoi(read_text(pid_file))));
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

// Runs in a fresh process, started with only hang-ups ignored (as under nohup); it then ignores
// broken pipes and handles SIGUSR1 itself. Writes what a child finds on standard error.
void report_what_a_child_starts_with() {
  // Every signal is reset to its default to act like a fresh process, and then only SIGHUP is
  // ignored, as under nohup.
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  signal(SIGHUP, SIG_IGN);
  platform::end_cleanly_on_termination_signals();
  // Exec resets caught signals by itself, but ignored ones carry over. So the expected output,
  // where SIGPIPE is not ignored, shows the child was set back to the ignores the app started
  // with.
  signal(SIGPIPE, SIG_IGN);
  signal(
      SIGUSR1, +[](int) {});
  auto output =
      platform::run_to_end(program("/bin/cat", {"/proc/self/oom_score_adj", "/proc/self/status"}));
  if (!output) std::exit(2);
  std::fprintf(stderr, "%s", output.value().standard_output.c_str());
  std::exit(0);
}

// What was ignored at the start stays ignored; the app's own handlers and ignores are not
// handed on; and the child, not the app, is what the kernel ends first when memory runs out.
TEST(ProcessDeathTest, AChildKeepsOnlyTheIgnoresTheAppStartedWithAndGoesFirstOnMemoryShortage) {
  // The threadsafe style runs this test again in a freshly started test binary instead of forking
  // a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 1000 is the kernel's highest oom_score_adj. The SigIgn mask has only the bit for signal 1,
  // SIGHUP, and SigCgt has no bits set.
  EXPECT_EXIT(report_what_a_child_starts_with(), ::testing::ExitedWithCode(0),
              "1000\n.*SigIgn:\t0000000000000001\nSigCgt:\t0000000000000000\n");
}

TEST(ProcessDeathTest, AChildDiesWithTheAppWhenTheAppIsKilled) {
  TemporaryFolder folder;
  const auto pid_file = folder.path() / "pid";
  EXPECT_EXIT(
      {
        static auto* child = new platform::Child(sleeper_noted_in(pid_file));
        (void)child;
        ::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  const pid_t pid = std::stoi(read_text(pid_file));
  // The child ends some time after the app dies, so the test polls up to 100 times at 50 ms, about
  // 5 s in all.
  for (int tries = 0; tries < 100 && !process_gone(pid); ++tries) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(process_gone(pid));
}

}  // namespace
