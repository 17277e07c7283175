#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/events.h"
#include "shell/gtk/cross_thread_window.h"
#include "shell/gtk/emission_queue.h"

namespace shell::gtk {
namespace {

TEST(EventNames, AllowLettersDigitsAndSeparators) {
  for (const char* name : {"compression:progress", "folder-scan:progress", "a/b_c", "X9"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  for (const char* name : {"", "with space", "quote\"", "dot.name", "é"}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
}

TEST(EventListeners, DeliverOnlyListenedEventsInOrder) {
  EventListeners listeners;
  listeners.add("a:x", 1);
  listeners.add("a:x", 2);
  listeners.add("b:y", 3);
  listeners.add("a:x", 1);  // once only
  std::vector<Emission> batch = {{"a:x", "1"}, {"nobody", "2"}, {"b:y", R"({"k":[3]})"}};
  EXPECT_EQ(listeners.delivery_script(batch),
            R"(window.__shell.deliver([["a:x",[1,2],[1]],["b:y",[3],[{"k":[3]}]]]))");

  listeners.remove("a:x", 1);
  listeners.remove("b:y", 3);
  listeners.remove("never", 9);
  EXPECT_TRUE(listeners.has("a:x"));
  EXPECT_FALSE(listeners.has("b:y"));
  EXPECT_EQ(listeners.delivery_script(batch), R"(window.__shell.deliver([["a:x",[2],[1]]]))");

  listeners.clear();
  EXPECT_EQ(listeners.delivery_script(batch), "");
}

// A run of one event, also across events nobody listens to, is one entry; another event between
// starts a new one, so the order holds.
TEST(EventListeners, DeliverRunsOfOneEventAsOneEntry) {
  EventListeners listeners;
  listeners.add("p", 1);
  listeners.add("q", 2);
  std::vector<Emission> batch = {{"p", "1"}, {"p", "2"}, {"nobody", "0"}, {"p", "3"},
                                 {"q", "4"}, {"p", "5"}, {"p", "6"}};
  EXPECT_EQ(listeners.delivery_script(batch),
            R"(window.__shell.deliver([["p",[1],[1,2,3]],["q",[2],[4]],["p",[1],[5,6]]]))");
}

// The test thread plays the main thread: it turns the default main context by hand.
class EmissionQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_->attach([this](std::vector<Emission> batch) { batches_.push_back(std::move(batch)); });
  }
  void TearDown() override {
    queue_->detach();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  void turn_until_quiet() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::shared_ptr<EmissionQueue> queue_ = std::make_shared<EmissionQueue>();
  std::vector<std::vector<Emission>> batches_;
};

TEST_F(EmissionQueueTest, HandsEverythingSinceTheLastTurnOverInOneBatch) {
  for (int i = 0; i < 1000; ++i) queue_->push({"n", std::to_string(i)});
  EXPECT_TRUE(batches_.empty());
  turn_until_quiet();
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(batches_[0][i].payload, std::to_string(i));

  queue_->push({"n", "later"});
  turn_until_quiet();
  ASSERT_EQ(batches_.size(), 2u);
  EXPECT_EQ(batches_[1][0].payload, "later");
}

TEST_F(EmissionQueueTest, KeepsEachThreadsOrderAndLosesNothing) {
  constexpr int THREADS = 4;
  constexpr int EACH = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < EACH; ++i) queue_->push({"t" + std::to_string(t), std::to_string(i)});
    });
  }
  for (auto& thread : threads) thread.join();
  turn_until_quiet();
  std::vector<int> next(THREADS, 0);
  for (const auto& batch : batches_) {
    for (const auto& emission : batch) {
      int thread = emission.event[1] - '0';
      EXPECT_EQ(emission.payload, std::to_string(next[thread]));
      ++next[thread];
    }
  }
  EXPECT_EQ(next, std::vector<int>(THREADS, EACH));
}

TEST_F(EmissionQueueTest, DropsEmissionsOnceDetached) {
  queue_->push({"n", "1"});
  queue_->detach();
  turn_until_quiet();
  EXPECT_TRUE(batches_.empty());
}

TEST_F(EmissionQueueTest, WindowHandleChecksNameAndPayload) {
  CrossThreadWindow window("main", queue_);
  EXPECT_EQ(window.label(), "main");
  EXPECT_TRUE(window.emit("compression:progress", R"({"current":1})").ok());
  auto bad_name = window.emit("bad name", "1");
  ASSERT_FALSE(bad_name.ok());
  EXPECT_EQ(bad_name.error(), "invalid event name: bad name");
  auto bad_payload = window.emit("a:b", "{not json");
  ASSERT_FALSE(bad_payload.ok());
  EXPECT_EQ(bad_payload.error(), "the event payload is not valid JSON");
  turn_until_quiet();
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].size(), 1u);
  EXPECT_EQ(batches_[0][0].event, "compression:progress");
}

}  // namespace
}  // namespace shell::gtk
