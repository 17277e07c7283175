/*
 * Routes application commands from the shell. The two stop commands raise their cancel flag and
 * answer null at once. Four long-running commands move the invocation onto the shared task
 * runtime. Any other name is left untouched and reported as unhandled.
 */
#include "lib/dispatch.h"

#include <string_view>
#include <utility>

#include "commands/command_wrappers.h"
#include "commands/job_state.h"
#include "shell/core/task_runtime.h"

namespace lib {
namespace {

using AsyncCommand = void (*)(shell::Invocation invocation);

struct AsyncRow {
  std::string_view name;
  AsyncCommand wrapper;
};

constexpr AsyncRow ASYNC_COMMANDS[] = {
    {"scan_folder", commands::scan_folder},
    {"get_folder_size", commands::get_folder_size},
    {"setup_files_compression", commands::setup_files_compression},
    {"start_compression", commands::start_compression},
};

void answer_stop(shell::Invocation& invocation, std::atomic<bool>& flag) {
  commands::request_stop(flag);
  // Moving into a local consumes the caller's invocation, as the header promises for every handled
  // command, before the answer is sent.
  auto invocation_taken = std::move(invocation);
  invocation_taken.answer.resolve("null");
}

}  // namespace

bool dispatch_command(shell::Invocation& invocation) {
  const std::string_view name = invocation.command;
  if (name == "stop_folder_scan") {
    answer_stop(invocation, commands::scan_cancel_requested);
    return true;
  }
  if (name == "stop_compression") {
    answer_stop(invocation, commands::compression_cancel_requested);
    return true;
  }
  for (const auto& row : ASYNC_COMMANDS) {
    if (name != row.name) continue;
    // Keeping the taken invocation behind a shared pointer keeps the lambda copyable whatever
    // Invocation's own copy rules are.
    shell::TaskRuntime::shared().spawn(
        [wrapper = row.wrapper, taken = std::make_shared<shell::Invocation>(
                                    std::move(invocation))] { wrapper(std::move(*taken)); });
    return true;
  }
  return false;
}

}  // namespace lib
