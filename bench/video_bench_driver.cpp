// Runs one scan or one set-up of videos through the command dispatcher, the way the front end
// does it, for the video benchmark to time as a whole process:
//   video_bench_driver BASE scan DIR
//   video_bench_driver BASE setup OUT_FOLDER FILE...
// BASE holds resources/mediainfo.exe (and the other tools). Prints "videos N copied C" from the
// job the command stored: C counts the videos whose duration made them only copied.

#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "bench_dispatch.h"
#include "commands/job_state.h"

namespace {

// Calls the command; false, with its answer on the standard error, when it is not resolved.
bool resolved(const std::string& command, nlohmann::json arguments, shell::WindowHandle window) {
  bench::Answer answer = bench::call(command, std::move(arguments), std::move(window));
  if (answer.outcome != shell::Outcome::Resolve)
    std::fprintf(stderr, "%s: %s\n", command.c_str(), answer.json.c_str());
  return answer.outcome == shell::Outcome::Resolve;
}

int usage() {
  std::fprintf(stderr,
               "usage: video_bench_driver BASE scan DIR\n"
               "       video_bench_driver BASE setup OUT_FOLDER FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  auto window = std::make_shared<bench::CountingWindow>(argv[1]);
  bool done = false;
  if (std::strcmp(argv[2], "scan") == 0 && argc == 4) {
    done = resolved("scan_folder", {{"folderPath", argv[3]}}, window);
  } else if (std::strcmp(argv[2], "setup") == 0 && argc >= 5) {
    nlohmann::json files = nlohmann::json::array();
    for (int i = 4; i < argc; ++i) files.push_back(argv[i]);
    done = resolved("setup_files_compression",
                    {{"outFolderPath", argv[3]},
                     {"filePaths", std::move(files)},
                     {"settings", {{"quality", "great"}, {"size", "reduced"}, {"speed", "fast"}}}},
                    window);
  } else {
    return usage();
  }
  if (!done) return 1;
  auto job = commands::pending_job().copy();
  if (!job) return std::fprintf(stderr, "no job stored\n"), 1;
  unsigned videos = 0, copied = 0;
  for (const auto& file : job->files) {
    videos += file.is_video;
    copied += file.is_video && file.copy_only;
  }
  std::printf("videos %u copied %u\n", videos, copied);
  return 0;
}
