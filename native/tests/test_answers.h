#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/invocation.h"

namespace testing_support {

struct RecordedAnswer {
  shell::Outcome outcome;
  std::string json;
};

// Collects the answers of one call, for tests that drive commands the way the shell does.
class AnswerRecorder {
 public:
  AnswerRecorder() = default;
  // `on_answer` runs on the answering thread as each answer comes, before it is recorded.
  explicit AnswerRecorder(std::function<void()> on_answer) : on_answer_(std::move(on_answer)) {}

  shell::AnswerChannel channel() {
    return shell::AnswerChannel(
        [state = state_, on_answer = on_answer_](shell::Outcome outcome, std::string json) {
          if (on_answer) on_answer();
          std::lock_guard lock(state->mutex);
          state->answers.push_back({outcome, std::move(json)});
          state->changed.notify_all();
        });
  }

  // The first answer, waiting for it up to the limit.
  std::optional<RecordedAnswer> wait(std::chrono::seconds limit = std::chrono::seconds(60)) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, limit, [&] { return !state_->answers.empty(); }))
      return std::nullopt;
    return state_->answers.front();
  }

  std::size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.size();
  }

  // True once no channel of this recorder is left, so that no answer can come any more. (A copy
  // of the recorder counts as a channel.)
  bool closed() const { return state_.use_count() == 1; }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedAnswer> answers;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::function<void()> on_answer_;
};

}  // namespace testing_support
