// A signal that ends the app mid-encode ends the tool and removes the drafts and temporary
// folders first.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "command_calls.h"
#include "commands/compression_job.h"
#include "commands/job_state.h"
#include "platform/process.h"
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

}  // namespace
