/*
 * Checks two things about temporary paths. A TemporaryPath deletes its path when it leaves scope,
 * including a folder with contents inside it, unless keep() was called first. Each call to
 * create_temporary_folder gives a new folder that only its owner can use.
 */
#include "platform/temporary_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tool_test_support.h"

namespace {

using testing_support::read_text;
using testing_support::TemporaryFolder;

TEST(TemporaryPathTest, IsRemovedWhenItGoesAwayUnlessKept) {
  TemporaryFolder folder;
  const auto removed = folder.path() / "removed";
  const auto kept = folder.path() / "kept";
  {
    // Both guards are built before their paths exist, so the removal only happens at the end of
    // the scope, after the folder and the file have been made.
    platform::TemporaryPath first(removed);
    platform::TemporaryPath second(kept);
    std::filesystem::create_directories(removed / "inner");
    std::ofstream(kept) << "kept";
    second.keep();
  }
  EXPECT_FALSE(std::filesystem::exists(removed));
  EXPECT_EQ(read_text(kept), "kept");
}

TEST(TemporaryPathTest, TemporaryFoldersArePrivateAndNew) {
  auto first = platform::create_temporary_folder("pelquin-test-");
  auto second = platform::create_temporary_folder("pelquin-test-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.value().path(), second.value().path());
  auto permissions = std::filesystem::status(first.value().path()).permissions();
  EXPECT_EQ(permissions, std::filesystem::perms::owner_all);
}

}  // namespace
