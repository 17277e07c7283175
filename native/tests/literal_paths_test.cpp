/*
 * Checks how LiteralPaths::file turns a path into an argument. An absolute path without '%' comes
 * back unchanged. A relative path is made absolute against the current folder. A name holding '%'
 * or bytes that are not UTF-8 is reached through a link in a folder of its own. That link keeps
 * the extension and goes away when the LiteralPaths object does.
 */
#include "commands/literal_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_test_support.h"

namespace {

using testing_support::TemporaryFolder;

TEST(LiteralPathsTest, AbsolutePathsWithoutPercentStayAsTheyAre) {
  commands::LiteralPaths paths;
  for (const char* path : {"/a/-x.jpg", "/a/b:c.jpg", "/a/file:c.jpg", "/a/sp ace 'q' \"d\".jpg"}) {
    auto argument = paths.file(path);
    ASSERT_TRUE(argument);
    EXPECT_EQ(argument.value(), path);
  }
}

TEST(LiteralPathsTest, RelativePathsBecomeAbsolute) {
  commands::LiteralPaths paths;
  // Each of these names starts with '-' or contains ':', and each one comes back under the current
  // folder, so the argument starts with '/'.
  for (const char* path : {"-", "-x.jpg", "a:b.jpg", "file:c.jpg"}) {
    auto argument = paths.file(path);
    ASSERT_TRUE(argument);
    EXPECT_EQ(argument.value(), (std::filesystem::current_path() / path).native());
  }
}

TEST(LiteralPathsTest, PatternsAndNamesThatAreNotUtf8AreReachedThroughAPlainLinkThatGoesAway) {
  // One name is a printf-style pattern and the other holds a byte that is not valid UTF-8.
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
    // The link's folder is gone once paths is destroyed, while the file it pointed at remains.
    EXPECT_FALSE(std::filesystem::exists(link_folder));
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

}  // namespace
