#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_window.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelquin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file of exactly `size` bytes (sparse: only its length matters), with parent folders. One of
// four bytes or more starts as Matroska does, so that a duration query takes it for a video.
inline void make_file(const std::filesystem::path& path, std::uint64_t size) {
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool marked = size < 4 || ::write(fd, "\x1a\x45\xdf\xa3", 4) == 4;
  if (fd < 0 || !marked || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    throw std::runtime_error("cannot make " + path.string());
  }
  ::close(fd);
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A resource folder whose mediainfo.exe is a script: it answers the duration written for a
// file's name with set_duration (nothing when none is set) and logs every path it is asked for.
class StandInMediainfo {
 public:
  StandInMediainfo() {
    const auto tool = folder_.path() / "resources" / "mediainfo.exe";
    std::filesystem::create_directories(durations());
    std::ofstream(tool) << "#!/bin/sh\n"
                           "here=$(dirname \"$0\")\n"
                           "for media; do :; done\n"  // the last argument
                           "media=$(readlink -f -- \"$media\")\n"
                           "printf '%s\\n' \"$media\" >> \"$here/calls\"\n"
                           "answer=\"$here/durations/$(basename \"$media\")\"\n"
                           "if [ -f \"$answer\" ]; then cat \"$answer\"; fi\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    window_ = std::make_shared<RecordingWindow>(folder_.path());
  }

  // The window the bodies are given: it records events and resolves the stand-in tool.
  const std::shared_ptr<RecordingWindow>& window() const { return window_; }

  void set_duration(const std::string& file_name, const std::string& milliseconds) {
    std::ofstream(durations() / file_name) << milliseconds << "\n";
  }

  // The paths the tool was asked about, in order.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::istringstream text(read_text(folder_.path() / "resources" / "calls"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path durations() const { return folder_.path() / "resources" / "durations"; }

  TemporaryFolder folder_;
  std::shared_ptr<RecordingWindow> window_;
};

}  // namespace testing_support
