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

TEST(PlatformFiles, CopyContentsFillsAnExistingFileWithTheSourceBytes) {
  TemporaryFolder folder;
  const auto source = folder.path() / "source.png";
  const auto target = folder.path() / "target.jpg";
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  std::ofstream(source, std::ios::binary) << bytes;
  std::ofstream(target) << "older and longer content than nothing";

  ASSERT_TRUE(platform::copy_contents(source, target).ok());
  EXPECT_EQ(read_text(target), bytes);
  EXPECT_EQ(entries_in(folder.path()), 2u);

  auto missing_source = platform::copy_contents(folder.path() / "gone.png", target);
  ASSERT_FALSE(missing_source.ok());
  EXPECT_EQ(platform::display_text(missing_source.error()),
            "No such file or directory (os error 2)");
  EXPECT_EQ(platform::copy_contents(source, folder.path() / "none.jpg").error().code, ENOENT)
      << "the target is never created";
  fs::create_symlink(target, folder.path() / "link.jpg");
  EXPECT_EQ(platform::copy_contents(source, folder.path() / "link.jpg").error().code, ELOOP)
      << "a link is never written through";
}

TEST(PlatformFiles, NewFilesAndRenamesNeverReplaceAnything) {
  TemporaryFolder folder;
  const auto draft = folder.path() / ".draft";
  const auto taken = folder.path() / "taken.jpg";
  std::ofstream(taken) << "the user's";
  fs::create_directory(folder.path() / "folder.jpg");

  ASSERT_TRUE(platform::create_new_file(draft, 0600).ok());
  EXPECT_EQ(fs::status(draft).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(platform::create_new_file(taken, 0600).error().code, EEXIST);
  std::ofstream(draft) << "ours";

  EXPECT_EQ(platform::rename_without_replacing(draft, taken).error().code, EEXIST);
  EXPECT_EQ(platform::rename_without_replacing(draft, folder.path() / "folder.jpg").error().code,
            EEXIST);
  EXPECT_EQ(read_text(taken), "the user's");
  ASSERT_TRUE(platform::rename_without_replacing(draft, folder.path() / "free.jpg").ok());
  EXPECT_EQ(read_text(folder.path() / "free.jpg"), "ours");
  EXPECT_FALSE(fs::exists(draft));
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
