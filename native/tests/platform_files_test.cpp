#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media_tree.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TemporaryFolder;

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(PlatformFiles, CopyReplacesTheTargetAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  const auto source = folder.path() / "source.png";
  const auto target = folder.path() / "out" / "target.jpg";
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  std::ofstream(source, std::ios::binary) << bytes;
  fs::create_directories(target.parent_path());
  std::ofstream(target) << "older and longer content than nothing";

  ASSERT_TRUE(platform::copy_file(source, target).ok());
  EXPECT_EQ(read_text(target), bytes);
  EXPECT_EQ(entries_in(target.parent_path()), 1u);
}

TEST(PlatformFiles, FailedCopiesAnswerTheSystemErrorAndLeaveNothingBehind) {
  TemporaryFolder folder;
  const auto source = folder.path() / "source.png";
  std::ofstream(source) << "bytes";
  fs::create_directories(folder.path() / "taken.jpg" / "inside");

  auto missing_source = platform::copy_file(folder.path() / "gone.png", folder.path() / "a.jpg");
  ASSERT_FALSE(missing_source.ok());
  EXPECT_EQ(platform::display_text(missing_source.error()),
            "No such file or directory (os error 2)");

  auto missing_folder = platform::copy_file(source, folder.path() / "no" / "a.jpg");
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_EQ(missing_folder.error().code, ENOENT);

  // The bytes are written, then the rename onto a non-empty folder fails.
  auto onto_folder = platform::copy_file(source, folder.path() / "taken.jpg");
  ASSERT_FALSE(onto_folder.ok());
  EXPECT_EQ(onto_folder.error().code, EISDIR);
  EXPECT_EQ(entries_in(folder.path()), 2u) << "the temporary file is removed";
}

TEST(PlatformFiles, CreateDirectoriesMakesEveryMissingParent) {
  TemporaryFolder folder;
  const auto deep = folder.path() / "a" / "b" / "c";
  ASSERT_TRUE(platform::create_directories(deep).ok());
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(platform::create_directories(deep).ok()) << "an existing folder is no error";

  std::ofstream(folder.path() / "file") << "x";
  auto blocked = platform::create_directories(folder.path() / "file" / "sub");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().code, ENOTDIR);
  auto onto_file = platform::create_directories(folder.path() / "file");
  ASSERT_FALSE(onto_file.ok());
  EXPECT_EQ(onto_file.error().code, EEXIST);
}

TEST(PlatformFiles, MetadataFollowsLinks) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "data") << "12345";
  fs::create_symlink(folder.path() / "data", folder.path() / "link");
  fs::create_directory_symlink(folder.path(), folder.path() / "folder-link");

  auto file = platform::metadata(folder.path() / "link");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file.value().kind, platform::FileKind::file);
  EXPECT_EQ(file.value().size, 5u);
  auto dir = platform::metadata(folder.path() / "folder-link");
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(dir.value().kind, platform::FileKind::directory);
  EXPECT_EQ(platform::metadata(folder.path() / "none").error().code, ENOENT);
}

}  // namespace
