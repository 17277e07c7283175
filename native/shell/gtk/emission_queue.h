#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/core/events.h"

namespace shell::gtk {

// Events and answers from any thread, handed to the main thread in order, all that arrived since
// the last turn of the main loop in one batch. Events wait for the loop's idle work; an answer,
// which the page waits on, is handed over ahead of it, with the events queued before it.
class EmissionQueue : public std::enable_shared_from_this<EmissionQueue> {
 public:
  using Sink = std::function<void(std::vector<Delivery> batch)>;

  // Any thread.
  void push(Delivery delivery);

  // Main thread: where batches go; without a sink they are dropped.
  void attach(Sink sink);
  void detach();

 private:
  void flush();

  std::mutex mutex_;
  std::vector<Delivery> pending_;
  bool flush_scheduled_ = false;
  bool answer_flush_scheduled_ = false;
  Sink sink_;
};

}  // namespace shell::gtk
