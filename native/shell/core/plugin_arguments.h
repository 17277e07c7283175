#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace shell {

// Reading a plug-in call's arguments by key, and writing its JSON answers.

// The value under the key, or null when it is missing or null, or the arguments are no object.
const nlohmann::json* argument_value(const nlohmann::json& arguments, std::string_view key);
// The text under the key; fails when it is missing or not a text.
base::Result<std::string> text_argument(const nlohmann::json& arguments, std::string_view key);
// The text under the key, or nothing when it is missing or null.
base::Result<std::optional<std::string>> optional_text(const nlohmann::json& arguments,
                                                       std::string_view key);
// The list of texts under the key.
base::Result<std::vector<std::string>> text_list_argument(const nlohmann::json& arguments,
                                                          std::string_view key);
// Path texts, read as texts and refused when they hold a NUL, at which C interfaces would cut
// the path short.
base::Result<std::string> path_argument(const nlohmann::json& arguments, std::string_view key);
base::Result<std::optional<std::string>> optional_path(const nlohmann::json& arguments,
                                                       std::string_view key);
base::Result<std::vector<std::string>> path_list_argument(const nlohmann::json& arguments,
                                                          std::string_view key);
// The whole number (zero or more) under the key.
base::Result<std::uint64_t> number_argument(const nlohmann::json& arguments, std::string_view key);
// The whole number under the key, or nothing when it is missing or null.
base::Result<std::optional<std::uint64_t>> optional_number(const nlohmann::json& arguments,
                                                           std::string_view key);
// The boolean under the key, or the fallback when it is missing or null.
bool flag(const nlohmann::json& arguments, std::string_view key, bool fallback = false);
// The object under the key, or an empty one.
const nlohmann::json& object_argument(const nlohmann::json& arguments, std::string_view key);

// Compact JSON text; invalid UTF-8 in texts becomes U+FFFD.
std::string json_text(const nlohmann::json& value);
// A path as a JSON text value.
std::string path_json(const std::filesystem::path& path);

}  // namespace shell
