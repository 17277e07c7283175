// Runs one compression of chosen files through the command dispatcher, the way the front end
// does it: setup_files_compression, then start_compression, each waited for.
//   compression_bench_driver BASE OUT_FOLDER FILE...
// BASE holds resources/ffmpeg.exe (and the other tools). Prints the compression summary.

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "lib/dispatch.h"
#include "shell/core/invocation.h"
#include "shell/core/window.h"

namespace {

// Counts the events instead of delivering them; resolves resources under the base folder.
class BenchWindow : public shell::Window {
 public:
  explicit BenchWindow(std::filesystem::path base) : base_(std::move(base)) {}

  const std::string& label() const override { return label_; }

  base::Result<void> emit(std::string_view, std::string) override {
    ++events;
    return {};
  }

  base::Result<std::filesystem::path> resolve_resource(
      const std::filesystem::path& relative) const override {
    return base_ / relative;
  }

  std::atomic<unsigned long> events{0};

 private:
  std::string label_ = "main";
  std::filesystem::path base_;
};

struct Answer {
  shell::Outcome outcome;
  std::string json;
};

// Dispatches the command and waits for its one answer.
Answer call(const std::string& command, nlohmann::json arguments, shell::WindowHandle window) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answered = promise->get_future();
  shell::Invocation invocation{
      command, std::move(arguments), std::move(window), "main",
      shell::AnswerChannel([promise](shell::Outcome outcome, std::string json) {
        promise->set_value({outcome, std::move(json)});
      })};
  if (!lib::dispatch_command(invocation)) return {shell::Outcome::Reject, "\"not dispatched\""};
  return answered.get();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: compression_bench_driver BASE OUT_FOLDER FILE...\n");
    return 2;
  }
  auto window = std::make_shared<BenchWindow>(argv[1]);
  nlohmann::json files = nlohmann::json::array();
  for (int i = 3; i < argc; ++i) files.push_back(argv[i]);

  Answer setup =
      call("setup_files_compression",
           {{"outFolderPath", argv[2]},
            {"filePaths", std::move(files)},
            {"settings", {{"quality", "great"}, {"size", "reduced"}, {"speed", "fast"}}}},
           window);
  if (setup.outcome != shell::Outcome::Resolve) {
    return std::fprintf(stderr, "set-up failed: %s\n", setup.json.c_str()), 1;
  }
  Answer run = call("start_compression", nlohmann::json::object(), window);
  if (run.outcome != shell::Outcome::Resolve) {
    return std::fprintf(stderr, "compression failed: %s\n", run.json.c_str()), 1;
  }
  std::printf("%lu %s\n", window->events.load(), run.json.c_str());
  return 0;
}
