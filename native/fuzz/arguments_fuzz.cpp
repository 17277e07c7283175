// The argument readers of the commands fed arbitrary call arguments: the settings reader, and
// the text and text-list readers behind get_folder_size, scan_folder and setup_files_compression.
// Every answer is compared with a model written from the rules of the error texts.
//
// Input: the first byte picks raw bytes (odd) or JSON arguments (even); the rest is the payload.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/argument_errors.h"
#include "commands/command_wrappers.h"
#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/settings_argument.h"
#include "fuzz_check.h"
#include "shell/core/invocation.h"

namespace {

using commands::CompressionSettings;
using nlohmann::json;

// ---- The model -------------------------------------------------------------------------------

// An argument read by the model: the value, or the reason it cannot be read.
struct Lookup {
  // Points into the arguments' own JSON, so it is valid only while those arguments live; null
  // whenever reason is set.
  const json* value = nullptr;
  // Empty when value was found; otherwise the exact text the reader is expected to give before
  // wrapping.
  std::string reason;
};

// A bytes payload gets its own reason; JSON that is not an object, or lacks the key, reads as
// missing. Example: JSON [1] with key settings for command x gives "command x missing required key
// settings".
Lookup look_up(const shell::Arguments& arguments, const std::string& command,
               const std::string& key) {
  if (std::holds_alternative<std::vector<std::uint8_t>>(arguments)) {
    return {nullptr, "command " + command + " expected a value for key " + key +
                         " but the IPC call used a bytes payload"};
  }
  const json& object = std::get<json>(arguments);
  // Only objects are searched, so a key inside an array or string is never found.
  if (object.is_object()) {
    if (auto member = object.find(key); member != object.end()) return {&*member, ""};
  }
  return {nullptr, "command " + command + " missing required key " + key};
}

// Code points of valid UTF-8 (the JSON reader only makes valid text).
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  // The lead byte alone decides how many bytes the code point takes.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise four.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead: 0x7F >> 2 = 0x1F, >> 3 = 0x0F, >> 4 = 0x07.
    // Example: "é" is C3 A9; 0xC3 & 0x1F = 3.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    // Each continuation byte adds six bits: 3 << 6 | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (text[i + k] & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

// Encodes one code point back to UTF-8, the inverse of code_points. Example: 0xE9 gives 0xC0 | 3 =
// 0xC3, then 0x80 | 0x29 = 0xA9.
std::string utf8(char32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// The debug form of a text: quoted, quote and backslash escaped, control characters escaped.
std::string debug_form(std::string_view text) {
  std::string out = "\"";
  // Works on code points, not bytes, so a multi-byte letter is copied whole and never escaped byte
  // by byte.
  for (char32_t point : code_points(text)) {
    switch (point) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(point));
          out += escape;
        } else {
          out += utf8(point);
        }
    }
  }
  return out + "\"";
}

// Floats go through commands::f64_text, the same number writer under test elsewhere, so a float's
// text matches whatever that writer prints. Binary and other types give "?".
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + commands::f64_text(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + debug_form(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "?";
  }
}

// Example: integer 5 where a string was wanted gives "invalid type: integer `5`, expected a
// string".
std::string type_error(const json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

// Example: key settings, command x, reason R gives "invalid args `settings` for command `x`: R".
std::string wrapped(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

using Expected = std::variant<CompressionSettings, std::string>;

// Index 0 is quality, 1 is size, any other index speed.
std::string& field(CompressionSettings& settings, int index) {
  return index == 0 ? settings.quality : index == 1 ? settings.size : settings.speed;
}

// Elements are checked in order, so an earlier bad element wins over a short length: ["a", 1]
// reports the integer, not length 2. Too many elements are reported only after all three read:
// four strings give "invalid length 4, expected fewer elements in array"; [] gives invalid length
// 0.
Expected settings_from_array(const json& array) {
  CompressionSettings settings;
  const std::size_t length = array.size();
  for (int i = 0; i < 3; ++i) {
    if (static_cast<std::size_t>(i) >= length) {
      return "invalid length " + std::to_string(length) +
             ", expected struct CompressionSettings with 3 elements";
    }
    if (!array[i].is_string()) return type_error(array[i], "a string");
    field(settings, i) = array[i].get<std::string>();
  }
  if (length > 3) {
    return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
  }
  return settings;
}

// Visits every member in ascending byte order of the keys, as the rules say.
Expected settings_from_object(const json& object) {
  // The default JSON object keeps keys sorted, so items() runs in ascending key order. Keys other
  // than the three names are ignored.
  static const std::string names[] = {"quality", "size", "speed"};
  CompressionSettings settings;
  bool met[3] = {false, false, false};
  // The first type error met in key order is returned, even when a field is also missing:
  // {"speed": 1} reports the integer, not the missing quality.
  for (const auto& [key, value] : object.items()) {
    for (int i = 0; i < 3; ++i) {
      if (key != names[i]) continue;
      if (!value.is_string()) return type_error(value, "a string");
      field(settings, i) = value.get<std::string>();
      met[i] = true;
    }
  }
  // Missing fields are reported only after every member was checked, first in the order quality,
  // size, speed.
  for (int i = 0; i < 3; ++i) {
    if (!met[i]) return "missing field `" + names[i] + "`";
  }
  return settings;
}

// A value that is neither array nor object fails with the struct name as the expectation. Example:
// null for command x gives "invalid args `settings` for command `x`: invalid type: null, expected
// struct CompressionSettings".
Expected expected_settings(const shell::Arguments& arguments, const std::string& command) {
  const Lookup found = look_up(arguments, command, "settings");
  // Starts with the look-up reason, so a bytes payload or a missing key is wrapped the same way as
  // a bad value.
  std::string reason = found.reason;
  if (found.value) {
    const json& value = *found.value;
    Expected read = value.is_array()    ? settings_from_array(value)
                    : value.is_object() ? settings_from_object(value)
                                        : Expected(type_error(value, "struct CompressionSettings"));
    if (std::holds_alternative<CompressionSettings>(read)) return read;
    reason = std::get<std::string>(read);
  }
  return wrapped("settings", command, reason);
}

// The error text of one path text, or nothing when it reads.
std::optional<std::string> path_error(const json& value, const std::string& command,
                                      const std::string& key) {
  // The type is checked before the content; an empty string reads.
  if (!value.is_string()) return wrapped(key, command, type_error(value, "a string"));
  if (value.get_ref<const std::string&>().find('\0') != std::string::npos) {
    return wrapped(key, command, "a path must not hold a NUL character");
  }
  return std::nullopt;
}

// The error text of a path argument, or nothing when it reads.
std::optional<std::string> text_error(const shell::Arguments& arguments, const std::string& command,
                                      const std::string& key) {
  // Shares look_up with the settings model, so the bytes and missing-key texts match there too.
  const Lookup found = look_up(arguments, command, key);
  if (!found.value) return wrapped(key, command, found.reason);
  return path_error(*found.value, command, key);
}

std::optional<std::string> text_list_error(const shell::Arguments& arguments,
                                           const std::string& command, const std::string& key) {
  const Lookup found = look_up(arguments, command, key);
  if (!found.value) return wrapped(key, command, found.reason);
  // Element errors are wrapped with the list's key; the first bad element wins, and an empty list
  // reads.
  if (!found.value->is_array()) {
    return wrapped(key, command, type_error(*found.value, "a sequence"));
  }
  for (const json& element : *found.value) {
    if (auto error = path_error(element, command, key)) return error;
  }
  return std::nullopt;
}

// ---- Driving the code ------------------------------------------------------------------------

struct Answers {
  // Guards received, which the answer channel may fill from another thread.
  std::mutex mutex;
  // Notified after each answer, for the timed wait of an accepted set-up.
  std::condition_variable changed;
  // Answers in arrival order, each with its outcome and JSON text.
  std::vector<std::pair<shell::Outcome, std::string>> received;
};

// Calls the wrapper the way the dispatcher does and collects its answers.
std::shared_ptr<Answers> call(void (*wrapper)(shell::Invocation), const std::string& command,
                              const shell::Arguments& arguments) {
  // Shared so the channel callback, which holds its own copy, and the caller can both reach it
  // however long either lives.
  auto answers = std::make_shared<Answers>();
  shell::AnswerChannel channel([answers](shell::Outcome outcome, std::string json) {
    std::lock_guard lock(answers->mutex);
    answers->received.emplace_back(outcome, std::move(json));
    answers->changed.notify_all();
  });
  // The channel is moved into the invocation; the wrapper answers through it.
  wrapper(shell::Invocation{command, arguments, nullptr, "main", std::move(channel)});
  // Returned at once; an accepted call may still answer later.
  return answers;
}

std::string rejection_text(const std::string& answer_json) {
  // Parsed without exceptions; text that does not parse is discarded, is no string and fails the
  // check below.
  const json text = json::parse(answer_json, nullptr, false);
  fuzz::check(text.is_string(), "a rejection carries a JSON string");
  return text.get<std::string>();
}

// An argument failure is answered at once, exactly once, with that text.
void check_refused(void (*wrapper)(shell::Invocation), const std::string& command,
                   const shell::Arguments& arguments, const std::string& expected) {
  // The count is checked the moment the wrapper returns, so a refusal sent later, or sent twice,
  // fails.
  auto answers = call(wrapper, command, arguments);
  std::lock_guard lock(answers->mutex);
  fuzz::check(answers->received.size() == 1, "an argument failure is answered at once, once");
  fuzz::check(answers->received[0].first == shell::Outcome::Reject, "the answer is a failure");
  fuzz::check_equal(command + " answer", expected, rejection_text(answers->received[0].second));
}

void check_settings_reader(const shell::Arguments& arguments) {
  // A second, made-up command name shows that the name is carried into each text rather than
  // fixed.
  for (const std::string command : {"setup_files_compression", "x"}) {
    const Expected expected = expected_settings(arguments, command);
    const auto read = commands::settings_argument_from_arguments(command, arguments);
    // Either the model and the reader both refuse with the same text, or both accept the same
    // three fields.
    if (const auto* text = std::get_if<std::string>(&expected)) {
      fuzz::check(!read, "the settings are refused");
      fuzz::check_equal("settings error", *text, read.error());
    } else {
      fuzz::check(read.ok(), "the settings are accepted");
      fuzz::check(read.value() == std::get<CompressionSettings>(expected), "the settings read");
    }
  }
}

// A set-up whose arguments all read, with no files: the body runs and stores what was read.
void check_accepted_setup(const shell::Arguments& arguments) {
  // Only reached when every argument read, which rules out a bytes payload.
  const json& object = std::get<json>(arguments);
  auto answers = call(commands::setup_files_compression, "setup_files_compression", arguments);
  std::unique_lock lock(answers->mutex);
  // The body may answer from another thread after the call returns, so the wait is bounded rather
  // than immediate.
  if (!answers->changed.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return !answers->received.empty(); })) {
    fuzz::wrong("setup_files_compression", "an answer", "none within 60 s");
  }
  // Known to be a string: text_error passed for this key.
  const std::string& folder = object["outFolderPath"].get_ref<const std::string&>();
  // Example: "/out" must resolve, "out" or "" must reject.
  const bool absolute = !folder.empty() && folder.front() == '/';
  // Only the first answer is judged.
  const auto& [outcome, answer] = answers->received[0];
  fuzz::check((outcome == shell::Outcome::Resolve) == absolute,
              "a set-up with an absolute folder and no files succeeds, any other fails");
  if (outcome != shell::Outcome::Resolve) return;
  // Success carries JSON null.
  fuzz::check_equal("set-up answer", "null", answer);
  // Both stored copies must hold what was read: the folder as sent, no files, and the settings of
  // the model.
  const auto stored = commands::pending_job().copy();
  fuzz::check(stored && stored->output_folder == folder && stored->files.empty(), "stored job");
  // Known to read: check_wrappers passed the settings before calling here.
  const auto settings = expected_settings(arguments, "setup_files_compression");
  fuzz::check(commands::current_settings().copy() == std::get<CompressionSettings>(settings),
              "stored settings");
}

void check_wrappers(const shell::Arguments& arguments) {
  using Wrapper = void (*)(shell::Invocation);
  for (auto [wrapper, command] :
       {std::pair<Wrapper, std::string>{commands::get_folder_size, "get_folder_size"},
        std::pair<Wrapper, std::string>{commands::scan_folder, "scan_folder"}}) {
    // A readable folder path would start a walk of that folder: only refusals are driven.
    if (auto error = text_error(arguments, command, "folderPath")) {
      // The expected text comes from the model, not from the wrapper.
      check_refused(wrapper, command, arguments, *error);
    }
  }

  const std::string setup = "setup_files_compression";
  // The model checks outFolderPath, then filePaths, then settings, and the first failure is the
  // expected answer, so the wrapper must read in that order too.
  std::optional<std::string> error = text_error(arguments, setup, "outFolderPath");
  if (!error) error = text_list_error(arguments, setup, "filePaths");
  if (!error) {
    const Expected settings = expected_settings(arguments, setup);
    if (const auto* text = std::get_if<std::string>(&settings)) error = *text;
  }
  // Refused calls stop here; accepted ones are driven only without files.
  if (error) return check_refused(commands::setup_files_compression, setup, arguments, *error);
  // With files the body would read the disk and run the media tools.
  if (std::get<json>(arguments)["filePaths"].empty()) check_accepted_setup(arguments);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte and is skipped.
  if (size == 0) return 0;
  shell::Arguments arguments;
  // Odd first byte: the remaining bytes, even none, are sent as a bytes payload.
  if (data[0] % 2 == 1) {
    arguments = std::vector<std::uint8_t>(data + 1, data + size);
  } else {
    // Parsed without exceptions; text that is not JSON is skipped, so every JSON value, not just
    // objects, reaches the checks.
    json parsed = json::parse(data + 1, data + size, nullptr, false);
    if (parsed.is_discarded()) return 0;
    arguments = std::move(parsed);
  }
  // The settings reader is checked alone first, then through the wrappers.
  check_settings_reader(arguments);
  check_wrappers(arguments);
  return 0;
}
