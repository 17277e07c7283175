// Every test ends with the process-wide job state as a fresh process has it, so no test runs a
// job or settings that an earlier one stored.

#include <gtest/gtest.h>

#include "commands/job_state.h"

namespace {

class CleanJobState : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    commands::reset_job_state();
    commands::clear_stop_request(commands::scan_cancel_requested);
    commands::clear_stop_request(commands::compression_cancel_requested);
  }
};

const bool INSTALLED = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanJobState);
  return true;
}();

}  // namespace
