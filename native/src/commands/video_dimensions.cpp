/*
 * Asks ffprobe, found beside ffmpeg, for the width and height of an open source's first video
 * stream and parses the JSON reply. probe_video_dimensions runs the tool to its end under the stop
 * condition and passes the output to read_video_dimensions.
 */
#include "commands/video_dimensions.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "commands/tool_arguments.h"
#include "commands/tool_runner.h"
#include "platform/process.h"

namespace commands {
namespace {

// Only a JSON unsigned integer above zero passes. For example, 1920 passes, while -1, 1920.5,
// "1920" or 0 give nothing.
std::optional<std::uint64_t> positive_whole_number(const nlohmann::json& stream, const char* key) {
  auto found = stream.find(key);
  if (found == stream.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto value = found->get<std::uint64_t>();
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<VideoDimensions> read_video_dimensions(const std::string& probe_output) {
  // Parsing without exceptions turns bad JSON into a discarded value, which is not an object and
  // so gives nothing.
  auto probe = nlohmann::json::parse(probe_output, nullptr, false);
  if (!probe.is_object()) return std::nullopt;
  auto streams = probe.find("streams");
  if (streams == probe.end() || !streams->is_array() || streams->empty()) return std::nullopt;
  const auto& stream = streams->front();
  if (!stream.is_object()) return std::nullopt;
  auto width = positive_whole_number(stream, "width");
  auto height = positive_whole_number(stream, "height");
  if (!width || !height) return std::nullopt;
  return VideoDimensions{*width, *height};
}

std::optional<VideoDimensions> probe_video_dimensions(const shell::WindowHandle& window,
                                                      const platform::OpenFile& source,
                                                      const platform::StopCondition& stop) {
  auto ffmpeg = resolve_ffmpeg_path(window);
  if (!ffmpeg) return std::nullopt;
  platform::SpawnOptions probe;
  // Swaps the file name for ffprobe.exe, keeping ffmpeg's directory.
  probe.program = ffmpeg.value().replace_filename("ffprobe.exe");
  probe.arguments = dimension_probe_arguments(source.child_path());
  // The source's descriptor is kept in the child, because the argument names it by its child path.
  probe.kept_descriptors = {source.fd()};
  auto output = platform::run_to_end(std::move(probe), stop);
  if (!output || !output.value().status.success()) return std::nullopt;
  return read_video_dimensions(output.value().standard_output);
}

}  // namespace commands
