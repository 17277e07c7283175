/*
 * Reads typed values out of a plug-in call's JSON arguments and writes JSON answer text. Every
 * reader looks up its key through argument_value, so a missing key, a null value and a non-object
 * argument all look the same. The readers then check the JSON type and fail with one message form,
 * "invalid argument `KEY`: expected ...". The path readers wrap the text readers and add a NUL
 * check. The optional readers give an empty optional only for an absent or null value and still
 * fail on a wrong type, while flag and object_argument never fail and fall back instead.
 */
#include "shell/core/plugin_arguments.h"

#include "platform/path_text.h"

namespace shell {
namespace {

// Builds the refusal text shared by every reader: key "path" with expected "a text" gives "invalid
// argument `path`: expected a text".
base::Failure<std::string> invalid(std::string_view key, std::string_view expected) {
  return base::fail("invalid argument `" + std::string(key) + "`: expected " +
                    std::string(expected));
}

constexpr std::string_view NUL_FREE_PATH = "a path without NUL characters";

}  // namespace

const nlohmann::json* argument_value(const nlohmann::json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  auto found = arguments.find(key);
  // Treating a null value like a missing key lets a page send {"key": null} for an optional
  // argument.
  return found == arguments.end() || found->is_null() ? nullptr : &*found;
}

base::Result<std::string> text_argument(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = argument_value(arguments, key);
  // Fails both when the key is missing and when its value is a number, list or any other non-text.
  if (!value || !value->is_string()) return invalid(key, "a text");
  return value->get<std::string>();
}

base::Result<std::optional<std::string>> optional_text(const nlohmann::json& arguments,
                                                       std::string_view key) {
  const auto* value = argument_value(arguments, key);
  // Only absence yields the empty optional; a value of another type is still an error, not a
  // silent default.
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return invalid(key, "a text");
  return std::optional(value->get<std::string>());
}

base::Result<std::vector<std::string>> text_list_argument(const nlohmann::json& arguments,
                                                          std::string_view key) {
  const auto* value = argument_value(arguments, key);
  if (!value || !value->is_array()) return invalid(key, "a list of texts");
  std::vector<std::string> texts;
  for (const auto& item : *value) {
    // One non-text item fails the whole list, and the texts gathered so far are dropped.
    if (!item.is_string()) return invalid(key, "a list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

base::Result<std::string> path_argument(const nlohmann::json& arguments, std::string_view key) {
  auto text = text_argument(arguments, key);
  // A failure from text_argument passes through unchanged, so the NUL check runs only on a text
  // that was actually read.
  if (text && platform::holds_nul(text.value())) return invalid(key, NUL_FREE_PATH);
  return text;
}

base::Result<std::optional<std::string>> optional_path(const nlohmann::json& arguments,
                                                       std::string_view key) {
  auto text = optional_text(arguments, key);
  // Checks only when a text is present, so an absent path stays an empty optional.
  if (text && text.value() && platform::holds_nul(*text.value()))
    return invalid(key, NUL_FREE_PATH);
  return text;
}

base::Result<std::vector<std::string>> path_list_argument(const nlohmann::json& arguments,
                                                          std::string_view key) {
  auto texts = text_list_argument(arguments, key);
  if (!texts) return texts;
  for (const auto& text : texts.value()) {
    // The message names the list's key but not which entry held the NUL.
    if (platform::holds_nul(text)) return invalid(key, "a list of paths without NUL characters");
  }
  return texts;
}

base::Result<std::uint64_t> number_argument(const nlohmann::json& arguments, std::string_view key) {
  const auto* value = argument_value(arguments, key);
  // is_number_unsigned refuses negative numbers and floats: 3 passes, while -1 and 3.0 fail.
  if (!value || !value->is_number_unsigned()) return invalid(key, "a whole number");
  return value->get<std::uint64_t>();
}

base::Result<std::optional<std::uint64_t>> optional_number(const nlohmann::json& arguments,
                                                           std::string_view key) {
  // Presence is checked first so that absence is not an error; the type check and its message are
  // left to number_argument.
  if (!argument_value(arguments, key)) return std::optional<std::uint64_t>();
  auto number = number_argument(arguments, key);
  if (!number) return base::fail(std::move(number).error());
  return std::optional(number.value());
}

bool flag(const nlohmann::json& arguments, std::string_view key, bool fallback) {
  const auto* value = argument_value(arguments, key);
  // A value of the wrong type, such as the text "true", also gives the fallback rather than an
  // error.
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

const nlohmann::json& object_argument(const nlohmann::json& arguments, std::string_view key) {
  // A function-local static, so the returned reference stays valid after the call.
  static const nlohmann::json EMPTY = nlohmann::json::object();
  const auto* value = argument_value(arguments, key);
  return value && value->is_object() ? *value : EMPTY;
}

std::string json_text(const nlohmann::json& value) {
  // No indentation (-1) and no escaping to ASCII (false); the replace handler swaps invalid UTF-8
  // for U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string path_json(const std::filesystem::path& path) {
  // The path's text goes out as a quoted, escaped JSON string value.
  return json_text(platform::path_text(path));
}

}  // namespace shell
