/*
 * Measures a video's playing time by running mediainfo on an already open descriptor of the file,
 * after checking that the descriptor is a regular file holding a container that
 * self_contained_video accepts. mediainfo_parser turns that container into the parser name passed
 * to the query. stop_or_time_out wraps the caller's stop so that the run also ends once
 * DURATION_QUERY_TIME_LIMIT has passed. The printed milliseconds are parsed with parse_number and
 * turned into seconds.
 */
#include "commands/media_duration.h"

#include <iostream>
#include <string>
#include <utility>

#include "commands/number_text.h"
#include "commands/tool_arguments.h"
#include "commands/video_container.h"
#include "platform/open_files.h"
#include "platform/utf8.h"

namespace commands {
namespace {

// The stop condition, or the end of the time the query may take.
platform::StopCondition stop_or_time_out(const platform::StopCondition& stop) {
  // The deadline is fixed once, when the condition is built, not each time it is asked; an empty
  // stop is skipped through the `stop &&` test.
  const auto deadline = std::chrono::steady_clock::now() + DURATION_QUERY_TIME_LIMIT;
  return
      [stop, deadline] { return std::chrono::steady_clock::now() >= deadline || (stop && stop()); };
}

}  // namespace

std::string_view mediainfo_parser(VideoContainer container) {
  switch (container) {
    case VideoContainer::quicktime:
      return "MPEG-4";
    case VideoContainer::matroska:
      return "Matroska";
    case VideoContainer::avi:
      return "AVI";
    case VideoContainer::mpeg_program:
      return "MPEG-PS";
    case VideoContainer::mpeg_video:
      return "MPEG Video";
    case VideoContainer::transport_stream:
      return "MPEG-TS";
    case VideoContainer::bdav:
      return "BDAV";
  }
  // Reached only for a value outside the listed enumerators; the empty name is then passed on.
  return {};
}

std::optional<double> get_media_duration(const shell::WindowHandle& window,
                                         const std::filesystem::path& media,
                                         const platform::StopCondition& stop) {
  auto tool = window->resolve_resource("resources/mediainfo.exe");
  if (!tool) return std::nullopt;
  auto file = platform::open_for_reading(media);
  if (!file) return std::nullopt;
  // The kind is read from the opened descriptor, the same one mediainfo is given, so the file
  // checked is the file read.
  auto facts = platform::facts_of(file.value());
  if (!facts || facts.value().kind != platform::FileKind::file) return std::nullopt;
  const auto container = self_contained_video(file.value().fd());
  if (!container) return std::nullopt;

  platform::SpawnOptions query;
  query.program = tool.value();
  query.arguments =
      duration_query_arguments(mediainfo_parser(*container), file.value().child_path());
  // Kept open in the child, where child_path names it.
  query.kept_descriptors = {file.value().fd()};
  auto run = platform::run_to_end(std::move(query), stop_or_time_out(stop));
  if (!run) return std::nullopt;
  const platform::Output& output = run.value();
  if (!output.status.success()) {
    std::cerr << "mediainfo failed: " << platform::utf8_lossy(output.standard_error) << std::endl;
    return std::nullopt;
  }
  std::string text = platform::utf8_lossy(output.standard_output);
  auto milliseconds = parse_number(trim_white_space(text));
  if (!milliseconds) return std::nullopt;
  // Milliseconds to seconds: "12345" gives 12.345.
  return *milliseconds / 1000.0;
}

}  // namespace commands
