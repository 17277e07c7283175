/*
 * Sorts a file into image, video or neither by the lower-cased extension of its final name, and
 * decides whether it is only copied: images by byte size, videos by bytes per second of playing
 * time, with the duration measured through get_media_duration. comparable_extension folds ASCII
 * capitals and the Kelvin sign so that lookups in the extension lists match.
 */
#include "commands/media_classification.h"

#include <algorithm>

#include "commands/job_state.h"
#include "commands/media_duration.h"
#include "commands/output_names.h"
#include "platform/utf8.h"

namespace commands {

namespace {

// KELVIN SIGN, whose lower case is the ASCII "k".
constexpr std::string_view KELVIN_SIGN = "\xE2\x84\xAA";

bool is_listed(const auto& list, std::string_view extension) {
  return std::find(list.begin(), list.end(), extension) != list.end();
}

bool video_is_copied(const shell::WindowHandle& window, std::string_view path, std::uint64_t size,
                     const platform::StopCondition& stop) {
  const double duration =
      get_media_duration(window, std::filesystem::path(path), stop).value_or(0.0);
  // A missing or zero duration gives 0, so the video is not copied and the division never runs on
  // zero. Example: 10485760 bytes over 100 seconds is 104857.6 bytes per second, under
  // VIDEO_COPY_RATE_LIMIT, so the video is copied.
  return duration > 0 && static_cast<double>(size) / duration < VIDEO_COPY_RATE_LIMIT;
}

}  // namespace

std::optional<std::string> comparable_extension(std::string_view extension) {
  if (!platform::is_valid_utf8(extension)) return std::nullopt;
  std::string lowered;
  lowered.reserve(extension.size());
  for (std::size_t at = 0; at < extension.size(); ++at) {
    const char byte = extension[at];
    if (byte >= 'A' && byte <= 'Z') {
      lowered += static_cast<char>(byte - 'A' + 'a');
    } else if (extension.substr(at, KELVIN_SIGN.size()) == KELVIN_SIGN) {
      // The three bytes become one 'k' and the loop skips the other two, so "M" followed by the
      // Kelvin sign and "V" lowers to "mkv".
      lowered += 'k';
      at += KELVIN_SIGN.size() - 1;
    } else {
      lowered += byte;
    }
  }
  return lowered;
}

std::optional<MediaClass> classify_media(const shell::WindowHandle& window, std::string_view path,
                                         std::uint64_t size, const platform::StopCondition& stop) {
  const auto extension = file_extension(final_name(path));
  if (!extension) return std::nullopt;
  const auto lowered = comparable_extension(*extension);
  if (!lowered) return std::nullopt;
  // Images are tested first, so an extension on both lists counts as an image.
  if (is_listed(image_extensions(), *lowered)) {
    return MediaClass{false, size < IMAGE_COPY_LIMIT_BYTES};
  }
  if (is_listed(VIDEO_EXTENSIONS, *lowered)) {
    return MediaClass{true, video_is_copied(window, path, size, stop)};
  }
  return std::nullopt;
}

}  // namespace commands
