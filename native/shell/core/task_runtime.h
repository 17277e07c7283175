#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"

namespace shell {

using TaskId = std::uint64_t;

// One line naming a task that ended by an escaped exception, with its message when it has one.
std::string task_failure_text(TaskId id, const std::optional<std::string>& message);

// Worker threads for command tasks, and an elastic pool for blocking bodies that grows a thread
// whenever no idle one is waiting, so long bodies never starve each other; a blocking thread
// left without work for ten seconds ends. The app's clean end waits for the running blocking
// bodies (see platform::WorkInProgress).
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers);
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // The process-wide runtime, never destroyed; its worker threads live until the process ends.
  static TaskRuntime& shared();

  // Runs the task detached on a worker thread.
  TaskId spawn(std::function<void()> task);

  // Runs the body on the blocking pool; its value, or the failure text of an escaped exception,
  // goes to `then`, which runs as a new task on a worker thread.
  template <typename T>
  void spawn_blocking(std::function<T()> body, std::function<void(base::Result<T>)> then) {
    TaskId id = next_id();
    run_blocking([this, id, body = std::move(body), then = std::move(then)]() mutable {
      auto outcome = run_catching<T>(id, body);
      spawn([then = std::move(then), outcome = std::move(outcome)]() mutable {
        then(std::move(outcome));
      });
    });
  }

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    std::size_t idle = 0;
  };

  template <typename T>
  static base::Result<T> run_catching(TaskId id, std::function<T()>& body) {
    try {
      return body();
    } catch (const std::exception& error) {
      return base::fail(task_failure_text(id, std::string(error.what())));
    } catch (...) {
      return base::fail(task_failure_text(id, std::nullopt));
    }
  }

  TaskId next_id();
  void run_blocking(std::function<void()> job);
  void worker_loop();
  void blocking_loop();

  std::mutex id_mutex_;
  TaskId last_id_ = 0;
  std::shared_ptr<Queue> workers_ = std::make_shared<Queue>();
  std::shared_ptr<Queue> blocking_ = std::make_shared<Queue>();
};

}  // namespace shell
