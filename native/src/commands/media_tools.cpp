/*
 * Builds the argument lists for the media tools and reads the numbers they print. Every list
 * except the mediainfo one puts the input protocol and format whitelists before its input.
 * mediainfo instead gets a General;%Duration% template and, through LiteralPaths, a path it reads
 * literally: absolute, and behind a plain-named link when the name holds '%' or bytes that are not
 * UTF-8. The text helpers trim Unicode white space and parse decimals, inf and nan; a decimal out
 * of a double's range becomes infinity or zero according to its magnitude.
 */
#include "commands/media_tools.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <system_error>

#include "platform/utf8.h"

namespace commands {
namespace {

// mediainfo prints nothing for a name outside ASCII unless it runs under a UTF-8 locale.
constexpr const char* UTF8_LOCALE = "LC_ALL=C.UTF-8";

// Relative paths are resolved against the current folder; a failure comes back as its error code
// instead of being thrown.
base::Result<std::filesystem::path, platform::OsError> absolute_path(
    const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return base::fail(platform::OsError{error.value()});
  return absolute;
}

// "%" reads as a pattern to mediainfo, and names that are not UTF-8 confuse it.
bool needs_plain_name(const std::filesystem::path& path) {
  return path.native().find('%') != std::string::npos || !platform::is_valid_utf8(path.native());
}

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes of the Unicode white-space character that starts at `at`, or 0.
std::size_t white_space_length(std::string_view text, std::size_t at) {
  // Offsets past the end read as 0, which matches no case, so a sequence cut off by the end of the
  // text is not white space.
  auto byte = [&](std::size_t offset) {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
  };
  unsigned char lead = byte(0);
  // The one-byte cases come first; the rest are two- and three-byte UTF-8 sequences matched byte
  // by byte.
  if ((lead >= 0x09 && lead <= 0x0D) || lead == 0x20) return 1;
  if (lead == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (lead == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
  if (lead == 0xE2 && byte(1) == 0x80) {
    unsigned char last = byte(2);
    bool spaces = last >= 0x80 && last <= 0x8A;  // U+2000..U+200A
    if (spaces || last == 0xA8 || last == 0xA9 || last == 0xAF) return 3;
  }
  if (lead == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  if (lead == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Bytes of the white-space character that ends the text, or 0.
std::size_t trailing_white_space_length(std::string_view text) {
  // A length is accepted only when the character starting that many bytes from the end is exactly
  // that long, so a continuation byte is never taken for a whole character. Example: for text
  // ending in the three bytes of U+3000, lengths 1 and 2 start on continuation bytes and give 0,
  // and length 3 gives 3.
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    if (white_space_length(text, text.size() - length) == length) return length;
  }
  return 0;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
  return text.size() == lower_case.size() &&
         std::equal(text.begin(), text.end(), lower_case.begin(), [](char a, char b) {
           // Only the text's ASCII capitals are folded, so the second argument must already be
           // lower case: "INF" matches "inf", but "inf" would not match "INF".
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - at;
}

// Digits with an optional fraction (at least one digit in all) and an optional exponent.
bool is_unsigned_decimal(std::string_view text) {
  // Examples: "5." and ".5" pass with one digit in all, "." fails with none, "1e" fails for lack
  // of exponent digits, and "1e+3" passes.
  std::size_t at = count_digits(text, 0);
  std::size_t digits = at;
  if (at < text.size() && text[at] == '.') {
    std::size_t fraction = count_digits(text, at + 1);
    digits += fraction;
    at += 1 + fraction;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent = count_digits(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

// For a decimal too large or too small for a double: whether it is too large. The sign of its
// decimal magnitude decides, which is far from zero in both cases.
bool is_too_large(std::string_view decimal) {
  // With no exponent, find_first_of gives npos and min clamps it to the size, so the whole text is
  // mantissa.
  std::size_t exponent_at = std::min(decimal.find_first_of("eE"), decimal.size());
  std::string_view mantissa = decimal.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at < decimal.size()) {
    std::string_view digits = decimal.substr(exponent_at + 1);
    bool negative = digits.front() == '-';
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    // The cap keeps a long run of exponent digits from overflowing long long.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::size_t first = mantissa.find_first_not_of("0.");
  // A mantissa made only of zeros and points has no significant digit and is counted as small.
  if (first == std::string_view::npos) return false;
  // One more than the power of ten of the first significant digit: digits before the point count
  // up, zeros after it count down. Example: "1e400" has magnitude 1 and exponent 400, sum 401, so
  // too large; "0.001e-400" has first 4 and point 1, magnitude -2, sum -402, so too small.
  long long magnitude = first < point ? static_cast<long long>(point - first)
                                      : -static_cast<long long>(first - point - 1);
  return magnitude + exponent > 0;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Input options: they come before the input they restrict.
std::vector<std::string> input_whitelists() {
  return {"-protocol_whitelist", std::string(INPUT_PROTOCOLS), "-format_whitelist",
          std::string(INPUT_FORMATS)};
}

// ffprobe's JSON of some entries of the first stream of one kind.
std::vector<std::string> stream_probe_arguments(std::string stream, std::string entries,
                                                std::string input) {
  // The stream selector picks the first stream of its kind, such as "a:0" or "v:0", and the input
  // comes last, after the whitelists.
  return joined({{"-v", "error", "-select_streams", std::move(stream), "-show_entries",
                  std::move(entries), "-of", "json"},
                 input_whitelists(),
                 {std::move(input)}});
}

}  // namespace

std::string plain_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().native();
  // Only an extension made of ASCII letters and digits after the dot is kept, with its case
  // unchanged: "clip.MP4" gives ".MP4", while "a.m%4", "a." or a name with no dot give "".
  bool plain = extension.size() > 1 &&
               std::all_of(extension.begin() + 1, extension.end(), is_ascii_alphanumeric);
  return plain ? extension : "";
}

std::vector<std::string> image_encoding_arguments(std::string input, std::string quality,
                                                  std::string filter, std::string output) {
  // -y overwrites an existing output file instead of asking.
  return joined({input_whitelists(),
                 {"-i", std::move(input), "-q:v", std::move(quality), "-vf", std::move(filter),
                  "-y", std::move(output)}});
}

std::vector<std::string> video_encoding_arguments(std::string input, std::string crf,
                                                  std::string filter, std::string preset,
                                                  std::string output) {
  // Quality, filter and preset come from the caller; the video and audio codecs, pixel format,
  // audio rate and channels, and +faststart are fixed here.
  return joined({input_whitelists(), {"-i",        std::move(input),
                                      "-c:v",      "libx264",
                                      "-pix_fmt",  "yuv420p",
                                      "-crf",      std::move(crf),
                                      "-vf",       std::move(filter),
                                      "-c:a",      "aac",
                                      "-b:a",      "128k",
                                      "-ac",       "2",
                                      "-preset",   std::move(preset),
                                      "-threads",  "0",
                                      "-movflags", "+faststart",
                                      "-y",        std::move(output)}});
}

std::vector<std::string> volume_measurement_arguments(std::string media) {
  // -t 60 stands before -i, where it limits how much of the input is read, so at most a minute is
  // measured; video, subtitle and data streams are dropped and the result goes to the null format,
  // with "-" as its output.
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

std::vector<std::string> duration_query_arguments(std::string media) {
  // The template asks mediainfo to print only the General section's Duration, which
  // get_media_duration reads as milliseconds.
  return {"--Output=General;%Duration%", std::move(media)};
}

base::Result<std::string, platform::OsError> LiteralPaths::file(const std::filesystem::path& path) {
  auto absolute = absolute_path(path);
  if (!absolute) return base::fail(absolute.error());
  // The check runs on the absolute path, so a '%' in any folder above the file also sends it
  // through a link; a path without one is passed as it is and creates nothing.
  if (!needs_plain_name(absolute.value())) return absolute.value().native();
  if (!links_) {
    // The folder is made on the first path that needs a link, shared by later ones, and kept for
    // as long as this object lives.
    auto folder = platform::create_temporary_folder("pelquin-");
    if (!folder) return base::fail(folder.error());
    links_.emplace(std::move(folder).value());
  }
  // The counter keeps link names unique within the folder, and the plain extension is carried
  // over: "/media/50%.MP4" becomes input-0.MP4 there, and the next such path becomes input-1 plus
  // its own extension.
  std::filesystem::path link = links_->path() / ("input-" + std::to_string(link_count_++) +
                                                 plain_extension(absolute.value()));
  // The link points at the absolute path, so it resolves the same wherever the tool runs; a
  // failure reports the system error.
  if (symlink(absolute.value().c_str(), link.c_str()) != 0) {
    return base::fail(platform::last_os_error());
  }
  return link.native();
}

std::optional<double> get_media_duration(const shell::WindowHandle& window,
                                         const std::filesystem::path& media,
                                         const platform::StopCondition& stop) {
  auto tool = window->resolve_resource("resources/mediainfo.exe");
  if (!tool) return std::nullopt;
  // The LiteralPaths object, and any link it made, lives until this function returns, so the link
  // is still in place while mediainfo runs.
  LiteralPaths paths;
  auto argument = paths.file(media);
  if (!argument) return std::nullopt;

  platform::SpawnOptions query;
  query.program = tool.value();
  query.arguments = duration_query_arguments(std::move(argument).value());
  query.extra_environment = {UTF8_LOCALE};
  auto run = platform::run_to_end(std::move(query), stop);
  if (!run) return std::nullopt;
  const platform::Output& output = run.value();
  if (!output.status.success()) {
    std::cerr << "mediainfo failed: " << platform::utf8_lossy(output.standard_error) << std::endl;
    return std::nullopt;
  }
  std::string text = platform::utf8_lossy(output.standard_output);
  auto milliseconds = parse_number(trim_white_space(text));
  if (!milliseconds) return std::nullopt;
  // Milliseconds to seconds: "1500" gives 1.5.
  return *milliseconds / 1000.0;
}

// Each end is stripped one character at a time until none is white space, so runs of mixed ASCII
// and Unicode white space all go, and an all-white text becomes empty.
std::string_view trim_white_space(std::string_view text) {
  while (std::size_t length = white_space_length(text, 0)) text.remove_prefix(length);
  while (std::size_t length = trailing_white_space_length(text)) text.remove_suffix(length);
  return text;
}

std::string_view first_word(std::string_view text) {
  text = trim_white_space(text);
  // The scan stops at the first white space after the trimmed start, so "  12 ms" gives "12".
  std::size_t end = 0;
  while (end < text.size() && white_space_length(text, end) == 0) ++end;
  return text.substr(0, end);
}

std::optional<double> parse_number(std::string_view text) {
  // The sign is taken before the words are tested, so "-inf" gives minus infinity, while "-nan"
  // gives NaN with no sign applied; only one sign is removed, so "--5" fails the decimal check.
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return negative ? -infinity : infinity;
  }
  if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_unsigned_decimal(text)) return std::nullopt;

  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On result_out_of_range from_chars leaves value unchanged, so the result is chosen here:
  // infinity for a huge decimal, 0 for a tiny one, then signed like any other.
  if (error == std::errc::result_out_of_range) {
    value = is_too_large(text) ? infinity : 0.0;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // "-0" comes back as negative zero.
  return negative ? -value : value;
}

}  // namespace commands
