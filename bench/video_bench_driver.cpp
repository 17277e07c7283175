// Runs one scan or one set-up of videos through the command dispatcher, the way the front end
// does it, for the video benchmark to time as a whole process:
//   video_bench_driver BASE scan DIR
//   video_bench_driver BASE setup OUT_FOLDER FILE...
// BASE holds resources/mediainfo.exe (and the other tools). Prints "videos N copied C" from the
// job the command stored: C counts the videos whose duration made them only copied.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "commands/job_state.h"
#include "lib/dispatch.h"
#include "shell/core/invocation.h"
#include "shell/core/window.h"

namespace {

// Drops the events; resolves resources under the base folder.
class BenchWindow : public shell::Window {
 public:
  explicit BenchWindow(std::filesystem::path base) : base_(std::move(base)) {}

  const std::string& label() const override { return label_; }

  base::Result<void> emit(std::string_view, std::string) override { return {}; }

  base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path& relative) const override {
    return base_ / relative;
  }

 private:
  std::string label_ = "main";
  std::filesystem::path base_;
};

// Dispatches the command and waits for its one answer; false when it is not resolved.
bool call(const std::string& command, nlohmann::json arguments, shell::WindowHandle window) {
  auto promise = std::make_shared<std::promise<std::pair<shell::Outcome, std::string>>>();
  auto answered = promise->get_future();
  shell::Invocation invocation{
      command, std::move(arguments), std::move(window), "main",
      shell::AnswerChannel([promise](shell::Outcome outcome, std::string json) {
        promise->set_value({outcome, std::move(json)});
      })};
  if (!lib::dispatch_command(invocation)) return false;
  auto [outcome, json] = answered.get();
  if (outcome != shell::Outcome::Resolve)
    std::fprintf(stderr, "%s: %s\n", command.c_str(), json.c_str());
  return outcome == shell::Outcome::Resolve;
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
  auto window = std::make_shared<BenchWindow>(argv[1]);
  bool done = false;
  if (std::strcmp(argv[2], "scan") == 0 && argc == 4) {
    done = call("scan_folder", {{"folderPath", argv[3]}}, window);
  } else if (std::strcmp(argv[2], "setup") == 0 && argc >= 5) {
    nlohmann::json files = nlohmann::json::array();
    for (int i = 4; i < argc; ++i) files.push_back(argv[i]);
    done = call("setup_files_compression",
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
