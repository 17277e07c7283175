#include "commands/compression_steps.h"

#include <utility>
#include <vector>

#include "commands/job_state.h"
#include "commands/media_tools.h"
#include "commands/output_files.h"
#include "commands/tool_runner.h"

namespace commands {
namespace {

enum class Media { image, video };

std::string image_quality(const std::string& quality) {
  if (quality == "best") return "4";
  if (quality == "good") return "10";
  return "7";
}

std::string video_crf(const std::string& quality) {
  if (quality == "best") return "24";
  if (quality == "good") return "28";
  return "26";
}

std::string scale_filter(const std::string& size) {
  return std::string(size == "original" ? ORIGINAL_SCALE_FILTER : REDUCED_SCALE_FILTER);
}

// The setting names are one step ahead of the presets: "fast" encodes with "medium".
std::string video_preset(const std::string& speed) {
  if (speed == "fast") return "medium";
  if (speed == "ultra-fast") return "faster";
  return "fast";
}

std::vector<std::string> encoding_arguments(Media media, const CompressionSettings& settings,
                                            std::string input, std::string output) {
  std::string filter = scale_filter(settings.size);
  if (media == Media::image) {
    return image_encoding_arguments(std::move(input), image_quality(settings.quality),
                                    std::move(filter), std::move(output));
  }
  return video_encoding_arguments(std::move(input), video_crf(settings.quality), std::move(filter),
                                  video_preset(settings.speed), std::move(output));
}

base::Result<LandedOutput, CompressionError> compress(Media media,
                                                      const shell::WindowHandle& window,
                                                      const platform::OpenFile& source,
                                                      const OutputTarget& target,
                                                      const std::atomic<bool>& stop_requested) {
  return write_output(
      target, source, [&](const OutputDraft& draft) -> base::Result<void, CompressionError> {
        return current_settings().with_lock([&](CompressionSettings& settings) {
          return run_ffmpeg(
              window, encoding_arguments(media, settings, source.child_path(), draft.child_path()),
              {source.fd(), draft.folder_descriptor()}, stop_requested);
        });
      });
}

}  // namespace

base::Result<LandedOutput, CompressionError> compress_image(
    const shell::WindowHandle& window, const platform::OpenFile& source, const OutputTarget& target,
    const std::atomic<bool>& stop_requested) {
  return compress(Media::image, window, source, target, stop_requested);
}

base::Result<LandedOutput, CompressionError> compress_video(
    const shell::WindowHandle& window, const platform::OpenFile& source, const OutputTarget& target,
    const std::atomic<bool>& stop_requested) {
  return compress(Media::video, window, source, target, stop_requested);
}

}  // namespace commands
