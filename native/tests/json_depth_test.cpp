/*
 * Checks that json_nesting_depth gives the deepest bracket or brace nesting, skips brackets inside
 * strings (honouring escapes), ignores closers when nothing is open, and copes with 70,000 levels.
 */
#include "shell/core/json_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// For example, nested(2) is "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonNestingDepth, CountsBracketsOutsideStrings) {
  struct Case {
    std::string text;
    std::size_t depth;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"1e999", 0},
      {"[]", 1},
      {R"([{"a":[1]},{}])", 3},
      {R"({"a":"[[{{"})", 1},
      {R"(["\"[[", 2])", 1},
      {R"(["\\", [2]])", 2},
      {R"(["\\\"[["])", 1},
      {"]]]}[", 1},
      {"[[[", 3},
      {nested(70'000), 70'000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_nesting_depth(c.text), c.depth) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace shell
