/*
 * Builds the argument lists for ffmpeg, ffprobe and mediainfo, each as a vector of strings without
 * the program. Every list except the duration query puts the protocol and format whitelists before
 * the input they restrict. Each list is assembled by joining its pieces in order. An optional
 * piece (first frame only, no autorotation, an audio filter) is an empty vector when it is not
 * wanted, so it drops out of the join and the other pieces keep their order.
 */
#include "commands/tool_arguments.h"

#include <initializer_list>
#include <utility>

namespace commands {
namespace {

// Concatenates the parts in the order given, and an empty part adds nothing: {a,b}, {}, {c} give
// {a,b,c}.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Input options: they come before the input they restrict.
std::vector<std::string> input_whitelists() {
  // These act as options of the next input, so every caller places them ahead of its input.
  return {"-protocol_whitelist", std::string(INPUT_PROTOCOLS), "-format_whitelist",
          std::string(INPUT_FORMATS)};
}

// ffprobe's JSON of some entries of the first stream of one kind.
std::vector<std::string> stream_probe_arguments(std::string stream, std::string entries,
                                                std::string input) {
  // "a:0" or "v:0" selects the first stream of that kind. ffprobe takes its input bare, without
  // "-i", so the whitelists come just before the path.
  return joined({{"-v", "error", "-select_streams", std::move(stream), "-show_entries",
                  std::move(entries), "-of", "json"},
                 input_whitelists(),
                 {std::move(input)}});
}

}  // namespace

std::vector<std::string> image_encoding_arguments(std::string input, std::string quality,
                                                  std::string filter, ImageFrames frames,
                                                  Autorotate autorotate, std::string output) {
  // "-autorotate 0" is an input option, so as_stored goes before "-i". "-frames:v 1" is an output
  // option, so first_only goes after the filter and before the output.
  std::vector<std::string> first_only, as_stored;
  if (frames == ImageFrames::first) first_only = {"-frames:v", "1"};
  if (autorotate == Autorotate::off) as_stored = {"-autorotate", "0"};
  return joined({input_whitelists(),
                 as_stored,
                 {"-i", std::move(input), "-q:v", std::move(quality), "-vf", std::move(filter)},
                 first_only,
                 {"-f", "image2", "-y", std::move(output)}});
}

std::vector<std::string> video_encoding_arguments(std::string input, std::string crf,
                                                  std::string filter,
                                                  std::optional<std::string> audio_filter,
                                                  std::string preset, std::string output) {
  // Without an audio filter, "-b:a" "128k" is followed directly by "-ac" "2".
  std::vector<std::string> audio_filtering;
  if (audio_filter) audio_filtering = {"-af", std::move(*audio_filter)};
  return joined({input_whitelists(),
                 {"-i", std::move(input), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf",
                  std::move(crf), "-vf", std::move(filter), "-c:a", "aac", "-b:a", "128k"},
                 audio_filtering,
                 {"-ac", "2", "-preset", std::move(preset), "-threads", "0", "-movflags",
                  "+faststart", "-f", "mp4", "-y", std::move(output)}});
}

// "-t 60" comes before the input, so only the first 60 seconds are read. "-vn -sn -dn" leave only
// audio for volumedetect, and "-f null -" discards the output.
std::vector<std::string> volume_measurement_arguments(std::string media) {
  return joined(
      {{"-hide_banner", "-nostats", "-t", "60"},
       input_whitelists(),
       {"-i", std::move(media), "-vn", "-sn", "-dn", "-af", "volumedetect", "-f", "null", "-"}});
}

std::vector<std::string> audio_probe_arguments(std::string input) {
  return stream_probe_arguments("a:0", "stream=codec_name,channels,channel_layout,bit_rate",
                                std::move(input));
}

std::vector<std::string> dimension_probe_arguments(std::string input) {
  return stream_probe_arguments("v:0", "stream=width,height", std::move(input));
}

// The parser is joined into a single "--File_ForceParser=" argument, and the template prints only
// the General section's Duration.
std::vector<std::string> duration_query_arguments(std::string_view parser, std::string media) {
  return {"--File_ForceParser=" + std::string(parser), "--Output=General;%Duration%",
          std::move(media)};
}

}  // namespace commands
