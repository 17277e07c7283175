/*
 * Starts ffmpeg for one encoding and watches it until it ends or a stop is requested, turning the
 * outcome into a CompressionError. run_ffmpeg resolves the program, appends the log level and
 * spawns the child. It then loops: try_wait, read the stop flag, and wait up to POLL_INTERVAL.
 * judge and stop turn an exit status or a stop into a failure. is_encoder_failure recognises
 * judge's failure by its exact text, which both share through ENCODER_FAILURE.
 */
#include "commands/tool_runner.h"

#include <iostream>
#include <string_view>
#include <utility>
#include <variant>

#include "commands/job_state.h"
#include "platform/process.h"

namespace commands {
namespace {

// Matched by value in is_encoder_failure, so this one constant keeps the two in step.
constexpr std::string_view ENCODER_FAILURE = "FFmpeg process failed";

// A successful status yields nothing; any other prints a banner to standard output and fails with
// ENCODER_FAILURE.
base::Result<void, CompressionError> judge(const platform::ExitStatus& status) {
  if (status.success()) return {};
  std::cout << "----------------- TRIGGERED ERROR --------------" << std::endl;
  return command_failure(std::string(ENCODER_FAILURE));
}

// Always answers stopped_by_user, whether or not the kill succeeded.
base::Result<void, CompressionError> stop(platform::Child& encoder) {
  std::cout << "---------------- COMPRESSION STOP CHILD --------------" << std::endl;
  encoder.kill();  // a failure to kill is no different for the caller
  return base::fail(stopped_by_user());
}

}  // namespace

bool is_encoder_failure(const CompressionError& error) {
  const auto* failed = std::get_if<CommandFailed>(&error);
  return failed != nullptr && failed->message == ENCODER_FAILURE;
}

CompressionError stopped_by_user() { return CommandFailed{"Compression stopped by user"}; }

base::Result<std::filesystem::path> resolve_ffmpeg_path(const shell::WindowHandle& window) {
  auto path = window->resolve_resource("resources/ffmpeg.exe");
  if (!path) return base::fail("Failed to resolve ffmpeg path: " + path.error());
  return std::move(path).value();
}

base::Result<void, CompressionError> run_ffmpeg(const shell::WindowHandle& window,
                                                std::vector<std::string> arguments,
                                                std::vector<int> kept_descriptors,
                                                const std::atomic<bool>& stop_requested) {
  auto program = resolve_ffmpeg_path(window);
  // An unresolvable program counts as a command failure, not an I/O failure.
  if (!program) return command_failure(program.error());
  arguments.push_back("-loglevel");
  arguments.push_back("error");

  platform::SpawnOptions encoding;
  encoding.program = program.value();
  encoding.arguments = std::move(arguments);
  encoding.kept_descriptors = std::move(kept_descriptors);
  auto started = platform::Child::spawn(encoding);
  if (!started) return io_failure(started.error());
  platform::Child encoder = std::move(started).value();

  for (;;) {
    // Empty while the encoder runs; holds its exit status once it has ended.
    auto ended = encoder.try_wait();
    if (!ended) return io_failure(ended.error());
    // Killed from outside while a stop was asked (the app's clean end): a stop, not a failure.
    if (ended.value() && !ended.value()->code && commands::stop_requested(stop_requested)) {
      return base::fail(stopped_by_user());
    }
    // Any end not taken as a stop is judged by its status, including a kill from outside when no
    // stop was requested.
    if (ended.value()) return judge(*ended.value());
    // The flag is read only after try_wait, so an encoder that has already ended is judged rather
    // than killed.
    if (commands::stop_requested(stop_requested)) return stop(encoder);
    // Returns as soon as the encoder ends, so its end is seen at once.
    auto waited = encoder.wait_for(POLL_INTERVAL);
    // A failed wait ends the loop as an I/O failure; otherwise the loop looks again.
    if (!waited) return io_failure(waited.error());
  }
}

}  // namespace commands
