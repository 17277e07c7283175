/*
 * Tests the platform file helpers that work on open handles: copying between open files, creating
 * files and hard links inside an open folder without replacing or following what is already there,
 * removing a name only while it still names a known file, and opening entries without following
 * links. Each test makes its own TemporaryFolder and opens it once with open_folder. It then
 * passes that folder handle to the `*_in` calls, so each name is looked up in the open folder and
 * not through a path. The last tests cover the path-based calls: create_directories,
 * create_private_directory, and metadata next to link_metadata.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media_tree.h"
#include "platform/files.h"
#include "platform/open_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TemporaryFolder;

TEST(OpenFiles, CopyCountsTheBytesItCopied) {
  TemporaryFolder folder;
  const auto source = folder.path() / "source.png";
  std::string bytes(300000, '\0');
  // Multiplying by 31 and cutting to a char gives varied bytes, zeros among them, so a shifted or
  // dropped chunk would fail the comparison. For example, i = 9 gives 279, which is stored as 23.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  std::ofstream(source, std::ios::binary) << bytes;
  auto opened = platform::open_for_reading(source);
  auto parent = platform::open_folder(folder.path());
  ASSERT_TRUE(opened && parent);
  // The target is created in the opened folder with mode 0600. From here the copy works on the two
  // open handles alone.
  auto target = platform::create_file_in(parent.value(), "target.jpg", 0600);
  ASSERT_TRUE(target);

  auto copied = platform::copy_open_file(opened.value(), target.value());
  ASSERT_TRUE(copied);
  // copy_open_file reports how many bytes it wrote, and that must be the whole source of 300000
  // bytes.
  EXPECT_EQ(copied.value(), bytes.size());
  EXPECT_EQ(read_text(folder.path() / "target.jpg"), bytes);
}

TEST(OpenFiles, NewFilesAndLinksInAFolderNeverReplaceAnythingNorFollowLinks) {
  TemporaryFolder folder;
  // Four kinds of taken name are set up: a plain file, a folder, a link to a file, and a link that
  // points nowhere.
  std::ofstream(folder.path() / "taken.jpg") << "the user's";
  fs::create_directory(folder.path() / "folder.jpg");
  fs::create_symlink(folder.path() / "taken.jpg", folder.path() / "link.jpg");
  fs::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.jpg");
  auto parent = platform::open_folder(folder.path());
  ASSERT_TRUE(parent);

  auto draft = platform::create_file_in(parent.value(), ".draft", 0600);
  ASSERT_TRUE(draft);
  // The requested mode 0600 must show up as exactly owner read and write on the new file.
  EXPECT_EQ(fs::status(folder.path() / ".draft").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // Creating over a taken name fails with EEXIST, and so does a dangling link; going through it
  // would have created "nowhere", which the next check rules out.
  for (const char* taken : {"taken.jpg", "link.jpg", "dangling.jpg"}) {
    EXPECT_EQ(platform::create_file_in(parent.value(), taken, 0600).error().code, EEXIST) << taken;
  }
  EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
  std::ofstream(folder.path() / ".draft") << "ours";

  // link_open_file_in gives the open draft a second name. Each taken name, the folder included,
  // must fail with EEXIST and leave the old entry as it was.
  for (const char* taken : {"taken.jpg", "folder.jpg", "link.jpg", "dangling.jpg"}) {
    EXPECT_EQ(platform::link_open_file_in(draft.value(), parent.value(), taken).error().code,
              EEXIST)
        << taken;
  }
  EXPECT_EQ(read_text(folder.path() / "taken.jpg"), "the user's");
  EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
  ASSERT_TRUE(platform::link_open_file_in(draft.value(), parent.value(), "free.jpg"));
  EXPECT_EQ(read_text(folder.path() / "free.jpg"), "ours");
  // The open file itself is linked, not what its first name holds now.
  fs::rename(folder.path() / "taken.jpg", folder.path() / ".draft");
  ASSERT_TRUE(platform::link_open_file_in(draft.value(), parent.value(), "also.jpg"));
  EXPECT_EQ(read_text(folder.path() / "also.jpg"), "ours");
  // The rename put the user's file in place of the ".draft" entry, so the draft now keeps only the
  // names free.jpg and also.jpg.
  EXPECT_EQ(read_text(folder.path() / ".draft"), "the user's");
}

// remove_own_file_in gets the facts read from an open handle and removes the name only while it
// still stands for that same file. A name that no longer matches, or a missing name, still counts
// as success.
TEST(OpenFiles, AFileIsRemovedByNameOnlyWhileTheNameIsStillThatFile) {
  TemporaryFolder folder;
  auto parent = platform::open_folder(folder.path());
  ASSERT_TRUE(parent);
  auto own = platform::create_file_in(parent.value(), "own.jpg", 0600);
  ASSERT_TRUE(own);

  std::ofstream(folder.path() / "other") << "the user's";
  // The rename swaps a different file in under "own.jpg", so the facts taken from the open handle
  // no longer match that name.
  fs::rename(folder.path() / "other", folder.path() / "own.jpg");
  EXPECT_TRUE(platform::remove_own_file_in(parent.value(), "own.jpg",
                                           platform::facts_of(own.value()).value()));
  EXPECT_EQ(read_text(folder.path() / "own.jpg"), "the user's");
  EXPECT_TRUE(platform::remove_own_file_in(parent.value(), "missing.jpg",
                                           platform::facts_of(own.value()).value()));

  auto again = platform::create_file_in(parent.value(), "again.jpg", 0600);
  ASSERT_TRUE(again);
  fs::create_symlink(folder.path() / "again.jpg", folder.path() / "link.jpg");
  // "link.jpg" is a symlink to the own file, but the link itself is what gets compared, and it
  // does not match. So the link is left in place.
  EXPECT_TRUE(platform::remove_own_file_in(parent.value(), "link.jpg",
                                           platform::facts_of(again.value()).value()));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.jpg"));
  EXPECT_TRUE(platform::remove_own_file_in(parent.value(), "again.jpg",
                                           platform::facts_of(again.value()).value()));
  EXPECT_FALSE(fs::exists(folder.path() / "again.jpg"));
}

TEST(OpenFiles, EntriesInAFolderAreOpenedWithoutFollowingLinksNorWaitingOnAFifo) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "file") << "bytes";
  fs::create_directory(folder.path() / "sub");
  fs::create_symlink(folder.path() / "file", folder.path() / "file-link");
  fs::create_directory_symlink(folder.path() / "sub", folder.path() / "sub-link");
  // Nothing writes to this fifo. A plain read-only open would wait for a writer, so the test would
  // hang if open_entry_in blocked.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  auto parent = platform::open_folder(folder.path());
  ASSERT_TRUE(parent);

  auto file = platform::open_entry_in(parent.value(), "file");
  ASSERT_TRUE(file);
  EXPECT_EQ(platform::facts_of(file.value()).value().kind, platform::FileKind::file);
  EXPECT_EQ(platform::facts_of(file.value()).value().size, 5u);
  auto fifo = platform::open_entry_in(parent.value(), "fifo");
  ASSERT_TRUE(fifo) << "opened at once";
  EXPECT_EQ(platform::facts_of(fifo.value()).value().kind, platform::FileKind::other);
  // A link to a file gives ELOOP, the error a no-follow open returns on a link.
  EXPECT_EQ(platform::open_entry_in(parent.value(), "file-link").error().code, ELOOP);

  // The third argument allows creating a missing folder: false gives ENOENT for "new", and true
  // creates it.
  EXPECT_TRUE(platform::open_folder_in(parent.value(), "sub", false));
  // A link to a folder gives ENOTDIR whether or not creating is allowed, so the link is neither
  // followed nor replaced.
  EXPECT_EQ(platform::open_folder_in(parent.value(), "sub-link", false).error().code, ENOTDIR);
  EXPECT_EQ(platform::open_folder_in(parent.value(), "sub-link", true).error().code, ENOTDIR);
  EXPECT_EQ(platform::open_folder_in(parent.value(), "file", true).error().code, ENOTDIR);
  EXPECT_EQ(platform::open_folder_in(parent.value(), "new", false).error().code, ENOENT);
  EXPECT_TRUE(platform::open_folder_in(parent.value(), "new", true));
  EXPECT_TRUE(fs::is_directory(folder.path() / "new"));
}

// create_directories makes every missing level, like `mkdir -p`. A file partway along the path
// gives ENOTDIR, and a file at the final name gives EEXIST.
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

TEST(PlatformFiles, PrivateDirectoryIsOpenToItsOwnerAlone) {
  TemporaryFolder folder;
  const auto mode = [](const fs::path& path) {
    struct stat facts {};
    EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
    // Masking with 07777 keeps the permission bits and setuid, setgid and sticky, and drops the
    // file type bits.
    return facts.st_mode & 07777;
  };
  // The "data" level does not exist yet, so create_private_directory also makes missing parents.
  const auto fresh = folder.path() / "data" / "com.example.app";
  ASSERT_TRUE(platform::create_private_directory(fresh).ok());
  EXPECT_EQ(mode(fresh), 0700u);

  const auto wide = folder.path() / "cache";
  fs::create_directory(wide);
  fs::permissions(wide, fs::perms(0755));
  std::ofstream(wide / "stored.sqlite") << "kept";
  // An existing folder is reused: its mode is cut to 0700 and the files in it are kept.
  ASSERT_TRUE(platform::create_private_directory(wide).ok());
  EXPECT_EQ(mode(wide), 0700u) << "an existing folder is narrowed";
  EXPECT_EQ(read_text(wide / "stored.sqlite"), "kept");

  std::ofstream(folder.path() / "file") << "x";
  auto onto_file = platform::create_private_directory(folder.path() / "file");
  ASSERT_FALSE(onto_file.ok());
  EXPECT_EQ(onto_file.error().code, EEXIST);
}

// metadata follows links, as stat does. link_metadata reports a link as a link, as lstat does, and
// gives the same facts as metadata for anything that is not a link.
TEST(PlatformFiles, MetadataFollowsLinksAndLinkMetadataTellsThem) {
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

  for (const char* link : {"link", "folder-link"}) {
    auto itself = platform::link_metadata(folder.path() / link);
    ASSERT_TRUE(itself.ok()) << link;
    EXPECT_EQ(itself.value().kind, platform::FileKind::link) << link;
  }
  auto data = platform::link_metadata(folder.path() / "data");
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data.value().kind, platform::FileKind::file);
  EXPECT_EQ(data.value().size, 5u);
  EXPECT_EQ(platform::link_metadata(folder.path() / "none").error().code, ENOENT);
}

}  // namespace
