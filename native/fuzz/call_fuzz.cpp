// The bridge's call parser fed arbitrary page text, often repeated into deep nesting. It never
// crashes, refuses exactly the calls nested deeper than the limit, and otherwise answers as a
// model built on the JSON reader says; what it accepts is walked recursively as handlers do.
//
// Input: the first byte N, then the text. When N is odd the text is split at its first NUL into
// an opening and a closing part, each repeated (N / 2) * 64 times, so that "[" and "]", or
// "{\"a\":[" and "]}", become thousands of valid levels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "shell/core/bridge_protocol.h"

namespace {

using nlohmann::json;

constexpr std::size_t REPEAT_UNIT = 64;
const std::string TOO_DEEP = "the call nests deeper than 256 levels";

std::string message_of(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) return std::string(rest);
  const auto split = std::min(rest.find('\0'), rest.size());
  const auto opening = rest.substr(0, split);
  const auto closing = rest.substr(std::min(split + 1, rest.size()));
  const std::size_t times = (data[0] >> 1) * REPEAT_UNIT;
  std::string message;
  for (std::size_t i = 0; i < times; ++i) message += opening;
  for (std::size_t i = 0; i < times; ++i) message += closing;
  return message;
}

// How deeply the reader nests while it reads the text. A value read back can be shallower: of
// two members with one key, only the last is kept.
struct DepthOfReading : nlohmann::json_sax<json> {
  std::size_t depth = 0, deepest = 0;

  bool open() {
    deepest = std::max(deepest, ++depth);
    return true;
  }
  bool close() {
    --depth;
    return true;
  }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool key(string_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

std::size_t depth_of(const std::string& message) {
  DepthOfReading reading;
  json::sax_parse(message, &reading);
  return reading.deepest;
}

std::size_t openers(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += c == '[' || c == '{';
  return count;
}

void check_refusal(const std::string& message, const std::string& error) {
  auto parsed = json::parse(message, nullptr, false);
  // The reader stops at a NUL; the bridge refuses such text whole.
  if (parsed.is_discarded() || message.find('\0') != std::string::npos) {
    if (error == TOO_DEEP) {
      fuzz::check(openers(message) > shell::MAX_CALL_DEPTH, "refused as deep with few brackets");
    } else {
      fuzz::check(error.starts_with("the call is not valid JSON: "), "invalid JSON says so");
    }
    return;
  }
  if (depth_of(message) > shell::MAX_CALL_DEPTH)
    return fuzz::check_equal("deep call", TOO_DEEP, error);
  if (!parsed.is_object())
    return fuzz::check_equal("no object", "the call is not a JSON object", error);
  fuzz::check_equal("no command", "the call names no command", error);
  fuzz::check(!parsed.contains("cmd") || !parsed["cmd"].is_string(),
              "refused a call with a command");
}

void check_call(const std::string& message, const shell::Call& call) {
  fuzz::check(message.find('\0') == std::string::npos, "accepted text holding a NUL");
  auto parsed = json::parse(message, nullptr, false);
  fuzz::check(!parsed.is_discarded() && parsed.is_object(), "accepted what is no JSON object");
  fuzz::check(depth_of(message) <= shell::MAX_CALL_DEPTH, "accepted a deep call");
  fuzz::check_equal("command", parsed["cmd"].get<std::string>(), call.command);
  auto expected = parsed.contains("args") ? parsed["args"] : json::object();
  fuzz::check(expected == call.arguments, "arguments as sent");
  // What the event plug-in does with a payload.
  fuzz::check(!call.arguments.dump(-1, ' ', false, json::error_handler_t::replace).empty(),
              "arguments dump");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string message = message_of(data, size);
  auto call = shell::parse_call(message);
  if (call) {
    check_call(message, call.value());
  } else {
    check_refusal(message, call.error());
  }
  return 0;
}
