/*
 * Checks how events and command answers travel from any thread to the page. EmissionQueue collects
 * pushes from any thread and hands everything queued to the attached handler as one batch when the
 * GLib default main context turns. CrossThreadWindow checks an event's name and payload before
 * pushing it. EventListeners turns a batch into one window.__shell.deliver(...) script for the
 * listeners registered per event, dropping answers meant for another load of the page.
 */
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

// std::get throws if the delivery is an Answer; the tests that call this only push emissions.
const std::string& payload_of(const Delivery& delivery) {
  return std::get<Emission>(delivery).payload;
}

// Letters, digits, ':', '-', '/' and '_' are accepted; empty names, spaces, quotes, dots and
// non-ASCII letters are not.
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
  std::vector<Delivery> batch = {Emission{"a:x", "1"}, Emission{"nobody", "2"},
                                 Emission{"b:y", R"({"k":[3]})"}};
  // Each entry is [event, listener ids, payloads]. Payloads go in as raw JSON, ids keep the order
  // they were added in, and the event nobody listens to is left out.
  EXPECT_EQ(listeners.delivery_script(batch, 0),
            R"(window.__shell.deliver([["a:x",[1,2],[1]],["b:y",[3],[{"k":[3]}]]]))");

  listeners.remove("a:x", 1);
  listeners.remove("b:y", 3);
  // Removing a pair that was never added changes nothing; removing an event's last listener makes
  // has() false.
  listeners.remove("never", 9);
  EXPECT_TRUE(listeners.has("a:x"));
  EXPECT_FALSE(listeners.has("b:y"));
  EXPECT_EQ(listeners.delivery_script(batch, 0), R"(window.__shell.deliver([["a:x",[2],[1]]]))");

  listeners.clear();
  // With no listeners the script is empty text, not a deliver call with an empty list.
  EXPECT_EQ(listeners.delivery_script(batch, 0), "");
}

// A run of one event, also across events nobody listens to, is one entry; another event between
// starts a new one, so the order holds.
TEST(EventListeners, DeliverRunsOfOneEventAsOneEntry) {
  EventListeners listeners;
  listeners.add("p", 1);
  listeners.add("q", 2);
  std::vector<Delivery> batch;
  for (auto [event, payload] : {std::pair{"p", "1"},
                                {"p", "2"},
                                {"nobody", "0"},
                                {"p", "3"},
                                {"q", "4"},
                                {"p", "5"},
                                {"p", "6"}})
    batch.push_back(Emission{event, payload});
  // The "nobody" emission is dropped without splitting the first run of p, so 1, 2 and 3 share one
  // entry. The q between them splits 5 and 6 into a second p entry.
  EXPECT_EQ(listeners.delivery_script(batch, 0),
            R"(window.__shell.deliver([["p",[1],[1,2,3]],["q",[2],[4]],["p",[1],[5,6]]]))");
}

// Answers go between the events in the order they came, as JSON text in a string that the page
// reads with JSON.parse; an answer to an earlier load of the page is dropped.
TEST(EventListeners, DeliverAnswersOfTheDocumentInOrderWithEvents) {
  const std::string SEPARATOR = "\u2028";  // stays as it is: a JavaScript string may hold it
  EventListeners listeners;
  listeners.add("p", 1);
  std::vector<Delivery> batch = {
      Emission{"p", "1"},
      Answer{4, 7, Outcome::Resolve, R"({"name":"a \"b\")" + SEPARATOR + R"(é"})"},
      Emission{"p", "2"},
      Answer{3, 8, Outcome::Resolve, "null"},
      Emission{"p", "3"},
      Answer{4, 9, Outcome::Reject, R"("Command nope not found")"},
  };
  // An answer entry is [call, true for Resolve or false for Reject, the answer's JSON text as a
  // string]. The second argument is the current document and is compared with the answer's first
  // field. So Answer{3,...} is dropped here, and the p emissions 2 and 3 merge across it.
  EXPECT_EQ(listeners.delivery_script(batch, 4),
            R"(window.__shell.deliver([["p",[1],[1]],[7,true,"{\"name\":\"a \\\"b\\\")" +
                SEPARATOR +
                R"(é\"}"],)"
                R"(["p",[1],[2,3]],[9,false,"\"Command nope not found\""]]))");
  // A batch left with nothing to deliver gives empty text.
  EXPECT_EQ(listeners.delivery_script({batch[3]}, 4), "");
  EXPECT_EQ(listeners.delivery_script({batch[3]}, 3),
            R"(window.__shell.deliver([[8,true,"null"]]))");
}

// The test thread plays the main thread: it turns the default main context by hand.
class EmissionQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every handed-over batch is kept, so tests can check how the pushes were grouped.
    queue_->attach([this](std::vector<Delivery> batch) { batches_.push_back(std::move(batch)); });
  }
  void TearDown() override {
    // Detaching first means sources still pending on the shared default context find no handler,
    // and draining them leaves none to run during a later test.
    queue_->detach();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  void turn_until_quiet() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // The queue is held in a shared pointer because CrossThreadWindow takes a std::shared_ptr to it.
  std::shared_ptr<EmissionQueue> queue_ = std::make_shared<EmissionQueue>();
  std::vector<std::vector<Delivery>> batches_;
};

TEST_F(EmissionQueueTest, HandsEverythingSinceTheLastTurnOverInOneBatch) {
  for (int i = 0; i < 1000; ++i) queue_->push(Emission{"n", std::to_string(i)});
  // Pushing alone delivers nothing; the batch waits for the main context to turn.
  EXPECT_TRUE(batches_.empty());
  turn_until_quiet();
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(payload_of(batches_[0][i]), std::to_string(i));

  queue_->push(Emission{"n", "later"});
  turn_until_quiet();
  ASSERT_EQ(batches_.size(), 2u);
  EXPECT_EQ(payload_of(batches_[1][0]), "later");
}

TEST_F(EmissionQueueTest, KeepsEachThreadsOrderAndLosesNothing) {
  constexpr int THREADS = 4;
  constexpr int EACH = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < EACH; ++i)
        queue_->push(Emission{"t" + std::to_string(t), std::to_string(i)});
    });
  }
  for (auto& thread : threads) thread.join();
  turn_until_quiet();
  std::vector<int> next(THREADS, 0);
  for (const auto& batch : batches_) {
    for (const auto& delivery : batch) {
      const auto& emission = std::get<Emission>(delivery);
      // Event names are "t0" to "t3", so the second character is the thread's index; this holds
      // only while THREADS is at most 10.
      int thread = emission.event[1] - '0';
      // Batches may split anywhere and threads interleave, but each thread's payloads must arrive
      // in its own push order.
      EXPECT_EQ(emission.payload, std::to_string(next[thread]));
      ++next[thread];
    }
  }
  // Every thread's counter reaching EACH means no push was lost.
  EXPECT_EQ(next, std::vector<int>(THREADS, EACH));
}

// An answer is handed over ahead of the loop's idle work, with the events queued before it.
TEST_F(EmissionQueueTest, HandsAnAnswerOverAheadOfIdleWork) {
  bool idle_ran = false;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer ran) {
        *static_cast<bool*>(ran) = true;
        return G_SOURCE_REMOVE;
      },
      &idle_ran, nullptr);
  queue_->push(Emission{"n", "before"});
  queue_->push(Answer{0, 1, Outcome::Resolve, "null"});
  // One iteration dispatches only the highest-priority ready sources, so the batch is handed over
  // here and the idle source, at G_PRIORITY_DEFAULT_IDLE, is not run.
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(idle_ran);
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].size(), 2u);
  EXPECT_EQ(payload_of(batches_[0][0]), "before");
  EXPECT_EQ(std::get<Answer>(batches_[0][1]).call, 1u);
  turn_until_quiet();
  EXPECT_TRUE(idle_ran);
  // The answer went in the same batch as the earlier emission, so no second batch follows.
  EXPECT_EQ(batches_.size(), 1u);
}

TEST_F(EmissionQueueTest, DropsEmissionsOnceDetached) {
  queue_->push(Emission{"n", "1"});
  // Detaching drops what was pushed but not yet handed over.
  queue_->detach();
  turn_until_quiet();
  EXPECT_TRUE(batches_.empty());
}

TEST_F(EmissionQueueTest, WindowHandleChecksNameAndPayload) {
  CrossThreadWindow window("main", queue_);
  EXPECT_EQ(window.label(), "main");
  EXPECT_TRUE(window.emit("compression:progress", R"({"current":1})").ok());
  // Rejected emissions return an error and are not queued, so only the first emit reaches the
  // batch.
  auto bad_name = window.emit("bad name", "1");
  ASSERT_FALSE(bad_name.ok());
  EXPECT_EQ(bad_name.error(), "invalid event name: bad name");
  auto bad_payload = window.emit("a:b", "{not json");
  ASSERT_FALSE(bad_payload.ok());
  EXPECT_EQ(bad_payload.error(), "the event payload is not valid JSON");
  turn_until_quiet();
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].size(), 1u);
  EXPECT_EQ(std::get<Emission>(batches_[0][0]).event, "compression:progress");
}

}  // namespace
}  // namespace shell::gtk
