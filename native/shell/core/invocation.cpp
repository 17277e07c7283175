/*
 * Implements the one-shot answer channel. settle_ holds the callback until the first answer takes
 * it out with std::exchange, after which later answers do nothing. A channel destroyed or
 * overwritten while still holding the callback rejects with a fixed text.
 */
#include "shell/core/invocation.h"

#include <utility>

namespace shell {

AnswerChannel::AnswerChannel(Settle settle) : settle_(std::move(settle)) {}

AnswerChannel::AnswerChannel(AnswerChannel&& other) noexcept
    : settle_(std::exchange(other.settle_, nullptr)) {}

AnswerChannel& AnswerChannel::operator=(AnswerChannel&& other) noexcept {
  if (this != &other) {
    // The channel being overwritten settles its own call first, so that call is not lost.
    if (settle_) reject_text("the command ended without an answer");
    settle_ = std::exchange(other.settle_, nullptr);
  }
  return *this;
}

AnswerChannel::~AnswerChannel() {
  if (settle_) reject_text("the command ended without an answer");
}

void AnswerChannel::resolve(std::string json) { answer(Outcome::Resolve, std::move(json)); }

void AnswerChannel::reject_text(const std::string& text) {
  reject(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AnswerChannel::reject(std::string json) { answer(Outcome::Reject, std::move(json)); }

void AnswerChannel::answer(Outcome outcome, std::string json) {
  if (!settle_) return;
  auto settle = std::exchange(settle_, nullptr);
  settle(outcome, std::move(json));
}

}  // namespace shell
