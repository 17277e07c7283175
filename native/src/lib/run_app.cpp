/*
 * Starts the application. It registers both cancel flags to be raised at exit, configures the GTK
 * builder with five plug-ins and the command dispatcher, and builds the context on a thread with
 * its own stack size. It then hands that context to the builder's run. A start-up failure prints a
 * message and ends the process with code 101.
 */
#include "lib/run_app.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "commands/job_state.h"
#include "context/app_context.h"
#include "lib/dispatch.h"
#include "platform/exit_registry.h"
#include "platform/os_error.h"
#include "shell/gtk/builder.h"

namespace lib {
namespace {

// 8 * 1024 * 1024 = 8,388,608 bytes, the stack given to the context thread.
constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;
constexpr int FATAL_EXIT_CODE = 101;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  platform::clean_up_and_exit_now(FATAL_EXIT_CODE);
}

struct ContextThread {
  ContextBuilder build;
  std::optional<shell::Context> context;
};

// Any exception from build ends the whole process with _exit, so the thread returns only once the
// context is filled.
void* context_thread_body(void* argument) {
  auto* thread = static_cast<ContextThread*>(argument);
  pthread_setname_np(pthread_self(), "build-context");
  try {
    thread->context.emplace(thread->build());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "thread 'build-context' failed: %s\n", error.what());
    std::fprintf(stderr, "the generated Context failed during its creation\n");
    _exit(FATAL_EXIT_CODE);
  } catch (...) {
    std::fprintf(stderr, "thread 'build-context' failed\n");
    std::fprintf(stderr, "the generated Context failed during its creation\n");
    _exit(FATAL_EXIT_CODE);
  }
  return nullptr;
}

shell::Context build_context_on_own_thread(ContextBuilder build) {
  // Lives in this frame, which stays alive until pthread_join returns, so the thread may write
  // into it.
  ContextThread thread{build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK);
  pthread_t handle;
  int error = pthread_create(&handle, &attributes, context_thread_body, &thread);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    fatal("unable to create thread with 8MiB stack: " + platform::display_text({error}));
  }
  pthread_join(handle, nullptr);
  // The optional is engaged here, because a build that fails never returns to this point.
  return std::move(*thread.context);
}

}  // namespace

void stop_work_at_exit() {
  platform::stop_at_exit(commands::compression_cancel_requested);
  platform::stop_at_exit(commands::scan_cancel_requested);
}

void run_app_with(ContextBuilder build_context) {
  // Registered first, so a clean exit at any later point raises both flags.
  stop_work_at_exit();
  shell::gtk::Builder builder;
  builder.plugin(shell::gtk::fs_plugin())
      .plugin(shell::gtk::os_plugin())
      .plugin(shell::gtk::opener_plugin())
      .plugin(shell::gtk::dialog_plugin())
      .plugin(shell::gtk::shell_plugin())
      .invoke_handler(&dispatch_command);
  // The builder is configured before the context is built; run then takes both.
  auto context = build_context_on_own_thread(build_context);
  auto outcome = std::move(builder).run(std::move(context));
  if (!outcome) fatal("error while running the application: " + outcome.error());
}

void run_app() { run_app_with(&context::build_app_context); }

void app_entry() {
  run_app();
  platform::clean_up_and_exit_now(0);
}

}  // namespace lib
