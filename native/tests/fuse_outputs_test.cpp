// Outputs land on file systems reached through FUSE that can neither rename without replacing
// nor link, nor store modes, and still never replace a file there; names such a file system
// refuses fail one by one. Each file system is mounted here from an image file of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command_calls.h"
#include "commands/output_files.h"
#include "fuse_mounts.h"
#include "platform/open_files.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::call;
using testing_support::FuseFileSystem;
using testing_support::FuseMount;
using testing_support::make_media;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::real_tools_window;
using testing_support::run_stored_job;
using testing_support::TemporaryFolder;

// Each test mounts a fresh FAT32 or exFAT file system through FUSE and is skipped when this
// machine lacks /dev/fuse or the tools. Inputs are made in a local "in" folder and outputs go to
// "out" on the mount. compress sets up a compression job through a command call and then runs the
// stored job, gathering its error text in errors_. One test runs a whole job over an "out" folder
// that already holds a file; the other lands single drafts at names that are already taken.
class FuseOutputs : public ::testing::TestWithParam<FuseFileSystem> {
 protected:
  void SetUp() override {
    if (auto why = FuseMount::unavailable(GetParam())) {
      GTEST_SKIP() << testing_support::fuse_name(GetParam()) << ": " << *why;
    }
    // Process state is reset before the mount and again in TearDown, so each test begins and ends
    // from the same state.
    testing_support::reset_process_state();
    mount_.emplace(GetParam(), folder_.path() / "fs");
    // A mount that failed stops the test here, with the tools' own messages attached.
    ASSERT_TRUE(mount_->mounted()) << mount_->errors();
  }
  void TearDown() override { testing_support::reset_process_state(); }

  fs::path in(const std::string& name) const { return folder_.path() / "in" / name; }
  fs::path out(const std::string& name = "") const { return mount_->root() / "out" / name; }

  json compress(const std::vector<fs::path>& inputs) {
    std::vector<std::string> paths;
    for (const auto& input : inputs) paths.push_back(input.native());
    const json settings = {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}};
    EXPECT_EQ(
        call("setup_files_compression",
             json{{"outFolderPath", out().native()}, {"filePaths", paths}, {"settings", settings}},
             window_)
            .json,
        "null");
    // The setup must answer "null" first; the summary comes from running the job it stored.
    return run_stored_job(window_, errors_);
  }

  TemporaryFolder folder_;
  // Declared after folder_, so it is destroyed first and unmounts before the temporary folder
  // goes.
  std::optional<FuseMount> mount_;
  std::shared_ptr<testing_support::RecordingWindow> window_ = real_tools_window();
  std::string errors_;
};

TEST_P(FuseOutputs, EveryOutputLandsBesideTheFilesThereAndRefusedNamesFailEach) {
  fs::create_directories(in(""));
  make_media({"-f", "lavfi", "-i", "testsrc=s=640x480,noise=alls=40:allf=t", "-frames:v", "1",
              in("photo.png").native()});
  make_media({"-f", "lavfi", "-i", "testsrc=s=16x16", "-frames:v", "1", in("small.png").native()});
  // Enough bytes a second to be encoded, not copied.
  make_media({"-f", "lavfi", "-i", "testsrc=s=320x240:d=1,noise=alls=40:allf=t", "-crf", "10",
              "-pix_fmt", "yuv420p", in("clip.mp4").native()});
  // These names hold ':', '?' and '*', which the test expects the mounted file system to refuse
  // one by one.
  const std::vector<fs::path> refused = {in("a:b.png"), in("what?.png"), in("star*.png")};
  for (const auto& name : refused) fs::copy_file(in("small.png"), name);
  fs::create_directories(out());
  // A file the user already has at photo.jpg, so photo.png's output must land at photo(1).jpg and
  // leave this file untouched.
  std::ofstream(out("photo.jpg")) << "the user's photo";

  std::vector<fs::path> inputs = {in("photo.png"), in("small.png"), in("clip.mp4")};
  inputs.insert(inputs.end(), refused.begin(), refused.end());
  const json summary = compress(inputs);

  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(summary["compressed_videos"], 1);
  EXPECT_EQ(summary["copied_files"], 1);
  std::set<std::string> failed;
  for (const auto& name : refused) failed.insert(name.native());
  EXPECT_EQ(std::set<std::string>(summary["failed_files"]), failed);
  for (const auto& name : refused) {
    EXPECT_NE(errors_.find("Failed to compress " + name.native() + ": "), std::string::npos)
        << errors_;
  }
  EXPECT_EQ(names_in(out()),
            (std::set<std::string>{"photo.jpg", "photo(1).jpg", "small.jpg", "clip.mp4"}))
      << "no draft or placeholder is left behind";
  EXPECT_EQ(read_text(out("photo.jpg")), "the user's photo");
  // A JPEG file starts with the bytes FF D8 FF, and an MP4 file has "ftyp" at offset 4.
  EXPECT_EQ(read_text(out("photo(1).jpg")).rfind("\xFF\xD8\xFF", 0), 0u);
  EXPECT_EQ(read_text(out("small.jpg")), read_text(in("small.png")));
  EXPECT_EQ(read_text(out("clip.mp4")).substr(4, 4), "ftyp");
}

TEST_P(FuseOutputs, ADraftLandsWithItsBytesOnlyAtANameFreeWhateverItsCase) {
  std::ofstream(mount_->root() / "taken.jpg") << "the user's";
  // More than a read through the draft's own descriptor gets back on FAT32 of what a child
  // wrote through another.
  std::string bytes(300000, '\0');
  // The varied pattern makes a short or stale read fail to match.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);

  // Both file systems tell names apart without their case.
  for (const auto& [output, lands_at] :
       {std::pair{"taken.jpg", "taken(1).jpg"}, std::pair{"TAKEN.jpg", "TAKEN(2).jpg"}}) {
    const std::string path = (mount_->root() / output).native();
    // Bytes are written through the draft's child_path rather than its descriptor, then landed
    // with mode 0644. Because case is ignored, TAKEN.jpg clashes with taken.jpg, and TAKEN(1).jpg
    // clashes with the taken(1).jpg landed by the first pass, so it lands at TAKEN(2).jpg.
    auto draft = commands::OutputDraft::create(platform::open_folder(mount_->root()).value(), path);
    ASSERT_TRUE(draft) << output;
    std::ofstream(draft.value().file().child_path(), std::ios::binary) << bytes;

    auto landed = draft.value().land(0644, path);
    ASSERT_TRUE(landed) << output << ": " << landed.error().code;
    EXPECT_EQ(landed.value().path, (mount_->root() / lands_at).native());
    EXPECT_EQ(read_text(landed.value().path), bytes) << output;
  }
  // The user's file keeps its bytes, and only the two landed files are added beside it.
  EXPECT_EQ(read_text(mount_->root() / "taken.jpg"), "the user's");
  EXPECT_EQ(names_in(mount_->root()),
            (std::set<std::string>{"taken.jpg", "taken(1).jpg", "TAKEN(2).jpg"}));
}

// The parameter is turned into "Fat32" or "Exfat" for the test names.
INSTANTIATE_TEST_SUITE_P(FileSystems, FuseOutputs,
                         ::testing::Values(FuseFileSystem::fat32, FuseFileSystem::exfat),
                         [](const auto& info) {
                           return info.param == FuseFileSystem::fat32 ? std::string("Fat32")
                                                                      : std::string("Exfat");
                         });

}  // namespace
