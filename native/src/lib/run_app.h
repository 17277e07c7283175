#pragma once

#include "shell/core/context.h"

namespace lib {

using ContextBuilder = shell::Context (*)();

// Configures the shell, builds the context on its own thread, then runs the window. Returns when
// the application ends normally; a fatal start-up failure ends the process cleanly with code 101.
void run_app();

// run_app with the context made by another builder.
void run_app_with(ContextBuilder build_context);

// The app's clean end stops the compression and the folder scan first.
void stop_work_at_exit();

// The process entry: runs the application, then ends the process cleanly with code 0 (the window
// closed, or the automation session closed the view).
[[noreturn]] void app_entry();

}  // namespace lib
