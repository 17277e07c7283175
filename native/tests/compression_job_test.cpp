/*
 * Runs stored compression jobs from end to end through start_compression and checks their console
 * lines, progress events, output folder and JSON summary. Some tests use the real encoder on media
 * made by make_media; StandInJob instead writes a shell script as ffmpeg.exe whose log, hold, fail
 * and volume behaviour lets a test pause, fail or order encoders and see what ran. ObservedWindow
 * writes each progress event into the console, so the order of events and job lines can be checked
 * together, and its before_event hook lets a test act at a given file. Each successful run must
 * leave the job, settings and stop request reset, which expect_state_reset checks.
 */
#include "commands/compression_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_calls.h"
#include "commands/job_state.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Outcome;
using testing_support::answer_of;
using testing_support::call;
using testing_support::dispatch;
using testing_support::dispatch_to;
using testing_support::eventually;
using testing_support::make_file;
using testing_support::make_media;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::RecordingWindow;
using testing_support::rejection;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;
using Lines = std::vector<std::string>;

// The event name that every progress emission carries.
constexpr const char* PROGRESS = "compression:progress";
const json NO_ARGUMENTS = json::object();

// Shows each progress event among the console lines as "event <current>/<total>", then runs the
// test's hook, then records the event.
class ObservedWindow : public RecordingWindow {
 public:
  using RecordingWindow::RecordingWindow;

  // Printing before the hook and the recording puts the event line ahead of the job's own console
  // output for that file, the order RunsAnImageAVideoAndACopyInJobOrder expects.
  base::Result<void> emit(std::string_view event, std::string payload) override {
    const json progress = json::parse(payload);
    const auto current = progress["current"].get<std::uint64_t>();
    const auto total = progress["total"].get<std::uint64_t>();
    std::cout << ("event " + std::to_string(current) + "/" + std::to_string(total) + "\n")
              << std::flush;
    // The hook runs before the event is recorded, so it can make this very emission fail or hold
    // the loop at that file.
    if (before_event) before_event(current);
    return RecordingWindow::emit(event, std::move(payload));
  }

  // How many recorded events carry this position; with two runs sharing a window, 2 means both
  // have reached that file.
  std::size_t count(std::uint64_t current) const {
    std::size_t n = 0;
    for (const auto& event : events()) n += json::parse(event.payload)["current"] == current;
    return n;
  }

  std::function<void(std::uint64_t current)> before_event;
};

// The lines of a console text that begin with one of the prefixes, in order.
Lines lines_starting_with(const std::string& text, const std::vector<std::string>& prefixes) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (const auto& prefix : prefixes) {
      // rfind from position 0 only finds the prefix at the start of the line; the break keeps a
      // line from being added once per matching prefix.
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

// Builds the exact text the job emits, key order included, so it can be compared as a string; the
// file name is JSON-escaped.
std::string progress_payload(const std::string& file, int current, int total) {
  return R"({"file_name":)" + json(file).dump() + R"(,"current":)" + std::to_string(current) +
         R"(,"total":)" + std::to_string(total) + "}";
}

// A finished run clears the job, restores the default settings and drops any stop request.
void expect_state_reset() {
  EXPECT_EQ(commands::pending_job().copy(), std::nullopt);
  EXPECT_EQ(commands::current_settings().copy(), commands::default_compression_settings());
  EXPECT_FALSE(commands::stop_requested(commands::compression_cancel_requested));
}

json settings_json(const std::string& quality, const std::string& size, const std::string& speed) {
  return {{"quality", quality}, {"size", size}, {"speed", speed}};
}

class CompressionJob : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::reset_process_state();
    // Only the input folder is made; the output folder is left for the job to create.
    fs::create_directories(in_);
  }
  void TearDown() override { testing_support::reset_process_state(); }

  std::string in(const std::string& name) const { return (in_ / name).string(); }
  std::string out(const std::string& name) const { return (out_ / name).string(); }

  void set_up(const std::vector<std::string>& files, const shell::WindowHandle& window,
              json settings = settings_json("great", "reduced", "fast")) {
    auto answer = call("setup_files_compression",
                       json{{"outFolderPath", out_.string()},
                            {"filePaths", files},
                            {"settings", std::move(settings)}},
                       window);
    // A set-up answers null on success; the ASSERT returns only from this helper, so the calling
    // test goes on after a failure.
    ASSERT_EQ(answer.json, "null");
  }

  TemporaryFolder folder_;
  // in_ and out_ are declared after folder_, so they are built from its path once it exists; tests
  // may point them elsewhere before calling set_up.
  fs::path in_ = folder_.path() / "in";
  fs::path out_ = folder_.path() / "out";
};

// The real tools on generated media.
TEST_F(CompressionJob, RunsAnImageAVideoAndACopyInJobOrder) {
  // A noisy 1280x960 JPEG, a two-second motion JPEG clip with uncompressed mono sound in a .mov,
  // and a tiny PNG cover an image, a video and a copy.
  make_media({"-f", "lavfi", "-i", "testsrc=s=1280x960,noise=alls=30:allf=t", "-frames:v", "1",
              "-q:v", "3", in("photo.jpg")});
  make_media({"-f", "lavfi", "-i", "nullsrc=s=320x240:d=2,geq=random(1)*255:128:128", "-f", "lavfi",
              "-i", "sine=frequency=440:duration=2", "-c:v", "mjpeg", "-q:v", "3", "-c:a",
              "pcm_s16le", in("clip.mov")});
  make_media({"-f", "lavfi", "-i", "testsrc=s=64x64", "-frames:v", "1", in("small.png")});
  const Lines inputs{in("photo.jpg"), in("clip.mov"), in("small.png")};
  std::map<std::string, std::string> before;
  for (const auto& input : inputs) before[input] = read_text(input);
  // The photo must be above and the PNG below 204800 bytes, which the summary below relies on: one
  // encoded image and one copied file.
  ASSERT_GT(fs::file_size(in("photo.jpg")), 204800u);
  ASSERT_LT(fs::file_size(in("small.png")), 204800u);

  auto window = std::make_shared<ObservedWindow>(fs::path(PELQUIN_RESOURCE_DIR).parent_path());
  set_up(inputs, window, settings_json("great", "reduced", "ultra-fast"));
  // Both streams are captured so the console order and any failure text can be read after the run.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto answer = call("start_compression", NO_ARGUMENTS, window);
  const std::string console = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;

  // Each file's progress event comes right before its Compressing line, the files in job order;
  // the prefix has two spaces.
  EXPECT_EQ(lines_starting_with(console, {"Created Output folder: ", "event ", "Compressing  - "}),
            (Lines{"Created Output folder: " + out_.string(), "event 1/3",
                   "Compressing  - " + inputs[0], "event 2/3", "Compressing  - " + inputs[1],
                   "event 3/3", "Compressing  - " + inputs[2]}));
  EXPECT_EQ(errors.find("Failed to compress"), std::string::npos) << errors;
  const auto events = window->events();
  ASSERT_EQ(events.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].name, PROGRESS);
    EXPECT_EQ(events[i].payload, progress_payload(inputs[i], i + 1, 3));
  }

  // The clip is written as .mp4, and the copied PNG keeps its bytes under a .jpg name.
  EXPECT_EQ(names_in(out_), (std::set<std::string>{"photo.jpg", "clip.mp4", "small.jpg"}));
  EXPECT_EQ(read_text(out("small.jpg")), before[inputs[2]]) << "the copy is byte for byte";
  for (const auto& input : inputs) EXPECT_EQ(read_text(input), before[input]) << input;

  const json summary = json::parse(answer.json);
  EXPECT_EQ(summary["compressed_folder"], out_.string());
  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(summary["compressed_videos"], 1);
  EXPECT_EQ(summary["copied_files"], 1);
  // Copied bytes are counted apart; original_size only sums the sources that were encoded.
  EXPECT_EQ(summary["copied_files_size"], before[inputs[2]].size());
  EXPECT_EQ(summary["original_size"], before[inputs[0]].size() + before[inputs[1]].size());
  EXPECT_EQ(summary["compressed_size"],
            fs::file_size(out("photo.jpg")) + fs::file_size(out("clip.mp4")));
  EXPECT_EQ(summary["failed_files"], json::array());
  EXPECT_EQ(summary["stopped_manually"], false);
  EXPECT_LT(summary["time_taken"].get<std::uint64_t>(), 600u);

  ASSERT_EQ(summary["video_audio_diagnostics"].size(), 1u);
  const json& audio = summary["video_audio_diagnostics"][0];
  EXPECT_EQ(audio["source_container"], "mov");
  EXPECT_EQ(audio["audio_codec"], "pcm_s16le");
  EXPECT_EQ(audio["audio_channels"], 1);
  EXPECT_EQ(audio["audio_channel_layout"], "mono");
  // Mono 16-bit PCM at the sine source's default 44100 Hz gives 44100 × 16 × 1 = 705600 bits per
  // second.
  EXPECT_EQ(audio["audio_bitrate"], 705600);
  for (const char* level : {"input_mean_volume_db", "input_max_volume_db", "output_mean_volume_db",
                            "output_max_volume_db"}) {
    ASSERT_TRUE(audio[level].is_number()) << level;
  }
  // Each delta is output minus input, and the loudness counts as impacted when the mean fell by 2
  // dB or more: -22 against -20 gives -2 and is impacted.
  const double mean_delta =
      audio["output_mean_volume_db"].get<double>() - audio["input_mean_volume_db"].get<double>();
  EXPECT_DOUBLE_EQ(audio["mean_volume_delta_db"].get<double>(), mean_delta);
  EXPECT_DOUBLE_EQ(
      audio["max_volume_delta_db"].get<double>(),
      audio["output_max_volume_db"].get<double>() - audio["input_max_volume_db"].get<double>());
  EXPECT_EQ(audio["audio_loudness_impacted"], mean_delta <= -2.0);

  // After a successful run the stored job is gone, so a second start has nothing to do.
  expect_state_reset();
  EXPECT_EQ(call("start_compression", NO_ARGUMENTS, window).json,
            rejection("No files selected for compression"));
}

// The real tools: a coarse JPEG and a clip whose encodings at "best" come out larger.
TEST_F(CompressionJob, OutputsNoSmallerThanTheirSourcesAreCopiesOfThem) {
  // A coarse JPEG at a high -q:v and an x264 clip at crf 32 leave little to gain, so their
  // encodings at best/original come out no smaller.
  make_media({"-f", "lavfi", "-i", "testsrc2=s=2000x1500,noise=alls=40:allf=u", "-frames:v", "1",
              "-q:v", "12", in("coarse.jpg")});
  make_media({"-f", "lavfi", "-i", "testsrc2=s=960x540:d=1,noise=alls=40:allf=t+u", "-f", "lavfi",
              "-i", "sine=duration=1", "-c:v", "libx264", "-crf", "32", "-c:a", "aac", "-shortest",
              in("coarse.mp4")});
  const Lines inputs{in("coarse.jpg"), in("coarse.mp4")};
  std::uint64_t input_sizes = 0;
  for (const auto& input : inputs) input_sizes += fs::file_size(input);
  ASSERT_GT(fs::file_size(inputs[0]), 204800u) << "the image is encoded, not only copied";
  ASSERT_GT(fs::file_size(inputs[1]), 131072u) << "the clip is encoded, not only copied";

  auto window = std::make_shared<RecordingWindow>();
  set_up(inputs, window, settings_json("best", "original", "fast"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto answer = call("start_compression", NO_ARGUMENTS, window);
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
  EXPECT_EQ(errors.find("Failed to compress"), std::string::npos) << errors;

  const json summary = json::parse(answer.json);
  EXPECT_EQ(summary["compressed_images"], 0);
  EXPECT_EQ(summary["compressed_videos"], 0);
  // Both outputs were kept as copies, so their bytes move to copied_files_size while original_size
  // and compressed_size stay 0.
  EXPECT_EQ(summary["copied_files"], 2);
  EXPECT_EQ(summary["copied_files_size"], input_sizes);
  EXPECT_EQ(summary["original_size"], 0);
  EXPECT_EQ(summary["compressed_size"], 0);
  EXPECT_EQ(summary["failed_files"], json::array());
  EXPECT_EQ(names_in(out_), (std::set<std::string>{"coarse.jpg", "coarse.mp4"}));
  EXPECT_EQ(read_text(out("coarse.jpg")), read_text(inputs[0]));
  EXPECT_EQ(read_text(out("coarse.mp4")), read_text(inputs[1]));

  // The clip was handed to the encoder: its record measures what landed, its source's bytes.
  ASSERT_EQ(summary["video_audio_diagnostics"].size(), 1u);
  const json& audio = summary["video_audio_diagnostics"][0];
  EXPECT_EQ(audio["source_container"], "mp4");
  EXPECT_EQ(audio["audio_codec"], "aac");
  ASSERT_TRUE(audio["input_mean_volume_db"].is_number());
  ASSERT_TRUE(audio["input_max_volume_db"].is_number());
  // The output levels equal the input levels because the file that landed is the source's bytes.
  EXPECT_EQ(audio["output_mean_volume_db"], audio["input_mean_volume_db"]);
  EXPECT_EQ(audio["output_max_volume_db"], audio["input_max_volume_db"]);
  EXPECT_EQ(audio["mean_volume_delta_db"], 0.0);
  EXPECT_EQ(audio["max_volume_delta_db"], 0.0);
  EXPECT_EQ(audio["audio_loudness_impacted"], false);
  expect_state_reset();
}

// The number of channels of a media file's first audio stream, read with the real ffprobe.
std::optional<int> audio_channels_of(const std::string& media) {
  const std::string channels = testing_support::probed(media, "stream=channels", "a:0");
  // An empty probe answer means no audio stream and gives nullopt; stoi would throw on it.
  if (channels.empty()) return std::nullopt;
  return std::stoi(channels);
}

// The real tools: every soundtrack comes out stereo at the loudness of its source, whatever its
// number of channels.
TEST_F(CompressionJob, SoundtracksComeOutStereoAtTheirSourcesLoudness) {
  struct Case {
    std::string name;
    std::string sound;  // a lavfi source
    Lines encoding;     // of the sound
    int channels;
  };
  // Two mono sources with different codecs and containers, and one stereo source whose two
  // channels carry different tones.
  const Case cases[] = {
      {"mono-aac.mp4", "sine=frequency=440:duration=3", {"-c:a", "aac"}, 1},
      {"mono-pcm.avi", "sine=frequency=440:duration=3", {"-c:a", "pcm_s16le"}, 1},
      {"stereo-aac.mkv",
       "aevalsrc=0.5*sin(2*PI*440*t)|0.1*sin(2*PI*660*t):d=3",
       {"-c:a", "aac"},
       2},
  };
  Lines inputs;
  for (const auto& c : cases) {
    inputs.push_back(in(c.name));
    // Noisy motion JPEG: well above the copy rate, and the encoding is smaller.
    Lines making{"-f",   "lavfi", "-i",   "nullsrc=s=320x240:d=3,geq=random(1)*255:128:128",
                 "-f",   "lavfi", "-i",   c.sound,
                 "-c:v", "mjpeg", "-q:v", "3"};
    making.insert(making.end(), c.encoding.begin(), c.encoding.end());
    making.push_back(inputs.back());
    make_media(making);
  }

  auto window = std::make_shared<RecordingWindow>();
  set_up(inputs, window, settings_json("great", "reduced", "ultra-fast"));
  std::string errors;
  // run_stored_job captures the console and returns the parsed summary, with the error text placed
  // in errors.
  const json summary = testing_support::run_stored_job(window, errors);
  EXPECT_EQ(errors.find("Failed to compress"), std::string::npos) << errors;
  ASSERT_EQ(summary["compressed_videos"], std::size(cases)) << "every output is an encoding";
  ASSERT_EQ(summary["video_audio_diagnostics"].size(), std::size(cases));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const json& audio = summary["video_audio_diagnostics"][i];
    // audio_channels reports the source's count; the output, probed below, is stereo in every
    // case.
    EXPECT_EQ(audio["audio_channels"], c.channels);
    // The mean, which the check judges; lossy encodings move the peaks of a tone either way.
    ASSERT_TRUE(audio["mean_volume_delta_db"].is_number()) << audio.dump();
    // Within 0.5 dB of the source's mean, far from the 2 dB fall at which the loudness counts as
    // impacted.
    EXPECT_NEAR(audio["mean_volume_delta_db"].get<double>(), 0.0, 0.5) << audio.dump();
    EXPECT_EQ(audio["audio_loudness_impacted"], false);
    // Every output takes the source's stem with .mp4, whatever the source container was.
    const std::string output = out(fs::path(c.name).stem().string() + ".mp4");
    EXPECT_EQ(audio_channels_of(output), 2);
  }
  expect_state_reset();
}

TEST_F(CompressionJob, NothingStoredAnswersNoFilesSelected) {
  auto window = std::make_shared<RecordingWindow>();
  // With nothing stored the call is rejected and no progress event is sent.
  auto answer = call("start_compression", NO_ARGUMENTS, window);
  EXPECT_EQ(answer.outcome, Outcome::Reject);
  EXPECT_EQ(answer.json, rejection("No files selected for compression"));
  EXPECT_TRUE(window->events().empty());
}

TEST_F(CompressionJob, AnEmptyJobCreatesTheFolderAndClearsARequestLeftFromBefore) {
  // Two missing folder levels that the run itself must create.
  out_ = folder_.path() / "new" / "deeper";
  auto window = std::make_shared<RecordingWindow>();
  set_up({}, window);
  // A request left from before does not stop this run: the summary shows stopped_manually false
  // and the request is gone afterwards.
  commands::request_stop(commands::compression_cancel_requested);
  auto answer = call("start_compression", NO_ARGUMENTS, window);
  EXPECT_EQ(answer.outcome, Outcome::Resolve);
  // Every count is zero and time_taken is 0 for an empty job; the keys come in this fixed order.
  EXPECT_EQ(answer.json, R"({"compressed_folder":")" + out_.string() +
                             R"(","original_size":0,"compressed_size":0,"compressed_images":0,)"
                             R"("compressed_videos":0,"copied_files":0,"copied_files_size":0,)"
                             R"("failed_files":[],"time_taken":0,"stopped_manually":false,)"
                             R"("video_audio_diagnostics":[]})");
  EXPECT_TRUE(fs::is_directory(out_));
  expect_state_reset();
}

// A stand-in encoder: logs "start <name> <quality>" and "end <name>" (the name of the file it is
// given by descriptor), writes a partial output first, waits while hold-<name> or hold-all exists,
// and fails when fail-<name> exists. Its volume measurement logs "volume <name>" and reports fixed
// levels.
constexpr const char* STAND_IN_ENCODER =
    "here=$(dirname \"$0\")\n"
    "case \" $* \" in *volumedetect*)\n"
    "  echo \"volume $(basename \"$(readlink \"${10}\")\")\" >> \"$here/log\"\n"
    "  printf 'mean_volume: -20.0 dB\\nmax_volume: -3.0 dB\\n' >&2; exit 0;;\n"
    "esac\n"
    "name=$(basename \"$(readlink \"$6\")\")\n"
    "eval \"output=\\${$(($# - 2))}\"\n"
    "echo \"start $name $8\" >> \"$here/log\"\n"
    "printf partial > \"$output\"\n"
    "while [ -f \"$here/hold-$name\" ] || [ -f \"$here/hold-all\" ]; do sleep 0.05; done\n"
    "echo \"end $name\" >> \"$here/log\"\n"
    "if [ -f \"$here/fail-$name\" ]; then exit 1; fi\n"
    "printf \"encoded $name\" > \"$output\"\n";

// Every test here runs the StandInTools scripts; markers and the log sit in the tools' resource
// folder, which the script finds through its own directory.
class StandInJob : public CompressionJob {
 protected:
  void SetUp() override {
    CompressionJob::SetUp();
    // The script stands in for both the encoding and the volume measurement, which it tells apart
    // by the volumedetect argument.
    tools_.write("ffmpeg.exe", STAND_IN_ENCODER);
    tools_.write("mediainfo.exe", "echo 1000\n");  // one second: no video is only copied
  }

  // Sparse images above the copy limit, a.jpg, b.jpg, ...
  Lines images(int count) {
    Lines paths;
    for (int i = 0; i < count; ++i) {
      // Names run a.jpg, b.jpg and onward; each file is 300000 bytes, enough to be encoded and not
      // copied.
      paths.push_back(in(std::string(1, static_cast<char>('a' + i)) + ".jpg"));
      make_file(paths.back(), 300000);
    }
    return paths;
  }

  // A marker is an empty file the script checks for; unmark also serves to delete the log.
  void mark(const std::string& marker) const { std::ofstream(tools_.resources() / marker); }
  void unmark(const std::string& marker) const { fs::remove(tools_.resources() / marker); }

  // The script appends one line per step, so the log shows the order in which encoders started and
  // ended.
  Lines log() const {
    Lines lines;
    std::istringstream text(read_text(tools_.resources() / "log"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  bool logged(const std::string& line) const {
    const Lines lines = log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  StandInTools tools_;
  std::shared_ptr<ObservedWindow> window_ =
      std::make_shared<ObservedWindow>(tools_.resources().parent_path());
};

TEST_F(StandInJob, StopRequests) {
  struct Case {
    std::string what;
    int files;
    int stopped_at;  // the position whose encoder is stopped; 0: requested before the run
    bool stopped_manually;
  };
  // Stopping file 2 of 5 leaves file 1 compressed and file 2 failed, with stopped_manually true;
  // stopping the last of 3 fails that file too, yet the summary shows stopped_manually false. A
  // request made before the run compresses nothing and no encoder runs.
  const Case cases[] = {
      {"requested while nothing runs", 2, 0, true},
      {"during file 2 of 5", 5, 2, true},
      {"during the last file", 3, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folders, a cleared log and a fresh window, so its events are counted
    // from zero.
    TemporaryFolder case_folder;
    in_ = case_folder.path() / "in";
    out_ = case_folder.path() / "out";
    unmark("log");
    const Lines inputs = images(c.files);
    set_up(inputs, window_);
    auto window = std::make_shared<ObservedWindow>(tools_.resources().parent_path());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    shell::Outcome outcome;
    std::string answer_json;
    if (c.stopped_at == 0) {
      EXPECT_EQ(call("stop_compression", NO_ARGUMENTS, window).json, "null");
      auto answer = call("start_compression", NO_ARGUMENTS, window);
      outcome = answer.outcome;
      answer_json = answer.json;
    } else {
      // The held file is the one at stopped_at, counted from 1.
      const std::string held = fs::path(inputs[c.stopped_at - 1]).filename();
      mark("hold-" + held);
      auto run = dispatch("start_compression", NO_ARGUMENTS, window);
      // The stop is sent only once the script has logged its start on that file, so it lands while
      // the encoder is running.
      EXPECT_TRUE(eventually([&] { return logged("start " + held + " 7"); }));
      EXPECT_EQ(call("stop_compression", NO_ARGUMENTS, window).json, "null");
      auto answer = answer_of(run);
      // The hold comes off only after the answer, so the stopped encoder was never released by its
      // marker.
      unmark("hold-" + held);
      outcome = answer.outcome;
      answer_json = answer.json;
    }
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(outcome, Outcome::Resolve) << answer_json;

    const int reached = c.stopped_at;
    const json summary = json::parse(answer_json);
    EXPECT_EQ(summary["stopped_manually"], c.stopped_manually);
    // reached is the stopped position: the files before it were compressed and that one failed.
    EXPECT_EQ(summary["compressed_images"], reached == 0 ? 0 : reached - 1);
    EXPECT_EQ(summary["failed_files"],
              reached == 0 ? json::array() : json::array({inputs[reached - 1]}));
    const auto events = window->events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(reached));
    for (int i = 0; i < reached; ++i) {
      EXPECT_EQ(events[i].payload, progress_payload(inputs[i], i + 1, c.files));
    }
    EXPECT_EQ(lines_starting_with(console, {"Compressing  - "}).size(),
              static_cast<std::size_t>(reached));
    // The stop banner appears once exactly when the summary says stopped_manually.
    EXPECT_EQ(lines_starting_with(console, {"---------------- COMPRESSION STOP LOOP"}).size(),
              c.stopped_manually ? 1u : 0u);
    if (reached > 0) {
      EXPECT_NE(errors.find("Failed to compress " + inputs[reached - 1] +
                            ": CommandFailed(\"Compression stopped by user\")"),
                std::string::npos)
          << errors;
    }
    // Only the finished outputs are there: the stopped encoder's partial output went away.
    std::set<std::string> finished;
    // i + 1 < reached keeps only the files before the stopped one.
    for (int i = 0; i + 1 < reached; ++i) finished.insert(fs::path(inputs[i]).filename());
    EXPECT_TRUE(fs::is_directory(out_));
    EXPECT_EQ(names_in(out_), finished);
    for (const auto& name : finished) EXPECT_EQ(read_text(out_ / name), "encoded " + name);
    if (reached == 0) {
      EXPECT_FALSE(fs::exists(tools_.resources() / "log")) << "no encoder ran";
    }
    expect_state_reset();

    // The request is gone: a job stored now runs to its end.
    set_up(inputs, window_);
    // The same inputs run again in full, with no stop, so every file is compressed.
    auto next = json::parse(call("start_compression", NO_ARGUMENTS, window).json);
    EXPECT_EQ(next["stopped_manually"], false);
    EXPECT_EQ(next["compressed_images"], c.files);
  }
}

TEST_F(StandInJob, FailedFilesAreListedAndTheLoopGoesOn) {
  const Lines inputs{in("bad.jpg"), in("gone.png"), in("clip.mp4"), in("good.jpg")};
  make_file(inputs[0], 300000);
  make_file(inputs[1], 100);
  // At 1000000 bytes, and with the one-second duration the mediainfo script reports, the clip goes
  // to the encoder and is not copied.
  make_file(inputs[2], 1000000);
  make_file(inputs[3], 300000);
  mark("fail-bad.jpg");
  mark("fail-clip.mp4");
  set_up(inputs, window_);
  // The set-up rejects a missing file, so the file is removed only afterwards, making its copy
  // fail during the run.
  fs::remove(inputs[1]);  // the copy's source vanishes

  testing::internal::CaptureStderr();
  auto answer = call("start_compression", NO_ARGUMENTS, window_);
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;

  const json summary = json::parse(answer.json);
  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(summary["compressed_videos"], 0);
  EXPECT_EQ(summary["copied_files"], 0);
  EXPECT_EQ(summary["copied_files_size"], 0);
  // Only good.jpg's 300000 bytes count as original; the failed files add nothing.
  EXPECT_EQ(summary["original_size"], 300000);
  EXPECT_EQ(summary["compressed_size"], std::string("encoded good.jpg").size());
  EXPECT_EQ(summary["failed_files"], json::array({inputs[0], inputs[1], inputs[2]}));
  // The clip's record holds the fixed input levels the script reports, and null for every audio
  // detail and for the output levels, since its encoding failed.
  EXPECT_EQ(summary["video_audio_diagnostics"],
            json::parse(R"([{"source_container":"mp4","audio_codec":null,"audio_channels":null,)"
                        R"("audio_channel_layout":null,"audio_bitrate":null,)"
                        R"("input_mean_volume_db":-20.0,"input_max_volume_db":-3.0,)"
                        R"("output_mean_volume_db":null,"output_max_volume_db":null,)"
                        R"("mean_volume_delta_db":null,"max_volume_delta_db":null,)"
                        R"("audio_loudness_impacted":null}])"));
  // Each failure is printed in job order with the error kind that caused it.
  EXPECT_EQ(
      lines_starting_with(errors, {"Failed to compress "}),
      (Lines{
          "Failed to compress " + inputs[0] + ": CommandFailed(\"FFmpeg process failed\")",
          "Failed to compress " + inputs[1] +
              ": IoError(Os { code: 2, kind: NotFound, message: \"No such file or directory\" })",
          "Failed to compress " + inputs[2] + ": CommandFailed(\"FFmpeg process failed\")"}));
  // A progress event is sent for every file, failed ones included.
  EXPECT_EQ(window_->events().size(), 4u);
  // The input's loudness is measured before its encoding; a failed output is never measured. A
  // still that the encoder refuses is encoded once more, at half colour resolution.
  EXPECT_EQ(log(), (Lines{"start bad.jpg 7", "end bad.jpg", "start bad.jpg 7", "end bad.jpg",
                          "volume clip.mp4", "start clip.mp4 libx264", "end clip.mp4",
                          "start good.jpg 7", "end good.jpg"}));
  EXPECT_EQ(names_in(out_), std::set<std::string>{"good.jpg"});
  expect_state_reset();
}

TEST_F(StandInJob, ErrorsBeforeTheEndKeepTheStoredJob) {
  const Lines inputs = images(2);
  set_up(inputs, window_, settings_json("best", "original", "ultra-fast"));
  const auto job = commands::pending_job().copy();
  const commands::CompressionSettings settings{"best", "original", "ultra-fast"};

  // The folder cannot be made under a file; a request left from before stays.
  make_file(folder_.path() / "file", 1);
  // Only the folder changes; the files are those of the stored job.
  commands::pending_job().replace(
      commands::PendingJob{(folder_.path() / "file" / "out").string(), job->files});
  commands::request_stop(commands::compression_cancel_requested);
  auto answer = call("start_compression", NO_ARGUMENTS, window_);
  // Error 20 from making a folder below a regular file rejects the call before any file is
  // handled, and the stop request survives.
  EXPECT_EQ(answer.json, rejection("Not a directory (os error 20)"));
  EXPECT_TRUE(commands::stop_requested(commands::compression_cancel_requested));
  commands::clear_stop_request(commands::compression_cancel_requested);

  // The window cannot take the second event.
  commands::pending_job().replace(*job);
  // The emission for file 2 fails after a.jpg was already encoded, and the rejection carries the
  // window's text.
  window_->before_event = [&](std::uint64_t current) {
    if (current == 2) window_->fail_emissions_with("the window is gone");
  };
  answer = call("start_compression", NO_ARGUMENTS, window_);
  EXPECT_EQ(answer.outcome, Outcome::Reject);
  EXPECT_EQ(answer.json, rejection("the window is gone"));
  EXPECT_EQ(names_in(out_), std::set<std::string>{"a.jpg"});

  // Neither error cleared the job or the settings; only the test itself cleared the stop request.
  EXPECT_EQ(commands::pending_job().copy(), job);
  EXPECT_EQ(commands::current_settings().copy(), settings);
  EXPECT_FALSE(commands::stop_requested(commands::compression_cancel_requested));
}

TEST_F(StandInJob, ASetUpDuringARunWaitsForTheEncoderAndItsSettingsApplyToTheRest) {
  const Lines inputs = images(3);
  set_up(inputs, window_, settings_json("good", "reduced", "fast"));
  // The eighth argument that the script logs differs with the settings: 10 for a.jpg under the
  // stored settings, 4 once the set-up's settings apply.
  mark("hold-a.jpg");
  // Read on the answering thread; the recorder's answer orders it before the test reads it.
  bool encoder_ended = false;
  // The callback records whether a.jpg's encoder had already ended when the set-up answered.
  testing_support::AnswerRecorder set_up_during([&] { encoder_ended = logged("end a.jpg"); });
  // The loop waits before its second file until the set-up has answered, so that the set-up is
  // sure to take the settings next.
  window_->before_event = [&](std::uint64_t current) {
    // Holds the run's loop at file 2 until the set-up has answered.
    if (current == 2) set_up_during.wait();
  };
  auto run = dispatch("start_compression", NO_ARGUMENTS, window_);
  ASSERT_TRUE(eventually([&] { return logged("start a.jpg 10"); }));

  // The set-up is sent while a.jpg's encoder holds the settings, so it cannot answer until the
  // hold is removed.
  dispatch_to(set_up_during, "setup_files_compression",
              json{{"outFolderPath", (folder_.path() / "other").string()},
                   {"filePaths", json::array()},
                   {"settings", settings_json("best", "reduced", "fast")}},
              window_);
  unmark("hold-a.jpg");
  EXPECT_EQ(answer_of(set_up_during).json, "null");
  EXPECT_TRUE(encoder_ended) << "the set-up waits for the running encoder";
  auto answer = answer_of(run);

  EXPECT_EQ(json::parse(answer.json)["compressed_images"], 3);
  // b.jpg and c.jpg run with the set-up's settings, while the run keeps its own copy of the files.
  EXPECT_EQ(log(), (Lines{"start a.jpg 10", "end a.jpg", "start b.jpg 4", "end b.jpg",
                          "start c.jpg 4", "end c.jpg"}));
  expect_state_reset();  // the set-up's job went with the run's reset
}

TEST_F(StandInJob, TwoRunsAtOnceProcessTheSameFilesTakingTurnsOnTheSettings) {
  const Lines inputs = images(2);
  set_up(inputs, window_);
  // hold-all blocks every encoder, so both runs start before either finishes.
  mark("hold-all");
  auto first = dispatch("start_compression", NO_ARGUMENTS, window_);
  auto second = dispatch("start_compression", NO_ARGUMENTS, window_);
  // Both runs have copied the job once each has reached its first file.
  ASSERT_TRUE(eventually([&] { return window_->count(1) == 2; }));
  unmark("hold-all");

  for (const auto& run : {first, second}) {
    auto answer = answer_of(run);
    ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
    const json summary = json::parse(answer.json);
    EXPECT_EQ(summary["compressed_images"], 2);
    EXPECT_EQ(summary["failed_files"], json::array());
  }
  EXPECT_EQ(window_->count(1), 2u);
  EXPECT_EQ(window_->count(2), 2u);
  // One encoder at a time: every start is followed by its own end.
  const Lines lines = log();
  // 2 runs × 2 files × a start and an end line = 8.
  ASSERT_EQ(lines.size(), 8u);
  std::multiset<std::string> encoded;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    // After "start " (6 characters) the name, a.jpg or b.jpg, is 5 characters long.
    const std::string name = lines[i].substr(6, 5);
    // Lines pair up as a start and then the end of the same file, which holds only if no two
    // encoders overlapped.
    EXPECT_EQ(lines[i + 1], "end " + name) << lines[i];
    encoded.insert(name);
  }
  EXPECT_EQ(encoded, (std::multiset<std::string>{"a.jpg", "a.jpg", "b.jpg", "b.jpg"}));
  expect_state_reset();
}

TEST(AudioLoudness, DifferencesOnlyWhereBothSidesWereMeasured) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using Level = std::optional<double>;
  struct Case {
    Level in_mean, in_max, out_mean, out_max;
    Level mean_delta, max_delta;
    std::optional<bool> impacted;
  };
  // Case 1: -22 - -20 = -2.0, at the threshold and impacted; case 2: -1.9 stays above it. A
  // missing side leaves that delta and the verdict empty, and a NaN input mean gives a NaN delta
  // that is not impacted.
  const Case cases[] = {
      {-20.0, -3.0, -22.0, -4.5, -2.0, -1.5, true},
      {-20.0, -3.0, -21.9, -3.0, -21.9 - -20.0, 0.0, false},
      {-20.0, -3.0, -15.0, -1.0, 5.0, 2.0, false},
      {std::nullopt, -3.0, -22.0, -4.0, std::nullopt, -1.0, std::nullopt},
      {-20.0, std::nullopt, std::nullopt, -4.0, std::nullopt, std::nullopt, std::nullopt},
      {nan, -3.0, -20.0, -3.0, nan, 0.0, false},
  };
  for (const auto& c : cases) {
    commands::AudioDiagnostics diagnostics;
    diagnostics.audio_codec = "aac";
    diagnostics.input_mean_volume_db = c.in_mean;
    diagnostics.input_max_volume_db = c.in_max;
    // complete_audio_diagnostics fills the output levels, both deltas and the verdict from the
    // given pair, and leaves earlier fields such as the codec as they were.
    commands::complete_audio_diagnostics(diagnostics, {c.out_mean, c.out_max});
    SCOPED_TRACE(testing::PrintToString(c.out_mean) + " vs " + testing::PrintToString(c.in_mean));
    EXPECT_EQ(diagnostics.audio_codec, "aac");
    // Only presence is compared for the output mean, so the NaN case needs no special equality.
    EXPECT_EQ(diagnostics.output_mean_volume_db.has_value(), c.out_mean.has_value());
    EXPECT_EQ(diagnostics.output_max_volume_db, c.out_max);
    ASSERT_EQ(diagnostics.mean_volume_delta_db.has_value(), c.mean_delta.has_value());
    // A NaN delta is only checked to be present, as NaN never compares equal to itself.
    if (c.mean_delta && !std::isnan(*c.mean_delta)) {
      EXPECT_EQ(*diagnostics.mean_volume_delta_db, *c.mean_delta);
    }
    EXPECT_EQ(diagnostics.max_volume_delta_db, c.max_delta);
    EXPECT_EQ(diagnostics.audio_loudness_impacted, c.impacted);
  }
  // The threshold itself counts as impacted, and a value just above it does not.
  EXPECT_TRUE(commands::audio_loudness_impacted(commands::LOUDNESS_IMPACT_THRESHOLD_DB));
  EXPECT_FALSE(commands::audio_loudness_impacted(-1.9999999));
  EXPECT_TRUE(commands::audio_loudness_impacted(-40.0));
}

}  // namespace
