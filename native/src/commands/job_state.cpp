#include "commands/job_state.h"

#include <iostream>

namespace commands {

namespace {

// The short lower-case name of the operating system this build is for.
constexpr const char* build_os_name() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

}  // namespace

std::atomic<bool> scan_cancel_requested{false};
std::atomic<bool> compression_cancel_requested{false};
std::atomic<std::uint64_t> newest_scan_number{0};

PendingJobSlot init_pending_job() { return PendingJobSlot("pending_job", std::nullopt); }

SettingsSlot init_current_settings() {
  return SettingsSlot("current_settings", default_compression_settings());
}

std::vector<std::string> init_image_extensions() {
  std::vector<std::string> extensions{"jpg", "jpeg", "png", "webp"};
  std::cout << "The OS is " << build_os_name() << std::endl;
  return extensions;
}

// The shared values are never destroyed: a worker may still use them while an exit's clean end
// stops it.
PendingJobSlot& pending_job() {
  static PendingJobSlot& slot = *new PendingJobSlot(init_pending_job());
  return slot;
}

SettingsSlot& current_settings() {
  static SettingsSlot& slot = *new SettingsSlot(init_current_settings());
  return slot;
}

const std::vector<std::string>& image_extensions() {
  static const std::vector<std::string>& extensions =
      *new std::vector<std::string>(init_image_extensions());
  return extensions;
}

void reset_job_state() {
  pending_job().replace(std::nullopt);
  CompressionSettings defaults = default_compression_settings();
  current_settings().replace(std::move(defaults));
}

}  // namespace commands
