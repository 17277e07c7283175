#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// A wrong answer: says what was expected and stops the run, so that libFuzzer keeps the input.
[[noreturn]] inline void wrong(std::string_view what, std::string_view expected,
                               std::string_view actual) {
  std::fprintf(stderr, "wrong answer: %.*s\n  expected: %.*s\n  actual:   %.*s\n",
               static_cast<int>(what.size()), what.data(), static_cast<int>(expected.size()),
               expected.data(), static_cast<int>(actual.size()), actual.data());
  std::abort();
}

inline void check(bool holds, std::string_view what) {
  if (!holds) wrong(what, "true", "false");
}

inline void check_equal(std::string_view what, std::string_view expected, std::string_view actual) {
  if (expected != actual) wrong(what, expected, actual);
}

}  // namespace fuzz
