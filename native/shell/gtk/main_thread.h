#pragma once

#include <functional>

namespace shell::gtk {

// Runs the work on the GTK main thread at a later turn of its main loop; callable from any thread.
// Works queued from one thread run in the order they were queued.
void run_on_main(std::function<void()> work);

}  // namespace shell::gtk
