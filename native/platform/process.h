#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/os_error.h"

namespace platform {

// How a child's standard output or standard error is connected.
enum class Stream { inherit, capture };

// What to start. The program is run directly with the arguments, never through a shell.
struct SpawnOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program itself
  Stream output = Stream::inherit;
  Stream error = Stream::inherit;
  // "NAME=value" entries that are added to the app's environment or replace its own.
  std::vector<std::string> extra_environment;
  // Descriptors of the app that the program keeps, under the same numbers; every other one is
  // closed at the exec.
  std::vector<int> kept_descriptors;
};

// How a child ended: its exit code, or the signal that ended it.
struct ExitStatus {
  std::optional<int> code;
  int signal = 0;

  bool success() const { return code == 0; }
};

// What a child run to its end left: its status and the bytes it wrote on the captured streams.
struct Output {
  ExitStatus status;
  std::string standard_output;
  std::string standard_error;
};

// Asked while a child runs whether it must be ended now. An empty one never asks for that.
using StopCondition = std::function<bool()>;

// The stop condition held while the child ran, and the child was killed.
struct Stopped {};

// Why a run gave no output: the system's error, or a stop.
using RunFailure = std::variant<OsError, Stopped>;

inline bool was_stopped(const RunFailure& failure) {
  return std::holds_alternative<Stopped>(failure);
}

// The longest time between two looks at a stop condition while a child runs: short enough that
// a stop ends the child within a second, kill and reaping included.
inline constexpr std::chrono::milliseconds STOP_POLL_INTERVAL{500};

// A started child process. Its standard input is always the null device. It starts with every
// signal at its default, except those the app was started with ignored, which stay ignored; and
// it is the kernel's first choice when memory runs out (oom_score_adj 1000).
//
// No child outlives the app: it is killed when the thread that started it ends (so the starting
// thread keeps it until it has ended), by the app's clean end, and when this object goes
// away while the child still runs (then it is also reaped, so it never stays a zombie).
class Child {
 public:
  // Fails with ECANCELED once the app's clean end has begun.
  static base::Result<Child, OsError> spawn(const SpawnOptions& options);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t id() const { return pid_; }

  // The status once the child has ended, nothing while it runs. Never blocks.
  base::Result<std::optional<ExitStatus>, OsError> try_wait();

  // Waits for the end for at most `timeout`, returning as soon as the child ends.
  base::Result<std::optional<ExitStatus>, OsError> wait_for(std::chrono::milliseconds timeout);

  // Waits for the end, however long it takes.
  base::Result<ExitStatus, OsError> wait();

  // Forced termination. Killing a child that has already ended is no error.
  base::Result<void, OsError> kill();

  // Reads the captured streams to their ends and waits for the end. The stop condition is asked
  // at once and then at least once per STOP_POLL_INTERVAL; when it holds, the child is killed.
  base::Result<Output, RunFailure> wait_with_output(const StopCondition& stop);

 private:
  Child() = default;
  void release();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int output_fd_ = -1;
  int error_fd_ = -1;
  std::optional<ExitStatus> status_;
};

// Runs the program to its end with standard output and standard error captured, unless the stop
// condition holds first (see Child::wait_with_output).
base::Result<Output, RunFailure> run_to_end(SpawnOptions options, const StopCondition& stop = {});

// Makes SIGTERM, SIGINT and SIGHUP end the app cleanly: on the first of them, whichever thread it
// lands on, a thread of its own runs the clean end (clean_up_and_exit_now) with exit status
// 128 + the signal's number; further ones change nothing. The hand-over acts only on what the
// handler noted. A signal that the app was started with ignored stays ignored, in the app and in
// its children, and is blocked in the threads started from then on, so that the programs that
// libraries start (WebKit's processes) do not get it either. The signals handed over are not
// blocked, so programs that libraries start get them as usual.
// Called first thing in main, after open_closed_standard_streams; when no pipe can be made for the
// hand-over, the signals keep their default action.
void end_cleanly_on_termination_signals();

}  // namespace platform
