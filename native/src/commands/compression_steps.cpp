#include "commands/compression_steps.h"

#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "commands/job_state.h"
#include "commands/media_tools.h"
#include "commands/tool_runner.h"
#include "platform/files.h"
#include "platform/process.h"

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

// A hidden name of plain characters, not taken in the folder, with the output's extension.
std::string temporary_name(const std::filesystem::path& folder,
                           const std::filesystem::path& output) {
  static constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (;;) {
    std::string name = ".pelquin-";
    for (int i = 0; i < 12; ++i) name += alphabet[pick(random)];
    name += plain_extension(output);
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / name, ignored))) {
      return name;
    }
  }
}

base::Failure<CompressionError> io_error(platform::OsError error) {
  return base::fail(CompressionError{IoError{error}});
}

base::Result<void, CompressionError> compress(Media media, const shell::WindowHandle& window,
                                              const std::string& input_path,
                                              const std::string& output_path,
                                              const std::atomic<bool>& stop_requested) {
  const std::filesystem::path output(output_path);
  const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
  if (output.has_parent_path()) {
    auto created = platform::create_directories(folder);
    if (!created) return io_error(created.error());
  }

  const std::string name = temporary_name(folder, output);
  platform::TemporaryPath temporary(folder / name);
  LiteralPaths paths;
  auto input_argument = paths.file(input_path);
  if (!input_argument) return io_error(input_argument.error());
  auto output_argument = paths.entry(folder, name);
  if (!output_argument) return io_error(output_argument.error());

  auto encoded = current_settings().with_lock([&](CompressionSettings& settings) {
    return run_ffmpeg(window,
                      encoding_arguments(media, settings, std::move(input_argument).value(),
                                         std::move(output_argument).value()),
                      stop_requested);
  });
  if (!encoded) return encoded;

  auto renamed = platform::rename_path(temporary.path(), output);
  if (!renamed) return io_error(renamed.error());
  temporary.keep();
  return {};
}

}  // namespace

base::Result<void, CompressionError> compress_image(const shell::WindowHandle& window,
                                                    const std::string& input_path,
                                                    const std::string& output_path,
                                                    const std::atomic<bool>& stop_requested) {
  return compress(Media::image, window, input_path, output_path, stop_requested);
}

base::Result<void, CompressionError> compress_video(const shell::WindowHandle& window,
                                                    const std::string& input_path,
                                                    const std::string& output_path,
                                                    const std::atomic<bool>& stop_requested) {
  return compress(Media::video, window, input_path, output_path, stop_requested);
}

}  // namespace commands
