#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/records.h"

namespace commands {

// A value behind one blocking lock, with a failed mark. When a holder leaves by an exception the
// lock is marked failed for good, and every later taker throws std::runtime_error.
template <typename T>
class LockedSlot {
 public:
  LockedSlot(std::string name, T content) : name_(std::move(name)), content_(std::move(content)) {}
  LockedSlot(const LockedSlot&) = delete;
  LockedSlot& operator=(const LockedSlot&) = delete;

  // Runs fn(content) under the lock and returns what it returns.
  template <typename Fn>
  std::invoke_result_t<Fn, T&> with_lock(Fn&& fn) {
    std::lock_guard guard(mutex_);
    if (failed_) throw std::runtime_error(failed_message());
    try {
      return std::forward<Fn>(fn)(content_);
    } catch (...) {
      failed_ = true;
      throw;
    }
  }

  // Swaps in a complete new content; the old one is released under the lock.
  void replace(T content) {
    with_lock([&](T& current) { current = std::move(content); });
  }

  // A complete copy of the content, which stays in place.
  T copy() {
    return with_lock([](T& current) { return current; });
  }

 private:
  std::string failed_message() const {
    return "the lock of " + name_ + " was found failed: an earlier holder ended abnormally";
  }

  std::mutex mutex_;
  bool failed_ = false;
  const std::string name_;
  T content_;
};

using PendingJobSlot = LockedSlot<std::optional<PendingJob>>;
using SettingsSlot = LockedSlot<CompressionSettings>;

// One-time initialisers: each runs once, at the first use of its value.
PendingJobSlot init_pending_job();
SettingsSlot init_current_settings();
// Builds the list and writes "The OS is <os>" on standard output.
std::vector<std::string> init_image_extensions();

// The stored job waiting for start_compression; empty at first.
PendingJobSlot& pending_job();
// The settings the encoding steps use; the defaults at first.
SettingsSlot& current_settings();
// "jpg", "jpeg", "png", "webp": lower-case, without the dot.
const std::vector<std::string>& image_extensions();

// Empties pending_job, then restores the default settings; the two locks are never held together.
// Throws std::runtime_error when a lock is found failed (a failed first step leaves the settings).
void reset_job_state();

// The stop requests, outside any lock.
extern std::atomic<bool> scan_cancel_requested;
extern std::atomic<bool> compression_cancel_requested;

// The number of the newest folder scan: each scan takes the next one when it starts.
extern std::atomic<std::uint64_t> newest_scan_number;

// Set and clear by a sequentially consistent exchange; a read never clears.
inline void request_stop(std::atomic<bool>& flag) {
  flag.exchange(true, std::memory_order_seq_cst);
}
inline void clear_stop_request(std::atomic<bool>& flag) {
  flag.exchange(false, std::memory_order_seq_cst);
}
inline bool stop_requested(const std::atomic<bool>& flag) {
  return flag.load(std::memory_order_seq_cst);
}

}  // namespace commands
