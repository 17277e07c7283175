#pragma once

#include <chrono>
#include <condition_variable>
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
  shell::AnswerChannel channel() {
    return shell::AnswerChannel([state = state_](shell::Outcome outcome, std::string json) {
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

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedAnswer> answers;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testing_support
