#pragma once

#include "shell/core/context.h"

namespace lib {

using ContextBuilder = shell::Context (*)();

// Configures the shell, builds the context on its own thread, then runs the window. Returns when
// the application ends normally; a fatal start-up failure exits the process with code 101.
void run_app();

// run_app with the context made by another builder.
void run_app_with(ContextBuilder build_context);

// The process entry: runs the application and gives its exit code.
int app_entry();

}  // namespace lib
