#pragma once

#include "base/result.h"
#include "commands/records.h"
#include "shell/core/window.h"

namespace commands {

// An output this many decibels quieter than its input, or more, counts as impacted.
inline constexpr double LOUDNESS_IMPACT_THRESHOLD_DB = -2.0;

// True when the change of mean volume reaches the threshold; false for NaN.
bool audio_loudness_impacted(double mean_volume_delta_db);

// Fills the output side of a video's record from the loudness of its output: the two levels, and
// each difference (with the impact) only where both sides were measured.
void complete_audio_diagnostics(AudioDiagnostics& diagnostics, const VolumeLevels& output);

// The body of start_compression: runs a copy of the stored job file by file, emitting
// "compression:progress" before each, copying copy-only files and encoding the others (a file
// whose encoding came out no smaller is kept as a copy of its source, and counted as one). A stop
// request is honoured before each file (and by every tool while it runs). When the loop ends,
// either way, the job state is reset and the stop request cleared. Answers
// "No files selected for compression" when nothing is stored, the error's display text when the
// output folder cannot be created, and the shell's text when an event cannot be emitted.
base::Result<CompressionSummary> compression_job(const shell::WindowHandle& window);

}  // namespace commands
