// The JSON writers of the records that cross to the front end, fed arbitrary record values.
// Each text must equal the one built from the JSON library's own forms of the keys, strings and
// integers, parse as JSON and read back to the same values; every number is checked to be the
// shortest text that reads back as the same double, in the plain or exponent form its size asks.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_writer.h"
#include "commands/records.h"
#include "fuzz_check.h"
#include "platform/utf8.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace commands;

// ---- Numbers ---------------------------------------------------------------------------------

bool same_double(double a, double b) {
  // Compares bits, so -0.0 and 0.0 differ and a NaN equals itself, which == would not give.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Text that holds no number reads as 0.
double read_double(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// An empty text is not all digits.
bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Adds one to a string of decimal digits.
std::string increment(std::string digits) {
  // Carries from the right: "199" becomes "200", and "99" runs off the front to become "100".
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

void check_f64_text(double value, const std::string& text) {
  // NaN and the infinities must be written as null and nothing else.
  if (!std::isfinite(value)) return fuzz::check_equal("non-finite value", "null", text);
  fuzz::check(same_double(read_double(text), value), "the number reads back as the same double");

  std::string body = text;
  // signbit is set for -0.0, so negative zero must keep its minus sign.
  const bool negative = body.starts_with('-');
  if (negative) body.erase(0, 1);
  fuzz::check(negative == std::signbit(value), "the sign is written exactly for negatives");

  // Split into significant digits and the power of ten of the last one.
  const auto e = body.find('e');
  const bool plain = e == std::string::npos;
  const double magnitude = std::fabs(value);
  // Example: 123.5 must be plain, 1e16 and 1e-6 in exponent form.
  fuzz::check(plain == (value == 0 || (magnitude >= 1e-5 && magnitude < 1e16)),
              "plain form exactly for zero and 1e-5 <= |x| < 1e16");
  std::string mantissa = body.substr(0, e);
  // The power is read before its form is checked.
  int exponent = plain ? 0 : std::atoi(body.c_str() + e + 1);
  if (!plain) {
    const std::string power = body.substr(e + 1);
    // Example: e-7 and e20 pass; e+7, e07 and e-07 fail.
    fuzz::check(all_digits(power.starts_with('-') ? power.substr(1) : power) &&
                    !power.starts_with('0') && !power.starts_with("-0"),
                "the exponent is a plain integer without plus sign or leading zeros");
  }
  const auto point = mantissa.find('.');
  std::string integer = mantissa.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
  if (plain) {
    // Plain form always has a point: "5" fails, "5.0" passes.
    fuzz::check(point != std::string::npos && all_digits(integer) && all_digits(fraction),
                "plain form has digits, a point and at least one digit after it");
    // "0.5" passes, "05.0" fails.
    fuzz::check(integer == "0" || integer[0] != '0', "no leading zeros");
    // "1.0" passes, "1.50" fails.
    fuzz::check(fraction == "0" || fraction.back() != '0', "no trailing zeros");
  } else {
    // "1e20" and "1.5e20" pass; "15e19" and "0.5e20" fail.
    fuzz::check(integer.size() == 1 && integer[0] >= '1' && integer[0] <= '9',
                "exponent form has one non-zero digit before the point");
    fuzz::check(point == std::string::npos || (all_digits(fraction) && fraction.back() != '0'),
                "exponent form has digits after the point only when they are needed");
  }
  // Zero has no significant digits to test.
  if (value == 0) return;

  std::string digits = integer + fraction;
  // The value becomes digits × 10^exponent: "123.45" gives "12345" and -2; "1.5e20" gives "15" and
  // 19.
  exponent -= static_cast<int>(fraction.size());
  // Leading zeros are dropped: "0.005" gives "0005" and -3, then "5".
  digits.erase(0, digits.find_first_not_of('0'));
  // Trailing zeros move into the power: "100.0" gives "1000" and -1, then "1" and 2.
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  // Seventeen significant digits are enough to tell any two doubles apart.
  fuzz::check(digits.size() <= 17, "at most 17 significant digits");
  // One digit cannot be shortened.
  if (digits.size() < 2) return;
  // Shortest: neither neighbour with one digit less reads back as the value.
  const std::string shorter = digits.substr(0, digits.size() - 1);
  const std::string power = "e" + std::to_string(exponent + 1);
  // Example: "12345" at -2 is 123.45; the neighbours 1234e-1 and 1235e-1 are 123.4 and 123.5. Each
  // is compared with the magnitude, since the sign was stripped.
  for (const std::string& neighbour : {shorter, increment(shorter)}) {
    if (same_double(read_double(neighbour + power), magnitude)) {
      fuzz::wrong("shortest number text", neighbour + power, text);
    }
  }
}

// ---- Expected texts --------------------------------------------------------------------------

// The compact object, each member's value given as JSON text.
class ExpectedObject {
 public:
  // A comma goes before each member but the first; the key is written by the JSON library.
  void member(const char* key, std::string value_json) {
    text_ += first_ ? "" : ",";
    first_ = false;
    text_ += Json(key).dump() + ":" + value_json;
  }
  // With no members this gives "{}".
  std::string close() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
  bool first_ = true;
};

// Bytes that are not UTF-8 are first made text, then escaped by the library, so the writer must
// match both steps.
std::string string_json(const std::string& text) { return Json(platform::utf8_lossy(text)).dump(); }

// Absent is null. A double also goes through the number checks, so every number inside a record is
// tested as well.
template <typename T>
std::string optional_json(const std::optional<T>& value) {
  if (!value) return "null";
  if constexpr (std::is_same_v<T, double>) {
    std::string text = f64_text(*value);
    check_f64_text(*value, text);
    return text;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return string_json(*value);
  } else {
    return Json(*value).dump();
  }
}

// Members are compared as exact text, so their order here is the order the writer must use.
std::string expected_json(const AudioDiagnostics& d) {
  ExpectedObject object;
  object.member("source_container", optional_json(d.source_container));
  object.member("audio_codec", optional_json(d.audio_codec));
  object.member("audio_channels", optional_json(d.audio_channels));
  object.member("audio_channel_layout", optional_json(d.audio_channel_layout));
  object.member("audio_bitrate", optional_json(d.audio_bitrate));
  object.member("input_mean_volume_db", optional_json(d.input_mean_volume_db));
  object.member("input_max_volume_db", optional_json(d.input_max_volume_db));
  object.member("output_mean_volume_db", optional_json(d.output_mean_volume_db));
  object.member("output_max_volume_db", optional_json(d.output_max_volume_db));
  object.member("mean_volume_delta_db", optional_json(d.mean_volume_delta_db));
  object.member("max_volume_delta_db", optional_json(d.max_volume_delta_db));
  object.member("audio_loudness_impacted", optional_json(d.audio_loudness_impacted));
  return object.close();
}

std::string expected_json(const ScanSummary& s) {
  ExpectedObject object;
  object.member("image_count", Json(s.image_count).dump());
  object.member("video_count", Json(s.video_count).dump());
  object.member("total_image_size", Json(s.total_image_size).dump());
  object.member("total_video_size", Json(s.total_video_size).dump());
  object.member("compressed_image_count", Json(s.compressed_image_count).dump());
  object.member("compressed_video_count", Json(s.compressed_video_count).dump());
  return object.close();
}

std::string expected_json(const CompressionSummary& s) {
  ExpectedObject object;
  object.member("compressed_folder", string_json(s.compressed_folder));
  object.member("original_size", Json(s.original_size).dump());
  object.member("compressed_size", Json(s.compressed_size).dump());
  object.member("compressed_images", Json(s.compressed_images).dump());
  object.member("compressed_videos", Json(s.compressed_videos).dump());
  object.member("copied_files", Json(s.copied_files).dump());
  object.member("copied_files_size", Json(s.copied_files_size).dump());
  // A size above 1 means an element already follows the bracket, so the next one needs a comma.
  std::string failed = "[";
  for (const auto& path : s.failed_files)
    failed += (failed.size() > 1 ? "," : "") + string_json(path);
  object.member("failed_files", failed + "]");
  object.member("time_taken", Json(s.time_taken).dump());
  // Literal JSON booleans.
  object.member("stopped_manually", s.stopped_manually ? "true" : "false");
  std::string diagnostics = "[";
  for (const auto& d : s.video_audio_diagnostics) {
    diagnostics += (diagnostics.size() > 1 ? "," : "") + expected_json(d);
  }
  object.member("video_audio_diagnostics", diagnostics + "]");
  return object.close();
}

std::string expected_json(const CompressionProgress& p) {
  ExpectedObject object;
  object.member("file_name", string_json(p.file_name));
  object.member("current", Json(p.current).dump());
  object.member("total", Json(p.total).dump());
  return object.close();
}

// ---- Reading back ----------------------------------------------------------------------------

Json parsed(const std::string& text) {
  // Parsed without exceptions; the ordered type keeps members in written order.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) fuzz::wrong("writer output", "valid JSON", text);
  fuzz::check(value.is_object(), "a record is a JSON object");
  return value;
}

// The JSON library reads non-negative integers as unsigned; a float or a negative number fails.
void check_u64(const Json& value, std::uint64_t expected) {
  fuzz::check(value.is_number_unsigned() && value.get<std::uint64_t>() == expected,
              "an integer reads back exactly");
}

// Bytes that are not UTF-8 (a path's name) read back as their text form.
void check_text(const Json& value, const std::string& expected) {
  fuzz::check(
      value.is_string() && value.get_ref<const std::string&>() == platform::utf8_lossy(expected),
      "a text reads back as its text form");
}

// Each optional is read back by its type: text, bool, double or integer.
template <typename T>
void check_optional(const Json& value, const std::optional<T>& expected) {
  if constexpr (std::is_same_v<T, double>) {
    // A non-finite double was written as null, so it reads back as null like an absent one.
    if (!expected || !std::isfinite(*expected)) return fuzz::check(value.is_null(), "null");
    // Must be a float, not an integer, and have the same bits.
    fuzz::check(value.is_number_float() && same_double(value.get<double>(), *expected),
                "a double reads back as the same value");
  } else {
    if (!expected) return fuzz::check(value.is_null(), "an absent value reads back as null");
    if constexpr (std::is_same_v<T, std::string>) {
      check_text(value, *expected);
    } else if constexpr (std::is_same_v<T, bool>) {
      fuzz::check(value.is_boolean() && value.get<bool>() == *expected, "a bool reads back");
    } else {
      check_u64(value, *expected);
    }
  }
}

void check_read_back(const Json& j, const AudioDiagnostics& d) {
  fuzz::check(j.size() == 12, "twelve members");
  check_optional(j["source_container"], d.source_container);
  check_optional(j["audio_codec"], d.audio_codec);
  check_optional(j["audio_channels"], d.audio_channels);
  check_optional(j["audio_channel_layout"], d.audio_channel_layout);
  check_optional(j["audio_bitrate"], d.audio_bitrate);
  check_optional(j["input_mean_volume_db"], d.input_mean_volume_db);
  check_optional(j["input_max_volume_db"], d.input_max_volume_db);
  check_optional(j["output_mean_volume_db"], d.output_mean_volume_db);
  check_optional(j["output_max_volume_db"], d.output_max_volume_db);
  check_optional(j["mean_volume_delta_db"], d.mean_volume_delta_db);
  check_optional(j["max_volume_delta_db"], d.max_volume_delta_db);
  check_optional(j["audio_loudness_impacted"], d.audio_loudness_impacted);
}

void check_read_back(const Json& j, const ScanSummary& s) {
  fuzz::check(j.size() == 6, "six members");
  check_u64(j["image_count"], s.image_count);
  check_u64(j["video_count"], s.video_count);
  check_u64(j["total_image_size"], s.total_image_size);
  check_u64(j["total_video_size"], s.total_video_size);
  check_u64(j["compressed_image_count"], s.compressed_image_count);
  check_u64(j["compressed_video_count"], s.compressed_video_count);
}

void check_read_back(const Json& j, const CompressionSummary& s) {
  fuzz::check(j.size() == 11, "eleven members");
  check_text(j["compressed_folder"], s.compressed_folder);
  check_u64(j["original_size"], s.original_size);
  check_u64(j["compressed_size"], s.compressed_size);
  check_u64(j["compressed_images"], s.compressed_images);
  check_u64(j["compressed_videos"], s.compressed_videos);
  check_u64(j["copied_files"], s.copied_files);
  check_u64(j["copied_files_size"], s.copied_files_size);
  const Json& failed = j["failed_files"];
  fuzz::check(failed.is_array() && failed.size() == s.failed_files.size(), "failed files");
  for (std::size_t i = 0; i < failed.size(); ++i) check_text(failed[i], s.failed_files[i]);
  check_u64(j["time_taken"], s.time_taken);
  // Compares a JSON value with a bool: it must be a boolean of the same value.
  fuzz::check(j["stopped_manually"] == s.stopped_manually, "stopped_manually");
  const Json& diagnostics = j["video_audio_diagnostics"];
  fuzz::check(diagnostics.is_array() && diagnostics.size() == s.video_audio_diagnostics.size(),
              "one diagnostics object per record");
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    check_read_back(diagnostics[i], s.video_audio_diagnostics[i]);
  }
}

void check_read_back(const Json& j, const CompressionProgress& p) {
  fuzz::check(j.size() == 3, "three members");
  check_text(j["file_name"], p.file_name);
  check_u64(j["current"], p.current);
  check_u64(j["total"], p.total);
}

// ---- Arbitrary records -----------------------------------------------------------------------

// Records may hold any bytes: paths keep their names' bytes.
std::string any_text(FuzzedDataProvider& in) { return in.ConsumeRandomLengthString(48); }

// Any 64-bit pattern: NaN, infinities, subnormals and -0.0 included.
double any_double(FuzzedDataProvider& in) {
  return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
}

template <typename T, typename Make>
std::optional<T> maybe(FuzzedDataProvider& in, Make make) {
  // A false first byte means absent, and nothing more is consumed.
  if (!in.ConsumeBool()) return std::nullopt;
  return make();
}

AudioDiagnostics any_diagnostics(FuzzedDataProvider& in) {
  // Each field's input is consumed in the order of the assignments below.
  auto text = [&] { return maybe<std::string>(in, [&] { return any_text(in); }); };
  auto u64 = [&] {
    return maybe<std::uint64_t>(in, [&] { return in.ConsumeIntegral<std::uint64_t>(); });
  };
  auto f64 = [&] { return maybe<double>(in, [&] { return any_double(in); }); };
  AudioDiagnostics d;
  d.source_container = text();
  d.audio_codec = text();
  d.audio_channels = u64();
  d.audio_channel_layout = text();
  d.audio_bitrate = u64();
  d.input_mean_volume_db = f64();
  d.input_max_volume_db = f64();
  d.output_mean_volume_db = f64();
  d.output_max_volume_db = f64();
  d.mean_volume_delta_db = f64();
  d.max_volume_delta_db = f64();
  d.audio_loudness_impacted = maybe<bool>(in, [&] { return in.ConsumeBool(); });
  return d;
}

CompressionSummary any_summary(FuzzedDataProvider& in) {
  CompressionSummary s;
  s.compressed_folder = any_text(in);
  s.original_size = in.ConsumeIntegral<std::uint64_t>();
  s.compressed_size = in.ConsumeIntegral<std::uint64_t>();
  s.compressed_images = in.ConsumeIntegral<std::uint32_t>();
  s.compressed_videos = in.ConsumeIntegral<std::uint32_t>();
  s.copied_files = in.ConsumeIntegral<std::uint32_t>();
  s.copied_files_size = in.ConsumeIntegral<std::uint64_t>();
  // Zero to four failed paths, zero to three diagnostics records.
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) s.failed_files.push_back(any_text(in));
  s.time_taken = in.ConsumeIntegral<std::uint64_t>();
  s.stopped_manually = in.ConsumeBool();
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    s.video_audio_diagnostics.push_back(any_diagnostics(in));
  }
  return s;
}

ScanSummary any_scan(FuzzedDataProvider& in) {
  // Braced initialisers run left to right, so the bytes are taken in field order.
  return {in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>(),
          in.ConsumeIntegral<std::uint64_t>(), in.ConsumeIntegral<std::uint64_t>(),
          in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>()};
}

// A writer that appends keeps what was there.
template <typename Record, typename Append>
void check_appended(FuzzedDataProvider& in, const Record& record, Append append) {
  // Random text stands before the record, so a writer that cleared or replaced the buffer fails.
  const std::string before = any_text(in);
  std::string out = before;
  append(record, out);
  fuzz::check(out.starts_with(before), "the text before is kept");
  // Only what the writer added is compared and read back.
  const std::string written = out.substr(before.size());
  fuzz::check_equal("record JSON", expected_json(record), written);
  check_read_back(parsed(written), record);
}

template <typename Record>
void check_whole(const Record& record, const std::string& written) {
  fuzz::check_equal("record JSON", expected_json(record), written);
  check_read_back(parsed(written), record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Selector 0 to 3 picks a record type; 4 tests numbers alone.
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {
      const ScanSummary scan = any_scan(in);
      check_whole(scan, scan_summary_to_json(scan));
      break;
    }
    case 1: {
      const CompressionSummary summary = any_summary(in);
      check_whole(summary, compression_summary_to_json(summary));
      break;
    }
    case 2: {
      // Braced initialisers run left to right: the name, then current, then total.
      const CompressionProgress progress{any_text(in), in.ConsumeIntegral<std::uint64_t>(),
                                         in.ConsumeIntegral<std::uint64_t>()};
      check_appended(in, progress, compression_progress_to_json);
      break;
    }
    case 3:
      check_appended(in, any_diagnostics(in), audio_diagnostics_to_json);
      break;
    default:
      // Many numbers per input: the whole range of bit patterns.
      while (in.remaining_bytes() > 0) {
        const double value = any_double(in);
        std::string out;
        write_f64(out, value);
        // Appending to an empty text must give exactly f64_text's text.
        fuzz::check_equal("write_f64 and f64_text", f64_text(value), out);
        check_f64_text(value, out);
      }
  }
  return 0;
}
