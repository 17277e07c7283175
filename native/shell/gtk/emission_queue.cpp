/*
 * Batches deliveries under a mutex and keeps at most one flush of each kind scheduled: an idle one
 * for any delivery, and a sooner one when an answer arrives. Whichever flush runs first takes the
 * whole batch and clears both flags, so the other finds an empty batch.
 */
#include "shell/gtk/emission_queue.h"

#include <utility>

#include "shell/gtk/main_thread.h"

namespace shell::gtk {

void EmissionQueue::push(Delivery delivery) {
  const bool answer = std::holds_alternative<Answer>(delivery);
  bool schedule = false;
  bool hurry = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(delivery));
    schedule = !std::exchange(flush_scheduled_, true);
    hurry = answer && !std::exchange(answer_flush_scheduled_, true);
  }
  if (schedule) run_on_main([self = shared_from_this()] { self->flush(); });
  if (hurry) run_on_main_soon([self = shared_from_this()] { self->flush(); });
}

void EmissionQueue::attach(Sink sink) { sink_ = std::move(sink); }

void EmissionQueue::detach() { sink_ = nullptr; }

void EmissionQueue::flush() {
  std::vector<Delivery> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
    flush_scheduled_ = false;
    answer_flush_scheduled_ = false;
  }
  if (sink_ && !batch.empty()) sink_(std::move(batch));
}

}  // namespace shell::gtk
