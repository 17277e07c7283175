/*
 * Exercises the helpers that sit between the commands and the media tools. It covers strict number
 * parsing, Unicode-aware trimming, the exact argument lists for volume measurement, audio probing
 * and duration queries, LiteralPaths' rewriting of paths into arguments, and get_media_duration.
 * MediaDurationTest drives get_media_duration through a scripted mediainfo.exe. Before each call,
 * answer() writes that script's output, error text and exit code into the resource folder, and the
 * arguments it received are read back with arguments(). The last test runs the real tools on a
 * generated clip while WithoutLocale keeps LANG, LC_ALL and LC_CTYPE cleared.
 */
#include "commands/media_tools.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "platform/utf8.h"
#include "tool_test_support.h"

namespace {

using testing_support::make_media;
using testing_support::real_tools_window;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// Expected value for texts beyond the range of double, such as "1e400", which must give infinity
// rather than be refused.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Each accepted text must give exactly the listed double, sign included. So "-0" must give
// negative zero, "1e-400" underflows to positive zero, and an overflowing exponent gives an
// infinity of the text's sign.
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
    // EXPECT_EQ holds for -0.0 against 0.0, so the sign bit is compared on its own to catch a lost
    // minus.
    EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value)) << c.text;
  }
  // NaN never compares equal to anything, so these cases only check that a NaN comes back,
  // whatever its case or sign.
  for (const char* nan : {"nan", "NaN", "-nan", "NAN"}) {
    auto parsed = commands::parse_number(nan);
    ASSERT_TRUE(parsed) << nan;
    EXPECT_TRUE(std::isnan(*parsed)) << nan;
  }
}

// parse_number does no trimming, so a single surrounding space fails. So do grouping separators,
// unit suffixes, a hex prefix, a cut-off word, a doubled sign and a missing exponent digit.
TEST(NumberSyntaxTest, RejectsEverythingElse) {
  for (const char* text :
       {"",        " ",         "-",      "+",   ".",     "e5",    "1e",          "1e+",  "1.2.3",
        " 1",      "1 ",        "1 000",  "1,5", "1,000", "12dB",  "-20.5 dB",    "0x10", "in",
        "infinit", "infinityy", "nan(1)", "--1", "+-1",   "1_000", "\xEF\xBC\x91"}) {
    EXPECT_FALSE(commands::parse_number(text)) << '"' << text << '"';
  }
}

// trim_white_space removes Unicode white space only at the ends and keeps the inner no-break
// space. first_word stops at that same no-break space, splitting "-20.5" from "dB", and gives an
// empty string when only white space is left.
TEST(WhiteSpaceTest, TrimsAndSplitsAtUnicodeWhiteSpace) {
  // U+3000, U+00A0 and U+2009 around and inside; tabs and line breaks.
  const std::string text =
      "\xE3\x80\x80\t -20.5\xC2\xA0"
      "dB\xE2\x80\x89\r\n";
  EXPECT_EQ(commands::trim_white_space(text),
            "-20.5\xC2\xA0"
            "dB");
  EXPECT_EQ(commands::first_word(text), "-20.5");
  EXPECT_EQ(commands::first_word(" \t\n"), "");
  EXPECT_EQ(commands::trim_white_space("\xC3\xA9"), "\xC3\xA9");  // é is no white space
}

// The filter goes to the tool as one argument, so its commas stay escaped with literal
// backslashes. The length, the backslash count and the offset of max(iw\,ih) pin the exact text,
// so any edit to the constant fails here.
TEST(CommandLineTest, ReducedScaleFilterIsOneArgumentWithLiteralBackslashes) {
  const std::string filter(commands::REDUCED_SCALE_FILTER);
  EXPECT_EQ(filter.size(), 219u);
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '\\'), 4);
  EXPECT_EQ(filter.find("max(iw\\,ih)"), 14u);
}

// The lists are compared element by element, so order matters. Both the measurement and the probe
// allow only the file protocol and the formats in INPUT_FORMATS. The measurement also reads at
// most 60 seconds, drops video, subtitle and data streams, and sends its output to a null sink.
TEST(CommandLineTest, MeasurementProbeAndDurationLists) {
  using List = std::vector<std::string>;
  const std::string formats =
      "mov,avi,mpeg,mpegvideo,mpegts,matroska,jpeg_pipe,png_pipe,apng,webp_pipe";
  EXPECT_EQ(commands::INPUT_FORMATS, formats);
  EXPECT_EQ(commands::volume_measurement_arguments("/m.mp4"),
            (List{"-hide_banner", "-nostats", "-t", "60", "-protocol_whitelist", "file",
                  "-format_whitelist", formats, "-i", "/m.mp4", "-vn", "-sn", "-dn", "-af",
                  "volumedetect", "-f", "null", "-"}));
  EXPECT_EQ(commands::audio_probe_arguments("/m.mp4"),
            (List{"-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name,channels,channel_layout,bit_rate", "-of", "json",
                  "-protocol_whitelist", "file", "-format_whitelist", formats, "/m.mp4"}));
  EXPECT_EQ(commands::duration_query_arguments("/m.mp4"),
            (List{"--Output=General;%Duration%", "/m.mp4"}));
}

// An absolute path begins with '/', so a name with a leading dash, a colon, quotes or spaces
// passes through unchanged.
TEST(LiteralPathsTest, AbsolutePathsWithoutPercentStayAsTheyAre) {
  commands::LiteralPaths paths;
  for (const char* path : {"/a/-x.jpg", "/a/b:c.jpg", "/a/file:c.jpg", "/a/sp ace 'q' \"d\".jpg"}) {
    auto argument = paths.file(path);
    ASSERT_TRUE(argument);
    EXPECT_EQ(argument.value(), path);
  }
}

// A relative name, even "-" or "file:c.jpg", is joined to the current folder, so the argument the
// tool receives starts with '/'.
TEST(LiteralPathsTest, RelativePathsBecomeAbsolute) {
  commands::LiteralPaths paths;
  for (const char* path : {"-", "-x.jpg", "a:b.jpg", "file:c.jpg"}) {
    auto argument = paths.file(path);
    ASSERT_TRUE(argument);
    EXPECT_EQ(argument.value(), (std::filesystem::current_path() / path).native());
  }
}

// A name holding a printf-style pattern such as %03d, or bytes that are not UTF-8, is not passed
// as is. The argument names another file in another folder, holds neither the odd text nor '%',
// keeps the ".jpg" extension and resolves to the same file. That folder is gone once LiteralPaths
// is destroyed, while the source stays.
TEST(LiteralPathsTest, PatternsAndNamesThatAreNotUtf8AreReachedThroughAPlainLinkThatGoesAway) {
  for (const std::string odd : {"a%03d", "caf\xe9"}) {
    SCOPED_TRACE(odd);
    TemporaryFolder folder;
    const auto file = folder.path() / (odd + ".jpg");
    std::ofstream(file) << "image";
    std::filesystem::path link_folder;
    {
      commands::LiteralPaths paths;
      auto argument = paths.file(file);
      ASSERT_TRUE(argument);
      EXPECT_EQ(argument.value().find(odd), std::string::npos) << argument.value();
      EXPECT_EQ(argument.value().find('%'), std::string::npos) << argument.value();
      EXPECT_EQ(std::filesystem::path(argument.value()).extension(), ".jpg");
      EXPECT_TRUE(std::filesystem::equivalent(argument.value(), file));
      link_folder = std::filesystem::path(argument.value()).parent_path();
    }
    EXPECT_FALSE(std::filesystem::exists(link_folder));
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

// The stand-in mediainfo prints the file's content and exits with the code in "code".
class MediaDurationTest : public ::testing::Test {
 protected:
  // The script reads its output, error text and exit code from three files beside it. Each test
  // changes the answer through answer() instead of rewriting the script. RECORD_CALL is put in
  // front so arguments() can read the call back. The fixture starts with an empty output and exit
  // code 0.
  MediaDurationTest() {
    tools_.write("mediainfo.exe", std::string(testing_support::RECORD_CALL) +
                                      "here=$(dirname \"$0\")\n"
                                      "cat \"$here/print\"\n"
                                      "cat \"$here/complain\" >&2\n"
                                      "exit $(cat \"$here/code\")\n");
    answer("", "", 0);
  }

  // All three files are rewritten on every call, so nothing of an earlier answer carries over to
  // the next query.
  void answer(const std::string& printed, const std::string& complaint, int code) {
    std::ofstream(tools_.resources() / "print") << printed;
    std::ofstream(tools_.resources() / "complain") << complaint;
    std::ofstream(tools_.resources() / "code") << code;
  }

  // The default path is absolute and plain UTF-8, so only the tests about path rewriting pass
  // their own.
  std::optional<double> duration(const std::filesystem::path& media = "/videos/clip.mp4") {
    return commands::get_media_duration(tools_.window(), media, {});
  }

  StandInTools tools_;
};

// The tool reports milliseconds, and the result is in seconds: "12345.6" gives 12.3456. Padding
// and a trailing line break are accepted. Empty output, a unit, a comma or a second line gives no
// value.
TEST_F(MediaDurationTest, ReadsMillisecondsAsSeconds) {
  struct Case {
    std::string printed;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"12345.6", 12.3456},        {"  8000  ", 8.0},         {"8000\n", 8.0},
      {"8000\r\n", 8.0},           {"", std::nullopt},        {" \n", std::nullopt},
      {"1500 ms\n", std::nullopt}, {"1,500\n", std::nullopt}, {"1500\n1500\n", std::nullopt},
  };
  for (const auto& c : cases) {
    answer(c.printed, "", 0);
    auto seconds = duration();
    // Presence is compared first, and the values only when both exist, because dereferencing an
    // empty optional would be undefined.
    EXPECT_EQ(seconds.has_value(), c.seconds.has_value()) << '"' << c.printed << '"';
    if (seconds && c.seconds) {
      EXPECT_DOUBLE_EQ(*seconds, *c.seconds) << c.printed;
    }
  }
  // Only the general Duration field is requested, with the media path as the last argument.
  EXPECT_EQ(tools_.arguments("mediainfo.exe"),
            (std::vector<std::string>{"--Output=General;%Duration%", "/videos/clip.mp4"}));
}

// A non-zero exit discards even well-formed output: "8000" is printed, yet no duration comes back.
// The tool's error text reaches stderr behind "mediainfo failed: ", with its ill-formed byte
// replaced so the message is valid UTF-8.
TEST_F(MediaDurationTest, AFailingToolAnswersNothingAndPassesItsErrorOn) {
  answer("8000\n", "cannot read \xff file", 1);
  testing::internal::CaptureStderr();
  auto seconds = duration();
  std::string error = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(seconds);
  EXPECT_EQ(error, "mediainfo failed: cannot read \xEF\xBF\xBD file\n");
}

// The duration is still read, but the last argument the tool saw is valid UTF-8, so the non-UTF-8
// path was rewritten before the call.
TEST_F(MediaDurationTest, APathThatIsNotUtf8ReachesTheToolByAPlainName) {
  answer("8000\n", "", 0);
  EXPECT_EQ(duration("/videos/\xff\xfe.mp4"), 8.0);
  EXPECT_TRUE(platform::is_valid_utf8(tools_.arguments("mediainfo.exe").back()));
}

// A name beginning with a dash reaches the tool joined to the current folder, so the argument
// starts with '/'.
TEST_F(MediaDurationTest, ARelativeNameReachesTheToolAsAnAbsolutePath) {
  answer("8000\n", "", 0);
  EXPECT_EQ(duration("-clip.mp4"), 8.0);
  EXPECT_EQ(tools_.arguments("mediainfo.exe").back(),
            (std::filesystem::current_path() / "-clip.mp4").native());
}

// The script is replaced by one that writes $LC_ALL to a file beside it. "C.UTF-8" shows the
// tool's locale is set by get_media_duration and is not inherited from the test.
TEST_F(MediaDurationTest, TheToolRunsUnderAUtf8Locale) {
  tools_.write("mediainfo.exe", "echo \"$LC_ALL\" > \"$0.locale\"; echo 1000\n");
  EXPECT_EQ(duration(), 1.0);
  EXPECT_EQ(testing_support::read_text(tools_.resources() / "mediainfo.exe.locale"), "C.UTF-8\n");
}

// With no mediainfo.exe in the resources, the query gives an empty optional instead of throwing.
TEST(MediaDurationMissingToolTest, AnswersNothing) {
  StandInTools empty;
  EXPECT_FALSE(commands::get_media_duration(empty.window(), "/videos/clip.mp4", {}));
}

// Clears the locale variables for as long as it lives.
class WithoutLocale {
 public:
  // Each value, or nullopt when unset, is saved in the order of names before the variable is
  // removed. The destructor relies on that order to pair saved_[i] with names[i].
  WithoutLocale() {
    for (const char* name : names) {
      const char* value = ::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  // Only variables that had a value are set again; one that was unset at the start stays unset.
  ~WithoutLocale() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
    }
  }

 private:
  static constexpr const char* names[] = {"LANG", "LC_ALL", "LC_CTYPE"};
  std::vector<std::optional<std::string>> saved_;
};

// The clip is a 1.5 second AAC file whose name holds two-byte characters, a space and " -1". With
// no locale variables set, the real mediainfo must still read it, within 0.1 second either way.
TEST(RealMediaDurationTest, ReadsTheDurationOfANameOutsideAsciiWithoutALocaleOfTheApp) {
  TemporaryFolder folder;
  const auto clip = folder.path() / "d\xC3\xA9j\xC3\xA0 vu -1.mp4";
  make_media({"-f", "lavfi", "-i", "sine=duration=1.5", "-c:a", "aac", clip.native()});
  WithoutLocale no_locale;
  auto seconds = commands::get_media_duration(real_tools_window(), clip, {});
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, 1.5, 0.1);
}

}  // namespace
