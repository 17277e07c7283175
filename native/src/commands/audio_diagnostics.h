#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "commands/records.h"
#include "platform/open_files.h"
#include "platform/process.h"
#include "shell/core/window.h"

namespace commands {

// The input side of a video's audio findings: the container from the input path's extension, the
// first audio stream's codec, channels, layout and bit rate from ffprobe (found beside ffmpeg),
// and the loudness of the first minute, both read from the opened source. What cannot be learned
// stays absent; the one failure is a stop, which kills the tool that runs (see
// platform::run_to_end).
base::Result<AudioDiagnostics, platform::Stopped> probe_audio(const shell::WindowHandle& window,
                                                              const std::filesystem::path& input,
                                                              const platform::OpenFile& source,
                                                              const platform::StopCondition& stop);

// The mean and maximum volume of the opened media's first 60 seconds of audio, by ffmpeg's
// volumedetect filter; a level the run does not report is absent. Fails only by a stop.
base::Result<VolumeLevels, platform::Stopped> detect_volume(const shell::WindowHandle& window,
                                                            const platform::OpenFile& media,
                                                            const platform::StopCondition& stop);

// The number that follows the key in the first line holding it ("mean_volume: -20.5 dB" gives
// -20.5); absent when no line holds the key or no number is its first word.
std::optional<double> read_volume_value(std::string_view text, std::string_view key);

}  // namespace commands
