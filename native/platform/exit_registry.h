#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace platform {

// What the app cleans up when it ends, by its one clean end (clean_up_and_exit_now): the live
// children, by their process descriptors, and the temporary paths. The registry is made at the
// first call of any of these; from then on an exit() of the process takes the clean end too, with
// the exit's status (with nothing to end, it only marks the end and the exit goes on as usual).
void register_child(int pidfd);
void forget_child(int pidfd);
void register_path(const std::filesystem::path& path);
void forget_path(const std::filesystem::path& path);

// A flag that the clean end sets first, so that the work watching it stops.
void stop_at_exit(std::atomic<bool>& flag);

// Children of the app that run a program of this name (the last part of its path) and were not
// started through Child, such as a library's helper processes: the clean end gives them a moment
// to end by themselves, then kills them.
void end_at_exit_children_running(const std::string& program_name);

// Held while a body of work runs that the clean end waits for (for at most END_OF_WORK_LIMIT).
class WorkInProgress {
 public:
  WorkInProgress();
  ~WorkInProgress();
  WorkInProgress(const WorkInProgress&) = delete;
  WorkInProgress& operator=(const WorkInProgress&) = delete;
};

// How long the clean end waits for the work in progress to notice the stop and end.
inline constexpr std::chrono::seconds END_OF_WORK_LIMIT{3};
// How long it lets the children of end_at_exit_children_running end by themselves.
inline constexpr std::chrono::milliseconds CHILD_PROGRAM_GRACE{500};

// Whether the clean end has begun: from then on no child is started.
bool app_is_ending();

// Makes the registry now, so that the clean-up is never the first to make it.
void prepare_exit_clean_up();

// The clean end of the app, whatever ends it. In this order: sets the stop flags, kills the live
// children, waits for the work in progress to end (at most END_OF_WORK_LIMIT), kills what still
// lives and removes the temporary paths, ends the children of the named programs, and ends the
// process at once with the status. Nothing registered behind the clean-up is left: the registry
// stays locked to the end. A second caller waits for the first one's exit.
[[noreturn]] void clean_up_and_exit_now(int status);

}  // namespace platform
