#include "commands/compression_steps.h"

#include <string_view>
#include <utility>
#include <vector>

#include "commands/image_alpha.h"
#include "commands/job_state.h"
#include "commands/media_tools.h"
#include "commands/output_files.h"
#include "commands/tool_runner.h"
#include "commands/video_dimensions.h"
#include "platform/files.h"

namespace commands {
namespace {

enum class Media { image, video };

// Drops the last column and row of odd-sized frames. It acts on the frame as the encoder sees it,
// after any rotation, so it holds for rotated videos too.
constexpr std::string_view EVEN_CROP_FILTER = "crop=trunc(iw/2)*2:trunc(ih/2)*2:0:0";

// Lays the frame over an opaque white copy of itself, so transparent pixels come out white. The
// formats keep full colour resolution and alpha for the background.
constexpr std::string_view WHITE_BACKGROUND_FILTER =
    "split[bg][fg];[bg]format=yuva444p,drawbox=c=white:replace=1:t=fill[bg];"
    "[bg][fg]overlay=format=yuv444";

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

bool keeps_original_size(const CompressionSettings& settings) {
  return settings.size == "original";
}

std::string scale_filter(const CompressionSettings& settings) {
  return std::string(keeps_original_size(settings) ? ORIGINAL_SCALE_FILTER : REDUCED_SCALE_FILTER);
}

// The setting names are one step ahead of the presets: "fast" encodes with "medium".
std::string video_preset(const std::string& speed) {
  if (speed == "fast") return "medium";
  if (speed == "ultra-fast") return "faster";
  return "fast";
}

std::string then(std::string filter, std::string_view next) {
  return filter + "," + std::string(next);
}

// What the encoder must know of the source beyond the settings.
struct Source {
  std::string argument;    // the input as the tools get it
  bool has_alpha = false;  // images only
};

// The reduced filter always gives even dimensions; the original size needs them checked.
std::string video_filter(const shell::WindowHandle& window, const CompressionSettings& settings,
                         const Source& source) {
  std::string filter = scale_filter(settings);
  if (!keeps_original_size(settings)) return filter;
  auto dimensions = probe_video_dimensions(window, source.argument);
  if (dimensions && dimensions->width % 2 == 0 && dimensions->height % 2 == 0) return filter;
  return then(std::move(filter), EVEN_CROP_FILTER);
}

std::vector<std::string> encoding_arguments(Media media, const shell::WindowHandle& window,
                                            const CompressionSettings& settings, Source source,
                                            std::string output) {
  if (media == Media::image) {
    std::string filter = scale_filter(settings);
    if (source.has_alpha) filter = then(std::move(filter), WHITE_BACKGROUND_FILTER);
    return image_encoding_arguments(std::move(source.argument), image_quality(settings.quality),
                                    std::move(filter), std::move(output));
  }
  std::string filter = video_filter(window, settings, source);
  return video_encoding_arguments(std::move(source.argument), video_crf(settings.quality),
                                  std::move(filter), video_preset(settings.speed),
                                  std::move(output));
}

// An encoding no smaller than its source gives way to the source's own bytes. A size that cannot
// be read keeps the encoding.
base::Result<LandedOutput, CompressionError> keep_the_smaller(const std::string& input_path,
                                                              const OutputDraft& draft) {
  auto source = platform::metadata(input_path);
  auto encoded = platform::metadata(draft.path());
  if (!source || !encoded || encoded.value().size < source.value().size) {
    return LandedOutput::encoded;
  }
  auto copied = platform::copy_contents(input_path, draft.path());
  if (!copied) return io_failure(copied.error());
  return LandedOutput::copied;
}

base::Result<StepOutput, CompressionError> compress(Media media, const shell::WindowHandle& window,
                                                    const std::string& input_path,
                                                    const std::string& output_path,
                                                    const std::atomic<bool>& stop_requested) {
  LandedOutput landed = LandedOutput::encoded;
  auto written = write_output(
      input_path, output_path,
      [&](const OutputDraft& draft) -> base::Result<void, CompressionError> {
        LiteralPaths paths;
        auto input_argument = paths.file(input_path);
        if (!input_argument) return io_failure(input_argument.error());
        auto output_argument =
            paths.entry(draft.path().parent_path(), draft.path().filename().native());
        if (!output_argument) return io_failure(output_argument.error());
        Source source{std::move(input_argument).value()};
        if (media == Media::image) source.has_alpha = has_alpha_channel(input_path);
        auto encoded = current_settings().with_lock([&](CompressionSettings& settings) {
          return run_ffmpeg(window,
                            encoding_arguments(media, window, settings, std::move(source),
                                               std::move(output_argument).value()),
                            stop_requested);
        });
        if (!encoded) return encoded;
        auto kept = keep_the_smaller(input_path, draft);
        if (!kept) return base::fail(std::move(kept).error());
        landed = kept.value();
        return {};
      });
  if (!written) return base::fail(std::move(written).error());
  return StepOutput{std::move(written).value(), landed};
}

}  // namespace

base::Result<StepOutput, CompressionError> compress_image(const shell::WindowHandle& window,
                                                          const std::string& input_path,
                                                          const std::string& output_path,
                                                          const std::atomic<bool>& stop_requested) {
  return compress(Media::image, window, input_path, output_path, stop_requested);
}

base::Result<StepOutput, CompressionError> compress_video(const shell::WindowHandle& window,
                                                          const std::string& input_path,
                                                          const std::string& output_path,
                                                          const std::atomic<bool>& stop_requested) {
  return compress(Media::video, window, input_path, output_path, stop_requested);
}

}  // namespace commands
