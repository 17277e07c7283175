#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/core/events.h"

namespace shell::gtk {

// Emissions from any thread, handed to the main thread in order, all that arrived since the last
// turn of the main loop in one batch.
class EmissionQueue : public std::enable_shared_from_this<EmissionQueue> {
 public:
  using Sink = std::function<void(std::vector<Emission> batch)>;

  // Any thread.
  void push(Emission emission);

  // Main thread: where batches go; without a sink they are dropped.
  void attach(Sink sink);
  void detach();

 private:
  void flush();

  std::mutex mutex_;
  std::vector<Emission> pending_;
  bool flush_scheduled_ = false;
  Sink sink_;
};

}  // namespace shell::gtk
