#include "commands/compression_steps.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/image_header.h"
#include "commands/job_state.h"
#include "commands/output_files.h"
#include "commands/tool_arguments.h"
#include "commands/tool_runner.h"
#include "commands/video_dimensions.h"
#include "platform/open_files.h"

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

// The filters that turn a picture stored with each EXIF orientation (1 to 8) upright, as the
// decoder turns a JPEG's: mirrored, turned half round, or turned a quarter with or without a
// mirror.
constexpr std::array<std::string_view, 9> ORIENTATION_FILTERS = {"",
                                                                 "",
                                                                 "hflip",
                                                                 "hflip,vflip",
                                                                 "vflip",
                                                                 "transpose=cclock_flip",
                                                                 "transpose=clock",
                                                                 "transpose=clock_flip",
                                                                 "transpose=cclock"};

// Halves the resolution of the colour (4:2:0), which the encoder takes for pictures too large
// for it at full colour resolution.
constexpr std::string_view HALF_CHROMA_FILTER = "format=yuvj420p";

// Copies a one-channel soundtrack into both output channels at its own level: left to "-ac" "2",
// each channel would carry it at 1/sqrt(2), 3 dB quieter.
constexpr std::string_view MONO_TO_STEREO_FILTER = "pan=stereo|c0=c0|c1=c0";

// Takes the colour profile off the frame, where the decoder put the source's.
constexpr std::string_view PROFILE_DROP_FILTER = "sidedata=mode=delete:type=ICC_PROFILE";

// The encoder writes colour JPEGs, of grey sources too, and writes the frame's profile into them
// whatever its colour model: only an RGB profile describes their colours.
bool profile_fits_output(const std::optional<std::string>& space) {
  return !space || *space == "RGB ";
}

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
  const platform::OpenFile& file;
  bool has_alpha = false;      // images only
  bool is_animated = false;    // images only
  bool drops_profile = false;  // images only
  int orientation = UPRIGHT;   // images only: one the decoder does not apply
  // Videos only: the channels of the first audio stream, when known.
  std::optional<std::uint64_t> audio_channels;
};

// At which resolution an image's colour is encoded: the one the encoder picks for its source, or
// half of it.
enum class Chroma { chosen, halved };

// The reduced filter always gives even dimensions; the original size needs them checked.
std::string video_filter(const shell::WindowHandle& window, const CompressionSettings& settings,
                         const Source& source, const platform::StopCondition& stop) {
  std::string filter = scale_filter(settings);
  if (!keeps_original_size(settings)) return filter;
  auto dimensions = probe_video_dimensions(window, source.file, stop);
  if (dimensions && dimensions->width % 2 == 0 && dimensions->height % 2 == 0) return filter;
  return then(std::move(filter), EVEN_CROP_FILTER);
}

// Two channels or more, and a count that is not known, are left to "-ac" "2".
std::optional<std::string> audio_filter(const Source& source) {
  if (source.audio_channels != 1) return std::nullopt;
  return std::string(MONO_TO_STEREO_FILTER);
}

// The orientation is turned ahead of the scale, so that the size rules apply to the turned
// picture.
std::vector<std::string> image_arguments(const CompressionSettings& settings, const Source& source,
                                         Chroma chroma, std::string output) {
  std::string filter = scale_filter(settings);
  const bool turned = source.orientation != UPRIGHT;
  if (turned) filter = std::string(ORIENTATION_FILTERS.at(source.orientation)) + "," + filter;
  if (source.has_alpha) filter = then(std::move(filter), WHITE_BACKGROUND_FILTER);
  if (source.drops_profile) filter = then(std::move(filter), PROFILE_DROP_FILTER);
  if (chroma == Chroma::halved) filter = then(std::move(filter), HALF_CHROMA_FILTER);
  return image_encoding_arguments(source.file.child_path(), image_quality(settings.quality),
                                  std::move(filter),
                                  source.is_animated ? ImageFrames::all : ImageFrames::first,
                                  turned ? Autorotate::off : Autorotate::on, std::move(output));
}

// A stop during the dimension probe leaves the crop in: the encoder then sees the stop at once.
std::vector<std::string> encoding_arguments(Media media, const shell::WindowHandle& window,
                                            const CompressionSettings& settings,
                                            const Source& source, Chroma chroma, std::string output,
                                            const platform::StopCondition& stop) {
  if (media == Media::image) return image_arguments(settings, source, chroma, std::move(output));
  std::string filter = video_filter(window, settings, source, stop);
  return video_encoding_arguments(source.file.child_path(), video_crf(settings.quality),
                                  std::move(filter), audio_filter(source),
                                  video_preset(settings.speed), std::move(output));
}

// The encoder refuses full colour resolution for the largest pictures (some 180 million pixels
// and more) and takes them at half: a still that it refused is encoded once more so.
bool worth_half_chroma(Media media, const Source& source,
                       const base::Result<void, CompressionError>& encoded,
                       const platform::StopCondition& stop) {
  return media == Media::image && !source.is_animated && !encoded &&
         is_encoder_failure(encoded.error()) && !stop();
}

// An encoding no smaller than its source gives way to the source's own bytes; answers how many
// were copied then. A size that cannot be read keeps the encoding.
base::Result<std::optional<std::uint64_t>, CompressionError> keep_the_smaller(
    const platform::OpenFile& source, const OutputDraft& draft) {
  auto source_facts = platform::facts_of(source);
  auto encoded = platform::facts_of(draft.file());
  if (!source_facts || !encoded || encoded.value().size < source_facts.value().size) {
    return std::optional<std::uint64_t>();
  }
  if (auto emptied = platform::truncate_file(draft.file(), 0); !emptied) {
    return io_failure(emptied.error());
  }
  auto copied = platform::copy_open_file(source, draft.file());
  if (!copied) return io_failure(copied.error());
  return std::optional<std::uint64_t>(copied.value());
}

base::Result<StepOutput, CompressionError> compress(Media media, const shell::WindowHandle& window,
                                                    const SourceFile& source,
                                                    const OutputTarget& target,
                                                    std::optional<std::uint64_t> audio_channels,
                                                    const std::atomic<bool>& stop_requested) {
  std::optional<std::uint64_t> copied_bytes;
  const platform::StopCondition stop = [&] { return commands::stop_requested(stop_requested); };
  auto written = write_output(
      target, source, [&](const OutputDraft& draft) -> base::Result<void, CompressionError> {
        const bool image = media == Media::image;
        const Source facts{source,
                           image && has_alpha_channel(source.fd()),
                           image && is_animated_image(source.fd()),
                           image && !profile_fits_output(colour_profile_space(source.fd())),
                           image ? exif_orientation(source.fd()) : UPRIGHT,
                           audio_channels};
        auto encoded = current_settings().with_lock([&](CompressionSettings& settings) {
          const auto encode = [&](Chroma chroma) {
            return run_ffmpeg(window,
                              encoding_arguments(media, window, settings, facts, chroma,
                                                 draft.file().child_path(), stop),
                              {source.fd(), draft.file().fd()}, stop_requested);
          };
          auto chosen = encode(Chroma::chosen);
          if (worth_half_chroma(media, facts, chosen, stop)) return encode(Chroma::halved);
          return chosen;
        });
        if (!encoded) return encoded;
        auto kept = keep_the_smaller(source, draft);
        if (!kept) return base::fail(std::move(kept).error());
        copied_bytes = kept.value();
        return {};
      });
  if (!written) return base::fail(std::move(written).error());
  return StepOutput{std::move(written).value(), copied_bytes};
}

}  // namespace

base::Result<StepOutput, CompressionError> compress_image(const shell::WindowHandle& window,
                                                          const SourceFile& source,
                                                          const OutputTarget& target,
                                                          const std::atomic<bool>& stop_requested) {
  return compress(Media::image, window, source, target, std::nullopt, stop_requested);
}

base::Result<StepOutput, CompressionError> compress_video(
    const shell::WindowHandle& window, const SourceFile& source, const OutputTarget& target,
    std::optional<std::uint64_t> audio_channels, const std::atomic<bool>& stop_requested) {
  return compress(Media::video, window, source, target, audio_channels, stop_requested);
}

}  // namespace commands
