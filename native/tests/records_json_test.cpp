/*
 * Tests the JSON writers in commands. It checks the exact text for scan summaries, progress
 * records, audio diagnostics and compression summaries, plus string escaping, the forms of f64 and
 * u64 numbers, the debug form of compression errors, and the default settings. A seeded RoundTrip
 * generator then builds random records. Each record is written, parsed back with
 * nlohmann::ordered_json, and compared field by field, key order included. Absent optionals and
 * non-finite doubles are expected as null.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands/json_writer.h"
#include "commands/records.h"

namespace {

using commands::AudioDiagnostics;
using commands::CompressionProgress;
using commands::CompressionSummary;
using commands::ScanSummary;

// These helpers start from an empty string because the writers append to the string they are
// given.
std::string json_string(const std::string& text) {
  std::string out;
  commands::write_json_string(out, text);
  return out;
}

std::string progress_json(const CompressionProgress& progress) {
  std::string out;
  commands::compression_progress_to_json(progress, out);
  return out;
}

std::string diagnostics_json(const AudioDiagnostics& diagnostics) {
  std::string out;
  commands::audio_diagnostics_to_json(diagnostics, out);
  return out;
}

TEST(RecordsJson, EmptyScanSummary) {
  EXPECT_EQ(commands::scan_summary_to_json(ScanSummary{}),
            R"({"image_count":0,"video_count":0,"total_image_size":0,"total_video_size":0,)"
            R"("compressed_image_count":0,"compressed_video_count":0})");
}

TEST(RecordsJson, ScanSummaryFieldsInOrder) {
  // Aggregate order fills the fields with 1 to 6, so the output also shows the order the keys are
  // written in.
  const ScanSummary summary{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(commands::scan_summary_to_json(summary),
            R"({"image_count":1,"video_count":2,"total_image_size":3,"total_video_size":4,)"
            R"("compressed_image_count":5,"compressed_video_count":6})");
}

TEST(RecordsJson, DiagnosticsWithOnlyContainer) {
  AudioDiagnostics diagnostics;
  diagnostics.source_container = "mp4";
  // Each absent optional is written as null, and no key is left out.
  EXPECT_EQ(diagnostics_json(diagnostics),
            R"({"source_container":"mp4","audio_codec":null,"audio_channels":null,)"
            R"("audio_channel_layout":null,"audio_bitrate":null,"input_mean_volume_db":null,)"
            R"("input_max_volume_db":null,"output_mean_volume_db":null,)"
            R"("output_max_volume_db":null,"mean_volume_delta_db":null,)"
            R"("max_volume_delta_db":null,"audio_loudness_impacted":null})");
}

TEST(RecordsJson, FullDiagnosticsWithNonFiniteVolumes) {
  const AudioDiagnostics diagnostics{"mkv",
                                     "aac",
                                     2,
                                     "stereo",
                                     128000,
                                     -23.5,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     -26.0,
                                     std::numeric_limits<double>::infinity(),
                                     -2.5,
                                     -std::numeric_limits<double>::infinity(),
                                     true};
  // NaN and both infinities have no JSON form and become null. The finite -26.0 keeps its ".0".
  EXPECT_EQ(diagnostics_json(diagnostics),
            R"({"source_container":"mkv","audio_codec":"aac","audio_channels":2,)"
            R"("audio_channel_layout":"stereo","audio_bitrate":128000,)"
            R"("input_mean_volume_db":-23.5,"input_max_volume_db":null,)"
            R"("output_mean_volume_db":-26.0,"output_max_volume_db":null,)"
            R"("mean_volume_delta_db":-2.5,"max_volume_delta_db":null,)"
            R"("audio_loudness_impacted":true})");
}

TEST(RecordsJson, ProgressAppendsToPayload) {
  std::string payload = "prefix:";
  // The fields are file_name, current and total. Backslashes and quotes are escaped, and the
  // record is appended after "prefix:".
  commands::compression_progress_to_json({R"(C:\Users\me\a "b".jpg)", 1, 4}, payload);
  EXPECT_EQ(payload, R"(prefix:{"file_name":"C:\\Users\\me\\a \"b\".jpg","current":1,"total":4})");
}

TEST(RecordsJson, SummaryWithoutVideosOrFailures) {
  CompressionSummary summary;
  summary.compressed_folder = "/home/me/Downloads/Pelquin";
  // 2^53 + 1 cannot be held exactly in a double, so the exact digits show integers are not written
  // through a double.
  summary.original_size = 9007199254740993ULL;
  summary.compressed_size = 1000;
  summary.compressed_images = 3;
  summary.copied_files = 1;
  summary.copied_files_size = 42;
  summary.time_taken = 7;
  EXPECT_EQ(commands::compression_summary_to_json(summary),
            R"({"compressed_folder":"/home/me/Downloads/Pelquin","original_size":9007199254740993,)"
            R"("compressed_size":1000,"compressed_images":3,"compressed_videos":0,)"
            R"("copied_files":1,"copied_files_size":42,"failed_files":[],"time_taken":7,)"
            R"("stopped_manually":false,"video_audio_diagnostics":[]})");
}

TEST(RecordsJson, SummaryListsFailuresAndDiagnostics) {
  CompressionSummary summary;
  summary.compressed_folder = "out";
  summary.failed_files = {"a\nb.mp4", "c.mov"};
  summary.stopped_manually = true;
  AudioDiagnostics first;
  first.audio_channels = 6;
  summary.video_audio_diagnostics = {first, AudioDiagnostics{}};
  const std::string json = commands::compression_summary_to_json(summary);
  // The newline inside a failure name is written as \n. The search also checks the order from
  // failed_files through the first diagnostics record.
  EXPECT_NE(json.find(R"("failed_files":["a\nb.mp4","c.mov"],"time_taken":0,)"
                      R"("stopped_manually":true,"video_audio_diagnostics":[{"source_container":)"
                      R"(null,"audio_codec":null,"audio_channels":6,)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("audio_loudness_impacted":null},{"source_container":null,)"),
            std::string::npos)
      << json;
  // The text must end by closing the last diagnostics record, the array, and the summary object.
  EXPECT_TRUE(json.ends_with(R"("audio_loudness_impacted":null}]})")) << json;
}

TEST(RecordsJson, StringEscapes) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string(1, '\0'), R"("\u0000")"},
      {"\x01\x0b\x0e\x1b\x1f", R"("\u0001\u000b\u000e\u001b\u001f")"},
      {" \x7f", "\" \x7f\""},
      {"a/b", R"("a/b")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5\""},
      {"\xc2\x85", "\"\xc2\x85\""},
      {R"(C:\Videos\clip.mp4)", R"("C:\\Videos\\clip.mp4")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_string(c.text), c.json);
  }
}

// Integral values keep ".0". Plain decimals are used from 1e-5 up to just below 1e16, and other
// values use an exponent with no plus sign or padding. The digits are the shortest that read back
// to the same double, for example 0.1, or 16 digits for 1/3.
TEST(RecordsJson, F64Forms) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {12.0, "12.0"},
      {-23.5, "-23.5"},
      {0.00012, "0.00012"},
      {0.00001, "0.00001"},
      {-0.00001, "-0.00001"},
      {0.0000099, "9.9e-6"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {-1e16, "-1e16"},
      {1.5e-7, "1.5e-7"},
      {1.2345e20, "1.2345e20"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {-91.0, "-91.0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::f64_text(c.value), c.text) << "for " << c.value;
  }
}

TEST(RecordsJson, U64IsExact) {
  const struct {
    std::uint64_t value;
    std::string text;
  } cases[] = {
      {0, "0"},
      {(1ULL << 53) + 1, "9007199254740993"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
  };
  for (const auto& c : cases) {
    std::string out;
    commands::write_u64(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

// Random records, written and parsed back, give the same values and the declared key order.
class RoundTrip {
 public:
  // A fixed seed makes every round the same on each run, so a failure can be repeated.
  explicit RoundTrip(unsigned seed) : random_(seed) {}

  std::string text() {
    std::string text;
    // Zero to 12 code points, so empty texts occur too.
    const auto length = pick(0, 12);
    for (int i = 0; i < length; ++i) append_utf8(text, code_point());
    return text;
  }

  // Three ranges are drawn: small values, values just above 2^53 where doubles lose exactness, and
  // the full 64 bits.
  std::uint64_t u64() {
    switch (pick(0, 2)) {
      case 0:
        return static_cast<std::uint64_t>(pick(0, 1000));
      case 1:
        return (1ULL << 53) + static_cast<std::uint64_t>(pick(0, 1000));
      default:
        return random_();
    }
  }

  std::uint32_t u32() { return static_cast<std::uint32_t>(random_()); }

  // Four kinds of value are drawn: a fraction scaled by 2^-1074 to 2^1023, reaching subnormals and
  // huge values; typical dB values from -100 to 10; powers of ten from 1e-20 to 1e25 with either
  // sign, which cross the 1e-5 and 1e16 switch points; and raw bit patterns, which include NaN and
  // infinities.
  double f64() {
    switch (pick(0, 3)) {
      case 0:
        return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random_),
                          pick(-1074, 1023));
      case 1:
        return std::uniform_real_distribution<double>(-100, 10)(random_);
      case 2:
        return std::pow(10.0, pick(-20, 25)) * (pick(0, 1) ? 1 : -1);
      default: {
        const std::uint64_t bits = random_();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
    }
  }

  template <typename T, typename Make>
  std::optional<T> maybe(Make make) {
    // About one value in four is left absent.
    if (pick(0, 3) == 0) return std::nullopt;
    return make();
  }

  AudioDiagnostics diagnostics() {
    AudioDiagnostics d;
    d.source_container = maybe<std::string>([&] { return text(); });
    d.audio_codec = maybe<std::string>([&] { return text(); });
    d.audio_channels = maybe<std::uint64_t>([&] { return u64(); });
    d.audio_channel_layout = maybe<std::string>([&] { return text(); });
    d.audio_bitrate = maybe<std::uint64_t>([&] { return u64(); });
    d.input_mean_volume_db = maybe<double>([&] { return f64(); });
    d.input_max_volume_db = maybe<double>([&] { return f64(); });
    d.output_mean_volume_db = maybe<double>([&] { return f64(); });
    d.output_max_volume_db = maybe<double>([&] { return f64(); });
    d.mean_volume_delta_db = maybe<double>([&] { return f64(); });
    d.max_volume_delta_db = maybe<double>([&] { return f64(); });
    d.audio_loudness_impacted = maybe<bool>([&] { return pick(0, 1) == 1; });
    return d;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  // Each case covers one UTF-8 length. Surrogates from 0xd800 to 0xdfff are not valid scalar
  // values, so they are replaced with 'x'.
  char32_t code_point() {
    switch (pick(0, 3)) {
      case 0:
        return static_cast<char32_t>(pick(0, 0x7f));
      case 1:
        return static_cast<char32_t>(pick(0x80, 0x7ff));
      case 2: {
        char32_t c = static_cast<char32_t>(pick(0x800, 0xffff));
        return (c >= 0xd800 && c <= 0xdfff) ? U'x' : c;
      }
      default:
        return static_cast<char32_t>(pick(0x10000, 0x10ffff));
    }
  }

  // UTF-8 encoding by hand. For example, U+00E9 gives 0xc0 | (0xe9 >> 6) = 0xc3 and 0x80 | (0xe9 &
  // 0x3f) = 0xa9, the same bytes as "café" in StringEscapes.
  static void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }

  // The 64-bit engine lets a single random_() call fill every bit of a u64 or a double.
  std::mt19937_64 random_;
};

void expect_text(const nlohmann::ordered_json& json, const std::optional<std::string>& value) {
  if (value) {
    EXPECT_EQ(json, *value);
  } else {
    EXPECT_TRUE(json.is_null());
  }
}

void expect_u64(const nlohmann::ordered_json& json, const std::optional<std::uint64_t>& value) {
  if (value) {
    // Requiring an unsigned integer catches a large value that was written in a form parsed as a
    // float.
    ASSERT_TRUE(json.is_number_unsigned()) << json;
    EXPECT_EQ(json.get<std::uint64_t>(), *value);
  } else {
    EXPECT_TRUE(json.is_null());
  }
}

void expect_f64(const nlohmann::ordered_json& json, const std::optional<double>& value) {
  // Non-finite values must come back as null. signbit tells -0.0 from 0.0, which EXPECT_EQ counts
  // as equal.
  if (value && std::isfinite(*value)) {
    ASSERT_TRUE(json.is_number_float()) << json;
    const double read = json.get<double>();
    EXPECT_EQ(read, *value);
    EXPECT_EQ(std::signbit(read), std::signbit(*value));
  } else {
    EXPECT_TRUE(json.is_null());
  }
}

void expect_diagnostics(const nlohmann::ordered_json& json, const AudioDiagnostics& d) {
  const std::vector<std::string> keys = {
      "source_container",     "audio_codec",           "audio_channels",
      "audio_channel_layout", "audio_bitrate",         "input_mean_volume_db",
      "input_max_volume_db",  "output_mean_volume_db", "output_max_volume_db",
      "mean_volume_delta_db", "max_volume_delta_db",   "audio_loudness_impacted"};
  std::vector<std::string> written;
  // ordered_json keeps the order of the text, so items() lists the keys as written.
  for (const auto& item : json.items()) written.push_back(item.key());
  EXPECT_EQ(written, keys);
  expect_text(json["source_container"], d.source_container);
  expect_text(json["audio_codec"], d.audio_codec);
  expect_u64(json["audio_channels"], d.audio_channels);
  expect_text(json["audio_channel_layout"], d.audio_channel_layout);
  expect_u64(json["audio_bitrate"], d.audio_bitrate);
  expect_f64(json["input_mean_volume_db"], d.input_mean_volume_db);
  expect_f64(json["input_max_volume_db"], d.input_max_volume_db);
  expect_f64(json["output_mean_volume_db"], d.output_mean_volume_db);
  expect_f64(json["output_max_volume_db"], d.output_max_volume_db);
  expect_f64(json["mean_volume_delta_db"], d.mean_volume_delta_db);
  expect_f64(json["max_volume_delta_db"], d.max_volume_delta_db);
  if (d.audio_loudness_impacted) {
    EXPECT_EQ(json["audio_loudness_impacted"], *d.audio_loudness_impacted);
  } else {
    EXPECT_TRUE(json["audio_loudness_impacted"].is_null());
  }
}

TEST(RecordsJson, WrittenTextsParseBackToTheSameValues) {
  RoundTrip random(20240601);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    CompressionSummary summary;
    summary.compressed_folder = random.text();
    summary.original_size = random.u64();
    summary.compressed_size = random.u64();
    summary.compressed_images = random.u32();
    summary.compressed_videos = random.u32();
    summary.copied_files = random.u32();
    summary.copied_files_size = random.u64();
    for (int i = random.pick(0, 3); i > 0; --i) summary.failed_files.push_back(random.text());
    summary.time_taken = random.u64();
    summary.stopped_manually = random.pick(0, 1) == 1;
    for (int i = random.pick(0, 3); i > 0; --i) {
      summary.video_audio_diagnostics.push_back(random.diagnostics());
    }

    const auto json = nlohmann::ordered_json::parse(commands::compression_summary_to_json(summary));
    EXPECT_EQ(json["compressed_folder"], summary.compressed_folder);
    expect_u64(json["original_size"], summary.original_size);
    expect_u64(json["compressed_size"], summary.compressed_size);
    EXPECT_EQ(json["compressed_images"], summary.compressed_images);
    EXPECT_EQ(json["compressed_videos"], summary.compressed_videos);
    EXPECT_EQ(json["copied_files"], summary.copied_files);
    expect_u64(json["copied_files_size"], summary.copied_files_size);
    EXPECT_EQ(json["failed_files"].get<std::vector<std::string>>(), summary.failed_files);
    expect_u64(json["time_taken"], summary.time_taken);
    EXPECT_EQ(json["stopped_manually"], summary.stopped_manually);
    ASSERT_EQ(json["video_audio_diagnostics"].size(), summary.video_audio_diagnostics.size());
    for (std::size_t i = 0; i < summary.video_audio_diagnostics.size(); ++i) {
      expect_diagnostics(json["video_audio_diagnostics"][i], summary.video_audio_diagnostics[i]);
    }

    const CompressionProgress progress{random.text(), random.u64(), random.u64()};
    const auto progress_parsed = nlohmann::ordered_json::parse(progress_json(progress));
    // Comparing the dumps of ordered_json checks both the values and the key order.
    EXPECT_EQ(progress_parsed.dump(), nlohmann::ordered_json({{"file_name", progress.file_name},
                                                              {"current", progress.current},
                                                              {"total", progress.total}})
                                          .dump());

    const ScanSummary scan{random.u32(), random.u32(), random.u64(),
                           random.u64(), random.u32(), random.u32()};
    const auto scan_parsed = nlohmann::ordered_json::parse(commands::scan_summary_to_json(scan));
    EXPECT_EQ(scan_parsed["image_count"], scan.image_count);
    EXPECT_EQ(scan_parsed["compressed_video_count"], scan.compressed_video_count);
    expect_u64(scan_parsed["total_image_size"], scan.total_image_size);
    expect_u64(scan_parsed["total_video_size"], scan.total_video_size);
  }
}

TEST(RecordsDebug, CompressionErrorForms) {
  EXPECT_EQ(commands::debug_compression_error(commands::CommandFailed{"FFmpeg process failed"}),
            R"(CommandFailed("FFmpeg process failed"))");
  EXPECT_EQ(commands::debug_compression_error(
                commands::CommandFailed{"say \"hi\"\\\n\t\r" + std::string(1, '\0') + "\x1b\x7f"}),
            R"(CommandFailed("say \"hi\"\\\n\t\r\0\u{1b}\u{7f}"))");
  EXPECT_EQ(commands::debug_compression_error(commands::CommandFailed{"caf\xc3\xa9 'x'"}),
            "CommandFailed(\"caf\xc3\xa9 'x'\")");
  // An OS error shows its number (2 for ENOENT), a kind and the system message.
  EXPECT_EQ(commands::debug_compression_error(commands::IoError{{ENOENT}}),
            R"(IoError(Os { code: 2, kind: NotFound, message: "No such file or directory" }))");
}

TEST(RecordsDefaults, DefaultSettings) {
  // The three settings are compared as one value, which needs an equality operator on
  // CompressionSettings.
  const commands::CompressionSettings expected{"great", "reduced", "fast"};
  EXPECT_EQ(commands::default_compression_settings(), expected);
}

}  // namespace
