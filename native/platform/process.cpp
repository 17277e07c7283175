#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/exit_registry.h"
#include "platform/pidfd.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace platform {
namespace {

// The write end of the pipe through which a termination signal wakes the signal thread.
int signal_pipe = -1;
// The first termination signal taken, 0 before: the signal thread acts on this alone, never on
// what it reads from the pipe.
std::atomic<int> taken_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs on whichever thread the signal lands on, so it only notes the number and wakes the thread.
void hand_over_signal(int number) {
  const int saved = errno;
  int none = 0;
  taken_signal.compare_exchange_strong(none, number);
  const unsigned char wake = 0;
  ssize_t ignored = write(signal_pipe, &wake, 1);
  (void)ignored;
  errno = saved;
}

// Waits for the first termination signal, then cleans up and ends the process.
void end_on_first_signal(int signals) {
  for (;;) {
    unsigned char wake = 0;
    ssize_t count = read(signals, &wake, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    if (int number = taken_signal.load(); number != 0) clean_up_and_exit_now(128 + number);
  }
}

// The signals that were ignored when this was first called, first thing in main: they stay
// ignored in the children.
const sigset_t& signals_ignored_at_start() {
  static const sigset_t ignored = [] {
    sigset_t found;
    sigemptyset(&found);
    for (int number = 1; number < NSIG; ++number) {
      struct sigaction current {};
      if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        sigaddset(&found, number);
      }
    }
    return found;
  }();
  return ignored;
}

// Hands the signal over, unless the app was started with it ignored (as a shell's background job
// or under nohup), which it then stays. Such a signal is also blocked from here on, in this thread
// and those it starts, so that the programs that libraries start do not get it either: GLib puts
// the hang-up, interrupt and termination signals back at their default in what it spawns (WebKit's
// own processes), but leaves the blocked ones blocked.
void hand_over_unless_ignored(int number) {
  if (sigismember(&signals_ignored_at_start(), number) == 1) {
    sigset_t ignored;
    sigemptyset(&ignored);
    sigaddset(&ignored, number);
    pthread_sigmask(SIG_BLOCK, &ignored, nullptr);
    return;
  }
  struct sigaction handing_over {};
  handing_over.sa_handler = hand_over_signal;
  handing_over.sa_flags = SA_RESTART;
  sigfillset(&handing_over.sa_mask);
  sigaction(number, &handing_over, nullptr);
}

// A file descriptor closed when it goes away.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }
  int take() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

base::Result<Pipe, OsError> make_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return base::fail(last_os_error());
  return Pipe{Fd(ends[0]), Fd(ends[1])};
}

bool has_name(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
         entry[name.size()] == '=';
}

// The app's environment with the extra entries added or put in place of the app's own.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& own) {
      return has_name(text, own.substr(0, own.find('=')));
    });
    if (!replaced) merged.emplace_back(text);
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child needs after the fork, prepared before it.
struct ChildPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  pid_t parent;
  int input;
  int output;  // -1: inherited
  int error;   // -1: inherited
  int status;  // receives errno when the program cannot be started
  const int* kept;
  std::size_t kept_count;
  const sigset_t* ignored_at_start;
};

// Puts back at its default every signal the app handles, and every one it ignores that it was
// not started with ignored (as a hang-up under nohup is). Async-signal-safe.
void reset_signal_dispositions(const sigset_t& ignored_at_start) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_DFL) continue;
    if (current.sa_handler == SIG_IGN && sigismember(&ignored_at_start, signal_number) == 1) {
      continue;
    }
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigaction(signal_number, &by_default, nullptr);
  }
}

// Makes the child the kernel's first choice when memory runs out, ahead of the app and its page.
// Async-signal-safe; where the score cannot be set, the child runs with the app's.
void go_first_on_memory_shortage() {
  int score = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
  if (score < 0) return;
  ssize_t ignored = write(score, "1000", 4);
  (void)ignored;
  close(score);
}

// Runs in the forked child: only async-signal-safe calls from here to the exec.
[[noreturn]] void become_program(const ChildPlan& plan) {
  auto fail = [&]() {
    int code = errno;
    ssize_t ignored = write(plan.status, &code, sizeof code);
    (void)ignored;
    _exit(127);
  };
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (getppid() != plan.parent) _exit(127);  // the app is already gone

  // Handlers too: a signal that comes before the exec must not run the app's own.
  reset_signal_dispositions(*plan.ignored_at_start);
  go_first_on_memory_shortage();

  if (dup2(plan.input, STDIN_FILENO) < 0) fail();
  if (plan.output >= 0 && dup2(plan.output, STDOUT_FILENO) < 0) fail();
  if (plan.error >= 0 && dup2(plan.error, STDERR_FILENO) < 0) fail();
  // Descriptors the app opened without close-on-exec do not reach the program.
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  for (std::size_t i = 0; i < plan.kept_count; ++i) {
    if (fcntl(plan.kept[i], F_SETFD, 0) != 0) fail();
  }

  execve(plan.program, plan.argv, plan.envp);
  fail();
  _exit(127);
}

ExitStatus status_from(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return ExitStatus{info.si_status, 0};
  return ExitStatus{std::nullopt, info.si_status};
}

// Reads what is there; false once the stream has ended.
base::Result<bool, OsError> read_available(int fd, std::string& into) {
  char buffer[65536];
  ssize_t count = read(fd, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    return base::fail(last_os_error());
  }
  into.append(buffer, static_cast<std::size_t>(count));
  return count > 0;
}

}  // namespace

base::Result<Child, OsError> Child::spawn(const SpawnOptions& options) {
  if (app_is_ending()) return base::fail(OsError{ECANCELED});
  std::string program = options.program.native();
  std::vector<std::string> argument_texts{program};
  argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv = null_terminated(argument_texts);
  std::vector<std::string> environment = merged_environment(options.extra_environment);
  std::vector<char*> envp = null_terminated(environment);

  Fd null_input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_input.get() < 0) return base::fail(last_os_error());
  Pipe output, error;
  if (options.output == Stream::capture) {
    auto made = make_pipe();
    if (!made) return base::fail(made.error());
    output = std::move(made).value();
  }
  if (options.error == Stream::capture) {
    auto made = make_pipe();
    if (!made) return base::fail(made.error());
    error = std::move(made).value();
  }
  auto status_pipe = make_pipe();
  if (!status_pipe) return base::fail(status_pipe.error());
  Pipe status = std::move(status_pipe).value();

  ChildPlan plan{program.c_str(),
                 argv.data(),
                 envp.data(),
                 getpid(),
                 null_input.get(),
                 output.write.get(),
                 error.write.get(),
                 status.write.get(),
                 options.kept_descriptors.data(),
                 options.kept_descriptors.size(),
                 &signals_ignored_at_start()};
  pid_t pid = fork();
  if (pid < 0) return base::fail(last_os_error());
  if (pid == 0) become_program(plan);

  Child child;
  child.pid_ = pid;
  child.pidfd_ = open_pidfd(pid);
  if (child.pidfd_ < 0) {
    OsError cause = last_os_error();
    ::kill(pid, SIGKILL);
    child.wait();
    return base::fail(cause);
  }
  register_child(child.pidfd_);
  child.output_fd_ = output.read.take();
  child.error_fd_ = error.read.take();

  // The status pipe closes at the exec; before that the child sends why it could not start.
  status.write = Fd();
  int start_error = 0;
  ssize_t count;
  do {
    count = read(status.read.get(), &start_error, sizeof start_error);
  } while (count < 0 && errno == EINTR);
  if (count == static_cast<ssize_t>(sizeof start_error)) {
    child.wait();
    return base::fail(OsError{start_error});
  }
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      error_fd_(std::exchange(other.error_fd_, -1)),
      status_(std::exchange(other.status_, std::nullopt)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    output_fd_ = std::exchange(other.output_fd_, -1);
    error_fd_ = std::exchange(other.error_fd_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

Child::~Child() { release(); }

void Child::release() {
  if (pid_ > 0 && !status_) {
    kill();
    wait();
  }
  if (pidfd_ >= 0) forget_child(pidfd_);
  for (int* fd : {&pidfd_, &output_fd_, &error_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  pid_ = -1;
}

base::Result<std::optional<ExitStatus>, OsError> Child::try_wait() {
  if (status_) return status_;
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0) {
    if (errno != EINTR) return base::fail(last_os_error());
  }
  if (info.si_pid == 0) return std::optional<ExitStatus>();
  status_ = status_from(info);
  return status_;
}

base::Result<std::optional<ExitStatus>, OsError> Child::wait_for(
    std::chrono::milliseconds timeout) {
  if (status_) return status_;
  pollfd end{pidfd_, POLLIN, 0};
  // An interrupted poll only ends the wait early; the caller looks again.
  if (poll(&end, 1, static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
    return base::fail(last_os_error());
  }
  return try_wait();
}

base::Result<ExitStatus, OsError> Child::wait() {
  if (status_) return *status_;
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED) != 0) {
    if (errno != EINTR) return base::fail(last_os_error());
  }
  status_ = status_from(info);
  return *status_;
}

base::Result<void, OsError> Child::kill() {
  if (status_) return {};
  if (kill_by_pidfd(pidfd_) != 0 && errno != ESRCH) {
    return base::fail(last_os_error());
  }
  return {};
}

base::Result<Output, RunFailure> Child::wait_with_output(const StopCondition& stop) {
  Output output;
  // The two streams and the child's end; a negative descriptor is no longer watched.
  pollfd watched[3] = {{output_fd_, POLLIN, 0}, {error_fd_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
  std::string* targets[2] = {&output.standard_output, &output.standard_error};
  const int timeout = stop ? static_cast<int>(STOP_POLL_INTERVAL.count()) : -1;
  while (watched[0].fd >= 0 || watched[1].fd >= 0 || watched[2].fd >= 0) {
    if (stop && stop()) {
      kill();
      wait();  // a killed child ends at once; its status does not matter
      return base::fail(Stopped{});
    }
    if (poll(watched, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_os_error());
    }
    for (int i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      auto more = read_available(watched[i].fd, *targets[i]);
      if (!more) return base::fail(more.error());
      if (!more.value()) watched[i].fd = -1;  // ended; closed with the child
    }
    if (watched[2].revents != 0) watched[2].fd = -1;  // the child has ended
  }
  auto status = wait();
  if (!status) return base::fail(status.error());
  output.status = status.value();
  return output;
}

base::Result<Output, RunFailure> run_to_end(SpawnOptions options, const StopCondition& stop) {
  options.output = Stream::capture;
  options.error = Stream::capture;
  auto child = Child::spawn(options);
  if (!child) return base::fail(child.error());
  return child.value().wait_with_output(stop);
}

void end_cleanly_on_termination_signals() {
  static std::once_flag started;
  std::call_once(started, [] {
    int ends[2];
    signals_ignored_at_start();
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    // A full pipe must never hold up the handler: one byte is enough.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    signal_pipe = ends[1];
    prepare_exit_clean_up();
    // The signal thread is started with the termination signals blocked, so no handler ever runs
    // on the thread that waits for what the handler writes: a runtime that defers handlers to the
    // end of the current call would otherwise wait for ever.
    sigset_t termination, previous;
    sigemptyset(&termination);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&termination, number);
    pthread_sigmask(SIG_BLOCK, &termination, &previous);
    std::thread(end_on_first_signal, ends[0]).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) hand_over_unless_ignored(number);
  });
}

}  // namespace platform
