#include "commands/compression_job.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "commands/audio_diagnostics.h"
#include "commands/compression_steps.h"
#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "commands/output_files.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace commands {
namespace {

using Clock = std::chrono::steady_clock;

// One whole line at a time, so that lines of runs going on together do not mix.
void print_line(const std::string& text) { std::cout << (text + "\n") << std::flush; }

void print_error_line(const std::string& text) { std::cerr << (text + "\n") << std::flush; }

// Both ways out of the loop: the state goes back to its defaults, the request is cleared, and
// the clock is read last.
CompressionSummary finish(CompressionSummary summary, Clock::time_point start, bool stopped) {
  reset_job_state();
  clear_stop_request(compression_cancel_requested);
  summary.time_taken = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
  summary.stopped_manually = stopped;
  return summary;
}

base::Result<void> emit_progress(const shell::WindowHandle& window, const JobFile& file,
                                 std::uint64_t position, std::uint64_t total) {
  std::string payload;
  compression_progress_to_json({file.input_path, position, total}, payload);
  return window->emit("compression:progress", std::move(payload));
}

using StepResult = base::Result<void, CompressionError>;

void count_copy(const JobFile& file, CompressionSummary& summary) {
  ++summary.copied_files;
  summary.copied_files_size += file.input_size;
}

StepResult copy_unchanged(const JobFile& file, CompressionSummary& summary) {
  auto copied = write_output(file.input_path, file.output_path, [&](const OutputDraft& draft) {
    auto contents = platform::copy_contents(file.input_path, draft.path());
    return contents ? base::Result<void, CompressionError>() : io_failure(contents.error());
  });
  if (!copied) return base::fail(std::move(copied).error());
  count_copy(file, summary);
  return {};
}

// An encoded output counts with both sizes; one that cannot be measured stays counted but adds
// to neither size.
void count_sizes(const JobFile& file, const StepOutput& output, CompressionSummary& summary) {
  if (auto written = platform::metadata(output.path)) {
    summary.original_size += file.input_size;
    summary.compressed_size += written.value().size;
  }
}

// The audio is measured before the encoding and, when it succeeded, after it; the video's record
// is kept either way, unless the source was kept instead, which counts as a copied video.
StepResult encode_video(const shell::WindowHandle& window, const JobFile& file,
                        CompressionSummary& summary) {
  AudioDiagnostics diagnostics = probe_audio(window, file.input_path);
  auto encoded =
      compress_video(window, file.input_path, file.output_path, compression_cancel_requested);
  if (!encoded) {
    summary.video_audio_diagnostics.push_back(std::move(diagnostics));
    return base::fail(std::move(encoded).error());
  }
  if (encoded.value().landed == LandedOutput::copied) {
    count_copy(file, summary);
    return {};
  }
  ++summary.compressed_videos;
  complete_audio_diagnostics(diagnostics, detect_volume(window, encoded.value().path));
  summary.video_audio_diagnostics.push_back(std::move(diagnostics));
  count_sizes(file, encoded.value(), summary);
  return {};
}

StepResult encode_image(const shell::WindowHandle& window, const JobFile& file,
                        CompressionSummary& summary) {
  auto encoded =
      compress_image(window, file.input_path, file.output_path, compression_cancel_requested);
  if (!encoded) return base::fail(std::move(encoded).error());
  if (encoded.value().landed == LandedOutput::copied) {
    count_copy(file, summary);
    return {};
  }
  ++summary.compressed_images;
  count_sizes(file, encoded.value(), summary);
  return {};
}

// Every file of the job ends in the output or in the failed list.
void process(const shell::WindowHandle& window, const JobFile& file, CompressionSummary& summary) {
  StepResult done = file.copy_only  ? copy_unchanged(file, summary)
                    : file.is_video ? encode_video(window, file, summary)
                                    : encode_image(window, file, summary);
  if (done) return;
  print_error_line("Failed to compress " + platform::utf8_lossy(file.input_path) + ": " +
                   debug_compression_error(done.error()));
  summary.failed_files.push_back(file.input_path);
}

}  // namespace

bool audio_loudness_impacted(double mean_volume_delta_db) {
  return mean_volume_delta_db <= LOUDNESS_IMPACT_THRESHOLD_DB;
}

void complete_audio_diagnostics(AudioDiagnostics& diagnostics, const VolumeLevels& output) {
  diagnostics.output_mean_volume_db = output.mean_volume_db;
  diagnostics.output_max_volume_db = output.max_volume_db;
  if (diagnostics.input_mean_volume_db && output.mean_volume_db) {
    const double delta = *output.mean_volume_db - *diagnostics.input_mean_volume_db;
    diagnostics.mean_volume_delta_db = delta;
    diagnostics.audio_loudness_impacted = audio_loudness_impacted(delta);
  }
  if (diagnostics.input_max_volume_db && output.max_volume_db) {
    diagnostics.max_volume_delta_db = *output.max_volume_db - *diagnostics.input_max_volume_db;
  }
}

base::Result<CompressionSummary> compression_job(const shell::WindowHandle& window) {
  const std::optional<PendingJob> job = pending_job().copy();
  if (!job) return base::fail(std::string("No files selected for compression"));

  if (auto created = platform::create_directories(job->output_folder); !created) {
    return base::fail(platform::display_text(created.error()));
  }
  print_line("Created Output folder: " + job->output_folder);

  const Clock::time_point start = Clock::now();
  CompressionSummary summary;
  summary.compressed_folder = job->output_folder;
  const std::uint64_t total = job->files.size();
  for (std::uint64_t position = 1; position <= total; ++position) {
    if (stop_requested(compression_cancel_requested)) {
      print_line("---------------- COMPRESSION STOP LOOP --------------");
      return finish(std::move(summary), start, true);
    }
    const JobFile& file = job->files[position - 1];
    if (auto emitted = emit_progress(window, file, position, total); !emitted) {
      return base::fail(std::move(emitted).error());
    }
    print_line("Compressing  - " + platform::utf8_lossy(file.input_path));
    process(window, file, summary);
  }
  return finish(std::move(summary), start, false);
}

}  // namespace commands
