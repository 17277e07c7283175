#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "shell/core/window.h"

namespace shell {

// How an answer settles the page's promise: resolve with a JSON value, or reject with one.
enum class Outcome { Resolve, Reject };

using Settle = std::function<void(Outcome outcome, std::string json)>;

// The one answer a call gets. The first answer wins; a channel dropped unanswered rejects the
// call, so that no page promise waits for ever.
class AnswerChannel {
 public:
  explicit AnswerChannel(Settle settle);
  AnswerChannel(AnswerChannel&& other) noexcept;
  AnswerChannel& operator=(AnswerChannel&& other) noexcept;
  AnswerChannel(const AnswerChannel&) = delete;
  AnswerChannel& operator=(const AnswerChannel&) = delete;
  ~AnswerChannel();

  // Success, carried as JSON text.
  void resolve(std::string json);
  // Failure with an error text, carried as a JSON string.
  void reject_text(const std::string& text);
  // Failure with any JSON value.
  void reject(std::string json);

  bool answered() const { return !settle_; }

 private:
  void answer(Outcome outcome, std::string json);
  Settle settle_;
};

// The call's arguments: a JSON value (normally an object keyed by argument name) or raw bytes.
using Arguments = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Invocation {
  std::string command;
  Arguments arguments;
  WindowHandle window;
  std::string webview_label;
  AnswerChannel answer;
};

// Handles one application command; false when the name is not one of its own.
using CommandHandler = bool (*)(Invocation& invocation);

}  // namespace shell
