#include "commands/media_duration.h"

#include <iostream>
#include <string>
#include <utility>

#include "commands/literal_paths.h"
#include "commands/number_text.h"
#include "commands/tool_arguments.h"
#include "platform/utf8.h"

namespace commands {
namespace {

// mediainfo prints nothing for a name outside ASCII unless it runs under a UTF-8 locale.
constexpr const char* UTF8_LOCALE = "LC_ALL=C.UTF-8";

}  // namespace

std::optional<double> get_media_duration(const shell::WindowHandle& window,
                                         const std::filesystem::path& media,
                                         const platform::StopCondition& stop) {
  auto tool = window->resolve_resource("resources/mediainfo.exe");
  if (!tool) return std::nullopt;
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
  return *milliseconds / 1000.0;
}

}  // namespace commands
