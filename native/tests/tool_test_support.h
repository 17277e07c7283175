#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "media_tree.h"
#include "platform/open_files.h"
#include "platform/process.h"
#include "test_window.h"

namespace testing_support {

// The build's resources/ folder, which links the real ffmpeg.exe, ffprobe.exe and mediainfo.exe.
inline std::filesystem::path real_tool(const std::string& name) {
  return std::filesystem::path(PELQUIN_RESOURCE_DIR) / name;
}

// A window whose resource directory holds the real tools under resources/.
inline std::shared_ptr<RecordingWindow> real_tools_window() {
  return std::make_shared<RecordingWindow>();
}

// Makes a fixture with the real ffmpeg (for example from a lavfi source); throws when it fails.
inline void make_media(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-hide_banner", "-loglevel", "error", "-y"});
  platform::SpawnOptions run;
  run.program = real_tool("ffmpeg.exe");
  run.arguments = std::move(arguments);
  auto made = platform::run_to_end(std::move(run));
  if (!made || !made.value().status.success()) {
    throw std::runtime_error("ffmpeg could not make a fixture: " +
                             (made ? made.value().standard_error : std::string("not started")));
  }
}

// What the real ffprobe shows of these entries of a media file's streams (of those that `streams`
// selects, when given), as comma-separated values, a line a stream; empty when it cannot run. The
// file is handed over open, so that its name is never read as a pattern or an option.
inline std::string probed(const std::filesystem::path& media, const std::string& entries,
                          const std::string& streams = "") {
  auto file = platform::open_for_reading(media);
  if (!file) return "";
  platform::SpawnOptions probe;
  probe.program = real_tool("ffprobe.exe");
  probe.kept_descriptors = {file.value().fd()};
  probe.arguments = {"-v", "error"};
  if (!streams.empty()) probe.arguments.insert(probe.arguments.end(), {"-select_streams", streams});
  probe.arguments.insert(probe.arguments.end(),
                         {"-show_entries", entries, "-of", "csv=p=0", file.value().child_path()});
  auto output = platform::run_to_end(std::move(probe));
  return output ? output.value().standard_output : "";
}

// The names in a folder, hidden ones included.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().native());
  }
  return names;
}

// True when no process runs under the id any more (a zombie waiting for a reaper counts as gone).
inline bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  auto state = stat.rfind(')');
  return state != std::string::npos && stat.size() > state + 2 && stat[state + 2] == 'Z';
}

// Script lines for stand-in tools. Each tool records its arguments beside itself in
// "<tool>.arguments" (separated by NUL bytes) and its process id in "<tool>.pid".
inline constexpr const char* RECORD_CALL =
    "printf '%s\\0' \"$@\" > \"$0.arguments\"\n"
    "echo $$ > \"$0.pid\"\n";
// Sets $output to the encoder's output argument (the third from the end, before "-loglevel").
inline constexpr const char* FIND_OUTPUT = "eval \"output=\\${$(($# - 2))}\"\n";

// Script lines of a tool that hangs, as one stuck on a pipe would: it publishes its process id in
// "<tool>.pid" at once (complete when the file appears) and then sleeps for long.
inline constexpr const char* HANG =
    "echo $$ > \"$0.pid.part\" && mv \"$0.pid.part\" \"$0.pid\"\n"
    "exec sleep 600\n";

// Runs `call` on a thread of its own and gives what it returns. A call that has not returned
// within 30 seconds fails the test; the hanging process named in `pid_file` is then killed so
// that the call can return and the test end.
template <typename Call>
auto returned_in_time(Call call, const std::filesystem::path& pid_file) {
  auto running = std::async(std::launch::async, std::move(call));
  if (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not return";
    if (std::string pid = read_text(pid_file); !pid.empty()) {
      ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    }
  }
  return running.get();
}

// A resource directory of stand-in tools: shell scripts under resources/ that a test writes.
class StandInTools {
 public:
  StandInTools() : window_(std::make_shared<RecordingWindow>(folder_.path())) {
    std::filesystem::create_directories(resources());
  }

  const std::shared_ptr<RecordingWindow>& window() const { return window_; }
  std::filesystem::path resources() const { return folder_.path() / "resources"; }

  // Writes resources/<tool> as an executable shell script with this body.
  void write(const std::string& tool, const std::string& body) const {
    std::filesystem::path path = resources() / tool;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  bool was_called(const std::string& tool) const {
    return std::filesystem::exists(resources() / (tool + ".arguments"));
  }

  // The arguments of the tool's last call.
  std::vector<std::string> arguments(const std::string& tool) const {
    std::string bytes = read_text(resources() / (tool + ".arguments"));
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find('\0', start);
      arguments.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    return arguments;
  }

  // Whether the tool has noted its process id: it runs, or has run.
  bool noted_pid(const std::string& tool) const {
    std::error_code error;
    auto size = std::filesystem::file_size(resources() / (tool + ".pid"), error);
    return !error && size > 0;
  }

  pid_t pid(const std::string& tool) const {
    return static_cast<pid_t>(std::stol(read_text(resources() / (tool + ".pid"))));
  }

 private:
  TemporaryFolder folder_;
  std::shared_ptr<RecordingWindow> window_;
};

}  // namespace testing_support
