/*
 * Gathers audio facts about a media file by running external tools on a file the caller has
 * already opened. probe_audio takes the container from the input's extension and asks ffprobe,
 * found beside ffmpeg, for the first stream's codec, channels, layout and bit rate. It then
 * measures volume through detect_volume. A stop condition can end either run. Only a stop is
 * reported as failure; missing tools or failed runs leave fields empty.
 */
#include "commands/audio_diagnostics.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/media_classification.h"
#include "commands/number_text.h"
#include "commands/output_names.h"
#include "commands/tool_arguments.h"
#include "commands/tool_runner.h"
#include "platform/process.h"
#include "platform/utf8.h"

namespace commands {
namespace {

// The lower-cased extension of the path, when it has one that is valid UTF-8.
std::optional<std::string> source_container(const std::filesystem::path& input) {
  auto extension = file_extension(final_name(input.native()));
  if (!extension) return std::nullopt;
  return comparable_extension(*extension);
}

// An optional "+" and then digits only, fitting in 64 bits.
std::optional<std::uint64_t> parse_bit_rate(std::string_view text) {
  // "+128000" gives 128000. An empty text, a lone "+", or any character other than a leading plus
  // and digits gives nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Rejects the text before multiplying when value × 10 + digit would go past the 64-bit
    // maximum.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Fills the four stream fields from the first element of the probe's "streams".
void read_first_stream(const std::string& probe_output, AudioDiagnostics& diagnostics) {
  // Parses without exceptions: text that is not JSON yields a discarded value, which fails the
  // object check and leaves every field unset.
  auto probe = nlohmann::json::parse(probe_output, nullptr, false);
  if (!probe.is_object()) return;
  auto streams = probe.find("streams");
  if (streams == probe.end() || !streams->is_array() || streams->empty()) return;
  const auto& stream = streams->front();
  if (!stream.is_object()) return;

  if (auto codec = stream.find("codec_name"); codec != stream.end() && codec->is_string()) {
    diagnostics.audio_codec = codec->get<std::string>();
  }
  if (auto channels = stream.find("channels");
      channels != stream.end() && channels->is_number_unsigned()) {
    diagnostics.audio_channels = channels->get<std::uint64_t>();
  }
  if (auto layout = stream.find("channel_layout"); layout != stream.end() && layout->is_string()) {
    diagnostics.audio_channel_layout = layout->get<std::string>();
  }
  // The bit rate is read only from a string; a numeric bit_rate is ignored.
  if (auto rate = stream.find("bit_rate"); rate != stream.end() && rate->is_string()) {
    diagnostics.audio_bitrate = parse_bit_rate(rate->get<std::string>());
  }
}

// Runs a tool on one opened media file to its end, both streams captured, unless the stop holds
// first.
base::Result<platform::Output, platform::RunFailure> run_on(
    const std::filesystem::path& program, const platform::OpenFile& media,
    std::vector<std::string> (*arguments)(std::string), const platform::StopCondition& stop) {
  platform::SpawnOptions run;
  run.program = program;
  // The arguments are built from the open file's child_path, and the file's descriptor is kept
  // across the spawn.
  run.arguments = arguments(media.child_path());
  run.kept_descriptors = {media.fd()};
  return platform::run_to_end(std::move(run), stop);
}

}  // namespace

base::Result<AudioDiagnostics, platform::Stopped> probe_audio(const shell::WindowHandle& window,
                                                              const std::filesystem::path& input,
                                                              const platform::OpenFile& source,
                                                              const platform::StopCondition& stop) {
  AudioDiagnostics diagnostics;
  diagnostics.source_container = source_container(input);
  if (auto ffmpeg = resolve_ffmpeg_path(window)) {
    // The probe tool is taken from ffmpeg's folder under the name ffprobe.exe.
    std::filesystem::path ffprobe = ffmpeg.value().replace_filename("ffprobe.exe");
    auto probe = run_on(ffprobe, source, audio_probe_arguments, stop);
    if (probe) {
      read_first_stream(probe.value().standard_output, diagnostics);
    } else if (platform::was_stopped(probe.error())) {
      return base::fail(platform::Stopped{});
    }
  }
  auto levels = detect_volume(window, source, stop);
  // Only a stop arrives here as a failure; detect_volume turns every other problem into a default
  // VolumeLevels.
  if (!levels) return base::fail(levels.error());
  diagnostics.input_mean_volume_db = levels.value().mean_volume_db;
  diagnostics.input_max_volume_db = levels.value().max_volume_db;
  return diagnostics;
}

base::Result<VolumeLevels, platform::Stopped> detect_volume(const shell::WindowHandle& window,
                                                            const platform::OpenFile& media,
                                                            const platform::StopCondition& stop) {
  auto ffmpeg = resolve_ffmpeg_path(window);
  // A missing ffmpeg is not an error: the levels are default-constructed.
  if (!ffmpeg) return VolumeLevels{};
  auto measurement = run_on(ffmpeg.value(), media, volume_measurement_arguments, stop);
  if (!measurement) {
    if (platform::was_stopped(measurement.error())) return base::fail(platform::Stopped{});
    return VolumeLevels{};
  }
  // The measurements are read from standard error, decoded lossily so that invalid UTF-8 cannot
  // stop the search.
  std::string text = platform::utf8_lossy(measurement.value().standard_error);
  return VolumeLevels{read_volume_value(text, "mean_volume:"),
                      read_volume_value(text, "max_volume:")};
}

std::optional<double> read_volume_value(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    // The last piece, with no newline after it, runs to the end of the text.
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    // A carriage return is removed only from lines that end in a newline.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (std::size_t found = line.find(key); found != std::string_view::npos) {
      std::string_view after = line.substr(found + key.size());
      // The text after the key, cut at any repeat of the key on the same line, supplies the word
      // that is parsed.
      std::string_view word = first_word(after.substr(0, after.find(key)));
      // Only the first line holding the key counts: if that line has no word, later lines are not
      // searched.
      if (word.empty()) return std::nullopt;
      return parse_number(word);
    }
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace commands
