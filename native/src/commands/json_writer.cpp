/*
 * Builds compact JSON text by appending to a caller's string, for the records that go to the front
 * end. Each record writer emits its fields in a fixed order, with the caller putting commas
 * between them; a field writer puts the bare key, a colon and the value. Strings are escaped after
 * any invalid UTF-8 is repaired, integers go through to_chars, and doubles are split into their
 * shortest digits and a decimal exponent, then written in plain or exponent form depending on that
 * exponent.
 */
#include "commands/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/utf8.h"

namespace commands {

namespace {

// The shortest decimal digits of a positive finite value and the exponent of the first digit:
// value = d.ddd × 10^exponent.
struct ShortestDecimal {
  // Only the mantissa digits, with no point and no sign: 0.00125 gives "125" with exponent -3.
  std::string digits;
  int exponent = 0;
};

ShortestDecimal shortest_decimal(double positive) {
  char buffer[64];
  // Scientific format with no precision gives the shortest digits that read back, with an exponent
  // of at least two digits, such as "1.25e-03" or "1.5e+16".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, positive, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');

  ShortestDecimal decimal;
  // The part before 'e' is the mantissa; dropping its point leaves the bare digits.
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits += c;
  }
  std::string_view exponent = text.substr(e + 1);
  // from_chars takes a '-' but not a '+', which to_chars writes for exponents of zero and above;
  // leading zeros such as "-03" read as -3.
  if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
  return decimal;
}

void write_plain(std::string& out, const ShortestDecimal& decimal) {
  const std::string& digits = decimal.digits;
  // A value below 1 needs -exponent-1 zeros after "0.": digits "15" with exponent -3 give
  // "0.0015".
  if (decimal.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-decimal.exponent - 1), '0');
    out += digits;
    return;
  }
  // exponent+1 digits stand before the point. Digits "15" with exponent 3 are padded to "1500.0",
  // so there is always a fractional digit; "125" with exponent 0 splits into "1.25".
  const auto integer_length = static_cast<std::size_t>(decimal.exponent) + 1;
  if (digits.size() <= integer_length) {
    out += digits;
    out.append(integer_length - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, integer_length);
    out += '.';
    out.append(digits, integer_length);
  }
}

// A single digit takes no point, and to_string writes no '+' or leading zeros: "1" with 16 gives
// "1e16", and "15" with -7 gives "1.5e-7".
void write_exponent(std::string& out, const ShortestDecimal& decimal) {
  out += decimal.digits[0];
  if (decimal.digits.size() > 1) {
    out += '.';
    out.append(decimal.digits, 1);
  }
  out += 'e';
  out += std::to_string(decimal.exponent);
}

// The key is copied without escaping, so it must already be valid JSON string content; every
// caller here passes a fixed name.
void write_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void write_text_field(std::string& out, std::string_view key, std::string_view value) {
  write_key(out, key);
  write_json_string(out, value);
}

void write_u64_field(std::string& out, std::string_view key, std::uint64_t value) {
  write_key(out, key);
  write_u64(out, value);
}

void write_bool_field(std::string& out, std::string_view key, bool value) {
  write_key(out, key);
  out += value ? "true" : "false";
}

void write_optional_text_field(std::string& out, std::string_view key,
                               const std::optional<std::string>& value) {
  write_key(out, key);
  if (value) {
    write_json_string(out, *value);
  } else {
    out += "null";
  }
}

void write_optional_u64_field(std::string& out, std::string_view key,
                              const std::optional<std::uint64_t>& value) {
  write_key(out, key);
  if (value) {
    write_u64(out, *value);
  } else {
    out += "null";
  }
}

void write_optional_f64_field(std::string& out, std::string_view key,
                              const std::optional<double>& value) {
  write_key(out, key);
  if (value) {
    write_f64(out, *value);
  } else {
    out += "null";
  }
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  // Text that is not UTF-8 is repaired first and then written by a second call, so every byte from
  // 0x80 up that reaches the loop below belongs to a valid sequence and is copied as it is.
  if (!platform::is_valid_utf8(text)) return write_json_string(out, platform::utf8_lossy(text));
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_u64(std::string& out, std::uint64_t value) {
  // The largest uint64_t has 20 digits, so 24 bytes are always enough.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void write_f64(std::string& out, double value) {
  // JSON has no NaN or infinity, so null stands for them.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The sign is written before the zero check, so -0.0 gives "-0.0".
  if (std::signbit(value)) out += '-';
  if (value == 0.0) {
    out += "0.0";
    return;
  }
  const ShortestDecimal decimal = shortest_decimal(std::fabs(value));
  // Exponents from -5 to 15 cover 1e-5 <= |x| < 1e16: 0.00001 is written "0.00001", 1e16 "1e16"
  // and 1e-6 "1e-06" reread as "1e-6".
  if (decimal.exponent >= -5 && decimal.exponent < 16) {
    write_plain(out, decimal);
  } else {
    write_exponent(out, decimal);
  }
}

std::string f64_text(double value) {
  std::string text;
  write_f64(text, value);
  return text;
}

// The names stay in vector order; an empty list gives "failed_files":[].
void write_failed_files_field(std::string& out, const std::vector<std::string>& failed_files) {
  write_key(out, "failed_files");
  out += '[';
  for (std::size_t i = 0; i < failed_files.size(); ++i) {
    if (i > 0) out += ',';
    write_json_string(out, failed_files[i]);
  }
  out += ']';
}

void write_video_audio_diagnostics_field(std::string& out,
                                         const std::vector<AudioDiagnostics>& diagnostics) {
  write_key(out, "video_audio_diagnostics");
  out += '[';
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) out += ',';
    audio_diagnostics_to_json(diagnostics[i], out);
  }
  out += ']';
}

// The three states map to true, false and null, so a missing answer stays distinct from false.
void write_audio_loudness_impacted_field(std::string& out, const std::optional<bool>& impacted) {
  write_key(out, "audio_loudness_impacted");
  if (impacted) {
    out += *impacted ? "true" : "false";
  } else {
    out += "null";
  }
}

// The six counts are written in this order, with commas between them and no whitespace.
std::string scan_summary_to_json(const ScanSummary& summary) {
  std::string out = "{";
  write_u64_field(out, "image_count", summary.image_count);
  out += ',';
  write_u64_field(out, "video_count", summary.video_count);
  out += ',';
  write_u64_field(out, "total_image_size", summary.total_image_size);
  out += ',';
  write_u64_field(out, "total_video_size", summary.total_video_size);
  out += ',';
  write_u64_field(out, "compressed_image_count", summary.compressed_image_count);
  out += ',';
  write_u64_field(out, "compressed_video_count", summary.compressed_video_count);
  out += '}';
  return out;
}

// The JSON text is returned whole, while the progress and diagnostics writers below append to a
// caller's string so that they can be nested inside a larger payload.
std::string compression_summary_to_json(CompressionSummary summary) {
  std::string out = "{";
  write_text_field(out, "compressed_folder", summary.compressed_folder);
  out += ',';
  write_u64_field(out, "original_size", summary.original_size);
  out += ',';
  write_u64_field(out, "compressed_size", summary.compressed_size);
  out += ',';
  write_u64_field(out, "compressed_images", summary.compressed_images);
  out += ',';
  write_u64_field(out, "compressed_videos", summary.compressed_videos);
  out += ',';
  write_u64_field(out, "copied_files", summary.copied_files);
  out += ',';
  write_u64_field(out, "copied_files_size", summary.copied_files_size);
  out += ',';
  write_failed_files_field(out, summary.failed_files);
  out += ',';
  write_u64_field(out, "time_taken", summary.time_taken);
  out += ',';
  write_bool_field(out, "stopped_manually", summary.stopped_manually);
  out += ',';
  write_video_audio_diagnostics_field(out, summary.video_audio_diagnostics);
  out += '}';
  return out;
}

void compression_progress_to_json(const CompressionProgress& progress, std::string& out) {
  out += '{';
  write_text_field(out, "file_name", progress.file_name);
  out += ',';
  write_u64_field(out, "current", progress.current);
  out += ',';
  write_u64_field(out, "total", progress.total);
  out += '}';
}

// All twelve fields are always present; each empty optional is written as null rather than left
// out.
void audio_diagnostics_to_json(const AudioDiagnostics& diagnostics, std::string& out) {
  out += '{';
  write_optional_text_field(out, "source_container", diagnostics.source_container);
  out += ',';
  write_optional_text_field(out, "audio_codec", diagnostics.audio_codec);
  out += ',';
  write_optional_u64_field(out, "audio_channels", diagnostics.audio_channels);
  out += ',';
  write_optional_text_field(out, "audio_channel_layout", diagnostics.audio_channel_layout);
  out += ',';
  write_optional_u64_field(out, "audio_bitrate", diagnostics.audio_bitrate);
  out += ',';
  write_optional_f64_field(out, "input_mean_volume_db", diagnostics.input_mean_volume_db);
  out += ',';
  write_optional_f64_field(out, "input_max_volume_db", diagnostics.input_max_volume_db);
  out += ',';
  write_optional_f64_field(out, "output_mean_volume_db", diagnostics.output_mean_volume_db);
  out += ',';
  write_optional_f64_field(out, "output_max_volume_db", diagnostics.output_max_volume_db);
  out += ',';
  write_optional_f64_field(out, "mean_volume_delta_db", diagnostics.mean_volume_delta_db);
  out += ',';
  write_optional_f64_field(out, "max_volume_delta_db", diagnostics.max_volume_delta_db);
  out += ',';
  write_audio_loudness_impacted_field(out, diagnostics.audio_loudness_impacted);
  out += '}';
}

}  // namespace commands
