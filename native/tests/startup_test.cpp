/*
 * Runs the application start inside death-test children. A failing context builder must run on a
 * thread named build-context with an 8 MiB (8388608-byte) stack, then end with exit code 101 and a
 * failure notice. A start with no display must exit 101 after the run failure line.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "lib/run_app.h"

namespace {

// Reports the thread it runs on, then fails as a broken configuration would.
shell::Context failing_context_builder() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t stack = 0;
  pthread_attr_getstacksize(&attributes, &stack);
  pthread_attr_destroy(&attributes);
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  std::fprintf(stderr, "builder on '%s' with stack %zu\n", name, stack);
  throw std::runtime_error("configuration broken");
}

// Clearing both variables in the child leaves the window toolkit no display to open.
void without_display() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

class StartupDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style runs each death test in a freshly started copy of the test binary instead
  // of a plain fork.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupDeathTest, FailingContextBuildGivesTheNoticeAndExit101WithoutAWindow) {
  EXPECT_EXIT(
      {
        without_display();
        lib::run_app_with(&failing_context_builder);
      },
      ::testing::ExitedWithCode(101),
      "builder on 'build-context' with stack 8388608\n"
      "(.|\n)*the generated Context failed during its creation\n$");
}

TEST_F(StartupDeathTest, NoDisplayGivesTheRunFailureLineAndExit101) {
  EXPECT_EXIT(
      {
        without_display();
        lib::run_app();
      },
      ::testing::ExitedWithCode(101), "error while running the application: .+\n$");
}

}  // namespace
