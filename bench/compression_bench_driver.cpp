// Runs one compression of chosen files through the command dispatcher, the way the front end
// does it: setup_files_compression, then start_compression, each waited for.
//   compression_bench_driver BASE OUT_FOLDER FILE...
// BASE holds resources/ffmpeg.exe (and the other tools). Prints the compression summary.

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "bench_dispatch.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: compression_bench_driver BASE OUT_FOLDER FILE...\n");
    return 2;
  }
  auto window = std::make_shared<bench::CountingWindow>(argv[1]);
  nlohmann::json files = nlohmann::json::array();
  for (int i = 3; i < argc; ++i) files.push_back(argv[i]);

  bench::Answer setup =
      bench::call("setup_files_compression",
                  {{"outFolderPath", argv[2]},
                   {"filePaths", std::move(files)},
                   {"settings", {{"quality", "great"}, {"size", "reduced"}, {"speed", "fast"}}}},
                  window);
  if (setup.outcome != shell::Outcome::Resolve) {
    return std::fprintf(stderr, "set-up failed: %s\n", setup.json.c_str()), 1;
  }
  bench::Answer run = bench::call("start_compression", nlohmann::json::object(), window);
  if (run.outcome != shell::Outcome::Resolve) {
    return std::fprintf(stderr, "compression failed: %s\n", run.json.c_str()), 1;
  }
  std::printf("%lu %s\n", window->events.load(), run.json.c_str());
  return 0;
}
