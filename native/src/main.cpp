#include "lib/run_app.h"
#include "platform/process.h"

int main() {
  platform::end_cleanly_on_termination_signals();
  lib::app_entry();
}
