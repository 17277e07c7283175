/*
 * Tests path_argument, optional_path and path_list_argument. These read a path, an optional path
 * or a list of paths from a JSON arguments object and refuse any path holding a NUL character,
 * with an error that names the argument. Each table row pairs the arguments with the expected
 * error text.
 */
#include "shell/core/plugin_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

using namespace std::string_literals;
using nlohmann::json;

constexpr const char* NUL_IN_PATH =
    "invalid argument `path`: expected a path without NUL characters";

TEST(PluginPathArguments, RefuseANulAndNameTheArgument) {
  struct Case {
    json arguments;
    std::string error;  // empty: read as sent
  };
  // The `s` suffix makes std::string literals, so an embedded `\0` is kept; a plain literal would
  // end at it. A NUL is refused wherever it stands: in the middle, alone, or at the end.
  const std::vector<Case> cases = {
      {{{"path", "/tmp/a"}}, ""},
      {{{"path", "/tmp/a\0/../etc"s}}, NUL_IN_PATH},
      {{{"path", "\0"s}}, NUL_IN_PATH},
      {{{"path", "/tmp/a\0"s}}, NUL_IN_PATH},
      {{{"path", 7}}, "invalid argument `path`: expected a text"},
      {json::object(), "invalid argument `path`: expected a text"},
  };
  for (const auto& c : cases) {
    auto path = path_argument(c.arguments, "path");
    // A success becomes "" so it can be compared with the error column, and the dumped arguments
    // label a failing row.
    EXPECT_EQ(path.ok() ? "" : path.error(), c.error) << c.arguments.dump();
    // On success the path comes back exactly as the JSON held it.
    if (path) EXPECT_EQ(path.value(), c.arguments["path"]);
  }
}

TEST(PluginPathArguments, RefuseANulInAnOptionalPath) {
  // A null value is a success holding no path, not an error.
  EXPECT_FALSE(optional_path({{"defaultPath", nullptr}}, "defaultPath").value().has_value());
  EXPECT_EQ(optional_path({{"defaultPath", "/home"}}, "defaultPath").value(), "/home");
  auto nul = optional_path({{"defaultPath", "/home\0/x"s}}, "defaultPath");
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error(), "invalid argument `defaultPath`: expected a path without NUL characters");
}

TEST(PluginPathArguments, RefuseAListWithANulInAnyPath) {
  const std::string nul_error =
      "invalid argument `paths`: expected a list of paths without NUL characters";
  struct Case {
    json paths;
    std::string error;
  };
  // An empty list is accepted. One NUL in any element refuses the whole list, and a non-text
  // element gives a different message.
  const std::vector<Case> cases = {
      {json::array({"/a", "b"}), ""},
      {json::array(), ""},
      {json::array({"/a", "b\0c"s}), nul_error},
      {json::array({"\0"s}), nul_error},
      {json::array({"/a", 1}), "invalid argument `paths`: expected a list of texts"},
  };
  for (const auto& c : cases) {
    auto paths = path_list_argument({{"paths", c.paths}}, "paths");
    EXPECT_EQ(paths.ok() ? "" : paths.error(), c.error) << c.paths.dump();
    // Converting the result back to a JSON array checks both the contents and the order.
    if (paths) EXPECT_EQ(json(paths.value()), c.paths);
  }
}

}  // namespace
}  // namespace shell
