#include "commands/files_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "commands/job_state.h"
#include "media_tree.h"

namespace {

namespace fs = std::filesystem;
using commands::CompressionSettings;
using commands::JobFile;
using commands::PendingJob;
using testing_support::make_file;
using testing_support::StandInMediainfo;
using testing_support::TemporaryFolder;

// Stored before every test by SetUp. expect_nothing_stored compares against these, so a set-up
// that wrote anything, even on failure, is caught.
const PendingJob EARLIER_JOB{"/earlier",
                             {{"/earlier/a.png", "/earlier_out/a.jpg", 1, false, true}}};
const CompressionSettings EARLIER_SETTINGS{"good", "original", "ultra-fast"};
// Differs from EARLIER_SETTINGS in every field, so a stored CHOSEN can never be mistaken for the
// earlier value.
const CompressionSettings CHOSEN{"best", "reduced", "super-fast"};

class FilesSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = folder_.path() / "in";
    out_ = folder_.path() / "out";
    fs::create_directories(in_);
    fs::create_directories(out_);
    // pending_job and current_settings are process-wide, so they are reset here; otherwise one
    // test's stored job would leak into the next test's checks.
    commands::pending_job().replace(EARLIER_JOB);
    commands::current_settings().replace(EARLIER_SETTINGS);
  }

  void expect_nothing_stored() {
    EXPECT_EQ(commands::pending_job().copy(), EARLIER_JOB);
    EXPECT_EQ(commands::current_settings().copy(), EARLIER_SETTINGS);
  }

  base::Result<void> set_up(const std::string& output_folder,
                            const std::vector<std::string>& paths) {
    return commands::setup_files_job(tool_.window(), output_folder, paths, CHOSEN);
  }

  std::string in(const std::string& name) const { return (in_ / name).string(); }
  std::string out(const std::string& name) const { return (out_ / name).string(); }

  TemporaryFolder folder_;
  StandInMediainfo tool_;
  fs::path in_, out_;
};

TEST_F(FilesSetup, BuildsTheJobInListOrderWithFreeNames) {
  make_file(in_ / "IMG_7.PNG", 300000);
  // IMG_7.jpg and IMG_7(1).jpg already exist in the output folder, so IMG_7.PNG is expected to get
  // IMG_7(2).jpg, with its extension lowered to .jpg.
  make_file(out_ / "IMG_7.jpg", 1);
  make_file(out_ / "IMG_7(1).jpg", 1);
  make_file(in_ / "clip.MOV", 1310719);
  // At 1310719 bytes over 10000 ms the expected entry is copy-only; at.mp4, one byte more over the
  // same time, is expected to be compressed.
  tool_.set_duration("clip.MOV", "10000");  // just below the copy rate
  make_file(in_ / "at.mp4", 1310720);
  tool_.set_duration("at.mp4", "10000");  // exactly the copy rate
  // The tool gives no duration for this file, and it is still expected as a video to compress, not
  // a copy.
  make_file(in_ / "unknown.webm", 10);
  // 204799 bytes is expected copy-only and 204800 is expected compressed, so the image limit lies
  // between them.
  make_file(in_ / "small.png", 204799);
  make_file(in_ / "exact.webp", 204800);
  // A text file, a folder named like an image and a link to that folder are all expected to be
  // left out. alias.jpg, a link to a regular file, stays in the job with its target's 250000 bytes
  // and its own name.
  make_file(in_ / "notes.txt", 10);
  fs::create_directories(in_ / "folder.jpg");
  fs::create_directory_symlink(in_ / "folder.jpg", in_ / "folder-link.png");
  make_file(in_ / "data.bin", 250000);
  fs::create_symlink(in_ / "data.bin", in_ / "alias.jpg");
  // a.png and a.jpg share an output name. List order decides who gets a.jpg. The repeated a.png is
  // not merged but gets a(2).jpg.
  make_file(in_ / "a.png", 300000);
  make_file(in_ / "a.jpg", 300000);

  // Sent with a doubled separator and a "./" part: the job keeps this text as the source as given,
  // while the output name comes from the file name alone.
  const std::string as_sent = in_.string() + "//./small.png";
  ASSERT_TRUE(set_up(out_.string(),
                     {in("IMG_7.PNG"), in("clip.MOV"), in("at.mp4"), in("unknown.webm"), as_sent,
                      in("exact.webp"), in("notes.txt"), in("folder.jpg"), in("folder-link.png"),
                      in("alias.jpg"), in("a.png"), in("a.jpg"), in("a.png")})
                  .ok());

  const std::vector<JobFile> expected = {
      {in("IMG_7.PNG"), out("IMG_7(2).jpg"), 300000, false, false},
      {in("clip.MOV"), out("clip.mp4"), 1310719, true, true},
      {in("at.mp4"), out("at.mp4"), 1310720, true, false},
      {in("unknown.webm"), out("unknown.mp4"), 10, true, false},
      {as_sent, out("small.jpg"), 204799, false, true},
      {in("exact.webp"), out("exact.jpg"), 204800, false, false},
      {in("alias.jpg"), out("alias.jpg"), 250000, false, false},
      {in("a.png"), out("a.jpg"), 300000, false, false},
      {in("a.jpg"), out("a(1).jpg"), 300000, false, false},
      {in("a.png"), out("a(2).jpg"), 300000, false, false},
  };
  EXPECT_EQ(commands::pending_job().copy(), (PendingJob{out_.string(), expected}));
  EXPECT_EQ(commands::current_settings().copy(), CHOSEN);
  EXPECT_EQ(tool_.calls(),
            (std::vector<std::string>{in("clip.MOV"), in("at.mp4"), in("unknown.webm")}));
  // The two entries counted are the IMG_7 files made above; names are only reserved, never
  // created.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 2)
      << "the set-up writes nothing";
}

TEST_F(FilesSetup, NothingToCompressStillStoresSettingsAndAnEmptyJob) {
  make_file(in_ / "notes.txt", 10);
  // Two cases: an empty list, and a list holding only a non-media file and a folder. Both must
  // store the settings and an empty job for the output folder.
  for (const auto& paths : {std::vector<std::string>{}, {in("notes.txt"), in_.string()}}) {
    // Reset on each pass so the second case cannot pass on the first case's stored job.
    commands::pending_job().replace(EARLIER_JOB);
    ASSERT_TRUE(set_up(out_.string(), paths).ok());
    EXPECT_EQ(commands::pending_job().copy(), (PendingJob{out_.string(), {}}));
    EXPECT_EQ(commands::current_settings().copy(), CHOSEN);
  }
}

TEST_F(FilesSetup, FirstUnreadablePathEndsTheSetUpAndStoresNothing) {
  make_file(in_ / "first.png", 300000);
  make_file(in_ / "third.mp4", 10);
  fs::create_symlink(in_ / "gone.png", in_ / "dangling.jpg");
  // A missing file and a link whose target is gone fail alike with the OS text. first.png, already
  // read, is not stored either.
  for (const auto& second : {in("missing.png"), in("dangling.jpg")}) {
    auto result = set_up(out_.string(), {in("first.png"), second, in("third.mp4")});
    ASSERT_FALSE(result.ok()) << second;
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
    expect_nothing_stored();
  }
  EXPECT_TRUE(tool_.calls().empty()) << "the path after the failure is not examined";
}

TEST_F(FilesSetup, OutputFolderMustBeAbsolute) {
  make_file(in_ / "a.png", 300000);
  // An empty folder and a relative folder are refused, each with its own message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "No output folder was given"},
      {"out", "The output folder is not an absolute path: out"},
  };
  for (const auto& [folder, text] : cases) {
    auto result = set_up(folder, {in("a.png")});
    ASSERT_FALSE(result.ok()) << folder;
    EXPECT_EQ(result.error(), text);
    expect_nothing_stored();
  }
}

TEST_F(FilesSetup, UniqueOutputPathSkipsNamesOnDiskAndNamesGiven) {
  make_file(out_ / "v.mp4", 1);
  // claims is shared by the calls below, so names handed out earlier are taken into account later.
  commands::OutputClaims claims(255);
  // v.mp4 exists on disk, so the first claim gets v(1).mp4. The next call has a different folder
  // and extension but the same stem and video kind, so it finds v(1).mp4 claimed and gets
  // v(2).mp4.
  EXPECT_EQ(commands::unique_output_path("/x/v.avi", out_.string() + "/", true, claims),
            out("v(1).mp4"))
      << "no second separator after a folder that ends in one";
  EXPECT_EQ(commands::unique_output_path("/y/v.mkv", out_.string(), true, claims), out("v(2).mp4"));
  // A name with a leading dot and nothing after it keeps the whole name as the stem, and .jpg is
  // appended because this is not a video.
  EXPECT_EQ(commands::unique_output_path("/x/.hidden", out_.string(), false, claims),
            out(".hidden.jpg"));
}

}  // namespace
