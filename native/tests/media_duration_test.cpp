#include "commands/media_duration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
    tools_.write("mediainfo.exe", std::string(testing_support::RECORD_CALL) +
                                      "here=$(dirname \"$0\")\n"
                                      "cat \"$here/print\"\n"
                                      "cat \"$here/complain\" >&2\n"
                                      "exit $(cat \"$here/code\")\n");
    answer("", "", 0);
  }

  void answer(const std::string& printed, const std::string& complaint, int code) {
    std::ofstream(tools_.resources() / "print") << printed;
    std::ofstream(tools_.resources() / "complain") << complaint;
    std::ofstream(tools_.resources() / "code") << code;
  }

  std::optional<double> duration(const std::filesystem::path& media = "/videos/clip.mp4") {
    return commands::get_media_duration(tools_.window(), media, {});
  }

  StandInTools tools_;
};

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
    EXPECT_EQ(seconds.has_value(), c.seconds.has_value()) << '"' << c.printed << '"';
    if (seconds && c.seconds) {
      EXPECT_DOUBLE_EQ(*seconds, *c.seconds) << c.printed;
    }
  }
  EXPECT_EQ(tools_.arguments("mediainfo.exe"),
            (std::vector<std::string>{"--Output=General;%Duration%", "/videos/clip.mp4"}));
}

TEST_F(MediaDurationTest, AFailingToolAnswersNothingAndPassesItsErrorOn) {
  answer("8000\n", "cannot read \xff file", 1);
  testing::internal::CaptureStderr();
  auto seconds = duration();
  std::string error = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(seconds);
  EXPECT_EQ(error, "mediainfo failed: cannot read \xEF\xBF\xBD file\n");
}

TEST_F(MediaDurationTest, APathThatIsNotUtf8ReachesTheToolByAPlainName) {
  answer("8000\n", "", 0);
  EXPECT_EQ(duration("/videos/\xff\xfe.mp4"), 8.0);
  EXPECT_TRUE(platform::is_valid_utf8(tools_.arguments("mediainfo.exe").back()));
}

TEST_F(MediaDurationTest, ARelativeNameReachesTheToolAsAnAbsolutePath) {
  answer("8000\n", "", 0);
  EXPECT_EQ(duration("-clip.mp4"), 8.0);
  EXPECT_EQ(tools_.arguments("mediainfo.exe").back(),
            (std::filesystem::current_path() / "-clip.mp4").native());
}

TEST_F(MediaDurationTest, TheToolRunsUnderAUtf8Locale) {
  tools_.write("mediainfo.exe", "echo \"$LC_ALL\" > \"$0.locale\"; echo 1000\n");
  EXPECT_EQ(duration(), 1.0);
  EXPECT_EQ(testing_support::read_text(tools_.resources() / "mediainfo.exe.locale"), "C.UTF-8\n");
}

TEST(MediaDurationMissingToolTest, AnswersNothing) {
  StandInTools empty;
  EXPECT_FALSE(commands::get_media_duration(empty.window(), "/videos/clip.mp4", {}));
}

// Clears the locale variables for as long as it lives.
class WithoutLocale {
 public:
  WithoutLocale() {
    for (const char* name : names) {
      const char* value = ::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~WithoutLocale() {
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
  const auto clip = folder.path() / "d\xC3\xA9j\xC3\xA0 vu -1.mp4";
  make_media({"-f", "lavfi", "-i", "sine=duration=1.5", "-c:a", "aac", clip.native()});
  WithoutLocale no_locale;
  auto seconds = commands::get_media_duration(real_tools_window(), clip, {});
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, 1.5, 0.1);
}

}  // namespace
