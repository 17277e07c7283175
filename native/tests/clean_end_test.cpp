// The app's clean end, as a closed window runs it after the main loop: the running tool ends, no
// further file or tool is started, the drafts and temporary folders go, and the process exits
// with the status given, even when a body never notices the stop.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "command_calls.h"
#include "commands/compression_job.h"
#include "commands/folder_scan.h"
#include "commands/job_state.h"
#include "lib/run_app.h"
#include "platform/exit_registry.h"
#include "shell/core/task_runtime.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::eventually;
using testing_support::FIND_OUTPUT;
using testing_support::HANG;
using testing_support::make_file;
using testing_support::names_in;
using testing_support::process_gone;
using testing_support::read_text;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// Each start of the tool adds a line to "<tool>.starts".
constexpr const char* COUNT_START = "echo started >> \"$0.starts\"\n";

std::size_t starts_of(const StandInTools& tools, const std::string& tool) {
  std::string lines = read_text(tools.resources() / (tool + ".starts"));
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
}

int status_at_end(pid_t process) {
  int status = 0;
  if (!eventually([&] { return waitpid(process, &status, WNOHANG) == process; }, 30s)) {
    ADD_FAILURE() << "the app did not end";
    kill(process, SIGKILL);
    waitpid(process, &status, 0);
  }
  return status;
}

// How the app ends: as when its window has closed, or by an exit() from its main thread (as a
// library's own end does).
void end_as_a_closed_window() { platform::clean_up_and_exit_now(0); }
void end_by_exit() { std::exit(7); }

// Runs `work` as a blocking body in a child process, waits until `running` holds, then ends the
// child by `end` (as the app does when its window has closed unless told). Gives the child's
// exit status.
int end_while_running(const std::function<void()>& work, const std::function<bool()>& running,
                      const fs::path& temporary, void (*end)() = end_as_a_closed_window) {
  int go[2];
  if (pipe(go) != 0) return -1;
  const pid_t app = fork();
  if (app < 0) return -1;
  if (app == 0) {
    close(go[1]);
    setenv("TMPDIR", temporary.c_str(), 1);
    lib::stop_work_at_exit();
    // The parent's runtime has no threads here.
    auto* runtime = new shell::TaskRuntime(1);
    runtime->spawn_blocking<int>(
        [&work] {
          work();
          return 0;
        },
        [](base::Result<int>) {});
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    end();
  }
  close(go[0]);
  if (!eventually(running, 30s)) ADD_FAILURE() << "the work did not get going";
  if (write(go[1], "x", 1) != 1) ADD_FAILURE() << "the app was not told to end";
  close(go[1]);
  return status_at_end(app);
}

TEST(CleanEnd, EndsTheEncoderStartsNoFurtherFileAndLeavesNoDraft) {
  struct Case {
    const char* name;
    void (*end)();
    int status;
  };
  for (const Case& c :
       {Case{"a closed window", end_as_a_closed_window, 0}, Case{"an exit()", end_by_exit, 7}}) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const fs::path temporary = folder.path() / "tmp";
    const fs::path out = folder.path() / "out";
    fs::create_directories(temporary);
    const fs::path first = folder.path() / "in" / "first.jpg";
    const fs::path second = folder.path() / "in" / "second.jpg";
    make_file(first, 300000);
    make_file(second, 300000);
    StandInTools tools;
    tools.write("ffmpeg.exe",
                std::string(COUNT_START) + FIND_OUTPUT + "printf partial > \"$output\"\n" + HANG);
    commands::pending_job().replace(commands::PendingJob{
        out.native(),
        {{first.native(), (out / "first.jpg").native(), 300000, false, false},
         {second.native(), (out / "second.jpg").native(), 300000, false, false}}});

    const int status = end_while_running(
        [&] { (void)commands::compression_job(tools.window()); },
        [&] { return tools.noted_pid("ffmpeg.exe") && names_in(out).size() == 1; }, temporary,
        c.end);
    commands::reset_job_state();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_TRUE(process_gone(tools.pid("ffmpeg.exe")));
    EXPECT_EQ(starts_of(tools, "ffmpeg.exe"), 1u);
    EXPECT_EQ(names_in(out), std::set<std::string>());
    EXPECT_EQ(names_in(temporary), std::set<std::string>());
  }
}

// Runs in a fresh process with nothing to end: the exit goes on as usual (a handler made before
// the clean end's runs after it, as a sanitizer's leak check does), and nothing is started from
// then on.
void exit_with_nothing_to_end() {
  std::atexit(+[] {
    std::fprintf(stderr, "earlier handler ran; ending: %d\n", platform::app_is_ending());
  });
  platform::prepare_exit_clean_up();
  std::exit(3);
}

TEST(CleanEndDeathTest, AnExitWithNothingToEndGoesOnAsUsual) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_with_nothing_to_end(), ::testing::ExitedWithCode(3),
              "earlier handler ran; ending: 1");
}

TEST(CleanEnd, EndsTheScansDurationQueryAndLeavesNothing) {
  TemporaryFolder folder;
  const fs::path temporary = folder.path() / "tmp";
  fs::create_directories(temporary);
  const fs::path trip = folder.path() / "Trip";
  make_file(trip / "50% first.mp4", 1000);
  make_file(trip / "50% second.mp4", 1000);
  StandInTools tools;
  tools.write("mediainfo.exe", std::string(COUNT_START) + HANG);

  const int status =
      end_while_running([&] { (void)commands::scan_folder_job(tools.window(), trip.native()); },
                        [&] { return tools.noted_pid("mediainfo.exe"); }, temporary);

  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(process_gone(tools.pid("mediainfo.exe")));
  EXPECT_EQ(starts_of(tools, "mediainfo.exe"), 1u);
  EXPECT_EQ(names_in(temporary), std::set<std::string>());
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"Trip", "tmp"}));
}

// The wait for the work is bounded: a body that never looks at the flags does not hold up the end.
TEST(CleanEnd, ExitsThoughABodyNeverNotices) {
  TemporaryFolder folder;
  const fs::path temporary = folder.path() / "tmp";
  fs::create_directories(temporary);
  const fs::path started = folder.path() / "started";
  const int status = end_while_running(
      [&] {
        make_file(started, 0);
        std::this_thread::sleep_for(600s);
      },
      [&] { return fs::exists(started); }, temporary);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
