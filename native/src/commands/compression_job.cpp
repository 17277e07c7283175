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
#include "commands/source_files.h"
#include "commands/tool_runner.h"
#include "platform/open_files.h"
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

void count_copy(std::uint64_t copied_bytes, CompressionSummary& summary) {
  ++summary.copied_files;
  summary.copied_files_size += copied_bytes;
}

// Counts the bytes it copied: the source may have changed since the job was prepared.
StepResult copy_unchanged(const SourceFile& source, const OutputTarget& target,
                          CompressionSummary& summary) {
  std::uint64_t copied_bytes = 0;
  auto copied = write_output(target, source,
                             [&](const OutputDraft& draft) -> base::Result<void, CompressionError> {
                               auto copied_now = platform::copy_open_file(source, draft.file());
                               if (!copied_now) return io_failure(copied_now.error());
                               copied_bytes = copied_now.value();
                               return {};
                             });
  if (!copied) return base::fail(std::move(copied).error());
  count_copy(copied_bytes, summary);
  return {};
}

// An encoded output counts with both sizes; one that cannot be measured stays counted but adds
// to neither size.
void count_sizes(const JobFile& file, const StepOutput& output, CompressionSummary& summary) {
  if (auto written = platform::facts_of(output.landed.file)) {
    summary.original_size += file.input_size;
    summary.compressed_size += written.value().size;
  }
}

bool compression_stop_requested() { return stop_requested(compression_cancel_requested); }

// The audio is probed before the encoding, which learns the source's channels from it, and, when
// the step succeeded, measured again on the landed output, also when that is the source's bytes
// kept instead (which count as a copied video). A video handed to the encoder keeps its record
// either way. A stop during the input's measurement fails the video before the encoder, with no
// record; one during the output's leaves the landed output counted and its levels absent.
StepResult encode_video(const shell::WindowHandle& window, const JobFile& file,
                        const SourceFile& source, const OutputTarget& target,
                        CompressionSummary& summary) {
  auto probed = probe_audio(window, file.input_path, source, compression_stop_requested);
  if (!probed) return base::fail(stopped_by_user());
  AudioDiagnostics diagnostics = std::move(probed).value();
  auto encoded = compress_video(window, source, target, diagnostics.audio_channels,
                                compression_cancel_requested);
  if (!encoded) {
    summary.video_audio_diagnostics.push_back(std::move(diagnostics));
    return base::fail(std::move(encoded).error());
  }
  auto output = detect_volume(window, encoded.value().landed.file, compression_stop_requested);
  complete_audio_diagnostics(diagnostics, output ? output.value() : VolumeLevels{});
  summary.video_audio_diagnostics.push_back(std::move(diagnostics));
  if (auto copied_bytes = encoded.value().copied_bytes) {
    count_copy(*copied_bytes, summary);
    return {};
  }
  ++summary.compressed_videos;
  count_sizes(file, encoded.value(), summary);
  return {};
}

StepResult encode_image(const shell::WindowHandle& window, const JobFile& file,
                        const SourceFile& source, const OutputTarget& target,
                        CompressionSummary& summary) {
  auto encoded = compress_image(window, source, target, compression_cancel_requested);
  if (!encoded) return base::fail(std::move(encoded).error());
  if (auto copied_bytes = encoded.value().copied_bytes) {
    count_copy(*copied_bytes, summary);
    return {};
  }
  ++summary.compressed_images;
  count_sizes(file, encoded.value(), summary);
  return {};
}

// The source is opened once, when its step begins; the step and its tools read only that file.
StepResult run_step(const shell::WindowHandle& window, const PendingJob& job, const JobFile& file,
                    CompressionSummary& summary) {
  auto source = open_source(job.scanned_root, file.input_path);
  if (!source) return base::fail(std::move(source).error());
  const OutputTarget target{job.output_folder, file.output_path, job.scanned_root.empty()};
  if (file.copy_only) return copy_unchanged(source.value(), target, summary);
  return file.is_video ? encode_video(window, file, source.value(), target, summary)
                       : encode_image(window, file, source.value(), target, summary);
}

// Every file of the job ends in the output or in the failed list.
void process(const shell::WindowHandle& window, const PendingJob& job, const JobFile& file,
             CompressionSummary& summary) {
  StepResult done = run_step(window, job, file, summary);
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

  if (auto created = create_output_folder(job->output_folder, job->scanned_root.empty());
      !created) {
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
    process(window, *job, file, summary);
  }
  return finish(std::move(summary), start, false);
}

}  // namespace commands
