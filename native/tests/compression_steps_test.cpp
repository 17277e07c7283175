/*
 * Tests for commands::compress_image and commands::compress_video. CompressionStepsTest replaces
 * ffmpeg.exe and ffprobe.exe with shell scripts written by StandInTools, which record their
 * arguments, so its tests check exact argument lists, filter strings, where outputs land and the
 * failure text. RealEncoderTest runs the real tools through real_tools_window and checks what
 * comes out: dimensions, pixel colours, colour profiles, orientation and whether the file plays.
 * Every call reads the process-wide current_settings, which the fixture's destructor puts back to
 * the defaults after each test, and takes the fixture's stop_ flag. Helpers such as dimensions,
 * pixel, decoded and plays read an output back by opening it and handing its descriptor to the
 * real ffmpeg or ffprobe.
 */
#include "commands/compression_steps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <variant>

#include "camera_jpeg.h"
#include "command_calls.h"
#include "commands/job_state.h"
#include "commands/tool_arguments.h"
#include "icc_profile.h"
#include "platform/open_files.h"
#include "platform/process.h"
#include "tool_test_support.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FIND_OUTPUT;
using testing_support::make_media;
using testing_support::names_in;
using testing_support::probed;
using testing_support::read_text;
using testing_support::real_tool;
using testing_support::real_tools_window;
using testing_support::RECORD_CALL;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;
using Result = base::Result<commands::StepOutput, commands::CompressionError>;
using List = std::vector<std::string>;
// A std::string copy of commands::INPUT_FORMATS, so it can sit in a List of expected arguments.
// Both the encoder and the probe are expected to receive it right after "-format_whitelist".
const std::string FORMATS(commands::INPUT_FORMATS);

commands::SourceFile open_source(const std::filesystem::path& path) {
  // Passes an empty first argument and the path's native form. It takes value() without a check,
  // so every caller relies on the path existing and opening.
  return commands::open_source("", path.native()).value();
}

// An output below the test's output folder.
commands::OutputTarget target(const std::filesystem::path& folder,
                              const std::filesystem::path& output) {
  // The folder need not exist yet: the compress calls create it and any missing folders between it
  // and the output, as MissingParentFoldersAreCreatedFirst shows.
  return {folder.native(), output.native()};
}

std::string failure_text(const Result& result) {
  // Reduces a Result to one comparable string: "success" for a value, the message of a
  // CommandFailed, and "IoError" for any other error alternative. Tests compare messages such as
  // "FFmpeg process failed" and "Compression stopped by user" against this.
  if (result) return "success";
  if (auto* failed = std::get_if<commands::CommandFailed>(&result.error())) return failed->message;
  return "IoError";
}

// Every test leaves the settings at their defaults.
class CompressionStepsTest : public ::testing::Test {
 protected:
  ~CompressionStepsTest() override {
    // current_settings is shared by the whole process, so a use_settings call in one test would
    // otherwise reach the next. replace sets all three values at once.
    commands::current_settings().replace(commands::default_compression_settings());
  }

  void use_settings(std::string quality, std::string size, std::string speed) {
    // The order is quality, size, speed, as in the brace-built CompressionSettings, e.g.
    // use_settings("good", "reduced", "fast").
    commands::current_settings().replace({std::move(quality), std::move(size), std::move(speed)});
  }

  // This folder is not made here. The compress calls create it, and tests remove_all it between
  // table cases so that each case starts empty.
  std::filesystem::path out() const { return folder_.path() / "out"; }

  // A stand-in source: the stand-in encoder does not read it.
  commands::SourceFile any_source() const {
    // Ten bytes, so the seven-byte "encoded" that the scripted encoder writes is smaller and is
    // kept. A source no larger than the encoding would be copied instead, as
    // AnEncodingNoSmallerThanItsSourceGivesWayToTheSource shows.
    testing_support::make_file(folder_.path() / "in.png", 10);
    return open_source(folder_.path() / "in.png");
  }

  Result image(const std::filesystem::path& output) {
    // tools_.window() resolves ffmpeg.exe and ffprobe.exe to the scripts in tools_.resources().
    // Each call writes in.png again.
    return commands::compress_image(tools_.window(), any_source(), target(out(), output), stop_);
  }
  Result video(const std::filesystem::path& output,
               std::optional<std::uint64_t> audio_channels = std::nullopt) {
    // audio_channels defaults to nullopt, which
    // OnlyAMonoSoundtrackIsSpreadOverBothChannelsByAFilter shows gives the same arguments as 0, 2
    // or 6 channels.
    return commands::compress_video(tools_.window(), any_source(), target(out(), output),
                                    audio_channels, stop_);
  }

  // The stand-in encoder writes "encoded" to its output and ends with `ending`.
  void encoder_that(const std::string& ending) {
    // The script is RECORD_CALL, then FIND_OUTPUT, then a printf into "$output", so FIND_OUTPUT
    // must come before it. `ending` decides the outcome: "exit 1" fails the encode, and "exec
    // sleep 30" keeps it running until it is stopped.
    tools_.write("ffmpeg.exe", std::string(RECORD_CALL) + FIND_OUTPUT +
                                   "printf encoded > \"$output\"\n" + ending);
  }

  TemporaryFolder folder_;
  StandInTools tools_;
  // Atomic because in AStoppedEncoderLeavesNoPartialOutputAndFreesTheSettings a separate thread
  // sets it while compress_video runs on the test thread.
  std::atomic<bool> stop_{false};
};

// Maps each settings triple to the encoder values it selects. The comparison is case-sensitive:
// "Best"/"Original"/"Fast" and three empty strings give the same 7, 26, reduced filter and "fast"
// as "great"/"reduced"/"super-fast", not the values of "best"/"original".
TEST_F(CompressionStepsTest, TheSettingsSelectTheEncoderValues) {
  struct Case {
    commands::CompressionSettings settings;
    std::string image_quality, crf, filter, preset;
  };
  const std::string reduced(commands::REDUCED_SCALE_FILTER);
  const Case cases[] = {
      {{"best", "original", "fast"}, "4", "24", "scale=-1:-1", "medium"},
      {{"great", "reduced", "fast"}, "7", "26", reduced, "medium"},
      {{"great", "reduced", "super-fast"}, "7", "26", reduced, "fast"},
      {{"good", "reduced", "ultra-fast"}, "10", "28", reduced, "faster"},
      {{"Best", "Original", "Fast"}, "7", "26", reduced, "fast"},
      {{"", "", ""}, "7", "26", reduced, "fast"},
  };
  encoder_that("exit 0\n");
  // The probe reports 640x480. Both sides are even, so an "original" video gets plain
  // "scale=-1:-1" with no crop appended.
  tools_.write("ffprobe.exe", std::string(RECORD_CALL) +
                                  R"(echo '{"streams":[{"width":640,"height":480}]}')"
                                  "\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.quality + "/" + c.settings.size + "/" + c.settings.speed);
    commands::current_settings().replace(c.settings);
    // Deletes the probe's record of arguments, so that was_called sees only a call made by this
    // case and not one left by an earlier case.
    std::filesystem::remove(tools_.resources() / "ffprobe.exe.arguments");

    ASSERT_TRUE(image(out() / "photo.jpg"));
    List arguments = tools_.arguments("ffmpeg.exe");
    // An image call has 18 arguments. The input name follows "-i" at index 5, after the two
    // whitelist pairs. The output name follows "-y" at index 15.
    ASSERT_EQ(arguments.size(), 18u);
    const std::string image_input = arguments[5];
    const std::string image_output = arguments[15];
    // A still image encodes its first picture only.
    EXPECT_EQ(arguments, (List{"-protocol_whitelist", "file", "-format_whitelist", FORMATS, "-i",
                               image_input, "-q:v", c.image_quality, "-vf", c.filter, "-frames:v",
                               "1", "-f", "image2", "-y", image_output, "-loglevel", "error"}));

    ASSERT_TRUE(video(out() / "clip.mp4"));
    arguments = tools_.arguments("ffmpeg.exe");
    // A video call has 32 arguments, with the input again at index 5 and the output at index 29,
    // just before "-loglevel" "error".
    ASSERT_EQ(arguments.size(), 32u);
    const std::string video_input = arguments[5];
    const std::string video_output = arguments[29];
    EXPECT_EQ(arguments, (List{"-protocol_whitelist",
                               "file",
                               "-format_whitelist",
                               FORMATS,
                               "-i",
                               video_input,
                               "-c:v",
                               "libx264",
                               "-pix_fmt",
                               "yuv420p",
                               "-crf",
                               c.crf,
                               "-vf",
                               c.filter,
                               "-c:a",
                               "aac",
                               "-b:a",
                               "128k",
                               "-ac",
                               "2",
                               "-preset",
                               c.preset,
                               "-threads",
                               "0",
                               "-movflags",
                               "+faststart",
                               "-f",
                               "mp4",
                               "-y",
                               video_output,
                               "-loglevel",
                               "error"}));
    // Only a video kept at its original size has its dimensions probed; even ones change nothing.
    ASSERT_EQ(tools_.was_called("ffprobe.exe"), c.settings.size == "original");
    if (c.settings.size == "original") {
      // The probe gets the same protocol and format whitelists as the encoder and reads the same
      // descriptor name as the encoder's input.
      EXPECT_EQ(tools_.arguments("ffprobe.exe"),
                (List{"-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height", "-of", "json", "-protocol_whitelist", "file",
                      "-format_whitelist", FORMATS, video_input}));
    }

    // The encoder read the opened source and wrote the opened draft, each by its descriptor.
    for (const auto& named : {image_input, image_output, video_input, video_output}) {
      // rfind with position 0 can only match at the start, so this checks that the name begins
      // with "/proc/self/fd/".
      EXPECT_EQ(named.rfind("/proc/self/fd/", 0), 0u) << named;
    }
    EXPECT_NE(image_input, image_output);
    EXPECT_NE(video_input, video_output);
    // Only the two finished outputs are in the folder, so no draft is left beside them. The folder
    // is then removed so that the next case starts empty.
    EXPECT_EQ(names_in(out()), (std::set<std::string>{"photo.jpg", "clip.mp4"}));
    EXPECT_EQ(read_text(out() / "photo.jpg"), "encoded");
    std::filesystem::remove_all(out());
  }
}

// The encoder's arguments with the descriptor names of its input and output left out.
List without_descriptor_names(List arguments) {
  // Descriptor numbers can differ between runs, so the value after each "-i" and "-y" is blanked
  // out. The bound i + 1 < size keeps a trailing "-i" from reading past the end.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-i" || arguments[i] == "-y") arguments[i + 1] = "";
  }
  return arguments;
}

// Builds the expected lists from one real call with no channel count. "spread" is that list with
// "-af" and the pan filter inserted just before "-ac". Only a count of 1 expects it; nullopt, 0, 2
// and 6 all expect the unchanged list.
TEST_F(CompressionStepsTest, OnlyAMonoSoundtrackIsSpreadOverBothChannelsByAFilter) {
  encoder_that("exit 0\n");
  ASSERT_TRUE(video(out() / "clip.mp4"));
  const List unknown = without_descriptor_names(tools_.arguments("ffmpeg.exe"));
  const auto two_channels = std::find(unknown.begin(), unknown.end(), "-ac");
  ASSERT_NE(two_channels, unknown.end());
  List spread = unknown;
  // The index of "-ac" in `unknown` is reused in the copy, so "-af" "pan=..." lands right before
  // "-ac" "2".
  spread.insert(spread.begin() + (two_channels - unknown.begin()),
                {"-af", "pan=stereo|c0=c0|c1=c0"});

  struct Case {
    std::optional<std::uint64_t> channels;
    // A reference to `spread` or `unknown`, both of which outlive the cases array and the loop.
    const List& arguments;
  };
  const Case cases[] = {{1, spread}, {0, unknown}, {2, unknown}, {6, unknown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.channels));
    // Each case starts without an earlier clip.mp4 in the output folder.
    std::filesystem::remove_all(out());
    ASSERT_TRUE(video(out() / "clip.mp4", c.channels));
    EXPECT_EQ(without_descriptor_names(tools_.arguments("ffmpeg.exe")), c.arguments);
  }
}

TEST_F(CompressionStepsTest, MissingParentFoldersAreCreatedFirst) {
  encoder_that("exit 0\n");
  const auto output = out() / "a" / "b" / "photo.jpg";
  ASSERT_TRUE(image(output));
  EXPECT_EQ(read_text(output), "encoded");
}

// A plain file and a directory symlink block the path to the output. Both are rejected with a
// message naming the blocking path. ffmpeg is never called, and `elsewhere` stays empty, so
// nothing was written through the link.
TEST_F(CompressionStepsTest, AFileOrALinkWhereAnOutputFolderShouldBeFailsBeforeAnyEncoder) {
  encoder_that("exit 0\n");
  const auto elsewhere = folder_.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(out());
  std::ofstream(out() / "file") << "a file";
  std::filesystem::create_directory_symlink(elsewhere, out() / "link");
  for (const char* name : {"file", "link"}) {
    SCOPED_TRACE(name);
    auto result = image(out() / name / "photo.jpg");
    EXPECT_EQ(failure_text(result),
              "Not a folder reached without links: " + (out() / name).native());
  }
  EXPECT_FALSE(tools_.was_called("ffmpeg.exe"));
  EXPECT_TRUE(names_in(elsewhere).empty());
}

// The encoder exits 1 for both a new name and a name that already exists. Afterwards only
// earlier.mp4 remains, with its old content, so a failed replacement does not touch the existing
// file. Stdout is captured and thrown away around the failing runs.
TEST_F(CompressionStepsTest, AFailedEncoderLeavesNoPartialOutputAndAnEarlierOutputIntact) {
  encoder_that("exit 1\n");
  std::filesystem::create_directories(out());
  std::ofstream(out() / "earlier.mp4") << "earlier";
  testing::internal::CaptureStdout();
  auto fresh = video(out() / "clip.mp4");
  auto replacing = video(out() / "earlier.mp4");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(failure_text(fresh), "FFmpeg process failed");
  EXPECT_EQ(failure_text(replacing), "FFmpeg process failed");
  EXPECT_EQ(names_in(out()), std::set<std::string>{"earlier.mp4"});
  EXPECT_EQ(read_text(out() / "earlier.mp4"), "earlier");
}

TEST_F(CompressionStepsTest, AStoppedEncoderLeavesNoPartialOutputAndFreesTheSettings) {
  // Stopped once it has written its partial output.
  encoder_that("touch \"$0.written\"\nexec sleep 30\n");
  // Waits until the script has run its printf and touch, then sets stop_ while the sleep keeps the
  // encoder running.
  std::thread stopper([&] {
    testing_support::eventually(
        [&] { return std::filesystem::exists(tools_.resources() / "ffmpeg.exe.written"); });
    stop_ = true;
  });
  testing::internal::CaptureStdout();
  auto result = video(out() / "clip.mp4");
  testing::internal::GetCapturedStdout();
  stopper.join();
  EXPECT_EQ(failure_text(result), "Compression stopped by user");
  EXPECT_TRUE(names_in(out()).empty());
  // Checks that the stop ended the encoder's process. It then checks that the shared settings
  // still equal the defaults once the stopped call has returned.
  EXPECT_TRUE(testing_support::process_gone(tools_.pid("ffmpeg.exe")));
  EXPECT_EQ(commands::current_settings().copy(), commands::default_compression_settings());
}

TEST_F(CompressionStepsTest, AStopBeforeTheStartLeavesNoOutput) {
  // Any encoder this would start sleeps for 30 seconds. The stop flag is set before the call, and
  // the result must still be the stop message with an empty output folder.
  encoder_that("exec sleep 30\n");
  stop_ = true;
  testing::internal::CaptureStdout();
  auto result = image(out() / "photo.jpg");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(failure_text(result), "Compression stopped by user");
  EXPECT_TRUE(names_in(out()).empty());
}

TEST_F(CompressionStepsTest, AMissingEncoderIsAnIoErrorAndLeavesNoOutput) {
  // No script was written, so there is no ffmpeg.exe to run. That is reported as the IoError
  // alternative, not as a CommandFailed message.
  auto result = image(out() / "photo.jpg");
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<commands::IoError>(result.error()));
  EXPECT_TRUE(names_in(out()).empty());
}

TEST_F(CompressionStepsTest, AnUnresolvableEncoderIsACommandFailureAfterTheFolderIsMade) {
  // resolve_resource always fails here. The error text is appended to "Failed to resolve ffmpeg
  // path: ", and the output folder already exists by then but holds nothing.
  class WindowWithoutResources : public testing_support::RecordingWindow {
    base::Result<std::filesystem::path> resolve_resource(
        const std::filesystem::path&) const override {
      return base::fail(std::string("no resource directory"));
    }
  };
  auto result = commands::compress_image(std::make_shared<WindowWithoutResources>(), any_source(),
                                         target(out(), out() / "photo.jpg"), stop_);
  EXPECT_EQ(failure_text(result), "Failed to resolve ffmpeg path: no resource directory");
  EXPECT_TRUE(std::filesystem::is_directory(out()));
  EXPECT_TRUE(names_in(out()).empty());
}

// Width and height of a picture, read with the real ffprobe.
std::pair<int, int> dimensions(const std::filesystem::path& picture) {
  // probed returns "width,height" text. sscanf fills both ints, and a field it cannot parse stays
  // 0.
  int width = 0, height = 0;
  std::sscanf(probed(picture, "stream=width,height").c_str(), "%d,%d", &width, &height);
  return {width, height};
}

class RealEncoderTest : public CompressionStepsTest {
 protected:
  // The real ffmpeg and ffprobe are resolved through this window. These tests pass it in place of
  // tools_.window().
  std::shared_ptr<testing_support::RecordingWindow> window_ = real_tools_window();
};

struct DimensionCase {
  int width, height, reduced_width, reduced_height;
};

std::string size_of(const DimensionCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height);
}

// The sizes that REDUCED_SCALE_FILTER must give. 4000x3000 is halved to 2000x1500 and 2560x1440 to
// 1280x720. 2000x1000 becomes 1280x640, not 1000x500, and 1000x2000 becomes 640x1280. 1001x801
// becomes 1000x800.
TEST_F(RealEncoderTest, TheReducedFilterGivesTheDimensionTable) {
  using Case = DimensionCase;
  const Case cases[] = {{4000, 3000, 2000, 1500},
                        {2560, 1440, 1280, 720},
                        {2000, 1000, 1280, 640},
                        {1000, 2000, 640, 1280},
                        {1001, 801, 1000, 800}};
  // All inputs from one run of the encoder: each run costs its start-up.
  std::vector<std::string> making;
  // Finely encoded sources, so that every encoding is smaller and is kept.
  for (const auto& c : cases) {
    // Adds one lavfi test source per case, numbered by input order 0 to 4, all handled by a single
    // make_media run.
    making.insert(making.end(), {"-f", "lavfi", "-i", "testsrc2=s=" + size_of(c)});
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // ffmpeg applies options to the output that follows them, so each "-map i" with one frame at
    // "-q:v" "1" writes input i to its own JPEG at the finest quality.
    making.insert(making.end(), {"-map", std::to_string(i), "-frames:v", "1", "-q:v", "1",
                                 (folder_.path() / (size_of(cases[i]) + ".jpg")).native()});
  }
  make_media(making);

  use_settings("good", "reduced", "fast");
  for (const auto& c : cases) {
    const auto input = folder_.path() / (size_of(c) + ".jpg");
    const auto output = out() / (size_of(c) + ".jpg");
    ASSERT_TRUE(
        commands::compress_image(window_, open_source(input), target(out(), output), stop_));
    EXPECT_EQ(dimensions(output), std::pair(c.reduced_width, c.reduced_height)) << size_of(c);
  }
}

// A one-second 160x120 clip with a sine soundtrack, encoded with audio_channels 1 so that the mono
// path runs through the real encoder. Both sides are even, so "original" keeps 160x120.
TEST_F(RealEncoderTest, AVideoIsEncodedToAPlayableMp4) {
  const auto input = folder_.path() / "in.mkv";
  make_media({"-f", "lavfi", "-i", "testsrc=size=160x120:duration=1", "-f", "lavfi", "-i",
              "sine=duration=1", "-shortest", input.native()});
  use_settings("good", "original", "ultra-fast");
  const auto output = out() / "in.mp4";
  ASSERT_TRUE(
      commands::compress_video(window_, open_source(input), target(out(), output), 1u, stop_));
  EXPECT_EQ(dimensions(output), std::pair(160, 120));
  EXPECT_EQ(names_in(out()), std::set<std::string>{"in.mp4"});
}

// Each container kind is made by the real ffmpeg and read back through its descriptor.
// "elementary.mpeg" holds a bare mpeg1video stream with no audio. The three picture extensions go
// through compress_image and the rest through compress_video. All come out at 96x64 because
// "original" keeps even sizes.
TEST_F(RealEncoderTest, EverySupportedKindIsReadThroughItsDescriptor) {
  struct Case {
    std::string name;
    List making;  // ffmpeg arguments before the file
  };
  const List clip = {"-f", "lavfi", "-i", "testsrc=s=96x64:d=1", "-f", "lavfi", "-i", "sine=d=1"};
  // Appends codec options for one case to the shared clip inputs. An empty list leaves the
  // container's default codecs.
  const auto with = [&](List more) {
    List all = clip;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const List picture = {"-f", "lavfi", "-i", "testsrc=s=96x64", "-frames:v", "1"};
  const Case cases[] = {
      {"moov-at-the-end.mp4", with({"-c:v", "libx264", "-c:a", "aac"})},
      {"a.mov", with({"-c:v", "libx264", "-c:a", "aac"})},
      {"a.avi", with({})},
      {"program-stream.mpg", with({})},
      {"elementary.mpeg",
       {"-f", "lavfi", "-i", "testsrc=s=96x64:d=1", "-c:v", "mpeg1video", "-f", "mpeg1video"}},
      {"a.mkv", with({})},
      {"a.webm", with({"-c:v", "libvpx", "-c:a", "libopus"})},
      {"a.jpg", picture},
      {"a.png", picture},
      {"a.webp", picture},
  };
  use_settings("good", "original", "ultra-fast");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = folder_.path() / c.name;
    List making = c.making;
    making.push_back(input.native());
    make_media(making);
    const bool picture_case =
        input.extension() == ".jpg" || input.extension() == ".png" || input.extension() == ".webp";
    // A picture becomes a .jpg and anything else an .mp4, both with the input's stem.
    const auto output = out() / (input.stem().native() + (picture_case ? ".jpg" : ".mp4"));
    auto done = picture_case ? commands::compress_image(window_, open_source(input),
                                                        target(out(), output), stop_)
                             : commands::compress_video(window_, open_source(input),
                                                        target(out(), output), std::nullopt, stop_);
    ASSERT_TRUE(done) << failure_text(done);
    EXPECT_EQ(dimensions(output), std::pair(96, 64));
  }
}

// The outcome of one source of a table: an encoding of these dimensions, or, for {0, 0}, an
// encoder that fails and leaves no output.
void expect_outcome(const Result& done, const std::filesystem::path& output,
                    std::pair<int, int> encoded) {
  // {0, 0} marks a case where the encoder must fail and leave no file at the output path.
  if (encoded == std::pair(0, 0)) {
    EXPECT_EQ(failure_text(done), "FFmpeg process failed");
    EXPECT_FALSE(std::filesystem::exists(output));
    return;
  }
  ASSERT_TRUE(done) << failure_text(done);
  // copied_bytes is empty only when the encoding itself was kept and the source was not copied in
  // its place.
  EXPECT_EQ(done.value().copied_bytes, std::nullopt);
  EXPECT_EQ(dimensions(output), encoded);
}

// Each source is a picture followed by more data: a second JPEG, a video, or a second PNG. The
// encoder must take the first picture, so every still keeps its own size. Real animations (APNG,
// animated WebP) must fail instead.
TEST_F(RealEncoderTest, AStillHoldingMorePicturesEncodesItsFirstAndAnAnimationFails) {
  using testing_support::camera_jpeg;
  using testing_support::JpegCoding;
  const auto made = [&](const std::string& name, List making) {
    making.push_back((folder_.path() / name).native());
    make_media(making);
    return read_text(folder_.path() / name);
  };
  const std::string main = camera_jpeg(1200, 900);
  const std::string preview = camera_jpeg(320, 240, JpegCoding::baseline, {}, 80);
  const std::string thumbnail = camera_jpeg(160, 120, JpegCoding::baseline, {}, 50);
  const std::string motion = made("motion.mp4", {"-f", "lavfi", "-i", "testsrc=s=320x240:d=1",
                                                 "-c:v", "libx264", "-movflags", "+faststart"});
  // The noise makes the PNG and lossless WebP sources larger than their JPEG encodings, so the
  // encodings are kept and expect_outcome can check copied_bytes.
  const std::string noise = "testsrc2=s=640x480,noise=alls=60:allf=u";
  const std::string png = made("still.png", {"-f", "lavfi", "-i", noise, "-frames:v", "1"});
  const std::string webp = made("still.webp", {"-f", "lavfi", "-i", noise, "-frames:v", "1", "-c:v",
                                               "libwebp", "-lossless", "1"});
  const List frames = {"-f", "lavfi", "-i", "testsrc=s=64x48:d=1:r=4"};
  List apng = frames, animated_webp = frames;
  apng.insert(apng.end(), {"-plays", "0", "-f", "apng"});
  animated_webp.insert(animated_webp.end(), {"-c:v", "libwebp", "-loop", "0"});

  struct Case {
    std::string name, bytes;
    std::pair<int, int> encoded;  // {0, 0}: the encoder fails
  };
  const Case cases[] = {
      {"second-frame.jpg", main + preview, {1200, 900}},
      {"motion-photo.jpg", main + motion, {1200, 900}},
      {"progressive.jpg", camera_jpeg(1200, 900, JpegCoding::progressive) + preview, {1200, 900}},
      {"cmyk.jpg", camera_jpeg(1200, 900, JpegCoding::cmyk) + preview, {1200, 900}},
      {"exif-thumbnail.jpg",
       camera_jpeg(1200, 900, JpegCoding::baseline,
                   testing_support::exif_with_thumbnail(40000, thumbnail)),
       {1200, 900}},
      {"png-then-png.png", png + png, {640, 480}},
      {"webp-then-video.webp", webp + motion, {640, 480}},
      {"animated.png", made("animated.png", apng), {0, 0}},
      {"animated.webp", made("animated.webp", animated_webp), {0, 0}},
  };
  use_settings("good", "original", "fast");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = folder_.path() / ("in-" + c.name);
    // Writes the prepared bytes as they are, in binary mode, over a name that starts with "in-".
    std::ofstream(input, std::ios::binary) << c.bytes;
    const auto output = out() / (input.stem().native() + ".jpg");
    testing::internal::CaptureStdout();
    auto done = commands::compress_image(window_, open_source(input), target(out(), output), stop_);
    testing::internal::GetCapturedStdout();
    expect_outcome(done, output, c.encoded);
  }
}

// Each name would break if taken as an ffmpeg option, a protocol prefix, an image2 sequence
// pattern or a shell word: a leading dash, a colon, a "file:" prefix, "%03d", spaces and quotes,
// and raw high bytes. Each must land under exactly that name.
TEST_F(RealEncoderTest, TrickyNamesLandLiterally) {
  const auto source = folder_.path() / "source.jpg";
  make_media({"-f", "lavfi", "-i", "color=red:s=64x48", "-frames:v", "1", source.native()});
  const auto pattern_folder = out() / "100%d";
  const std::string names[] = {
      "-lead.jpg",         "a:b.jpg", "file:c.jpg", "x%03d.jpg", "sp ace 'q' \"dq\".jpg",
      "\xff\xfe bytes.jpg"};
  for (const auto& name : names) {
    EXPECT_TRUE(
        commands::compress_image(window_, open_source(source), target(out(), out() / name), stop_))
        << name;
  }
  // A folder holding "%" on the output side.
  ASSERT_TRUE(commands::compress_image(window_, open_source(source),
                                       target(out(), pattern_folder / "x%03d.jpg"), stop_));

  // Expected are the six names plus the "100%d" folder, and nothing else.
  std::set<std::string> expected(std::begin(names), std::end(names));
  expected.insert("100%d");
  EXPECT_EQ(names_in(out()), expected);
  EXPECT_EQ(names_in(pattern_folder), std::set<std::string>{"x%03d.jpg"});
  // The file named literally "x%03d.jpg" holds the 64x48 picture, so the name was not expanded as
  // a numbered sequence.
  EXPECT_EQ(dimensions(out() / "x%03d.jpg"), std::pair(64, 48));
}

}  // namespace

namespace {

// Splits the picture in two, turns one copy into an opaque white box that fills the whole frame
// (replace=1 also overwrites alpha), and overlays the original on it. Transparent pixels therefore
// come out white.
const std::string WHITE_BACKGROUND =
    "split[bg][fg];[bg]format=yuva444p,drawbox=c=white:replace=1:t=fill[bg];"
    "[bg][fg]overlay=format=yuv444";
// Rounds each side down to an even number and keeps the top left corner. For 641x481 that is
// crop=640:480:0:0, dropping the last column and row. An even 640x480 is kept whole.
const std::string EVEN_CROP = "crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0";

// The value that follows "-vf" in the encoder's last call.
std::string encoder_filter(const StandInTools& tools) {
  const List arguments = tools.arguments("ffmpeg.exe");
  auto vf = std::find(arguments.begin(), arguments.end(), "-vf");
  // Returns "" when "-vf" is missing or is the last argument.
  return vf != arguments.end() && vf + 1 != arguments.end() ? *(vf + 1) : "";
}

// The real ffmpeg makes the sources, but the scripted encoder records the call. Only the
// transparent still PNG and WebP get WHITE_BACKGROUND after the scale. The animated PNG gets
// neither the background nor "-frames:v" "1", so its call has 16 arguments instead of 18.
TEST_F(CompressionStepsTest, AnImageWithAlphaIsLaidOverWhite) {
  const auto opaque = folder_.path() / "opaque.png";
  const auto transparent = folder_.path() / "transparent.png";
  const auto webp = folder_.path() / "transparent.webp";
  const auto animated = folder_.path() / "animated.png";
  make_media({"-f", "lavfi", "-i", "color=red:s=8x8:d=0.1", "-frames:v", "1", opaque.native()});
  for (const auto& path : {transparent, webp}) {
    make_media({"-f", "lavfi", "-i", "color=black@0.0:s=8x8:d=0.1,format=rgba", "-frames:v", "1",
                "-c:v", path.extension() == ".png" ? "png" : "libwebp", path.native()});
  }
  make_media({"-f", "lavfi", "-i", "testsrc=s=8x8:d=0.5:r=4", "-plays", "0", "-f", "apng",
              animated.native()});
  const std::string reduced(commands::REDUCED_SCALE_FILTER);
  struct Case {
    std::filesystem::path input;
    std::string size, filter;
    std::size_t arguments;  // a still's "-frames:v" "1" makes 18
  };
  const Case cases[] = {
      {opaque, "original", "scale=-1:-1", 18},
      {opaque, "reduced", reduced, 18},
      {transparent, "original", "scale=-1:-1," + WHITE_BACKGROUND, 18},
      {transparent, "reduced", reduced + "," + WHITE_BACKGROUND, 18},
      {webp, "original", "scale=-1:-1," + WHITE_BACKGROUND, 18},
      {animated, "original", "scale=-1:-1", 16},
  };
  encoder_that("exit 0\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.filename().native() + " " + c.size);
    use_settings("best", c.size, "fast");
    ASSERT_TRUE(commands::compress_image(tools_.window(), open_source(c.input),
                                         target(out(), out() / "photo.jpg"), stop_));
    EXPECT_EQ(encoder_filter(tools_), c.filter);
    EXPECT_EQ(tools_.arguments("ffmpeg.exe").size(), c.arguments);
    std::filesystem::remove_all(out());
  }
}

// At "original" the probe's answer decides the crop. 640x480 keeps plain scale, any odd side adds
// EVEN_CROP, and an empty stream list, a zero width or unparsable text also add it. "reduced"
// never calls the probe.
TEST_F(CompressionStepsTest, AVideoKeptAtItsSizeLosesAnOddLastColumnOrRow) {
  const std::string crop = "scale=-1:-1," + EVEN_CROP;
  struct Case {
    std::string size, probe_answer, filter;
  };
  const Case cases[] = {
      {"original", R"({"streams":[{"width":640,"height":480}]})", "scale=-1:-1"},
      {"original", R"({"streams":[{"width":641,"height":481}]})", crop},
      {"original", R"({"streams":[{"width":641,"height":480}]})", crop},
      {"original", R"({"streams":[{"width":640,"height":481}]})", crop},
      // Dimensions that cannot be learned are cropped too: the crop keeps even ones whole.
      {"original", R"({"streams":[]})", crop},
      {"original", R"({"streams":[{"width":0,"height":480}]})", crop},
      {"original", "not json", crop},
      {"reduced", R"({"streams":[{"width":641,"height":481}]})",
       std::string(commands::REDUCED_SCALE_FILTER)},
  };
  encoder_that("exit 0\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size + " " + c.probe_answer);
    // A fresh probe script per case that prints this case's answer and records its call.
    tools_.write("ffprobe.exe", std::string(RECORD_CALL) + "echo '" + c.probe_answer + "'\n");
    std::filesystem::remove(tools_.resources() / "ffprobe.exe.arguments");
    use_settings("great", c.size, "fast");
    ASSERT_TRUE(video(out() / "clip.mp4"));
    EXPECT_EQ(encoder_filter(tools_), c.filter);
    EXPECT_EQ(tools_.was_called("ffprobe.exe"), c.size == "original");
    std::filesystem::remove_all(out());
  }
}

// The source is ten bytes. A nine-byte encoding is kept and copied_bytes stays empty. A ten-byte
// or fourteen-byte encoding gives way, so the output holds the source and copied_bytes is 10.
// Either way the output path is the one asked for, and the source itself is unchanged.
TEST_F(CompressionStepsTest, AnEncodingNoSmallerThanItsSourceGivesWayToTheSource) {
  const auto source = folder_.path() / "source.jpg";
  std::ofstream(source) << "0123456789";
  struct Case {
    std::string encoded;
    std::optional<std::uint64_t> copied_bytes;
    std::string kept;
  };
  const Case cases[] = {
      {"smaller!!", std::nullopt, "smaller!!"},
      {"same size!", 10, "0123456789"},
      {"larger than it", 10, "0123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    // This script has no RECORD_CALL; it only writes the case's text to its output.
    tools_.write("ffmpeg.exe",
                 std::string(FIND_OUTPUT) + "printf '" + c.encoded + "' > \"$output\"\n");
    for (bool is_video : {false, true}) {
      const auto output = out() / (is_video ? "clip.mp4" : "photo.jpg");
      auto result = is_video ? commands::compress_video(tools_.window(), open_source(source),
                                                        target(out(), output), std::nullopt, stop_)
                             : commands::compress_image(tools_.window(), open_source(source),
                                                        target(out(), output), stop_);
      ASSERT_TRUE(result) << failure_text(result);
      EXPECT_EQ(result.value().copied_bytes, c.copied_bytes);
      EXPECT_EQ(result.value().landed.path, output.native());
      EXPECT_EQ(read_text(output), c.kept);
    }
    EXPECT_EQ(names_in(out()), (std::set<std::string>{"photo.jpg", "clip.mp4"}));
    std::filesystem::remove_all(out());
  }
  EXPECT_EQ(read_text(source), "0123456789");
}

// The colour of one pixel of a picture, decoded by the real ffmpeg.
std::array<int, 3> pixel(const std::filesystem::path& picture, int x, int y) {
  // The file is opened here and its descriptor is kept across the spawn, so the real ffmpeg reads
  // it under child_path().
  platform::OpenFile file = open_source(picture);
  platform::SpawnOptions decode;
  decode.kept_descriptors = {file.fd()};
  decode.program = real_tool("ffmpeg.exe");
  decode.arguments = {"-v",  "error",
                      "-i",  file.child_path(),
                      "-vf", "format=rgb24,crop=1:1:" + std::to_string(x) + ":" + std::to_string(y),
                      "-f",  "rawvideo",
                      "-"};
  auto output = platform::run_to_end(std::move(decode));
  // Any other result gives -1 in each channel, which differs from every colour by at least 256 and
  // so never passes is_near.
  if (!output || output.value().standard_output.size() != 3) return {-1, -1, -1};
  const std::string& rgb = output.value().standard_output;
  return {static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
          static_cast<unsigned char>(rgb[2])};
}

// Within what JPEG's loss leaves of a colour.
testing::AssertionResult is_near(const std::array<int, 3>& actual,
                                 const std::array<int, 3>& colour) {
  for (int i = 0; i < 3; ++i) {
    // Each channel may differ by at most 24, e.g. 240 is near 255 but 230 is not.
    if (std::abs(actual[i] - colour[i]) > 24) {
      return testing::AssertionFailure()
             << testing::PrintToString(actual) << " is not near " << testing::PrintToString(colour);
    }
  }
  return testing::AssertionSuccess();
}

const std::array<int, 3> WHITE{255, 255, 255};
const std::array<int, 3> RED{255, 0, 0};

// A 400x300 transparent canvas with noise over its right half (x from 200) and a 100x100 red
// square at (50,100). (10,10) and (150,280) lie in the transparent left part and must be white.
// (100,150) is inside the square and must stay red. Every source must also keep 400x300 at both
// sizes.
TEST_F(RealEncoderTest, TransparentPixelsComeOutWhiteAndOpaqueOnesKeepTheirColour) {
  // A transparent canvas with a red square and a noisy half, which makes the source larger than
  // its encoding.
  const auto png = folder_.path() / "logo.png";
  make_media({"-f", "lavfi", "-i", "color=black@0.0:s=400x300:d=0.1,format=rgba", "-f", "lavfi",
              "-i", "testsrc2=s=200x300:d=0.1,noise=alls=30:allf=u", "-f", "lavfi", "-i",
              "color=red:s=100x100:d=0.1", "-filter_complex",
              "[0][1]overlay=200:0[a];[a][2]overlay=50:100,format=rgba", "-frames:v", "1",
              png.native()});
  const auto lossless = folder_.path() / "lossless.webp";
  const auto lossy = folder_.path() / "lossy.webp";
  make_media({"-i", png.native(), "-c:v", "libwebp", "-lossless", "1", lossless.native()});
  make_media({"-i", png.native(), "-c:v", "libwebp", "-quality", "100", lossy.native()});
  // The decoder gives a GIF's transparent pixels white itself.
  const auto gif = folder_.path() / "logo.gif";
  make_media({"-i", png.native(), "-filter_complex",
              "split[a][b];[a]palettegen[p];[b][p]paletteuse", gif.native()});

  for (const auto& input : {png, lossless, lossy, gif}) {
    for (const std::string size : {"original", "reduced"}) {
      SCOPED_TRACE(input.filename().native() + " " + size);
      use_settings("good", size, "fast");
      const auto output = out() / (input.stem().native() + "-" + size + ".jpg");
      auto result =
          commands::compress_image(window_, open_source(input), target(out(), output), stop_);
      ASSERT_TRUE(result) << failure_text(result);
      ASSERT_EQ(result.value().copied_bytes, std::nullopt);
      EXPECT_EQ(dimensions(output), std::pair(400, 300));
      EXPECT_TRUE(is_near(pixel(output, 10, 10), WHITE));
      EXPECT_TRUE(is_near(pixel(output, 150, 280), WHITE));
      EXPECT_TRUE(is_near(pixel(output, 100, 150), RED));
    }
  }
}

// The JPEG with the profile's segments ahead of its end, after its scan.
std::string before_end(const std::string& jpeg, const std::string& profile) {
  // Inserts the profile's segments before the last two bytes of the JPEG, which the function's
  // comment places after its scan.
  return jpeg.substr(0, jpeg.size() - 2) + testing_support::jpeg_profile_segments(profile) +
         jpeg.substr(jpeg.size() - 2);
}

// The progressive JPEG with the profile's segments between its first two scans.
std::string before_second_scan(const std::string& jpeg, const std::string& profile) {
  // Searches a second time starting two bytes after the first match, so it finds the start of the
  // second scan. The profile is inserted right before it.
  const std::size_t second = jpeg.find("\xff\xda", jpeg.find("\xff\xda") + 2);
  return jpeg.substr(0, second) + testing_support::jpeg_profile_segments(profile) +
         jpeg.substr(second);
}

// Sources as editors, phones and scanners save them, each with its ICC profile: the colour JPEG
// that the encoder writes keeps an RGB profile and carries no other.
TEST_F(RealEncoderTest, AColourProfileStaysOnlyWhereItFitsTheColourOutput) {
  using testing_support::camera_jpeg;
  using testing_support::icc_profile;
  using testing_support::JpegCoding;
  using testing_support::with_png_profile;
  // A large CMYK press profile, a grey profile and two RGB display profiles of different sizes.
  const std::string press = icc_profile("CMYK", "prtr", 300000);
  const std::string grey = icc_profile("GRAY", "mntr");
  const std::string display_p3 = icc_profile("RGB ", "mntr");
  const std::string adobe_rgb = icc_profile("RGB ", "mntr", 300);
  // Writes a noisy 320x240 PNG in the given pixel format and returns its bytes. The noise makes
  // the source larger than its encoding.
  const auto noise = [&](const std::string& format) {
    const auto made = folder_.path() / (format + ".png");
    make_media({"-f", "lavfi", "-i",
                "testsrc2=s=320x240:d=0.1,noise=alls=60:allf=u,format=" + format, "-frames:v", "1",
                made.native()});
    return read_text(made);
  };
  struct Case {
    std::string name, bytes, profile;
    bool kept;
  };
  // CMYK and grey profiles must be dropped and RGB ones kept. The two-profile PNG and both late
  // JPEG profiles must leave the output with no profile at all, even where an RGB profile is also
  // present.
  const Case cases[] = {
      {"press.jpg", camera_jpeg(320, 240, JpegCoding::cmyk, {}, 98, press), press, false},
      {"scan.png", with_png_profile(noise("gray"), grey), grey, false},
      {"phone.jpg", camera_jpeg(320, 240, JpegCoding::baseline, {}, 98, display_p3), display_p3,
       true},
      {"export.png", with_png_profile(noise("rgb24"), adobe_rgb), adobe_rgb, true},
      // The decoder takes a PNG's last profile, and a JPEG's profile after the start of its scans
      // too.
      {"two-profiles.png", with_png_profile(with_png_profile(noise("rgb24"), grey), display_p3),
       grey, false},
      {"late-profile.jpg", before_end(camera_jpeg(320, 240), press), press, false},
      {"between-scans.jpg",
       before_second_scan(camera_jpeg(320, 240, JpegCoding::progressive), press), press, false},
  };
  use_settings("good", "original", "fast");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = folder_.path() / c.name;
    std::ofstream(input, std::ios::binary) << c.bytes;
    const auto output = out() / (input.stem().native() + ".jpg");
    auto result =
        commands::compress_image(window_, open_source(input), target(out(), output), stop_);
    ASSERT_TRUE(result) << failure_text(result);
    ASSERT_EQ(result.value().copied_bytes, std::nullopt);
    // Every output must be a 3-component JPEG. The profile bytes are compared in full, not only by
    // size, so that the kept profile is the source's own.
    const auto colour = testing_support::jpeg_colour(read_text(output));
    EXPECT_EQ(colour.components, 3);
    EXPECT_EQ(colour.profile.size(), c.kept ? c.profile.size() : 0u);
    EXPECT_TRUE(colour.profile == (c.kept ? c.profile : "")) << "the source's own profile";
    EXPECT_EQ(dimensions(output), std::pair(320, 240));
  }
}

// True when the real ffmpeg decodes every frame of the media without an error.
bool plays(const std::filesystem::path& media) {
  platform::OpenFile file = open_source(media);
  platform::SpawnOptions decode;
  decode.kept_descriptors = {file.fd()};
  decode.program = real_tool("ffmpeg.exe");
  decode.arguments = {"-v", "error", "-i", file.child_path(), "-f", "null", "-"};
  auto output = platform::run_to_end(std::move(decode));
  return output && output.value().status.success() && output.value().standard_error.empty();
}

// 641x481 sources at "original" lose their last column and row. The rotated copy turns to 481x641
// and is cut to 480x640. The even 640x480 clip is unchanged, and every output must also decode
// without errors.
TEST_F(RealEncoderTest, OddSizedVideosAtTheirOriginalSizeLoseTheLastColumnAndRow) {
  // Finely encoded sources, so that the encodings are smaller and are kept.
  const auto webm = folder_.path() / "odd.webm";
  make_media({"-f", "lavfi", "-i", "testsrc2=s=641x481:d=1:r=10", "-c:v", "libvpx-vp9", "-crf", "4",
              "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8", webm.native()});
  // The rotation is written on a stream copy: an encoding run does not store it.
  const auto upright = folder_.path() / "upright.mp4";
  const auto rotated = folder_.path() / "rotated.mp4";
  make_media({"-f", "lavfi", "-i", "testsrc2=s=641x481:d=1:r=10", "-c:v", "libx264", "-pix_fmt",
              "yuv444p", "-crf", "0", "-preset", "ultrafast", upright.native()});
  // A stream copy writes the rotation into metadata without re-encoding the 641x481 picture.
  make_media(
      {"-i", upright.native(), "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated.native()});
  const auto even = folder_.path() / "even.webm";
  make_media({"-f", "lavfi", "-i", "testsrc2=s=640x480:d=1:r=10", "-c:v", "libvpx-vp9", "-crf", "4",
              "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8", even.native()});
  struct Case {
    std::filesystem::path input;
    std::pair<int, int> output_size;
  };
  // The rotated clip comes out upright: 481 wide, cut to 480, and 641 high, cut to 640.
  const Case cases[] = {{webm, {640, 480}}, {rotated, {480, 640}}, {even, {640, 480}}};
  use_settings("good", "original", "ultra-fast");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.filename().native());
    const auto output = out() / (c.input.stem().native() + ".mp4");
    auto result = commands::compress_video(window_, open_source(c.input), target(out(), output),
                                           std::nullopt, stop_);
    ASSERT_TRUE(result) << failure_text(result);
    ASSERT_EQ(result.value().copied_bytes, std::nullopt);
    EXPECT_EQ(dimensions(output), c.output_size);
    EXPECT_TRUE(plays(output));
  }
}

}  // namespace

namespace {

using testing_support::exif_orientation;

// The colours of a picture decoded by the real ffmpeg, with its width.
struct Decoded {
  int width = 0, height = 0;
  std::string rgb;
};

// Dimensions come from ffprobe and the pixels from an rgb24 decode, three bytes per pixel. A
// failed decode leaves rgb empty, which blue_corners reports as "undecoded".
Decoded decoded(const std::filesystem::path& picture) {
  const auto [width, height] = dimensions(picture);
  platform::OpenFile file = open_source(picture);
  platform::SpawnOptions decode;
  decode.kept_descriptors = {file.fd()};
  decode.program = real_tool("ffmpeg.exe");
  decode.arguments = {"-v", "error",    "-i", file.child_path(), "-vf", "format=rgb24",
                      "-f", "rawvideo", "-"};
  auto output = platform::run_to_end(std::move(decode));
  return {width, height, output ? output.value().standard_output : ""};
}

// Which corners of the picture are blue, clockwise from the top left: "1000" for the top left.
std::string blue_corners(const Decoded& picture) {
  // Samples 20 pixels in from each corner, inside the 200x150 blue box when it is in that corner.
  const int inset = 20;
  const std::pair<int, int> corners[] = {{inset, inset},
                                         {picture.width - inset, inset},
                                         {picture.width - inset, picture.height - inset},
                                         {inset, picture.height - inset}};
  std::string blue;
  for (const auto& [x, y] : corners) {
    // Byte offset of pixel (x, y) in rgb24. For width 1300 and (20, 20) that is (20*1300+20)*3 =
    // 78060.
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
    // A short or empty buffer stops the check rather than reading past its end.
    if (at + 3 > picture.rgb.size()) return "undecoded";
    std::array<int, 3> colour;
    for (int i = 0; i < 3; ++i) colour[i] = static_cast<unsigned char>(picture.rgb[at + i]);
    blue += is_near(colour, {0, 0, 255}) ? '1' : '0';
  }
  return blue;
}

// The simple lossy WebP that libwebp writes, in the extended format with this EXIF after the
// image, as exiftool writes it.
std::string with_webp_exif(const std::string& webp, int width, int height,
                           const std::string& exif) {
  using testing_support::little32;
  using testing_support::riff_chunk;
  // Canvas width and height are each stored minus one, in three little-endian bytes taken from a
  // four-byte value. For 1300x900 that stores 1299 and 899.
  std::string canvas = little32(static_cast<std::uint32_t>(width - 1)).substr(0, 3) +
                       little32(static_cast<std::uint32_t>(height - 1)).substr(0, 3);
  const std::string chunks = riff_chunk("VP8X", std::string("\x08\0\0\0", 4) + canvas) +
                             webp.substr(12) + riff_chunk("EXIF", exif);
  return testing_support::webp_of(chunks);
}

// A JPEG with this EXIF in an APP1 right after its start.
std::string with_jpeg_exif(const std::string& jpeg, const std::string& exif) {
  const std::string data = std::string("Exif\0\0", 6) + exif;
  // The segment length counts its own two bytes. A 100-byte EXIF makes data 106 bytes long and the
  // length 108, written high byte first.
  const auto length = static_cast<std::uint16_t>(data.size() + 2);
  return jpeg.substr(0, 2) +
         std::string{'\xff', '\xe1', static_cast<char>(length >> 8), static_cast<char>(length)} +
         data + jpeg.substr(2);
}

// A noisy 1300x900 picture with a blue top left corner as JPEG, PNG and WebP, each with every
// orientation: the JPEG, which the decoder turns itself, shows what the others must give. At
// "reduced", the long side of the turned picture is brought to 1280.
TEST_F(RealEncoderTest, AnOrientedPngOrWebPComesOutTurnedAsTheSameJpegDoes) {
  const std::string picture =
      "testsrc2=s=1300x900,noise=alls=40:allf=u,drawbox=x=0:y=0:w=200:h=150:c=blue:t=fill";
  std::map<std::string, std::string> stored;
  for (const std::string format : {"jpg", "png", "webp"}) {
    const auto made = folder_.path() / ("stored." + format);
    List making = {"-f", "lavfi", "-i", picture, "-frames:v", "1"};
    // The JPEG is written at "-q:v" "1" and the WebP at quality 100, so the sources are large and
    // the encodings are kept.
    if (format == "jpg") making.insert(making.end(), {"-q:v", "1"});
    if (format == "webp") making.insert(making.end(), {"-c:v", "libwebp", "-quality", "100"});
    making.push_back(made.native());
    make_media(making);
    stored[format] = read_text(made);
  }
  struct Turn {
    std::pair<int, int> original, reduced;
    std::string corners;
  };
  // By orientation, from 1: as stored, mirrored, turned half round, flipped; then the four that
  // swap width and height.
  const Turn turns[] = {
      {{1300, 900}, {1280, 886}, "1000"}, {{1300, 900}, {1280, 886}, "0100"},
      {{1300, 900}, {1280, 886}, "0010"}, {{1300, 900}, {1280, 886}, "0001"},
      {{900, 1300}, {886, 1280}, "1000"}, {{900, 1300}, {886, 1280}, "0100"},
      {{900, 1300}, {886, 1280}, "0010"}, {{900, 1300}, {886, 1280}, "0001"},
  };
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // Orientations run from 1, so orientation n reads turns[n - 1].
    const Turn& turn = turns[orientation - 1];
    const std::string exif = exif_orientation(static_cast<std::uint16_t>(orientation));
    const std::pair<std::string, std::string> sources[] = {
        {"jpg", with_jpeg_exif(stored["jpg"], exif)},
        {"png", testing_support::with_png_chunk(stored["png"], "eXIf", exif)},
        {"webp", with_webp_exif(stored["webp"], 1300, 900, exif)},
    };
    for (const auto& [format, bytes] : sources) {
      const auto input =
          folder_.path() / ("oriented-" + std::to_string(orientation) + "." + format);
      std::ofstream(input, std::ios::binary) << bytes;
      for (const std::string size : {"original", "reduced"}) {
        SCOPED_TRACE(input.filename().native() + " " + size);
        use_settings("good", size, "fast");
        const auto output = out() / (input.stem().native() + "-" + format + "-" + size + ".jpg");
        auto result =
            commands::compress_image(window_, open_source(input), target(out(), output), stop_);
        ASSERT_TRUE(result) << failure_text(result);
        ASSERT_EQ(result.value().copied_bytes, std::nullopt);
        const Decoded upright = decoded(output);
        EXPECT_EQ(std::pair(upright.width, upright.height),
                  size == "original" ? turn.original : turn.reduced);
        EXPECT_EQ(blue_corners(upright), turn.corners);
      }
    }
  }
}

// An oriented PNG is turned by the filter alone: the decoder, which leaves a PNG as stored here,
// is told to, so that no build of it turns the picture twice. A JPEG's list stays as it was.
TEST_F(CompressionStepsTest, AnOrientedPngIsTurnedAheadOfTheScaleAndTheDecoderTurnsNothing) {
  // Orientation 6 is added to an 8x8 PNG and an 8x8 JPEG. The PNG call gains "-autorotate" "0"
  // before "-i", which moves the input to index 7 and the output to 17 in a 20-argument list, and
  // "transpose=clock" before the reduced scale. The JPEG keeps the plain 18-argument list with
  // only the reduced filter.
  const auto png = folder_.path() / "oriented.png";
  make_media({"-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v", "1", png.native()});
  const std::string stored_png = read_text(png);
  std::ofstream(png, std::ios::binary | std::ios::trunc)
      << testing_support::with_png_chunk(stored_png, "eXIf", exif_orientation(6));
  const auto jpeg = folder_.path() / "oriented.jpg";
  make_media({"-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v", "1", jpeg.native()});
  const std::string stored_jpeg = read_text(jpeg);
  std::ofstream(jpeg, std::ios::binary | std::ios::trunc)
      << with_jpeg_exif(stored_jpeg, exif_orientation(6));
  encoder_that("exit 0\n");
  use_settings("good", "reduced", "fast");
  const std::string reduced(commands::REDUCED_SCALE_FILTER);

  ASSERT_TRUE(commands::compress_image(tools_.window(), open_source(png),
                                       target(out(), out() / "png.jpg"), stop_));
  List arguments = tools_.arguments("ffmpeg.exe");
  ASSERT_EQ(arguments.size(), 20u);
  EXPECT_EQ(arguments, (List{"-protocol_whitelist",
                             "file",
                             "-format_whitelist",
                             FORMATS,
                             "-autorotate",
                             "0",
                             "-i",
                             arguments[7],
                             "-q:v",
                             "10",
                             "-vf",
                             "transpose=clock," + reduced,
                             "-frames:v",
                             "1",
                             "-f",
                             "image2",
                             "-y",
                             arguments[17],
                             "-loglevel",
                             "error"}));

  ASSERT_TRUE(commands::compress_image(tools_.window(), open_source(jpeg),
                                       target(out(), out() / "jpeg.jpg"), stop_));
  arguments = tools_.arguments("ffmpeg.exe");
  ASSERT_EQ(arguments.size(), 18u);
  EXPECT_EQ(arguments[0], "-protocol_whitelist");
  EXPECT_EQ(arguments[4], "-i");
  EXPECT_EQ(encoder_filter(tools_), reduced);
}

// The encoder refuses full colour resolution for the largest pictures: a still that it refuses
// is encoded once more at 4:2:0, an animation, which fails for holding many pictures, is not.
TEST_F(CompressionStepsTest, AStillTheEncoderRefusesIsEncodedOnceMoreAtHalfColourResolution) {
  // Cases: a still that fails once succeeds on the second call. A still that fails twice stays
  // failed after two calls, so there is one retry only. A still that succeeds is called once. An
  // animation that fails once is not retried. Only the retry adds ",format=yuvj420p" to the
  // filter.
  const auto still = folder_.path() / "still.png";
  const auto animated = folder_.path() / "animated.png";
  make_media({"-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v", "1", still.native()});
  make_media({"-f", "lavfi", "-i", "testsrc=s=8x8:d=0.5:r=4", "-plays", "0", "-f", "apng",
              animated.native()});
  // Each call's arguments go to "ffmpeg.exe.N.arguments"; the calls up to `failures` fail.
  const auto encoder = [&](int failures) {
    // Each run increments the count kept in "$0.calls", saves its arguments in "$0.N.arguments",
    // NUL-separated, and exits 1 while the count is at most `failures`.
    tools_.write("ffmpeg.exe", std::string(FIND_OUTPUT) +
                                   "n=$(( $(cat \"$0.calls\" 2>/dev/null || echo 0) + 1 ))\n"
                                   "echo $n > \"$0.calls\"\n"
                                   "printf '%s\\0' \"$@\" > \"$0.$n.arguments\"\n"
                                   "[ $n -le " +
                                   std::to_string(failures) +
                                   " ] && exit 1\n"
                                   "printf encoded > \"$output\"\n");
    // Removing the counter makes each case count its calls from 1.
    std::filesystem::remove(tools_.resources() / "ffmpeg.exe.calls");
  };
  const auto filter_of = [&](int call) {
    const List arguments = tools_.arguments("ffmpeg.exe." + std::to_string(call));
    auto vf = std::find(arguments.begin(), arguments.end(), "-vf");
    return vf != arguments.end() ? *(vf + 1) : "";
  };
  struct Case {
    std::filesystem::path input;
    int failures;
    std::string outcome;
    int calls;
  };
  const Case cases[] = {
      {still, 1, "success", 2},
      {still, 2, "FFmpeg process failed", 2},
      {still, 0, "success", 1},
      {animated, 1, "FFmpeg process failed", 1},
  };
  use_settings("good", "original", "fast");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.filename().native() + " failing " + std::to_string(c.failures));
    encoder(c.failures);
    testing::internal::CaptureStdout();
    auto result = commands::compress_image(tools_.window(), open_source(c.input),
                                           target(out(), out() / "photo.jpg"), stop_);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure_text(result), c.outcome);
    EXPECT_EQ(read_text(tools_.resources() / "ffmpeg.exe.calls"), std::to_string(c.calls) + "\n");
    EXPECT_EQ(filter_of(1), "scale=-1:-1");
    if (c.calls == 2) EXPECT_EQ(filter_of(2), "scale=-1:-1,format=yuvj420p");
    EXPECT_EQ(std::filesystem::exists(out() / "photo.jpg"), c.outcome == "success");
    std::filesystem::remove_all(out());
  }
}

}  // namespace

namespace {

// Files as downloads, old editors and camcorders leave them under photo and video names: ffmpeg
// reads each by its content. An animated GIF fails as other animations do, and a text named like
// a photo still fails.
TEST_F(RealEncoderTest, GifBmpAndRawDvAreReadUnderPhotoAndVideoNames) {
  // Each file is made in its real format, then written under a name for another kind. ffmpeg must
  // read it by its content. An animated GIF is fine as a video but fails as a photo, and 300000
  // bytes of text named like a photo must fail.
  const List noise = {"-f",        "lavfi", "-i", "testsrc2=s=320x240,noise=alls=60:allf=u",
                      "-frames:v", "1"};
  const List dv = {"-f",      "lavfi",  "-i",       "testsrc2=s=720x576:r=25:d=1",
                   "-f",      "lavfi",  "-i",       "sine=r=48000:d=1",
                   "-target", "pal-dv", "-pix_fmt", "yuv420p",
                   "-f",      "dv"};
  const List animation = {"-f", "lavfi", "-i", "testsrc2=s=320x240:d=1:r=4"};
  // Writes the media with the real ffmpeg and returns its bytes, which each case then writes under
  // its own name.
  const auto made = [&](const std::string& name, List making) {
    making.push_back((folder_.path() / name).native());
    make_media(making);
    return read_text(folder_.path() / name);
  };
  const std::string gif = made("still.gif", noise);
  const std::string bmp = made("still.bmp", noise);
  const std::string raw_dv = made("camcorder.dv", dv);
  const std::string animated_gif = made("animated.gif", animation);
  struct Case {
    std::string name, bytes;
    std::pair<int, int> encoded;  // {0, 0}: the encoder fails
  };
  const Case cases[] = {
      {"download.jpg", gif, {320, 240}},
      {"scan.jpg", bmp, {320, 240}},
      {"camcorder.avi", raw_dv, {720, 576}},
      {"camcorder.jpg", raw_dv, {720, 576}},
      {"clip.mp4", animated_gif, {320, 240}},
      {"animated.jpg", animated_gif, {0, 0}},
      {"notes.jpg", std::string(300000, 'x'), {0, 0}},
  };
  use_settings("good", "original", "ultra-fast");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = folder_.path() / c.name;
    std::ofstream(input, std::ios::binary) << c.bytes;
    const bool photo = input.extension() == ".jpg";
    const auto output = out() / (input.stem().native() + (photo ? ".jpg" : ".mp4"));
    testing::internal::CaptureStdout();
    auto done =
        photo ? commands::compress_image(window_, open_source(input), target(out(), output), stop_)
              : commands::compress_video(window_, open_source(input), target(out(), output),
                                         std::nullopt, stop_);
    testing::internal::GetCapturedStdout();
    expect_outcome(done, output, c.encoded);
  }
}

}  // namespace

namespace {

// What the system can still give without swapping, in bytes.
std::uint64_t available_memory() {
  // /proc/meminfo lines are read as a key, a number of kibibytes and a unit. Reaching the end
  // without a "MemAvailable:" key, or failing to open the file, returns 0, which makes the
  // panorama test skip.
  std::ifstream info("/proc/meminfo");
  std::string key, unit;
  std::uint64_t kibibytes = 0;
  while (info >> key >> kibibytes >> unit) {
    if (key == "MemAvailable:") return kibibytes * 1024;
  }
  return 0;
}

// A stitched panorama of 20000x13000 pixels is more than the encoder takes at full colour
// resolution; it takes it at 4:2:0. Each run of the encoder holds about 2 GiB.
TEST_F(RealEncoderTest, APanoramaTooLargeForFullColourResolutionIsEncodedAtHalf) {
  // 6 << 30 bytes is 6 GiB. `available >> 20` shows the amount found in MiB in the skip message.
  constexpr std::uint64_t NEEDED = 6ull << 30;
  if (const auto available = available_memory(); available < NEEDED) {
    GTEST_SKIP() << "a 20000x13000 picture needs 6 GiB of free memory here, " << (available >> 20)
                 << " MiB are";
  }
  const auto panorama = folder_.path() / "panorama.png";
  // A 20000x13000 test picture, written as a PNG with "-compression_level" "1".
  make_media({"-f", "lavfi", "-i", "testsrc2=s=20000x13000", "-frames:v", "1", "-compression_level",
              "1", panorama.native()});
  use_settings("good", "original", "fast");
  const auto output = out() / "panorama.jpg";
  testing::internal::CaptureStdout();
  auto result =
      commands::compress_image(window_, open_source(panorama), target(out(), output), stop_);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result) << failure_text(result);
  ASSERT_EQ(result.value().copied_bytes, std::nullopt);
  EXPECT_EQ(dimensions(output), std::pair(20000, 13000));
  // yuvj420p on the output shows that the panorama went through the 4:2:0 retry and not the
  // full-resolution encode.
  EXPECT_EQ(probed(output, "stream=pix_fmt"), "yuvj420p\n");
}

}  // namespace
