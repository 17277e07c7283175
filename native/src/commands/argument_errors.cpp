/*
 * Builds the error texts for command arguments and finds a key in a call's arguments.
 * find_argument yields either the JSON member or a bare reason, which a caller wraps with
 * invalid_args_text. describe_json_value and invalid_type_reason describe a value of the wrong
 * type.
 */
#include "commands/argument_errors.h"

#include <variant>

#include "commands/json_writer.h"
#include "shell/core/debug_text.h"

namespace commands {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  // For key "path" and command "open", this starts "invalid args `path` for command `open`: " and
  // then adds the reason.
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text += command;
  text += " missing required key ";
  text += key;
  return text;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text += command;
  text += " expected a value for key ";
  text += key;
  text += " but the IPC call used a bytes payload";
  return text;
}

std::string invalid_type_reason(const nlohmann::json& found, std::string_view expected) {
  std::string text = "invalid type: " + describe_json_value(found) + ", expected ";
  text += expected;
  return text;
}

std::string describe_json_value(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      // Floating values are formatted by f64_text rather than std::to_string.
      return "floating point `" + f64_text(value.get<double>()) + "`";
    case Type::string:
      return "string " + shell::debug_quoted(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    case Type::discarded:
      // A discarded value falls through to "unit value".
      break;
  }
  return "unit value";
}

base::Result<const nlohmann::json*> find_argument(const shell::Arguments& arguments,
                                                  std::string_view command, std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&arguments);
  // Raw bytes fail first, before any key is looked for.
  if (json == nullptr) return base::fail(bytes_payload_reason(command, key));
  // Arguments that are JSON but not an object give the same missing-key reason as an absent key.
  if (!json->is_object()) return base::fail(missing_key_reason(command, key));
  const auto member = json->find(key);
  if (member == json->end()) return base::fail(missing_key_reason(command, key));
  // The pointer refers into the caller's arguments and is valid only while those arguments live.
  return &*member;
}

}  // namespace commands
