// Runs one folder walk of the app, for the scan benchmark to time as a whole process.
//   scan_bench_driver size DIR   prints the folder size
//   scan_bench_driver scan DIR   prints the number of progress events and the summary

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench_dispatch.h"
#include "commands/folder_scan.h"
#include "commands/json_writer.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: scan_bench_driver size|scan DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string folder = argv[2];
  if (std::strcmp(argv[1], "size") == 0) {
    auto size = commands::folder_size_job(folder);
    if (!size) return std::fprintf(stderr, "%s\n", size.error().c_str()), 1;
    std::printf("%llu\n", static_cast<unsigned long long>(size.value()));
    return 0;
  }
  if (std::strcmp(argv[1], "scan") == 0) {
    auto window = std::make_shared<bench::CountingWindow>();
    auto summary = commands::scan_folder_job(window, folder);
    if (!summary) return std::fprintf(stderr, "%s\n", summary.error().c_str()), 1;
    std::printf("%lu %s\n", window->events.load(),
                commands::scan_summary_to_json(summary.value()).c_str());
    return 0;
  }
  return usage();
}
