/*
 * Checks how audio diagnostics are gathered from a media source. read_volume_value pulls a dB
 * figure that follows a key in volumedetect text. probe_audio combines three things into one
 * AudioDiagnostics: ffprobe's JSON about the first audio stream, a container name taken from the
 * path's extension, and detect_volume's mean and max levels. StandInDiagnosticsTest replaces both
 * tools with shell scripts that record their arguments and print files each test rewrites, so
 * every parsing rule can be driven case by case. RealDiagnosticsTest builds clips with the real
 * ffmpeg and checks what a real probe reports.
 */
#include "commands/audio_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "commands/tool_arguments.h"
#include "platform/open_files.h"
#include "tool_test_support.h"

namespace {

using testing_support::make_media;
using testing_support::real_tools_window;
using testing_support::RECORD_CALL;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;
using List = std::vector<std::string>;

// Unwraps the open result with value(), so each caller gets an OpenFile directly.
platform::OpenFile opened(const std::filesystem::path& path) {
  return platform::open_for_reading(path).value();
}

// What the stand-in tools are given to read: they never read it.
platform::OpenFile stand_in_media() { return opened("/dev/null"); }

TEST(ReadVolumeValueTest, TakesTheFirstWordAfterTheKeyOnTheFirstLineHoldingIt) {
  struct Case {
    std::string text;
    std::optional<double> mean;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The key is matched case-sensitively and only the first line holding it counts. So when that
  // line's first word after the key is blank, another key, n/a or glued to dB, the result is
  // nullopt even if a later line is valid. The whole word must be a number, so 1,5 fails. -inf,
  // tab separators, CRLF endings and no space after the colon are all accepted, and -7 wins over a
  // later key on the same line.
  const Case cases[] = {
      {"[Parsed_volumedetect_0 @ 0x5] n_samples: 88200\n"
       "[Parsed_volumedetect_0 @ 0x5] mean_volume: -20.5 dB\n"
       "[Parsed_volumedetect_0 @ 0x5] max_volume: -3.0 dB\n",
       -20.5},
      {"mean_volume: -inf dB\n", -inf},
      {"mean_volume: -20.5 dB\r\nmax_volume: 0 dB\r\n", -20.5},
      {"mean_volume:\t-20.5\tdB", -20.5},
      {"mean_volume:-12.5 dB", -12.5},
      {"mean_volume: -7 dB mean_volume: -5 dB", -7.0},
      {"mean_volume:    \nmean_volume: -5 dB\n", std::nullopt},
      {"mean_volume: mean_volume: -5 dB", std::nullopt},
      {"mean_volume: n/a\nmean_volume: -5 dB\n", std::nullopt},
      {"mean_volume:-12.5dB", std::nullopt},
      {"mean_volume: 1,5 dB", std::nullopt},
      {"MEAN_VOLUME: -1 dB", std::nullopt},
      {"max_volume: -1.0 dB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Streaming the text on failure tells the failing row apart.
    EXPECT_EQ(commands::read_volume_value(c.text, "mean_volume:"), c.mean) << c.text;
  }
  // The same text read with another key gives -3.0 from the third line, showing that the key picks
  // the line.
  EXPECT_EQ(commands::read_volume_value(cases[0].text, "max_volume:"), -3.0);
  EXPECT_EQ(commands::read_volume_value("max_volume: -1.0 dB\n", "max_volume:"), -1.0);
}

// Stand-in ffmpeg and ffprobe: the probe prints resources/probe.json, the measurement prints
// resources/volume.txt on standard error and exits with code 1.
class StandInDiagnosticsTest : public ::testing::Test {
 protected:
  // Both scripts begin with RECORD_CALL so their arguments can be read back. ffprobe prints
  // probe.json, then noise on standard error, and exits 1. ffmpeg prints volume.txt on standard
  // error and exits 1. The code under test must therefore take the output despite a failing status
  // and stray error text.
  StandInDiagnosticsTest() {
    tools_.write("ffprobe.exe", std::string(RECORD_CALL) +
                                    "cat \"$(dirname \"$0\")/probe.json\"\n"
                                    "echo noise >&2\nexit 1\n");
    tools_.write("ffmpeg.exe",
                 std::string(RECORD_CALL) + "cat \"$(dirname \"$0\")/volume.txt\" >&2\nexit 1\n");
    // Defaults each test may override: no audio stream, a mean of -20.5 and a max of -3.0.
    probe_prints(R"({"streams":[]})");
    volume_prints("mean_volume: -20.5 dB\nmax_volume: -3.0 dB\n");
  }

  void probe_prints(const std::string& json) const {
    // ofstream truncates, so each call replaces what the script prints on its next run.
    std::ofstream(tools_.resources() / "probe.json") << json;
  }
  void volume_prints(const std::string& text) const {
    std::ofstream(tools_.resources() / "volume.txt") << text;
  }

  commands::AudioDiagnostics probe(const std::filesystem::path& input = "/videos/clip.mp4") {
    // The media is an opened /dev/null that the scripts never read, so the path only decides the
    // container through its extension.
    return commands::probe_audio(tools_.window(), input, stand_in_media(), {}).value();
  }

  StandInTools tools_;
};

TEST_F(StandInDiagnosticsTest, RunsBothToolsWithTheirArgumentsAndFillsTheInputSide) {
  probe_prints(R"({"streams":[{"codec_name":"aac","channels":2,"channel_layout":"stereo",)"
               R"("bit_rate":"128000"}]})");
  commands::AudioDiagnostics expected;
  expected.source_container = "mp4";
  expected.audio_codec = "aac";
  expected.audio_channels = 2;
  expected.audio_channel_layout = "stereo";
  expected.audio_bitrate = 128000;
  expected.input_mean_volume_db = -20.5;
  expected.input_max_volume_db = -3.0;
  EXPECT_EQ(probe(), expected);
  // Both read the opened source by its descriptor, and nothing it may refer to.
  const List probed = tools_.arguments("ffprobe.exe");
  // Twelve fixed arguments plus the input last, which must start with /proc/self/fd/ (rfind at 0
  // returning 0), so the tool reads the already open descriptor.
  ASSERT_EQ(probed.size(), 13u);
  EXPECT_EQ(probed[12].rfind("/proc/self/fd/", 0), 0u) << probed[12];
  // Both tools get the same INPUT_FORMATS whitelist, and ffmpeg is checked against the probe's own
  // descriptor path, so both read one open file.
  const std::string formats(commands::INPUT_FORMATS);
  EXPECT_EQ(probed,
            (List{"-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name,channels,channel_layout,bit_rate", "-of", "json",
                  "-protocol_whitelist", "file", "-format_whitelist", formats, probed[12]}));
  // ffmpeg measures at most the first 60 seconds, drops video, subtitle and data streams, and
  // writes to the null muxer, leaving only volumedetect's report.
  EXPECT_EQ(tools_.arguments("ffmpeg.exe"),
            (List{"-hide_banner", "-nostats", "-t", "60", "-protocol_whitelist", "file",
                  "-format_whitelist", formats, "-i", probed[12], "-vn", "-sn", "-dn", "-af",
                  "volumedetect", "-f", "null", "-"}));
}

TEST_F(StandInDiagnosticsTest, TakesEachStreamFieldOnlyInItsOwnForm) {
  struct Case {
    std::string stream;
    std::optional<std::string> codec;
    std::optional<std::uint64_t> channels;
    std::optional<std::string> layout;
    std::optional<std::uint64_t> bit_rate;
  };
  // Fields count only in their JSON form. bit_rate must be a digit string with an optional leading
  // plus that fits 64 bits: 18446744073709551615 passes, one more gives nothing, and a JSON
  // number, a minus, empty text, a leading space or a lone plus also give nothing. channels must
  // be a non-negative JSON integer, and 0 is kept. codec_name and channel_layout must be strings.
  const Case cases[] = {
      {R"({"bit_rate":"+128000"})", {}, {}, {}, 128000},
      {R"({"bit_rate":"18446744073709551615"})", {}, {}, {}, 18446744073709551615u},
      {R"({"bit_rate":"18446744073709551616"})", {}, {}, {}, {}},
      {R"({"bit_rate":"N/A"})", {}, {}, {}, {}},
      {R"({"bit_rate":128000})", {}, {}, {}, {}},
      {R"({"bit_rate":"-5"})", {}, {}, {}, {}},
      {R"({"bit_rate":""})", {}, {}, {}, {}},
      {R"({"bit_rate":" 1"})", {}, {}, {}, {}},
      {R"({"bit_rate":"+"})", {}, {}, {}, {}},
      {R"({"channels":2.0})", {}, {}, {}, {}},
      {R"({"channels":-1})", {}, {}, {}, {}},
      {R"({"channels":"2"})", {}, {}, {}, {}},
      {R"({"channels":0})", {}, 0, {}, {}},
      {R"({"codec_name":5,"channel_layout":null})", {}, {}, {}, {}},
      {R"j({"codec_name":"opus","channel_layout":"5.1(side)"})j", "opus", {}, "5.1(side)", {}},
  };
  for (const auto& c : cases) {
    // Each case wraps its stream as the only element of streams and probes again.
    probe_prints(R"({"streams":[)" + c.stream + "]}");
    auto found = probe();
    EXPECT_EQ(found.audio_codec, c.codec) << c.stream;
    EXPECT_EQ(found.audio_channels, c.channels) << c.stream;
    EXPECT_EQ(found.audio_channel_layout, c.layout) << c.stream;
    EXPECT_EQ(found.audio_bitrate, c.bit_rate) << c.stream;
  }
}

TEST_F(StandInDiagnosticsTest, OnlyTheFirstElementOfAStreamsArrayCounts) {
  // None of these yields an object as the first streams element: empty or broken JSON, no streams
  // key, streams as an object or empty array, a number first, or an array at the top level.
  const std::string unusable[] = {"",
                                  "not json",
                                  R"({})",
                                  R"({"streams":{}})",
                                  R"({"streams":[]})",
                                  R"({"streams":[5,{"codec_name":"aac"}]})",
                                  R"([{"streams":[{"codec_name":"aac"}]}])"};
  for (const auto& json : unusable) {
    probe_prints(json);
    auto found = probe();
    EXPECT_FALSE(found.audio_codec || found.audio_channels || found.audio_channel_layout ||
                 found.audio_bitrate)
        << json;
    EXPECT_EQ(found.input_mean_volume_db, -20.5) << json;  // measured all the same
  }
  // Only element 0 is read, so channels stays absent although the second stream gives 6.
  probe_prints(R"({"streams":[{"codec_name":"aac"},{"codec_name":"mp3","channels":6}]})");
  auto found = probe();
  EXPECT_EQ(found.audio_codec, "aac");
  EXPECT_FALSE(found.audio_channels);
}

TEST_F(StandInDiagnosticsTest, TheContainerIsTheLowerCasedExtension) {
  struct Case {
    std::string path;
    std::optional<std::string> container;
  };
  // The extension after the last dot is lower-cased, so a.b.Mkv gives mkv. A name that is only a
  // leading dot, a name without a dot, and an extension holding a byte outside ASCII all give no
  // container.
  const Case cases[] = {{"/v/clip.MP4", "mp4"},
                        {"/v/a.b.Mkv", "mkv"},
                        {"/v/.mp4", std::nullopt},
                        {"/v/noext", std::nullopt},
                        {"/v/x.\xff", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(probe(c.path).source_container, c.container) << c.path;
}

TEST_F(StandInDiagnosticsTest, AMissingProbeLeavesItsFieldsAbsentButTheLoudnessIsMeasured) {
  // Without the probe script only the probe's fields go missing; probe_audio still succeeds and
  // the levels are still read.
  std::filesystem::remove(tools_.resources() / "ffprobe.exe");
  auto found = probe();
  EXPECT_FALSE(found.audio_codec);
  EXPECT_EQ(found.input_mean_volume_db, -20.5);
  EXPECT_EQ(found.input_max_volume_db, -3.0);
}

TEST_F(StandInDiagnosticsTest, EachLevelIsReadOnItsOwn) {
  // A text with only the max line leaves the mean absent while the max is still read.
  volume_prints("max_volume: -1.5 dB\n");
  EXPECT_EQ(commands::detect_volume(tools_.window(), stand_in_media(), {}).value(),
            (commands::VolumeLevels{std::nullopt, -1.5}));
  // A text with neither key gives both levels absent rather than a failure.
  volume_prints("Output file #0 does not contain any stream\n");
  EXPECT_EQ(commands::detect_volume(tools_.window(), stand_in_media(), {}).value(),
            commands::VolumeLevels{});
}

TEST(UnresolvableToolsTest, NothingButTheContainerIsLearned) {
  // resolve_resource always fails here, so neither tool can be found. probe_audio still succeeds
  // and fills only the container from the extension.
  class WindowWithoutResources : public testing_support::RecordingWindow {
    base::Result<std::filesystem::path> resolve_resource(
        const std::filesystem::path&) const override {
      return base::fail(std::string("no resource directory"));
    }
  };
  commands::AudioDiagnostics expected;
  expected.source_container = "webm";
  EXPECT_EQ(commands::probe_audio(std::make_shared<WindowWithoutResources>(), "/v/a.webm",
                                  stand_in_media(), {})
                .value(),
            expected);
}

class RealDiagnosticsTest : public ::testing::Test {
 protected:
  std::filesystem::path clip(const std::string& name, std::vector<std::string> sources) {
    auto path = folder_.path() / name;
    // The clip's path goes last, as make_media's output, so callers pass only inputs and codec
    // options.
    sources.push_back(path.native());
    make_media(std::move(sources));
    return path;
  }

  TemporaryFolder folder_;
  std::shared_ptr<testing_support::RecordingWindow> window_ = real_tools_window();
};

TEST_F(RealDiagnosticsTest, AStereoAacClip) {
  auto mp4 =
      clip("stereo.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:duration=2", "-f", "lavfi", "-i",
                          "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):d=2", "-c:a", "aac",
                          "-b:a", "128k", "-shortest"});
  auto found = commands::probe_audio(window_, mp4, opened(mp4), {}).value();
  EXPECT_EQ(found.source_container, "mp4");
  EXPECT_EQ(found.audio_codec, "aac");
  EXPECT_EQ(found.audio_channels, 2u);
  EXPECT_EQ(found.audio_channel_layout, "stereo");
  // The encoder does not hit 128000 exactly, so the bitrate is only bounded between 64000 and
  // 192000.
  ASSERT_TRUE(found.audio_bitrate);
  EXPECT_GT(*found.audio_bitrate, 64000u);
  EXPECT_LT(*found.audio_bitrate, 192000u);
  // A sine of amplitude 1/2: peak -6 dB, mean (its power) -9 dB, give or take the encoding.
  ASSERT_TRUE(found.input_mean_volume_db && found.input_max_volume_db);
  EXPECT_NEAR(*found.input_max_volume_db, -6.0, 1.0);
  EXPECT_NEAR(*found.input_mean_volume_db, -9.0, 1.0);
  // probe_audio fills only the input side, so the output level, delta and impact fields stay
  // absent.
  EXPECT_FALSE(found.output_mean_volume_db || found.mean_volume_delta_db ||
               found.audio_loudness_impacted);

  // Remuxing into Matroska with -c copy keeps the codec.
  auto mkv = clip("stereo.mkv", {"-i", mp4.native(), "-c", "copy"});
  auto in_mkv = commands::probe_audio(window_, mkv, opened(mkv), {}).value();
  EXPECT_EQ(in_mkv.audio_codec, "aac");
  EXPECT_FALSE(in_mkv.audio_bitrate);  // the container gives none
}

TEST_F(RealDiagnosticsTest, AClipWithoutAudio) {
  // With video only there is no audio stream and no level, so only the container is learned.
  auto silent_film = clip("film.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:duration=1"});
  commands::AudioDiagnostics expected;
  expected.source_container = "mp4";
  EXPECT_EQ(commands::probe_audio(window_, silent_film, opened(silent_film), {}).value(), expected);
}

TEST_F(RealDiagnosticsTest, DigitalSilenceMeasuresMinus91) {
  // anullsrc gives zero samples, for which detect_volume is expected to give exactly -91.0 for
  // both levels.
  auto silence = clip("silence.m4a", {"-f", "lavfi", "-i", "anullsrc=duration=1", "-c:a", "aac"});
  EXPECT_EQ(commands::detect_volume(window_, opened(silence), {}).value(),
            (commands::VolumeLevels{-91.0, -91.0}));
}

}  // namespace
