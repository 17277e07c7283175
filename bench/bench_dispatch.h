// The drivers' side of the command dispatcher: a window that counts the events it is given, and
// a call that waits for the command's answer.

#pragma once

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/dispatch.h"
#include "shell/core/invocation.h"
#include "shell/core/window.h"

namespace bench {

// Counts the events instead of delivering them; resolves resources under the base folder, and
// refuses them without one.
class CountingWindow : public shell::Window {
 public:
  CountingWindow() = default;
  explicit CountingWindow(std::filesystem::path base) : base_(std::move(base)) {}

  const std::string& label() const override { return label_; }

  base::Result<void> emit(std::string_view, std::string) override {
    ++events;
    return {};
  }

  base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path& relative) const override {
    if (!base_) return base::fail(std::string("no resources in the benchmark"));
    return *base_ / relative;
  }

  std::atomic<unsigned long> events{0};

 private:
  std::string label_ = "main";
  std::optional<std::filesystem::path> base_;
};

struct Answer {
  shell::Outcome outcome;
  std::string json;
};

// Dispatches the command and waits for its one answer.
inline Answer call(const std::string& command, nlohmann::json arguments,
                   shell::WindowHandle window) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answered = promise->get_future();
  shell::Invocation invocation{
      command, std::move(arguments), std::move(window), "main",
      shell::AnswerChannel([promise](shell::Outcome outcome, std::string json) {
        promise->set_value({outcome, std::move(json)});
      })};
  if (!lib::dispatch_command(invocation)) return {shell::Outcome::Reject, "\"not dispatched\""};
  return answered.get();
}

}  // namespace bench
