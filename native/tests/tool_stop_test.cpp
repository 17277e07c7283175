// A stop ends whatever tool runs: the audio probe, the loudness read and the duration query as
// well as the encoder.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "command_calls.h"
#include "commands/audio_diagnostics.h"
#include "commands/compression_job.h"
#include "commands/folder_scan.h"
#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/media_duration.h"
#include "platform/open_files.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::eventually;
using testing_support::HANG;
using testing_support::make_file;
using testing_support::names_in;
using testing_support::process_gone;
using testing_support::read_text;
using testing_support::returned_in_time;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

constexpr const char* QUIET_PROBE = "echo '{\"streams\":[]}'\n";
constexpr const char* LEVELS = "echo 'mean_volume: -20.0 dB' >&2\necho 'max_volume: -1.0 dB' >&2\n";

// What the stand-in tools are given to read: they never read it.
platform::OpenFile stand_in_media() { return platform::open_for_reading("/dev/null").value(); }

fs::path pid_file(const StandInTools& tools, const std::string& tool) {
  return tools.resources() / (tool + ".pid");
}

// Sets the flag once the tool has started, from a thread of its own.
class StopOnceStarted {
 public:
  // The thread starts in the constructor and holds the flag by reference, so the flag must outlive
  // this object; if the pid file never appears within eventually's wait, no stop is requested and
  // the call runs to its own end.
  StopOnceStarted(fs::path pid_file, std::atomic<bool>& flag)
      : thread_([pid_file = std::move(pid_file), &flag] {
          if (eventually([&] { return fs::exists(pid_file); })) commands::request_stop(flag);
        }) {}
  // Joining here makes leaving the owning scope wait until the stop was sent or given up on, which
  // is why each test closes that scope before checking results.
  ~StopOnceStarted() { thread_.join(); }

 private:
  std::thread thread_;
};

// Each case makes exactly one tool hang, named in hanging, and the stop is requested only once
// that tool has published its pid; tools a case does not expect to run get empty scripts.
TEST(ToolStop, EachMeasurementEndsItsToolAtAStop) {
  struct Case {
    std::string what;
    std::string ffprobe;
    std::string ffmpeg;
    std::string mediainfo;
    std::string hanging;
    // Runs the measurement; true when it answered a stop.
    std::function<bool(const shell::WindowHandle&, const platform::StopCondition&)> stopped;
  };
  // Shared by the first two cases: a stop during either the probe or the loudness read it goes on
  // to must show as a failed result.
  const auto probe = [](const shell::WindowHandle& window, const platform::StopCondition& stop) {
    return !commands::probe_audio(window, "/videos/clip.mp4", stand_in_media(), stop).ok();
  };
  // In the loudness case ffprobe answers with no streams, so probe_audio still reaches ffmpeg,
  // which then hangs; the final process check needs that ffmpeg pid file to exist.
  const Case cases[] = {
      {"the audio probe", HANG, LEVELS, "", "ffprobe.exe", probe},
      {"the input's loudness read", QUIET_PROBE, HANG, "", "ffmpeg.exe", probe},
      {"a loudness read", "", HANG, "", "ffmpeg.exe",
       [](const shell::WindowHandle& window, const platform::StopCondition& stop) {
         return !commands::detect_volume(window, stand_in_media(), stop).ok();
       }},
      // A stopped duration query answers nothing, as a failed one does.
      {"the duration query", "", "", HANG, "mediainfo.exe",
       [](const shell::WindowHandle& window, const platform::StopCondition& stop) {
         // The folder is made inside the lambda so the file lives exactly as long as the query
         // that reads it.
         TemporaryFolder folder;
         make_file(folder.path() / "clip.mp4", 4096);
         return !commands::get_media_duration(window, folder.path() / "clip.mp4", stop).has_value();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh tools for each case, so a pid file left by the previous case cannot set off the
    // stopper early.
    StandInTools tools;
    tools.write("ffprobe.exe", c.ffprobe);
    tools.write("ffmpeg.exe", c.ffmpeg);
    tools.write("mediainfo.exe", c.mediainfo);
    std::atomic<bool> stop{false};
    bool stopped;
    {
      // The inner scope destroys the stopper, joining its thread, before the results are checked.
      StopOnceStarted stopper(pid_file(tools, c.hanging), stop);
      // Past 30 seconds returned_in_time fails the test and kills the hanging tool so this call
      // can still return.
      stopped = returned_in_time(
          [&] { return c.stopped(tools.window(), [&] { return commands::stop_requested(stop); }); },
          pid_file(tools, c.hanging));
    }
    EXPECT_TRUE(stopped);
    // A zombie counts as gone, so this shows the tool was ended, not that it was reaped.
    EXPECT_TRUE(process_gone(tools.pid(c.hanging)));
  }
}

// With no stop, both 0.2 second sleeps are waited out and the answers parsed: the aac codec from
// ffprobe and the -20.0 mean from LEVELS.
TEST(ToolStop, MeasurementsWithoutAStopRunToTheirEnds) {
  StandInTools tools;
  tools.write("ffprobe.exe", "sleep 0.2\necho '{\"streams\":[{\"codec_name\":\"aac\"}]}'\n");
  tools.write("ffmpeg.exe", std::string("sleep 0.2\n") + LEVELS);
  std::atomic<bool> stop{false};
  auto found = commands::probe_audio(tools.window(), "/videos/clip.mp4", stand_in_media(),
                                     [&] { return commands::stop_requested(stop); });
  ASSERT_TRUE(found);
  EXPECT_EQ(found.value().audio_codec, "aac");
  EXPECT_EQ(found.value().input_mean_volume_db, -20.0);
}

class StoppedJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pending job and the cancel flag are process-wide, so each test starts, and TearDown
    // ends, from reset state.
    testing_support::reset_process_state();
    make_file(video_, 300000);
    make_file(photo_, 300000);
    tools_.write("ffprobe.exe", QUIET_PROBE);
    // Encodes by writing its output; measures the loudness of any file but the held one.
    tools_.write("ffmpeg.exe",
                 "case \"$*\" in\n"
                 "*volumedetect*)\n"
                 "  if [ \"$(readlink \"${10}\")\" = \"$(cat \"$0.hold\" 2>/dev/null)\" ]; then\n" +
                     std::string(HANG) + "  fi\n" + LEVELS +
                     ";;\n"
                     "*) eval \"output=\\${$(($# - 2))}\"; printf encoded > "
                     "\"$output\" ;;\n"
                     "esac\n");
    // The video comes before the photo, so a stop during the video's work leaves the photo
    // unwritten, as the second test checks.
    commands::pending_job().replace(commands::PendingJob{
        out_.native(),
        {{video_.native(), (out_ / "clip.mp4").native(), 300000, true, false},
         {photo_.native(), (out_ / "photo.jpg").native(), 300000, false, false}}});
  }
  void TearDown() override { testing_support::reset_process_state(); }

  // Runs the stored job, stopping it once the hanging tool has started.
  json run_stopped_at(const std::string& hanging) {
    // Standard error is captured so a test can look for the job's failure line.
    testing::internal::CaptureStderr();
    // Starts as an error because the result is assigned inside the stopper's scope and used after
    // it.
    base::Result<commands::CompressionSummary> run = base::fail(std::string("not run"));
    {
      StopOnceStarted stopper(pid_file(tools_, hanging), commands::compression_cancel_requested);
      run = returned_in_time([&] { return commands::compression_job(tools_.window()); },
                             pid_file(tools_, hanging));
    }
    errors_ = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(process_gone(tools_.pid(hanging)));
    if (!run) {
      ADD_FAILURE() << run.error();
      return {};
    }
    return json::parse(commands::compression_summary_to_json(std::move(run).value()));
  }

  TemporaryFolder folder_;
  fs::path video_ = folder_.path() / "in" / "clip.mp4";
  fs::path photo_ = folder_.path() / "in" / "photo.jpg";
  fs::path out_ = folder_.path() / "out";
  StandInTools tools_;
  std::string errors_;
};

// The hanging probe measures the input, so the stop arrives before the video's encoder is started.
TEST_F(StoppedJob, AStopDuringTheInputsMeasurementFailsTheVideoBeforeItsEncoder) {
  tools_.write("ffprobe.exe", HANG);
  const json summary = run_stopped_at("ffprobe.exe");
  EXPECT_EQ(summary["failed_files"], json::array({video_.native()}));
  EXPECT_EQ(summary["compressed_videos"], 0);
  EXPECT_EQ(summary["compressed_images"], 0);
  EXPECT_EQ(summary["stopped_manually"], true);
  // The video never reached the encoder, so there is no record of it.
  EXPECT_EQ(summary["video_audio_diagnostics"], json::array());
  EXPECT_NE(errors_.find("Failed to compress " + video_.native() +
                         ": CommandFailed(\"Compression stopped by user\")"),
            std::string::npos)
      << errors_;
  // Passes when the output folder was never made or holds nothing.
  EXPECT_FALSE(fs::exists(out_) && !names_in(out_).empty());
  // Shows the job cleared the cancel flag before returning, so the next job does not start
  // stopped.
  EXPECT_FALSE(commands::stop_requested(commands::compression_cancel_requested));
}

TEST_F(StoppedJob, AStopDuringTheOutputsMeasurementKeepsTheLandedVideo) {
  // Naming the output clip in the hold file lets the input's measurement and the encode finish,
  // and hangs only the output's measurement.
  std::ofstream(tools_.resources() / "ffmpeg.exe.hold") << (out_ / "clip.mp4").native();
  const json summary = run_stopped_at("ffmpeg.exe");
  EXPECT_EQ(summary["failed_files"], json::array());
  EXPECT_EQ(summary["compressed_videos"], 1);
  EXPECT_EQ(summary["stopped_manually"], true);
  ASSERT_EQ(summary["video_audio_diagnostics"].size(), 1u);
  const json& record = summary["video_audio_diagnostics"][0];
  EXPECT_EQ(record["input_mean_volume_db"], -20.0);
  // The stopped output read leaves the output level and the delta null while the input level is
  // kept.
  EXPECT_EQ(record["output_mean_volume_db"], nullptr);
  EXPECT_EQ(record["mean_volume_delta_db"], nullptr);
  EXPECT_EQ(read_text(out_ / "clip.mp4"), "encoded");
  EXPECT_FALSE(fs::exists(out_ / "photo.jpg"));
}

TEST(ScanStop, AStopEndsTheDurationQueryAndTheScanStoresNothing) {
  testing_support::reset_process_state();
  TemporaryFolder folder;
  const fs::path trip = folder.path() / "Trip";
  make_file(trip / "clip.mp4", 4'000'000);
  StandInTools tools;
  tools.write("mediainfo.exe", HANG);
  base::Result<commands::ScanSummary> scanned = base::fail(std::string("not run"));
  {
    StopOnceStarted stopper(pid_file(tools, "mediainfo.exe"), commands::scan_cancel_requested);
    scanned =
        returned_in_time([&] { return commands::scan_folder_job(tools.window(), trip.native()); },
                         pid_file(tools, "mediainfo.exe"));
  }
  // A stopped scan still returns a result, but no pending job is stored from it.
  EXPECT_TRUE(scanned);
  EXPECT_EQ(commands::pending_job().copy(), std::nullopt);
  EXPECT_TRUE(process_gone(tools.pid("mediainfo.exe")));
  // This test has no fixture TearDown, so it resets the shared state itself.
  testing_support::reset_process_state();
}

}  // namespace
