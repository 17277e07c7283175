/*
 * Checks how the `settings` argument of the setup_files_compression command is read into a
 * CompressionSettings. It can be given as an object with string fields quality, size and speed, or
 * as an array of exactly three strings in that order. Every failure comes back as one text: the
 * shared invalid-args prefix, then a reason that names the JSON kind and value found and the shape
 * expected. The object and array readers give the bare reason and the argument reader adds the
 * prefix. The shared text builders and the key lookup are also checked on their own.
 */
#include "commands/settings_argument.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/argument_errors.h"

namespace {

using commands::CompressionSettings;

// Every error from settings_argument_from_arguments starts with this text; the reasons in the
// tables below are compared after it.
const std::string PREFIX = "invalid args `settings` for command `setup_files_compression`: ";

// nlohmann::json::parse throws on text that is not JSON, so every case here is well-formed JSON
// and only the reader's own refusals are tested.
base::Result<CompressionSettings> read_settings(const std::string& arguments_json) {
  return commands::settings_argument_from_arguments("setup_files_compression",
                                                    nlohmann::json::parse(arguments_json));
}

// Valid other arguments, with the given settings member text (or none).
std::string arguments_with(const std::optional<std::string>& settings_json) {
  // The other arguments are always valid, so any error can only come from `settings`.
  std::string json = R"({"outFolderPath":"/tmp/out","filePaths":["/tmp/a.jpg"])";
  // With std::nullopt the key is left out entirely, which gives a different error from a key that
  // is present with a bad value.
  if (settings_json) json += R"(,"settings":)" + *settings_json;
  return json + "}";
}

// The table pins down the order of checks. In an object, a wrong type wins over a missing field,
// and type errors follow the object's key order, which nlohmann keeps sorted: in
// {"size":[],"speed":{}} the sequence under size is reported although quality is absent. In an
// array, elements are type-checked first, so [7,"reduced"] reports the integer rather than the
// short length. A fourth element gives a length error without being type-checked. A number one
// past the unsigned 64-bit range, 18446744073709551616, is read as floating point.
TEST(SettingsArgument, RejectedWithFullText) {
  const struct {
    std::optional<std::string> settings;
    std::string reason;
  } cases[] = {
      {"{}", "missing field `quality`"},
      {R"({"quality":"best","size":"original"})", "missing field `speed`"},
      {R"({"quality":"best","speed":"fast"})", "missing field `size`"},
      {R"({"speed":1,"quality":2})", "invalid type: integer `2`, expected a string"},
      {R"({"size":[],"speed":{}})", "invalid type: sequence, expected a string"},
      {R"({"speed":{}})", "invalid type: map, expected a string"},
      {R"({"quality":null,"size":"reduced","speed":"fast"})",
       "invalid type: null, expected a string"},
      {R"({"Quality":"best","size":"original","speed":"fast"})", "missing field `quality`"},
      {"[]", "invalid length 0, expected struct CompressionSettings with 3 elements"},
      {R"(["best"])", "invalid length 1, expected struct CompressionSettings with 3 elements"},
      {R"(["best","original"])",
       "invalid length 2, expected struct CompressionSettings with 3 elements"},
      {R"(["best","original","fast","fast"])",
       "invalid length 4, expected fewer elements in array"},
      {R"(["best","original","fast",7])", "invalid length 4, expected fewer elements in array"},
      {R"(["best","original",false,"fast"])", "invalid type: boolean `false`, expected a string"},
      {R"(["best",5,"fast"])", "invalid type: integer `5`, expected a string"},
      {R"([1.5,"reduced","fast"])", "invalid type: floating point `1.5`, expected a string"},
      {R"([7,"reduced"])", "invalid type: integer `7`, expected a string"},
      {"null", "invalid type: null, expected struct CompressionSettings"},
      {"true", "invalid type: boolean `true`, expected struct CompressionSettings"},
      {"false", "invalid type: boolean `false`, expected struct CompressionSettings"},
      {"-12", "invalid type: integer `-12`, expected struct CompressionSettings"},
      {"-0", "invalid type: integer `0`, expected struct CompressionSettings"},
      {"18446744073709551615",
       "invalid type: integer `18446744073709551615`, expected struct CompressionSettings"},
      {"-9223372036854775808",
       "invalid type: integer `-9223372036854775808`, expected struct CompressionSettings"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e19`, expected struct "
       "CompressionSettings"},
      {"1e2", "invalid type: floating point `100.0`, expected struct CompressionSettings"},
      {"2.0", "invalid type: floating point `2.0`, expected struct CompressionSettings"},
      {"-0.0", "invalid type: floating point `-0.0`, expected struct CompressionSettings"},
      {"1.5e-7", "invalid type: floating point `1.5e-7`, expected struct CompressionSettings"},
      {R"("great")", R"(invalid type: string "great", expected struct CompressionSettings)"},
      {R"("say \"x\" \\ \n\u0001")",
       R"(invalid type: string "say \"x\" \\ \n\u{1}", expected struct CompressionSettings)"},
      {std::nullopt, "command setup_files_compression missing required key settings"},
  };
  for (const auto& c : cases) {
    // A case without settings is labelled "(absent)" in the failure trace.
    SCOPED_TRACE(c.settings.value_or("(absent)"));
    const auto result = read_settings(arguments_with(c.settings));
    // ASSERT ends the whole test at the first case that unexpectedly succeeds, so error() is read
    // only on a failed result.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), PREFIX + c.reason);
  }
}

TEST(SettingsArgument, Accepted) {
  const struct {
    std::string settings;
    CompressionSettings expected;
  } cases[] = {
      {R"({"quality":"best","size":"original","speed":"fast"})", {"best", "original", "fast"}},
      {R"({"a":1,"quality":"best","size":"original","speed":"fast","zz":null,"Size":5})",
       {"best", "original", "fast"}},
      {R"(["good","reduced","ultra-fast"])", {"good", "reduced", "ultra-fast"}},
      {R"({"quality":"","size":"","speed":""})", {"", "", ""}},
      {R"(["","",""])", {"", "", ""}},
      {R"({"quality":"x\"y","size":"caf\u00e9","speed":"any text"})",
       {"x\"y", "caf\xc3\xa9", "any text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const auto result = read_settings(arguments_with(c.settings));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), c.expected);
  }
}

// Arguments that are not an object are treated as lacking the key, so null, an array and even the
// string "settings" all get the missing-key reason.
TEST(SettingsArgument, ArgumentsThatAreNotAnObjectLackTheKey) {
  for (const std::string arguments : {"null", "[1,2,3]", R"("settings")"}) {
    const auto result = read_settings(arguments);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              PREFIX + "command setup_files_compression missing required key settings");
  }
}

// Arguments given as raw bytes instead of JSON get their own reason, even when the bytes spell
// `{}`.
TEST(SettingsArgument, BytesPayload) {
  const auto result = commands::settings_argument_from_arguments(
      "setup_files_compression", std::vector<std::uint8_t>{'{', '}'});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), PREFIX +
                                "command setup_files_compression expected a value for key settings "
                                "but the IPC call used a bytes payload");
}

// settings_argument_from_invoke reads the invocation's arguments field, so reassigning that field
// and reading again gives the new result, with the same prefix.
TEST(SettingsArgument, ReadsFromTheInvocation) {
  shell::Invocation invocation{
      "setup_files_compression",
      nlohmann::json::parse(arguments_with(R"(["best","original","fast"])")),
      nullptr,
      "main",
      shell::AnswerChannel([](shell::Outcome, std::string) {}),
  };
  const auto accepted = commands::settings_argument_from_invoke(invocation);
  ASSERT_TRUE(accepted.ok());
  EXPECT_EQ(accepted.value(), (CompressionSettings{"best", "original", "fast"}));

  invocation.arguments = nlohmann::json::parse(arguments_with("{}"));
  const auto rejected = commands::settings_argument_from_invoke(invocation);
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error(), PREFIX + "missing field `quality`");
}

// The object and array readers return the reason alone; only the argument-level reader adds
// PREFIX.
TEST(SettingsArgument, ReadersGiveBareMessages) {
  const auto from_object = commands::compression_settings_from_object(nlohmann::json::object());
  ASSERT_FALSE(from_object.ok());
  EXPECT_EQ(from_object.error(), "missing field `quality`");

  const auto from_array = commands::compression_settings_from_array(nlohmann::json::array());
  ASSERT_FALSE(from_array.ok());
  EXPECT_EQ(from_array.error(),
            "invalid length 0, expected struct CompressionSettings with 3 elements");
}

// invalid_args_text takes the key, then the command, then the reason. find_argument returns a
// pointer to the value and matches the key's case exactly, so "folderpath" misses "folderPath".
TEST(ArgumentErrors, SharedTexts) {
  EXPECT_EQ(
      commands::invalid_args_text("folderPath", "get_folder_size",
                                  commands::missing_key_reason("get_folder_size", "folderPath")),
      "invalid args `folderPath` for command `get_folder_size`: command get_folder_size "
      "missing required key folderPath");
  EXPECT_EQ(commands::invalid_type_reason(nlohmann::json(42), "a string"),
            "invalid type: integer `42`, expected a string");
  EXPECT_EQ(commands::invalid_type_reason(nlohmann::json("a/b"), "a sequence"),
            R"(invalid type: string "a/b", expected a sequence)");

  const shell::Arguments arguments = nlohmann::json::parse(R"({"folderPath":"/x"})");
  const auto found = commands::find_argument(arguments, "scan_folder", "folderPath");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found.value(), "/x");
  const auto missing = commands::find_argument(arguments, "scan_folder", "folderpath");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "command scan_folder missing required key folderpath");
}

}  // namespace
