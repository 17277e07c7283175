/*
 * Runs command tasks on a fixed set of detached worker threads, and blocking bodies on a pool that
 * grows on demand. Each pool is a Queue held by shared_ptr. spawn and run_blocking push a job
 * under the queue's mutex and then wake or start a thread, and each loop pops a job and runs it
 * outside the lock. An exception that escapes a spawned task is printed to stderr with the task's
 * id and does not end the thread. Both pools draw their ids from one counter.
 */
#include "shell/core/task_runtime.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/exit_registry.h"
#include "shell/core/debug_text.h"

namespace shell {
namespace {

// A blocking thread that waits this long without work ends.
constexpr auto BLOCKING_IDLE_LIMIT = std::chrono::seconds(10);

}  // namespace

std::string task_failure_text(TaskId id, const std::optional<std::string>& message) {
  std::string text = "task " + std::to_string(id) + " failed";
  if (message) text += " with message " + debug_quoted(*message);
  return text;
}

TaskRuntime::TaskRuntime(std::size_t workers) {
  // Each detached thread copies the queue pointer at its start and keeps using the runtime through
  // this.
  for (std::size_t i = 0; i < workers; ++i) std::thread([this] { worker_loop(); }).detach();
}

TaskRuntime& TaskRuntime::shared() {
  // At least two workers, even when hardware_concurrency reports 0; the runtime is never deleted,
  // so its detached threads never outlive it.
  static TaskRuntime* runtime = new TaskRuntime(std::max(2u, std::thread::hardware_concurrency()));
  return *runtime;
}

TaskId TaskRuntime::next_id() {
  std::lock_guard lock(id_mutex_);
  return ++last_id_;
}

TaskId TaskRuntime::spawn(std::function<void()> task) {
  TaskId id = next_id();
  {
    std::lock_guard lock(workers_->mutex);
    workers_->jobs.push_back([id, task = std::move(task)] {
      try {
        task();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", task_failure_text(id, std::string(error.what())).c_str());
      } catch (...) {
        std::fprintf(stderr, "%s\n", task_failure_text(id, std::nullopt).c_str());
      }
    });
  }
  workers_->ready.notify_one();
  return id;
}

void TaskRuntime::worker_loop() {
  auto queue = workers_;
  for (;;) {
    std::unique_lock lock(queue->mutex);
    queue->ready.wait(lock, [&] { return !queue->jobs.empty(); });
    auto job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    lock.unlock();
    job();
  }
}

void TaskRuntime::run_blocking(std::function<void()> job) {
  bool grow;
  {
    std::lock_guard lock(blocking_->mutex);
    blocking_->jobs.push_back(std::move(job));
    // A new thread starts when queued jobs outnumber idle threads: one idle thread with two queued
    // jobs starts one more.
    grow = blocking_->idle < blocking_->jobs.size();
  }
  if (grow) {
    std::thread([this] { blocking_loop(); }).detach();
  } else {
    blocking_->ready.notify_one();
  }
}

void TaskRuntime::blocking_loop() {
  auto queue = blocking_;
  std::unique_lock lock(queue->mutex);
  for (;;) {
    // idle counts the threads waiting in wait_for, and run_blocking reads it to decide whether to
    // grow the pool.
    ++queue->idle;
    bool has_job =
        queue->ready.wait_for(lock, BLOCKING_IDLE_LIMIT, [&] { return !queue->jobs.empty(); });
    --queue->idle;
    // A thread that finds no job within BLOCKING_IDLE_LIMIT ends, still holding the lock it
    // releases on return.
    if (!has_job) return;
    auto job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    lock.unlock();
    {
      // The app's clean end waits for the body to notice the stop.
      platform::WorkInProgress working;
      job();
    }
    lock.lock();
  }
}

}  // namespace shell
