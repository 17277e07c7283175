#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/os_error.h"

namespace commands {

// The user's choice for encoding, taken as received from the front end.
struct CompressionSettings {
  std::string quality;
  std::string size;
  std::string speed;

  bool operator==(const CompressionSettings&) const = default;
};

// Quality "great", size "reduced", speed "fast".
CompressionSettings default_compression_settings();

// One file of a prepared job.
struct JobFile {
  std::string input_path;
  std::string output_path;
  std::uint64_t input_size = 0;
  bool is_video = false;
  bool copy_only = false;

  bool operator==(const JobFile&) const = default;
};

// A prepared job: the folder that receives the outputs and the files in processing order. A job
// of the folder road names the scanned folder, below which its sources are reached without
// following links; one of chosen files leaves it empty.
struct PendingJob {
  std::string output_folder;
  std::vector<JobFile> files;
  std::string scanned_root = {};

  bool operator==(const PendingJob&) const = default;
};

// The answer of scan_folder.
struct ScanSummary {
  std::uint32_t image_count = 0;
  std::uint32_t video_count = 0;
  std::uint64_t total_image_size = 0;
  std::uint64_t total_video_size = 0;
  std::uint32_t compressed_image_count = 0;
  std::uint32_t compressed_video_count = 0;

  bool operator==(const ScanSummary&) const = default;
};

// The audio findings for one video; a field is absent when it was not learned or not computed.
struct AudioDiagnostics {
  std::optional<std::string> source_container;
  std::optional<std::string> audio_codec;
  std::optional<std::uint64_t> audio_channels;
  std::optional<std::string> audio_channel_layout;
  std::optional<std::uint64_t> audio_bitrate;
  std::optional<double> input_mean_volume_db;
  std::optional<double> input_max_volume_db;
  std::optional<double> output_mean_volume_db;
  std::optional<double> output_max_volume_db;
  std::optional<double> mean_volume_delta_db;
  std::optional<double> max_volume_delta_db;
  std::optional<bool> audio_loudness_impacted;

  bool operator==(const AudioDiagnostics&) const = default;
};

// The answer of start_compression.
struct CompressionSummary {
  std::string compressed_folder;
  std::uint64_t original_size = 0;
  std::uint64_t compressed_size = 0;
  std::uint32_t compressed_images = 0;
  std::uint32_t compressed_videos = 0;
  std::uint32_t copied_files = 0;
  std::uint64_t copied_files_size = 0;
  std::vector<std::string> failed_files;
  std::uint64_t time_taken = 0;
  bool stopped_manually = false;
  std::vector<AudioDiagnostics> video_audio_diagnostics;

  bool operator==(const CompressionSummary&) const = default;
};

// The payload of "compression:progress".
struct CompressionProgress {
  std::string file_name;
  std::uint64_t current = 0;
  std::uint64_t total = 0;

  bool operator==(const CompressionProgress&) const = default;
};

// The result of one loudness measurement.
struct VolumeLevels {
  std::optional<double> mean_volume_db;
  std::optional<double> max_volume_db;

  bool operator==(const VolumeLevels&) const = default;
};

// A file-system or process operation that failed.
struct IoError {
  platform::OsError error;
};

// Any other failure of an encoding step, with its message.
struct CommandFailed {
  std::string message;
};

// Why one file's encoding step failed.
using CompressionError = std::variant<IoError, CommandFailed>;

inline base::Failure<CompressionError> io_failure(platform::OsError error) {
  return base::fail(CompressionError{IoError{error}});
}

// A failure that the app itself names.
inline base::Failure<CompressionError> command_failure(std::string message) {
  return base::fail(CompressionError{CommandFailed{std::move(message)}});
}

// The diagnostic text: IoError(Os { code: .., kind: .., message: ".." }) or
// CommandFailed("..").
std::string debug_compression_error(const CompressionError& error);

}  // namespace commands
