#pragma once

#include <functional>

namespace shell::gtk {

// Runs the work on the GTK main thread at a later turn of its main loop; callable from any thread.
// Works queued from one thread run in the order they were queued.
void run_on_main(std::function<void()> work);

// The same at the main loop's default priority, ahead of its idle work (the queued events, and
// whatever WebKit and GTK do when idle), which can hold idle sources back for a long time: for the
// answers that a page waits on. A work queued so may overtake one queued with run_on_main.
void run_on_main_soon(std::function<void()> work);

}  // namespace shell::gtk
