#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

// The scale filter of size "reduced": halves inputs of 2560 pixels or more on their long side,
// brings those of 1280 to 2559 to 1280 on the long side, keeps smaller ones; dimensions even.
inline constexpr std::string_view REDUCED_SCALE_FILTER =
    R"(scale='if(gte(max(iw\,ih),2560),trunc(iw/2/2)*2,if(gte(max(iw\,ih),1280),if(gte(ih,iw),-2,1280),trunc(iw/2)*2))':'if(gte(max(iw\,ih),2560),trunc(ih/2/2)*2,if(gte(max(iw\,ih),1280),if(gte(ih,iw),1280,-2),trunc(ih/2)*2))')";
static_assert(REDUCED_SCALE_FILTER.size() == 219);

// The scale filter of size "original": the input's dimensions.
inline constexpr std::string_view ORIGINAL_SCALE_FILTER = "scale=-1:-1";

// What ffmpeg and ffprobe may read of an input: the file protocol only, and only the demuxers of
// the supported containers (mp4 and mov, avi, mpg and mpeg, mkv and webm, and the raw DV that
// camcorders write) and images (jpg, png and animated png, webp, and the gif and bmp that photos
// are saved as under those names), each of which reads the one file it is given, so that no
// playlist, list, image sequence or other reference is followed. Inputs are named
// /proc/self/fd/N, without an extension, so images are recognised by their contents.
inline constexpr std::string_view INPUT_PROTOCOLS = "file";
inline constexpr std::string_view INPUT_FORMATS =
    "mov,avi,mpeg,mpegvideo,mpegts,matroska,dv,jpeg_pipe,png_pipe,apng,webp_pipe,gif,bmp_pipe";

// Which pictures of an image file are encoded. A file may hold more than one (a JPEG with a
// preview or a second frame appended, a depth or gain map, a motion photo's video), which the
// pipe demuxers read as frames of their own: a still encodes only the first. An animation is read
// whole, so that it fails as a single JPEG cannot hold it.
enum class ImageFrames { first, all };

// Whether the decoder turns the picture by the orientation it reads (a JPEG's EXIF), or leaves
// it as stored, for the filter to turn.
enum class Autorotate { on, off };

// The argument lists of the tools, without the program. run_ffmpeg appends "-loglevel" "error"
// to the two encodings itself. The encodings name their output's format, as they write to a
// /proc/self/fd/N name without an extension.
std::vector<std::string> image_encoding_arguments(std::string input, std::string quality,
                                                  std::string filter, ImageFrames frames,
                                                  Autorotate autorotate, std::string output);
// The audio filter, when there is one, comes before the encoder's "-ac" "2".
std::vector<std::string> video_encoding_arguments(std::string input, std::string crf,
                                                  std::string filter,
                                                  std::optional<std::string> audio_filter,
                                                  std::string preset, std::string output);
std::vector<std::string> volume_measurement_arguments(std::string media);
std::vector<std::string> audio_probe_arguments(std::string input);
// ffprobe's arguments for the width and height of the first video stream, as JSON.
std::vector<std::string> dimension_probe_arguments(std::string input);
// mediainfo's arguments for the duration in milliseconds, read with the parser named (see
// mediainfo_parser).
std::vector<std::string> duration_query_arguments(std::string_view parser, std::string media);

}  // namespace commands
