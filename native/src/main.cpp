#include "lib/run_app.h"
#include "platform/process.h"
#include "platform/standard_streams.h"

// The standard streams are reopened and termination signals are set up before any app code runs;
// app_entry never returns.
int main() {
  platform::open_closed_standard_streams();
  platform::end_cleanly_on_termination_signals();
  lib::app_entry();
}
