/*
 * Checks how lib::dispatch_command routes commands. Names that only resemble a command are refused
 * and left unanswered. The two stop commands set only their own cancel flag and resolve with null,
 * however often they are sent and whatever arguments they carry. The asynchronous commands are
 * accepted and answered exactly once. Each call gets its own AnswerRecorder, whose channel is
 * placed in the Invocation, so each call's answers and their count can be checked.
 */
#include "lib/dispatch.h"

#include <gtest/gtest.h>

#include "commands/job_state.h"
#include "test_answers.h"
#include "test_window.h"

namespace {

using shell::Outcome;
using testing_support::AnswerRecorder;

shell::Invocation make_invocation(const std::string& name, AnswerRecorder& recorder,
                                  nlohmann::json arguments = nlohmann::json::object()) {
  return shell::Invocation{name, std::move(arguments),
                           std::make_shared<testing_support::RecordingWindow>(), "main",
                           recorder.channel()};
}

// Both cancel flags are process-wide, so a test that sets them clears both before it starts and
// after it ends.
void clear_flags() {
  commands::clear_stop_request(commands::scan_cancel_requested);
  commands::clear_stop_request(commands::compression_cancel_requested);
}

TEST(DispatchCommand, NearMissesAreNotHandledAndStayUnanswered) {
  // A different case, a trailing space, a cut-short name and the empty name must all miss.
  for (const char* name : {"Scan_folder", "scan_folder ", "scan_folde", "Stop_compression",
                           "stop_compression ", "stop_", "", "nope"}) {
    AnswerRecorder recorder;
    auto invocation = make_invocation(name, recorder);
    EXPECT_FALSE(lib::dispatch_command(invocation)) << name;
    EXPECT_FALSE(invocation.answer.answered()) << name;
    EXPECT_EQ(invocation.command, name);
    EXPECT_EQ(recorder.count(), 0u) << name;
  }
}

TEST(DispatchCommand, StopsSetOnlyTheirOwnFlagAndAnswerNullEveryTime) {
  struct Case {
    const char* name;
    std::atomic<bool>* own;
    std::atomic<bool>* other;
  };
  for (auto [name, own, other] : {Case{"stop_folder_scan", &commands::scan_cancel_requested,
                                       &commands::compression_cancel_requested},
                                  Case{"stop_compression", &commands::compression_cancel_requested,
                                       &commands::scan_cancel_requested}}) {
    clear_flags();
    // A second stop, sent while the flag is already set, must still be answered once and must
    // leave the other flag alone.
    for (int repeat = 0; repeat < 2; ++repeat) {
      AnswerRecorder recorder;
      // One argument has the wrong type and another is unknown, which shows that arguments do not
      // change a stop's answer.
      auto invocation = make_invocation(name, recorder, {{"folderPath", 12}, {"junk", true}});
      EXPECT_TRUE(lib::dispatch_command(invocation)) << name;
      auto answer = recorder.wait();
      ASSERT_TRUE(answer) << name;
      EXPECT_EQ(answer->outcome, Outcome::Resolve);
      EXPECT_EQ(answer->json, "null");
      EXPECT_EQ(recorder.count(), 1u);
      EXPECT_TRUE(commands::stop_requested(*own)) << name;
      EXPECT_FALSE(commands::stop_requested(*other)) << name;
    }
  }
  clear_flags();
}

TEST(DispatchCommand, AsynchronousCommandsAreHandledAndAnsweredOnce) {
  commands::pending_job().replace(std::nullopt);  // no job left by another test is run
  for (const char* name :
       {"scan_folder", "get_folder_size", "setup_files_compression", "start_compression"}) {
    AnswerRecorder recorder;
    // An array where an object would be expected: even a malformed call must be accepted and
    // answered exactly once.
    auto invocation = make_invocation(name, recorder, nlohmann::json::array({1, 2}));
    EXPECT_TRUE(lib::dispatch_command(invocation)) << name;
    ASSERT_TRUE(recorder.wait()) << name;
    EXPECT_EQ(recorder.count(), 1u) << name;
  }
}

}  // namespace
