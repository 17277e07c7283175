#include "platform/exit_registry.h"

#include <dirent.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/pidfd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds KILLED_CHILD_END_LIMIT{1000};

struct ExitRegistry {
  std::mutex mutex;
  std::vector<int> child_pidfds;
  std::vector<std::filesystem::path> paths;
  std::vector<std::atomic<bool>*> stop_flags;
  std::vector<std::string> program_names;
  std::size_t work_in_progress = 0;
  std::condition_variable work_ended;
};

std::atomic<bool> ending{false};

ExitRegistry& exit_registry();

// Waits until each process has ended or the deadline has passed.
void wait_for_ends(const std::vector<int>& pidfds, Clock::time_point deadline) {
  for (int pidfd : pidfds) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd end{pidfd, POLLIN, 0};
    poll(&end, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
  }
}

// With the registry's lock held.
void end_children_and_remove_paths(ExitRegistry& registry) {
  for (int pidfd : registry.child_pidfds) kill_by_pidfd(pidfd);
  // A killed child may still be finishing a system call: let it die before its files go.
  wait_for_ends(registry.child_pidfds, Clock::now() + KILLED_CHILD_END_LIMIT);
  for (const auto& path : registry.paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  registry.paths.clear();
}

std::vector<pid_t> own_children() {
  std::vector<pid_t> children;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream listed(std::string("/proc/self/task/") + task->d_name + "/children");
    for (pid_t pid; listed >> pid;) children.push_back(pid);
  }
  closedir(tasks);
  return children;
}

bool runs_one_of(pid_t pid, const std::vector<std::string>& names) {
  std::error_code unreadable;
  auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", unreadable);
  return !unreadable &&
         std::find(names.begin(), names.end(), program.filename().native()) != names.end();
}

// The children that run one of the programs, by descriptors opened before their program is
// looked at, so that a reused process id is never the one signalled.
std::vector<int> children_running(const std::vector<std::string>& names) {
  std::vector<int> found;
  for (pid_t pid : own_children()) {
    int pidfd = open_pidfd(pid);
    if (pidfd < 0) continue;
    if (runs_one_of(pid, names)) {
      found.push_back(pidfd);
    } else {
      close(pidfd);
    }
  }
  return found;
}

void end_children_running(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::vector<int> children = children_running(names);
  wait_for_ends(children, Clock::now() + CHILD_PROGRAM_GRACE);
  for (int pidfd : children) kill_by_pidfd(pidfd);
  wait_for_ends(children, Clock::now() + KILLED_CHILD_END_LIMIT);
}

// Nothing to end: no child, no path, no work, no child of the named programs. Then the stop is
// marked, so that nothing starts from now on.
bool marked_ending_with_nothing_to_end() {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  if (!registry.child_pidfds.empty() || !registry.paths.empty() || registry.work_in_progress != 0) {
    return false;
  }
  std::vector<int> named = children_running(registry.program_names);
  for (int pidfd : named) close(pidfd);
  if (!named.empty() || ending.exchange(true)) return false;
  for (auto* flag : registry.stop_flags) flag->exchange(true);
  return true;
}

// An exit() takes the clean end with its status; with nothing to end, the exit goes on as usual.
void end_at_exit(int status, void*) {
  if (marked_ending_with_nothing_to_end()) return;
  clean_up_and_exit_now(status);
}

// Never destroyed: threads may still use it while the process exits.
ExitRegistry& exit_registry() {
  static ExitRegistry* registry = [] {
    auto* created = new ExitRegistry;
    on_exit(end_at_exit, nullptr);
    return created;
  }();
  return *registry;
}

template <typename T>
void add(std::vector<T> ExitRegistry::*list, const T& value) {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  (registry.*list).push_back(value);
}

template <typename T>
void erase_one(std::vector<T> ExitRegistry::*list, const T& value) {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  std::vector<T>& values = registry.*list;
  auto found = std::find(values.begin(), values.end(), value);
  if (found != values.end()) values.erase(found);
}

}  // namespace

// A child that registers once the end has begun was started just before: it is killed at once.
void register_child(int pidfd) {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  registry.child_pidfds.push_back(pidfd);
  if (app_is_ending()) kill_by_pidfd(pidfd);
}

void forget_child(int pidfd) { erase_one(&ExitRegistry::child_pidfds, pidfd); }

void register_path(const std::filesystem::path& path) { add(&ExitRegistry::paths, path); }

void forget_path(const std::filesystem::path& path) { erase_one(&ExitRegistry::paths, path); }

void stop_at_exit(std::atomic<bool>& flag) { add(&ExitRegistry::stop_flags, &flag); }

void end_at_exit_children_running(const std::string& program_name) {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  auto& names = registry.program_names;
  if (std::find(names.begin(), names.end(), program_name) == names.end()) {
    names.push_back(program_name);
  }
}

WorkInProgress::WorkInProgress() {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  ++registry.work_in_progress;
}

WorkInProgress::~WorkInProgress() {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  --registry.work_in_progress;
  registry.work_ended.notify_all();
}

bool app_is_ending() { return ending.load(); }

void prepare_exit_clean_up() { exit_registry(); }

void clean_up_and_exit_now(int status) {
  if (ending.exchange(true)) {
    for (;;) pause();
  }
  ExitRegistry& registry = exit_registry();
  std::unique_lock lock(registry.mutex);
  for (auto* flag : registry.stop_flags) flag->exchange(true);
  for (int pidfd : registry.child_pidfds) kill_by_pidfd(pidfd);
  registry.work_ended.wait_for(lock, END_OF_WORK_LIMIT,
                               [&] { return registry.work_in_progress == 0; });
  lock.release();
  end_children_and_remove_paths(registry);
  end_children_running(registry.program_names);
  _exit(status);
}

}  // namespace platform
