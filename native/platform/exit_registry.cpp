#include "platform/exit_registry.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/pidfd.h"

namespace platform {
namespace {

struct ExitRegistry {
  std::mutex mutex;
  std::vector<int> child_pidfds;
  std::vector<std::filesystem::path> paths;
};

ExitRegistry& exit_registry();

// With the registry's lock held.
void end_children_and_remove_paths(ExitRegistry& registry) {
  for (int pidfd : registry.child_pidfds) kill_by_pidfd(pidfd);
  // A killed child may still be finishing a system call: let it die before its files go.
  for (int pidfd : registry.child_pidfds) {
    pollfd end{pidfd, POLLIN, 0};
    poll(&end, 1, 1000);
  }
  for (const auto& path : registry.paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  registry.paths.clear();
}

void clean_up_at_exit() {
  ExitRegistry& registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  end_children_and_remove_paths(registry);
}

// Never destroyed: threads may still use it while the process exits.
ExitRegistry& exit_registry() {
  static ExitRegistry* registry = [] {
    auto* created = new ExitRegistry;
    std::atexit(clean_up_at_exit);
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

void register_child(int pidfd) { add(&ExitRegistry::child_pidfds, pidfd); }

void forget_child(int pidfd) { erase_one(&ExitRegistry::child_pidfds, pidfd); }

void register_path(const std::filesystem::path& path) { add(&ExitRegistry::paths, path); }

void forget_path(const std::filesystem::path& path) { erase_one(&ExitRegistry::paths, path); }

void prepare_exit_clean_up() { exit_registry(); }

void clean_up_and_exit_now(int status) {
  ExitRegistry& registry = exit_registry();
  registry.mutex.lock();
  end_children_and_remove_paths(registry);
  _exit(status);
}

}  // namespace platform
