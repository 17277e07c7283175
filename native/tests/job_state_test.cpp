/*
 * Exercises the named, lock-guarded value slots that hold the pending job and the current
 * settings. A slot hands out whole copies, takes whole replacements, or runs a piece of work on
 * its value under its lock. When that work throws, the exception passes through unchanged, but the
 * slot is marked failed for good. From then on, every access from any thread throws a
 * runtime_error naming the slot, while other slots keep working. The tests also cover
 * reset_job_state, the list returned by image_extensions (which is printed once on first use) and
 * the stop flags; two of them run in a child process so the process-wide state starts untouched.
 */
#include "commands/job_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using commands::CompressionSettings;
using commands::JobFile;
using commands::LockedSlot;
using commands::PendingJob;

// Two file entries, so a count taken under the lock must come out as 2.
const PendingJob JOB{"/tmp/out",
                     {{"/tmp/a.jpg", "/tmp/out/a.jpg", 10, false, false},
                      {"/tmp/b.mp4", "/tmp/out/b.mp4", 20, true, true}}};

// Runs take and returns the text of a runtime_error it throws, or "(no failure)" if it returns
// normally; any other exception type passes straight through.
std::string failure_message(const std::function<void()>& take) {
  try {
    take();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(no failure)";
}

TEST(JobState, SlotsStartEmptyAndWithDefaults) {
  EXPECT_EQ(commands::init_pending_job().copy(), std::nullopt);
  EXPECT_EQ(commands::init_current_settings().copy(), commands::default_compression_settings());
}

TEST(JobState, ReplaceAndCopyWholeValues) {
  LockedSlot<std::optional<PendingJob>> slot("pending_job", std::nullopt);
  slot.replace(JOB);
  EXPECT_EQ(slot.copy(), JOB);
  // Asking twice shows copy reads the value without moving it out of the slot.
  EXPECT_EQ(slot.copy(), JOB) << "a copy leaves the content in place";
  const auto files =
      slot.with_lock([](std::optional<PendingJob>& job) { return job->files.size(); });
  EXPECT_EQ(files, 2u);
}

TEST(JobState, HolderThatThrowsLeavesTheLockFailed) {
  LockedSlot<std::optional<PendingJob>> jobs("pending_job", std::nullopt);
  LockedSlot<CompressionSettings> settings("current_settings", {"good", "original", "fast"});

  // The assignment happens before the throw, and the original logic_error reaches the caller
  // rather than being turned into a runtime_error.
  EXPECT_THROW(jobs.with_lock([](std::optional<PendingJob>& job) {
    job = JOB;
    throw std::logic_error("body failed");
  }),
               std::logic_error);

  const std::string expected =
      "the lock of pending_job was found failed: an earlier holder ended abnormally";
  // Copy, replace and with_lock all refuse alike, with a message built from the name given to the
  // constructor.
  EXPECT_EQ(failure_message([&] { jobs.copy(); }), expected);
  EXPECT_EQ(failure_message([&] { jobs.replace(std::nullopt); }), expected);
  bool ran = false;
  EXPECT_EQ(failure_message([&] { jobs.with_lock([&](auto&) { ran = true; }); }), expected);
  EXPECT_FALSE(ran) << "a taker of a failed lock never runs its work";

  std::string from_other_thread;
  // A thread that never touched the slot before still finds the mark.
  std::thread([&] { from_other_thread = failure_message([&] { jobs.copy(); }); }).join();
  EXPECT_EQ(from_other_thread, expected) << "the mark is seen by every thread";

  // The settings slot has a lock of its own, so it still takes and gives values.
  settings.replace({"best", "reduced", "ultra-fast"});
  EXPECT_EQ(settings.copy(), (CompressionSettings{"best", "reduced", "ultra-fast"}));
}

TEST(JobState, TakersThatFailDoNotFailTheLockFurther) {
  LockedSlot<int> slot("counter", 0);
  // The explicit int return type is needed because the lambda body only throws; with_lock rethrows
  // the runtime_error and leaves the slot failed.
  EXPECT_THROW(slot.with_lock([](int&) -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
  std::vector<std::thread> takers;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i) {
    takers.emplace_back([&] {
      try {
        slot.copy();
      } catch (const std::runtime_error&) {
        ++failures;
      }
    });
  }
  for (auto& taker : takers) taker.join();
  // Eight concurrent copies each get the runtime_error; none blocks, and none gets through.
  EXPECT_EQ(failures.load(), 8);
}

TEST(JobState, ResetEmptiesTheJobAndRestoresDefaults) {
  // These are the process-wide slots, so this test leaves them at their reset values for the tests
  // after it.
  commands::pending_job().replace(JOB);
  commands::current_settings().replace({"best", "original", "ultra-fast"});
  commands::reset_job_state();
  EXPECT_EQ(commands::pending_job().copy(), std::nullopt);
  EXPECT_EQ(commands::current_settings().copy(), commands::default_compression_settings());
}

// Runs in a fresh process: the global job lock is left failed there.
void reset_with_failed_job_lock() {
  // Non-default settings, so the child can tell whether reset touched them.
  commands::current_settings().replace({"best", "original", "ultra-fast"});
  try {
    commands::pending_job().with_lock([](auto&) { throw std::runtime_error("holder failed"); });
  } catch (const std::runtime_error&) {
  }
  bool reset_failed = false;
  try {
    // With the job slot failed, reset throws; the message goes to stderr, where EXPECT_EXIT
    // matches it.
    commands::reset_job_state();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    reset_failed = true;
  }
  const bool settings_kept =
      commands::current_settings().copy() == CompressionSettings{"best", "original", "ultra-fast"};
  // Exit code 0 only when reset threw and the settings still hold the non-defaults, which shows
  // reset stops at the job slot before it reaches the settings.
  std::exit(reset_failed && settings_kept ? 0 : 1);
}

TEST(JobStateDeathTest, ResetStopsAtAFailedJobLockAndKeepsTheSettings) {
  // Under the threadsafe style, googletest re-runs the test binary for the child, so the global
  // slots in it have never been used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reset_with_failed_job_lock(), ::testing::ExitedWithCode(0),
              "the lock of pending_job was found failed");
}

// Runs in a fresh process, where the list has not been used yet.
void first_use_from_many_threads() {
  // The OS line is checked from stdout.
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  std::vector<const std::vector<std::string>*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Eight threads race to make the first call and record which list object each one got back.
    threads.emplace_back([&seen, i] { seen[i] = &commands::image_extensions(); });
  }
  for (auto& thread : threads) thread.join();
  // A call after the race must print nothing more.
  commands::image_extensions();
  const std::string output = testing::internal::GetCapturedStdout();
  // Brackets around the captured text let the death test's pattern check that it is exactly one
  // line.
  std::fprintf(stderr, "[%s]\n", output.c_str());

  const std::vector<std::string> expected{"jpg", "jpeg", "png", "webp"};
  bool same_list = true;
  // Every thread must have received the same object, holding the four expected extensions.
  for (const auto* list : seen) same_list = same_list && list == seen[0] && *list == expected;
  std::exit(output == "The OS is linux\n" && same_list ? 0 : 1);
}

TEST(JobStateDeathTest, OsLineIsWrittenOnceAtFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(first_use_from_many_threads(), ::testing::ExitedWithCode(0),
              "\\[The OS is linux\n\\]");
}

TEST(JobState, StopFlags) {
  std::atomic<bool> flag{false};
  EXPECT_FALSE(commands::stop_requested(flag));
  // Requesting twice leaves the flag set, just as once does.
  commands::request_stop(flag);
  commands::request_stop(flag);
  EXPECT_TRUE(commands::stop_requested(flag));
  EXPECT_TRUE(commands::stop_requested(flag)) << "a read never clears";
  commands::clear_stop_request(flag);
  EXPECT_FALSE(commands::stop_requested(flag));
}

}  // namespace
