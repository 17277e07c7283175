/*
 * Checks get_media_duration, which opens the media, hands mediainfo a /proc/self/fd/ path to it
 * with the Matroska parser forced, and reads a single number of milliseconds back as seconds. Any
 * other output, a failing exit or an overlong run yields nothing. A failure prints the tool's
 * error with its bytes that are not UTF-8 replaced. Playlists, pipes, empty files, folders and
 * missing paths never reach the tool. A last test runs the real tools with the locale variables
 * cleared.
 */
#include "commands/media_duration.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "tool_test_support.h"

namespace {

using testing_support::make_media;
using testing_support::real_tools_window;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// The stand-in mediainfo prints the file's content and exits with the code in "code".
class MediaDurationTest : public ::testing::Test {
 protected:
  MediaDurationTest() {
    // The script answers from three files beside it, so answer() can change its output, error text
    // and exit code between calls.
    tools_.write("mediainfo.exe", std::string(testing_support::RECORD_CALL) +
                                      "here=$(dirname \"$0\")\n"
                                      "cat \"$here/print\"\n"
                                      "cat \"$here/complain\" >&2\n"
                                      "exit $(cat \"$here/code\")\n");
    // The default is no output and exit code 0; each test sets the answer it needs.
    answer("", "", 0);
    testing_support::make_file(clip_, 4096);
  }

  void answer(const std::string& printed, const std::string& complaint, int code) {
    std::ofstream(tools_.resources() / "print") << printed;
    std::ofstream(tools_.resources() / "complain") << complaint;
    std::ofstream(tools_.resources() / "code") << code;
  }

  std::optional<double> duration() { return duration(clip_); }
  std::optional<double> duration(const std::filesystem::path& media) {
    return commands::get_media_duration(tools_.window(), media, {});
  }

  StandInTools tools_;
  TemporaryFolder folder_;
  const std::filesystem::path clip_ = folder_.path() / "clip.mp4";
};

TEST_F(MediaDurationTest, ReadsMillisecondsAsSeconds) {
  struct Case {
    std::string printed;
    std::optional<double> seconds;
  };
  // For example, "12345.6" divided by 1000 gives 12.3456. Surrounding spaces and one trailing line
  // end are accepted, while units, separators and a second line all yield nothing.
  const Case cases[] = {
      {"12345.6", 12.3456},        {"  8000  ", 8.0},         {"8000\n", 8.0},
      {"8000\r\n", 8.0},           {"", std::nullopt},        {" \n", std::nullopt},
      {"1500 ms\n", std::nullopt}, {"1,500\n", std::nullopt}, {"1500\n1500\n", std::nullopt},
  };
  for (const auto& c : cases) {
    answer(c.printed, "", 0);
    auto seconds = duration();
    EXPECT_EQ(seconds.has_value(), c.seconds.has_value()) << '"' << c.printed << '"';
    if (seconds && c.seconds) {
      EXPECT_DOUBLE_EQ(*seconds, *c.seconds) << c.printed;
    }
  }
  const auto arguments = tools_.arguments("mediainfo.exe");
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(arguments[0], "--File_ForceParser=Matroska");
  EXPECT_EQ(arguments[1], "--Output=General;%Duration%");
  // The file reaches the tool as a descriptor path, never by its name.
  EXPECT_EQ(arguments[2].rfind("/proc/self/fd/", 0), 0u) << arguments[2];
}

TEST_F(MediaDurationTest, AFailingToolAnswersNothingAndPassesItsErrorOn) {
  // The exit code of 1 wins over the printed "8000".
  answer("8000\n", "cannot read \xff file", 1);
  testing::internal::CaptureStderr();
  auto seconds = duration();
  std::string error = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(seconds);
  // The stray byte is replaced in the message, and a line end is added.
  EXPECT_EQ(error, "mediainfo failed: cannot read \xEF\xBF\xBD file\n");
}

TEST_F(MediaDurationTest, AnyNameReachesTheToolAsTheDescriptorOfTheOpenedFile) {
  // The script saves the first four bytes read through the third argument, to prove the descriptor
  // path opens the file's content.
  tools_.write("mediainfo.exe", std::string(testing_support::RECORD_CALL) +
                                    "head -c 4 \"$3\" > \"$0.read\"; echo 1000\n");
  // A name of bytes that are not UTF-8, a printf pattern and a leading dash all reach the tool the
  // same way.
  for (const std::string name : {"\xff\xfe.mp4", "100%d.mp4", "-clip.mp4"}) {
    const auto media = folder_.path() / name;
    testing_support::make_file(media, 4096);
    EXPECT_EQ(duration(media), 1.0) << name;
    EXPECT_EQ(tools_.arguments("mediainfo.exe").back().rfind("/proc/self/fd/", 0), 0u) << name;
    EXPECT_EQ(testing_support::read_text(tools_.resources() / "mediainfo.exe.read"),
              "\x1a\x45\xdf\xa3")
        << name;
  }
}

TEST_F(MediaDurationTest, WhatIsNoSelfContainedVideoNeverReachesTheTool) {
  answer("8000\n", "", 0);
  const auto playlist = folder_.path() / "playlist.mp4";
  // A text playlist that names the real clip, still carrying an .mp4 name.
  std::ofstream(playlist) << "#EXTM3U\n#EXTINF:3,\n" << clip_.native() << "\n#EXT-X-ENDLIST\n";
  const auto fifo = folder_.path() / "pipe.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto empty = folder_.path() / "empty.mp4";
  std::ofstream{empty};
  // Each of these must yield nothing without the tool ever being run.
  for (const auto& media : {playlist, fifo, empty, folder_.path(), folder_.path() / "gone.mp4"}) {
    EXPECT_EQ(duration(media), std::nullopt) << media;
    EXPECT_FALSE(tools_.was_called("mediainfo.exe")) << media;
  }
}

TEST_F(MediaDurationTest, AQueryThatRunsTooLongIsKilledAndAnswersNothing) {
  tools_.write("mediainfo.exe", testing_support::HANG);
  const auto started = std::chrono::steady_clock::now();
  // returned_in_time is given the script's pid file along with the query.
  const auto seconds = testing_support::returned_in_time([&] { return duration(); },
                                                         tools_.resources() / "mediainfo.exe.pid");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(seconds, std::nullopt);
  // The query lasts at least the time limit and ends within 5 seconds after it, and the process is
  // gone afterwards.
  EXPECT_GE(took, commands::DURATION_QUERY_TIME_LIMIT);
  EXPECT_LT(took, commands::DURATION_QUERY_TIME_LIMIT + std::chrono::seconds(5));
  EXPECT_TRUE(testing_support::process_gone(tools_.pid("mediainfo.exe")));
}

TEST(MediaDurationMissingToolTest, AnswersNothing) {
  StandInTools empty;
  TemporaryFolder folder;
  testing_support::make_file(folder.path() / "clip.mp4", 4096);
  // With no tool available, the query yields nothing.
  EXPECT_FALSE(commands::get_media_duration(empty.window(), folder.path() / "clip.mp4", {}));
}

// Clears the locale variables for as long as it lives.
class WithoutLocale {
 public:
  // Saves each variable's value, or its absence, and unsets it.
  WithoutLocale() {
    for (const char* name : names) {
      const char* value = ::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~WithoutLocale() {
    // Restores only the variables that were set before; those that were absent stay unset.
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
    }
  }

 private:
  static constexpr const char* names[] = {"LANG", "LC_ALL", "LC_CTYPE"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(RealMediaDurationTest, ReadsTheDurationOfANameOutsideAsciiWithoutALocaleOfTheApp) {
  TemporaryFolder folder;
  // A name with bytes outside ASCII and a " -1" part.
  const auto clip = folder.path() / "d\xC3\xA9j\xC3\xA0 vu -1.mp4";
  make_media({"-f", "lavfi", "-i", "sine=duration=1.5", "-c:a", "aac", clip.native()});
  // The locale is cleared only after the clip is made, so only the duration query runs without
  // one.
  WithoutLocale no_locale;
  auto seconds = commands::get_media_duration(real_tools_window(), clip, {});
  ASSERT_TRUE(seconds);
  // The 1.5-second tone must read back within 0.1 seconds.
  EXPECT_NEAR(*seconds, 1.5, 0.1);
}

}  // namespace
