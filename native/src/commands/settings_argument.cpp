#include "commands/settings_argument.h"

#include <array>
#include <optional>

#include "commands/argument_errors.h"

namespace commands {

namespace {

constexpr std::string_view kSettingsKey = "settings";
constexpr std::string_view kExpectedRecord = "struct CompressionSettings";
constexpr std::string_view kExpectedText = "a string";

// The three fields, in ascending byte order of their names, which is also declaration order.
constexpr std::array<std::string_view, 3> kFieldNames = {"quality", "size", "speed"};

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

shell::Result<CompressionSettings> read_settings_value(const nlohmann::json& value) {
  if (value.is_array()) return compression_settings_from_array(value);
  if (value.is_object()) return compression_settings_from_object(value);
  return shell::fail(invalid_type_reason(value, kExpectedRecord));
}

}  // namespace

shell::Result<CompressionSettings> compression_settings_from_object(const nlohmann::json& object) {
  // Members are met in ascending byte order of their keys and only the three field names are
  // looked at, so checking the fields in name order finds the same first type error.
  CompressionSettings settings;
  std::array<bool, 3> met{};
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    const auto member = object.find(kFieldNames[i]);
    if (member == object.end()) continue;
    if (!member->is_string()) return shell::fail(invalid_type_reason(*member, kExpectedText));
    field_of(settings, i) = member->get<std::string>();
    met[i] = true;
  }
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (!met[i]) return shell::fail("missing field `" + std::string(kFieldNames[i]) + "`");
  }
  return settings;
}

shell::Result<CompressionSettings> compression_settings_from_array(const nlohmann::json& array) {
  CompressionSettings settings;
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (i >= array.size()) {
      return shell::fail("invalid length " + std::to_string(array.size()) +
                         ", expected struct CompressionSettings with 3 elements");
    }
    const nlohmann::json& element = array[i];
    if (!element.is_string()) return shell::fail(invalid_type_reason(element, kExpectedText));
    field_of(settings, i) = element.get<std::string>();
  }
  if (array.size() > kFieldNames.size()) {
    return shell::fail("invalid length " + std::to_string(array.size()) +
                       ", expected fewer elements in array");
  }
  return settings;
}

shell::Result<CompressionSettings> settings_argument_from_arguments(
    std::string_view command, const shell::Arguments& arguments) {
  auto value = find_argument(arguments, command, kSettingsKey);
  auto settings = value ? read_settings_value(*value.value())
                        : shell::Result<CompressionSettings>(shell::fail(value.error()));
  if (!settings) return shell::fail(invalid_args_text(kSettingsKey, command, settings.error()));
  return settings;
}

shell::Result<CompressionSettings> settings_argument_from_invoke(
    const shell::Invocation& invocation) {
  return settings_argument_from_arguments(invocation.command, invocation.arguments);
}

}  // namespace commands
