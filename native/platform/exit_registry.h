#pragma once

#include <filesystem>

namespace platform {

// What the app cleans up when it ends, at a normal exit or on a termination signal: the live
// children, by their process descriptors, and the temporary paths. The registry is made at the
// first call of any of these.
void register_child(int pidfd);
void forget_child(int pidfd);
void register_path(const std::filesystem::path& path);
void forget_path(const std::filesystem::path& path);

// Makes the registry now, so that the clean-up is never the first to make it.
void prepare_exit_clean_up();

// Kills the live children, removes the temporary paths and ends the process at once with the
// status. Nothing registered behind the clean-up is left: the registry stays locked to the end.
[[noreturn]] void clean_up_and_exit_now(int status);

}  // namespace platform
