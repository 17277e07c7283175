#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "commands/job_state.h"
#include "lib/dispatch.h"
#include "test_answers.h"

namespace testing_support {

// Calls a command the way the shell does; the recorder receives its answer.
inline void dispatch_to(AnswerRecorder& recorder, const std::string& command,
                        shell::Arguments arguments, shell::WindowHandle window) {
  shell::Invocation invocation{command, std::move(arguments), std::move(window), "main",
                               recorder.channel()};
  EXPECT_TRUE(lib::dispatch_command(invocation)) << command;
}

inline AnswerRecorder dispatch(const std::string& command, shell::Arguments arguments,
                               shell::WindowHandle window) {
  AnswerRecorder recorder;
  dispatch_to(recorder, command, std::move(arguments), std::move(window));
  return recorder;
}

// The call's one answer; a rejection saying so when none comes within the limit.
inline RecordedAnswer answer_of(const AnswerRecorder& recorder,
                                std::chrono::seconds limit = std::chrono::seconds(120)) {
  std::optional<RecordedAnswer> answer = recorder.wait(limit);
  if (!answer) {
    ADD_FAILURE() << "the call was not answered";
    return {shell::Outcome::Reject, "\"no answer\""};
  }
  EXPECT_EQ(recorder.count(), 1u);
  return *answer;
}

inline RecordedAnswer call(const std::string& command, shell::Arguments arguments,
                           shell::WindowHandle window) {
  return answer_of(dispatch(command, std::move(arguments), std::move(window)));
}

// Runs the stored job with the console captured: its summary, with its error lines in `errors`.
inline nlohmann::json run_stored_job(shell::WindowHandle window, std::string& errors) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto answer = call("start_compression", nlohmann::json::object(), std::move(window));
  testing::internal::GetCapturedStdout();
  errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.outcome, shell::Outcome::Resolve) << answer.json;
  return nlohmann::json::parse(answer.json);
}

// The JSON text of an error text, as a rejection carries it.
inline std::string rejection(const std::string& text) { return nlohmann::json(text).dump(); }

// No job, the default settings, no stop request.
inline void reset_process_state() {
  commands::pending_job().replace(std::nullopt);
  commands::current_settings().replace(commands::default_compression_settings());
  commands::clear_stop_request(commands::compression_cancel_requested);
  commands::clear_stop_request(commands::scan_cancel_requested);
}

// Waits until the condition holds; false when it still does not after the limit.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testing_support
