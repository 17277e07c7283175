// A signal that ends the app mid-encode ends the tool and removes the drafts and temporary
// folders first.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_calls.h"
#include "commands/compression_job.h"
#include "commands/job_state.h"
#include "platform/process.h"
#include "platform/standard_streams.h"
#include "platform/temporary_path.h"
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
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// The exit status of the process, waiting for its end for at most 30 seconds.
int status_at_end(pid_t process) {
  int status = 0;
  if (!eventually([&] { return waitpid(process, &status, WNOHANG) == process; }, 30s)) {
    ADD_FAILURE() << "the app did not end";
    kill(process, SIGKILL);
    waitpid(process, &status, 0);
  }
  return status;
}

TEST(TerminationSignals, EndTheToolAndRemoveDraftsAndTemporaryFoldersBeforeTheExit) {
  struct Case {
    std::vector<int> sent;  // in this order, at once
    std::set<int> statuses;
    int ignored_at_start = 0;
  };
  const Case cases[] = {
      {{SIGTERM}, {128 + SIGTERM}},
      {{SIGINT}, {128 + SIGINT}},
      {{SIGHUP}, {128 + SIGHUP}},
      // A second signal during the clean-up changes nothing; either may be the one taken.
      {{SIGTERM, SIGHUP}, {128 + SIGTERM, 128 + SIGHUP}},
      // As under nohup: the hang-up is not one, and the next signal ends the app.
      {{SIGHUP, SIGTERM}, {128 + SIGTERM}, SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.sent.front()));
    TemporaryFolder folder;
    const fs::path temporary = folder.path() / "tmp";
    const fs::path out = folder.path() / "out";
    const fs::path photo = folder.path() / "in" / "50% off.jpg";
    fs::create_directories(temporary);
    make_file(photo, 300000);
    StandInTools tools;
    tools.write("ffmpeg.exe", std::string(FIND_OUTPUT) + "printf partial > \"$output\"\n" + HANG);

    const pid_t app = fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
      setenv("TMPDIR", temporary.c_str(), 1);
      for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        signal(number, number == c.ignored_at_start ? SIG_IGN : SIG_DFL);
      }
      platform::end_cleanly_on_termination_signals();
      // A private folder of the kind the duration query of a name holding "%" makes.
      auto links = platform::create_temporary_folder("pelquin-");
      if (!links) _exit(1);
      commands::pending_job().replace(commands::PendingJob{
          out.native(), {{photo.native(), (out / "50% off.jpg").native(), 300000, false, false}}});
      (void)commands::compression_job(tools.window());
      _exit(0);
    }
    const fs::path pid_file = tools.resources() / "ffmpeg.exe.pid";
    if (!eventually([&] { return fs::exists(pid_file); }, 30s)) ADD_FAILURE() << "no encoder";
    // What a plain end would leave: the draft with the encoder's bytes, and the private folder.
    ASSERT_EQ(names_in(out).size(), 1u);
    EXPECT_EQ(names_in(out).begin()->rfind(".pelquin-", 0), 0u);
    EXPECT_EQ(names_in(temporary).size(), 1u);

    for (int number : c.sent) kill(app, number);
    const int status = status_at_end(app);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(c.statuses.contains(WEXITSTATUS(status))) << WEXITSTATUS(status);
    EXPECT_EQ(names_in(out), std::set<std::string>());
    EXPECT_EQ(names_in(temporary), std::set<std::string>());
    EXPECT_TRUE(process_gone(tools.pid("ffmpeg.exe")));
  }
}

// Started with standard streams closed, the hand-over pipe may take their numbers; what the app
// then writes to those streams is no signal, and the app lives on until one comes.
TEST(TerminationSignals, OnlyASignalEndsTheAppWhateverItsStreamsAreAtStart) {
  const std::vector<std::vector<int>> cases = {{0, 1}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    SCOPED_TRACE(closed.size() == 3
                     ? "all three"
                     : std::to_string(closed[0]) + " and " + std::to_string(closed[1]));
    int alive[2];
    ASSERT_EQ(pipe(alive), 0);
    const pid_t app = fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
      close(alive[0]);
      for (int stream : closed) close(stream);
      platform::end_cleanly_on_termination_signals();
      for (int stream : {0, 1, 2}) {
        ssize_t ignored = write(stream, "The OS is linux\n", 16);
        (void)ignored;
      }
      std::this_thread::sleep_for(300ms);
      if (write(alive[1], "a", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(alive[1]);
    char byte = 0;
    EXPECT_EQ(read(alive[0], &byte, 1), 1);
    close(alive[0]);
    int status = 0;
    EXPECT_EQ(waitpid(app, &status, WNOHANG), 0) << "the app ended itself: " << status;
    kill(app, SIGTERM);
    status = status_at_end(app);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  }
}

// What the null device takes the place of, by the streams closed at start.
TEST(StandardStreams, TheNullDeviceTakesThePlaceOfEachClosedOne) {
  const std::vector<std::vector<int>> cases = {{0, 1}, {1, 2}, {0, 1, 2}, {0}, {2}};
  for (const auto& closed : cases) {
    const pid_t app = fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
      // The open ones are pipes, so that they differ from the null device.
      int ends[2];
      if (pipe(ends) != 0) _exit(2);
      for (int stream : {0, 1, 2}) dup2(stream == 0 ? ends[0] : ends[1], stream);
      close(ends[0]);
      close(ends[1]);
      for (int stream : closed) close(stream);
      platform::open_closed_standard_streams();
      for (int stream : {0, 1, 2}) {
        std::error_code unreadable;
        const bool is_null =
            fs::read_symlink("/proc/self/fd/" + std::to_string(stream), unreadable) == "/dev/null";
        const bool was_closed = std::find(closed.begin(), closed.end(), stream) != closed.end();
        if (unreadable || is_null != was_closed) _exit(10 + stream);
      }
      const int next = open("/dev/null", O_RDONLY);
      _exit(next > 2 ? 0 : 3);
    }
    const int status = status_at_end(app);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << closed.size() << " closed, first " << closed[0];
  }
}

}  // namespace
