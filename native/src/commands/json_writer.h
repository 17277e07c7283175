#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/records.h"

namespace commands {

// Compact JSON for the records that cross to the front end: no whitespace, every field in
// declaration order, absent values as null.

// The answer of scan_folder.
std::string scan_summary_to_json(const ScanSummary& summary);
// The answer of start_compression.
std::string compression_summary_to_json(CompressionSummary summary);
// Appends the payload object of "compression:progress" to out.
void compression_progress_to_json(const CompressionProgress& progress, std::string& out);
// Appends one element of video_audio_diagnostics to out.
void audio_diagnostics_to_json(const AudioDiagnostics& diagnostics, std::string& out);

// Field writers: each appends "key":value (no separator).
void write_failed_files_field(std::string& out, const std::vector<std::string>& failed_files);
void write_video_audio_diagnostics_field(std::string& out,
                                         const std::vector<AudioDiagnostics>& diagnostics);
void write_audio_loudness_impacted_field(std::string& out, const std::optional<bool>& impacted);

// Values.
// A JSON string: \" \\ \b \t \n \f \r, other controls as \u00xx, invalid UTF-8 as U+FFFD,
// everything else unchanged.
void write_json_string(std::string& out, std::string_view text);
void write_u64(std::string& out, std::uint64_t value);
// The shortest text that reads back; plain decimal for 1e-5 <= |x| < 1e16 (at least one
// fractional digit), exponent form otherwise ("1e16", "1.5e-7"); NaN and infinities as null.
void write_f64(std::string& out, double value);
// The same text as write_f64, for messages.
std::string f64_text(double value);

}  // namespace commands
