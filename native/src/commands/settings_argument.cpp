/*
 * Reads a command's compression settings argument, given either as a JSON object keyed by field
 * name or as a JSON array in field order, and reports the first problem in the reader's wording.
 * settings_argument_from_arguments finds the argument, read_settings_value chooses a reader by the
 * JSON kind, and any failure is wrapped with the argument and command names. FIELD_NAMES and
 * field_of use the same index, so the array position, the object key and the struct member line
 * up.
 */
#include "commands/settings_argument.h"

#include <array>
#include <optional>

#include "commands/argument_errors.h"

namespace commands {

namespace {

constexpr std::string_view SETTINGS_KEY = "settings";
constexpr std::string_view EXPECTED_RECORD = "struct CompressionSettings";
constexpr std::string_view EXPECTED_TEXT = "a string";

// The three fields, in ascending byte order of their names, which is also declaration order.
constexpr std::array<std::string_view, 3> FIELD_NAMES = {"quality", "size", "speed"};

// Indexes 0 and 1 give quality and size; any other index gives speed, and the callers pass only 0
// to 2.
std::string& field_of(CompressionSettings& settings, std::size_t index) {
  switch (index) {
    case 0:
      return settings.quality;
    case 1:
      return settings.size;
    default:
      return settings.speed;
  }
}

base::Result<CompressionSettings> read_settings_value(const nlohmann::json& value) {
  if (value.is_array()) return compression_settings_from_array(value);
  if (value.is_object()) return compression_settings_from_object(value);
  return base::fail(invalid_type_reason(value, EXPECTED_RECORD));
}

}  // namespace

base::Result<CompressionSettings> compression_settings_from_object(const nlohmann::json& object) {
  // Members are met in ascending byte order of their keys and only the three field names are
  // looked at, so checking the fields in name order finds the same first type error.
  CompressionSettings settings;
  // Missing fields are reported only after every field present has had its type checked, so a
  // wrong type is reported ahead of an absent field.
  std::array<bool, 3> met{};
  for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
    const auto member = object.find(FIELD_NAMES[i]);
    if (member == object.end()) continue;
    if (!member->is_string()) return base::fail(invalid_type_reason(*member, EXPECTED_TEXT));
    field_of(settings, i) = member->get<std::string>();
    met[i] = true;
  }
  for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
    // The first missing field in name order is the one named: an object that holds only "size"
    // fails on `quality`.
    if (!met[i]) return base::fail("missing field `" + std::string(FIELD_NAMES[i]) + "`");
  }
  return settings;
}

base::Result<CompressionSettings> compression_settings_from_array(const nlohmann::json& array) {
  CompressionSettings settings;
  for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
    // Earlier elements have their types checked first: ["a", 1] fails on the number, while ["a"]
    // fails on its length of 1.
    if (i >= array.size()) {
      return base::fail("invalid length " + std::to_string(array.size()) +
                        ", expected struct CompressionSettings with 3 elements");
    }
    const nlohmann::json& element = array[i];
    if (!element.is_string()) return base::fail(invalid_type_reason(element, EXPECTED_TEXT));
    field_of(settings, i) = element.get<std::string>();
  }
  // Extra elements are reported only after the first three have passed, so a type error among
  // those three is reported first.
  if (array.size() > FIELD_NAMES.size()) {
    return base::fail("invalid length " + std::to_string(array.size()) +
                      ", expected fewer elements in array");
  }
  return settings;
}

base::Result<CompressionSettings> settings_argument_from_arguments(
    std::string_view command, const shell::Arguments& arguments) {
  auto value = find_argument(arguments, command, SETTINGS_KEY);
  // A failed lookup and a bad value both end in the same wrapped text.
  auto settings = value ? read_settings_value(*value.value())
                        : base::Result<CompressionSettings>(base::fail(value.error()));
  if (!settings) return base::fail(invalid_args_text(SETTINGS_KEY, command, settings.error()));
  return settings;
}

base::Result<CompressionSettings> settings_argument_from_invoke(
    const shell::Invocation& invocation) {
  return settings_argument_from_arguments(invocation.command, invocation.arguments);
}

}  // namespace commands
