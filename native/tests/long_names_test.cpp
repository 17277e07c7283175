// Names as long as the file system allows: every output lands at a name that fits, its stem cut
// where a number must be added.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "command_calls.h"
#include "commands/output_files.h"
#include "commands/output_names.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::call;
using testing_support::make_file;
using testing_support::names_in;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// The settings given to every set-up.
const json SETTINGS = {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}};
constexpr std::size_t LIMIT = 255;  // the test folder's file system

// A final name of `bytes` bytes ending in ".png", its stem made of `unit` repeated.
std::string name_of(std::size_t bytes, const std::string& unit) {
  // Repeats unit while it still fits in bytes minus 4, the room kept for ".png", then pads with
  // 'x'; for example, name_of(253, euro) gives 83 three-byte units (249 bytes) and no padding.
  std::string stem;
  while (stem.size() + unit.size() <= bytes - 4) stem += unit;
  stem.append(bytes - 4 - stem.size(), 'x');
  return stem + ".png";
}

// Swaps the last three characters, so the name keeps its byte length.
std::string as_jpg(const std::string& png) { return png.substr(0, png.size() - 3) + "jpg"; }

// The name numbered n that fits within LIMIT; .value() assumes fitting_name succeeds.
std::string cut(const std::string& name, unsigned n) {
  return commands::fitting_name(name, n, LIMIT).value();
}

class LongNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The commands keep process-wide job state, so each test starts and ends with it reset.
    testing_support::reset_process_state();
    tools_.write("ffmpeg.exe",
                 std::string(testing_support::FIND_OUTPUT) + "printf encoded > \"$output\"\n");
  }
  void TearDown() override { testing_support::reset_process_state(); }

  fs::path in(const std::string& name) const { return folder_.path() / "in" / name; }
  fs::path out(const std::string& name = "") const { return folder_.path() / "out" / name; }

  void set_up(const fs::path& input) {
    // A successful set-up answers JSON null.
    ASSERT_EQ(call("setup_files_compression",
                   json{{"outFolderPath", out().native()},
                        {"filePaths", {input.native()}},
                        {"settings", SETTINGS}},
                   tools_.window())
                  .json,
              "null");
  }

  json run() {
    // Keeps the compression run's printed output out of the test log; the captured text is thrown
    // away.
    testing::internal::CaptureStdout();
    auto answer = call("start_compression", json::object(), tools_.window());
    testing::internal::GetCapturedStdout();
    return json::parse(answer.json);
  }

  TemporaryFolder folder_;
  StandInTools tools_;
};

TEST_F(LongNames, TheNameLimitIsTheFileSystemsAlsoForAFolderNotMadeYet) {
  // A folder that does not exist yet still gets the 255-byte limit.
  EXPECT_EQ(commands::output_name_limit(out("not/made/yet").native()), LIMIT);
}

TEST_F(LongNames, ALongNameCompressedAgainIntoTheSameFolderLandsCut) {
  // The stems give final names of 252 to 255 bytes, the last one made of three-byte characters.
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::vector<std::string> names = {name_of(252, "a"), name_of(253, "b"), name_of(254, "c"),
                                          name_of(255, "d"), name_of(253, euro)};
  for (const auto& name : names) {
    SCOPED_TRACE(name.size());
    fs::remove_all(out());
    make_file(in(name), 300000);
    // Two rounds into the same folder: the first takes as_jpg(name), and the second must number
    // its output, which no longer fits without cutting.
    for (int round = 0; round < 2; ++round) {
      set_up(in(name));
      const json summary = run();
      EXPECT_EQ(summary["compressed_images"], 1);
      EXPECT_EQ(summary["failed_files"], json::array());
    }
    const std::string again = cut(as_jpg(name), 1);
    EXPECT_LE(again.size(), LIMIT);
    EXPECT_TRUE(again.ends_with("(1).jpg")) << again;
    // The folder holds exactly the first output and the cut, numbered one.
    EXPECT_EQ(names_in(out()), (std::set<std::string>{as_jpg(name), again}));
  }
  // The characters are never split: the cut stem is whole characters.
  const std::string again = cut(as_jpg(names.back()), 1);
  // The suffix "(1).jpg" takes 7 bytes, which leaves 248 for the stem, and no 'x' shows that
  // nothing was added to pad the stem.
  EXPECT_EQ(again.find("x"), std::string::npos) << again;
  EXPECT_EQ(again.size(), 253u) << "248 bytes of the stem would split a character: 246 are kept";
}

TEST_F(LongNames, ANameTakenAfterTheSetUpLandsAtTheNextCutName) {
  const std::string name = name_of(255, "a");
  make_file(in(name), 300000);
  set_up(in(name));
  // The name becomes taken between set-up and run, so the landing moves on to the cut name
  // numbered 1 and leaves the one-byte file in place.
  make_file(out(as_jpg(name)), 1);  // taken meanwhile
  const json summary = run();
  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(summary["failed_files"], json::array());
  EXPECT_EQ(names_in(out()), (std::set<std::string>{as_jpg(name), cut(as_jpg(name), 1)}));
}

TEST_F(LongNames, TheScanKeepsLongSameNamedOutputsApartWithCutNames) {
  const std::string png = name_of(255, "s");
  const std::string jpg = as_jpg(png);
  make_file(in(png), 300000);
  make_file(in(jpg), 300000);
  // A scan of the input folder prepares the job itself, with outputs going to "in_compressed"
  // beside it; the png and the jpg both map to the same .jpg name, so one of them must be cut and
  // numbered.
  auto scanned =
      call("scan_folder", json{{"folderPath", in("").parent_path().native()}}, tools_.window());
  ASSERT_EQ(json::parse(scanned.json)["image_count"], 2) << scanned.json;
  const json summary = run();
  EXPECT_EQ(summary["compressed_images"], 2);
  EXPECT_EQ(summary["failed_files"], json::array());
  EXPECT_EQ(names_in(folder_.path() / "in_compressed"), (std::set<std::string>{jpg, cut(jpg, 1)}));
}

}  // namespace
