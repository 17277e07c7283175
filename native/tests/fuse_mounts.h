#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testing_support {

// The file systems that a desktop reaches through FUSE, on an image file of their own.
enum class FuseFileSystem { fat32, exfat };

inline const char* fuse_name(FuseFileSystem system) {
  return system == FuseFileSystem::fat32 ? "FAT32 through fusefat" : "exFAT through exfat-fuse";
}

// The program in the system's folders, or nothing.
inline std::optional<std::filesystem::path> system_program(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/usr/sbin", "/bin", "/sbin"}) {
    const std::filesystem::path program = std::filesystem::path(folder) / name;
    if (::access(program.c_str(), X_OK) == 0) return program;
  }
  return std::nullopt;
}

// The program's output when it succeeds, or nothing.
inline std::optional<std::string> run_program(const std::filesystem::path& program,
                                              std::vector<std::string> arguments,
                                              std::string& errors) {
  platform::SpawnOptions run;
  run.program = program;
  run.arguments = std::move(arguments);
  run.output = platform::Stream::capture;
  run.error = platform::Stream::capture;
  auto ran = platform::run_to_end(std::move(run));
  if (!ran) {
    errors += program.native() + " did not start\n";
    return std::nullopt;
  }
  if (!ran.value().status.success()) {
    errors += program.native() + ": " + ran.value().standard_error;
    return std::nullopt;
  }
  return ran.value().standard_output;
}

// A fresh 64 MiB file system of the kind, made in an image file below `folder` and mounted at
// `folder`/"mount" until it goes away. As root exfat-fuse takes a block device only, so the image
// is reached through a loop device, which goes with the mount.
class FuseMount {
 public:
  // Why such a mount cannot be made here, or nothing.
  static std::optional<std::string> unavailable(FuseFileSystem system) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse that this user can use";
    const std::vector<std::string> needed =
        system == FuseFileSystem::fat32
            ? std::vector<std::string>{"mkfs.vfat", "fusefat", "fusermount"}
            : std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse", "fusermount"};
    for (const auto& program : needed) {
      if (!system_program(program)) return "no " + program + " (scripts/setup installs it)";
    }
    if (system == FuseFileSystem::exfat && ::geteuid() == 0 && !system_program("losetup")) {
      return "no losetup for exfat-fuse as root";
    }
    return std::nullopt;
  }

  FuseMount(FuseFileSystem system, const std::filesystem::path& folder)
      : image_(folder / "image"), root_(folder / "mount") {
    std::filesystem::create_directories(root_);
    if (!make_image_file()) {
      errors_ = "no image file at " + image_.native();
      return;
    }
    if (system == FuseFileSystem::fat32) {
      mounted_ =
          run_program(*system_program("mkfs.vfat"), {"-F", "32", image_.native()}, errors_) &&
          run_program(*system_program("fusefat"), {"-o", "rw+", image_.native(), root_.native()},
                      errors_);
      return;
    }
    if (!run_program(*system_program("mkfs.exfat"), {image_.native()}, errors_)) return;
    std::string device = image_.native();
    if (::geteuid() == 0) {
      auto attached =
          run_program(*system_program("losetup"), {"--find", "--show", image_.native()}, errors_);
      if (!attached) return;
      device = attached->substr(0, attached->find('\n'));
    }
    mounted_ = run_program(*system_program("mount.exfat-fuse"), {device, root_.native()}, errors_)
                   .has_value();
    // A loop device let go while it is mounted goes when it is unmounted.
    if (device != image_.native()) run_program(*system_program("losetup"), {"-d", device}, errors_);
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  ~FuseMount() {
    if (mounted_) run_program(*system_program("fusermount"), {"-u", "-z", root_.native()}, errors_);
  }

  bool mounted() const { return mounted_; }
  // What the tools said when the mount failed.
  const std::string& errors() const { return errors_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  bool make_image_file() const {
    const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool sized = ::ftruncate(fd, 64 << 20) == 0;
    ::close(fd);
    return sized;
  }

  std::filesystem::path image_, root_;
  bool mounted_ = false;
  std::string errors_;
};

}  // namespace testing_support
