#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <utility>

namespace shell::gtk {
namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void release(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

// An idle source, not g_main_context_invoke: the latter runs the work at once on the calling
// thread while the main loop is not yet running.
void run_on_main(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_once, new std::function<void()>(std::move(work)),
                  release);
}

void run_on_main_soon(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                  release);
}

}  // namespace shell::gtk
