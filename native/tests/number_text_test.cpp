/*
 * Checks commands::parse_number and the white-space helpers. parse_number accepts only a signed
 * decimal with optional fraction and exponent, or inf, infinity and nan in any case. The expected
 * doubles must match down to the sign bit, and any other text, even with one surrounding space,
 * must be refused. trim_white_space and first_word must treat Unicode white space, not only ASCII,
 * as separators.
 */
#include "commands/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(NumberSyntaxTest, AcceptsSignDigitsFractionExponentAndTheThreeWords) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"12", 12.0},          {"-20.5", -20.5},       {"+3", 3.0},          {"0.00012", 0.00012},
      {"1e3", 1000.0},       {"1.5E-2", 0.015},      {"2e+2", 200.0},      {".5", 0.5},
      {"5.", 5.0},           {"-0", -0.0},           {"007", 7.0},         {"inf", infinity},
      {"-inf", -infinity},   {"Infinity", infinity}, {"+INF", infinity},   {"1e400", infinity},
      {"-1e400", -infinity}, {"1e-400", 0.0},        {"12345.6", 12345.6},
  };
  for (const auto& c : cases) {
    auto parsed = commands::parse_number(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
    // -0.0 == 0.0 holds, so without this check a "-0" read as positive zero would pass.
    EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value)) << c.text;
  }
  for (const char* nan : {"nan", "NaN", "-nan", "NAN"}) {
    auto parsed = commands::parse_number(nan);
    ASSERT_TRUE(parsed) << nan;
    EXPECT_TRUE(std::isnan(*parsed)) << nan;
  }
}

TEST(NumberSyntaxTest, RejectsEverythingElse) {
  for (const char* text :
       {"",        " ",         "-",      "+",   ".",     "e5",    "1e",          "1e+",  "1.2.3",
        " 1",      "1 ",        "1 000",  "1,5", "1,000", "12dB",  "-20.5 dB",    "0x10", "in",
        "infinit", "infinityy", "nan(1)", "--1", "+-1",   "1_000", "\xEF\xBC\x91"}) {
    // Quoted in the failure message so empty and blank cases stay visible.
    EXPECT_FALSE(commands::parse_number(text)) << '"' << text << '"';
  }
}

TEST(WhiteSpaceTest, TrimsAndSplitsAtUnicodeWhiteSpace) {
  // U+3000, U+00A0 and U+2009 around and inside; tabs and line breaks.
  const std::string text =
      "\xE3\x80\x80\t -20.5\xC2\xA0"
      "dB\xE2\x80\x89\r\n";
  EXPECT_EQ(commands::trim_white_space(text),
            "-20.5\xC2\xA0"
            "dB");
  // Leading white space is skipped; the word ends at the next Unicode white space, here the
  // no-break space.
  EXPECT_EQ(commands::first_word(text), "-20.5");
  EXPECT_EQ(commands::first_word(" \t\n"), "");
  EXPECT_EQ(commands::trim_white_space("\xC3\xA9"), "\xC3\xA9");  // é is no white space
}

}  // namespace
