/*
 * Runs real engines with their worker threads and checks delay, order, removal and the default
 * poster. Each test has its own engine and an Inbox, whose Post is the poster and finds the Inbox
 * through the user value. The test thread blocks in WaitFor until enough messages have come in,
 * then reads them. Messages that must still be waiting when they are checked are due in an hour,
 * so those checks do not depend on timing.
 */
#include "commora/DelayPostMsg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Collects what the engine posts, with the time it arrived.
struct Inbox {
  struct Message {
    void* target;
    uint32_t msg;
    uint64_t wParam;
    int64_t lParam;
    Clock::time_point at;
  };
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Message> messages;

  // Runs on the engine's thread, hence the lock shared with WaitFor. It makes no call to the
  // engine, whose lock is held meanwhile.
  static int Post(void* target, uint32_t msg, uint64_t wParam, int64_t lParam, uint64_t user) {
    auto* self = reinterpret_cast<Inbox*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    self->messages.push_back({target, msg, wParam, lParam, Clock::now()});
    self->arrived.notify_all();
    return 1;
  }
  // Returns false after 30 seconds, so a lost message fails the test instead of hanging it.
  // Messages that came before the call count too, since the predicate is tested first.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(30), [&] { return messages.size() >= count; });
  }
  uint64_t User() { return reinterpret_cast<uint64_t>(this); }
};

int g_window;  // stands for a window: only its address is used
int g_other;

TEST(DelayPostMsg, AMessageArrivesAfterItsDelayWithItsValues) {
  CDelayPostMsgEngine engine;
  Inbox inbox;
  Clock::time_point posted = Clock::now();
  ASSERT_EQ(engine.DelayPostMsg(80, &g_window, &g_window, 0x504, 7, -3, &Inbox::Post, inbox.User()), 1);
  EXPECT_EQ(engine.HasDelayPostMsg(&g_window, &g_window, 0x504, 7, -3), 1);
  // One differing value, 8 for 7, is enough for no match.
  EXPECT_EQ(engine.HasDelayPostMsg(&g_window, &g_window, 0x504, 8, -3), 0);
  ASSERT_TRUE(inbox.WaitFor(1));
  const auto& m = inbox.messages[0];
  EXPECT_EQ(m.target, &g_window);
  EXPECT_EQ(m.msg, 0x504u);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, -3);
  EXPECT_GE(m.at - posted, std::chrono::milliseconds(80));
  // The item leaves the list before its poster runs, so it no longer waits once it has arrived.
  EXPECT_EQ(engine.HasDelayPostMsg(&g_window, &g_window, 0x504, 7, -3), 0);
  EXPECT_EQ(engine.GetPendingCount(), 0);
}

TEST(DelayPostMsg, MessagesGoOutByDueTimeThenInOrderGiven) {
  CDelayPostMsgEngine engine;
  Inbox inbox;
  // Given first but due in an hour: the later ones overtake it.
  engine.DelayPostMsg(3600000, &g_window, &g_window, 3, 0, 0, &Inbox::Post, inbox.User());
  // Both have no delay; the second's due time is equal or later, so 1 precedes 2 either way.
  engine.DelayPostMsg(0, &g_window, &g_window, 1, 0, 0, &Inbox::Post, inbox.User());
  engine.DelayPostMsg(0, &g_window, &g_window, 2, 0, 0, &Inbox::Post, inbox.User());
  ASSERT_TRUE(inbox.WaitFor(2));
  EXPECT_EQ(inbox.messages[0].msg, 1u);
  EXPECT_EQ(inbox.messages[1].msg, 2u);
  EXPECT_EQ(engine.HasDelayPostMsg(&g_window, &g_window, 3, 0, 0), 1);
}

TEST(DelayPostMsg, RemoveCancelsAWindowsWaitingMessagesOnly) {
  CDelayPostMsgEngine engine;
  Inbox inbox;
  // Due in an hour: removal is certain to come first.
  engine.DelayPostMsg(3600000, &g_window, &g_window, 0x504, 0, 0, &Inbox::Post, inbox.User());
  engine.DelayPostMsg(3600000, &g_window, &g_window, 0x503, 0, 0, &Inbox::Post, inbox.User());
  engine.DelayPostMsg(3600000, &g_other, &g_other, 0x504, 0, 0, &Inbox::Post, inbox.User());
  // Matches one of the three: 0x503 differs in message, the last in owner.
  EXPECT_EQ(engine.RemoveDelayPostMsg(&g_window, nullptr, 0x504), 1);
  EXPECT_EQ(engine.HasDelayPostMsg(&g_window, &g_window, 0x504, 0, 0), 0);
  EXPECT_EQ(engine.HasDelayPostMsg(&g_window, &g_window, 0x503, 0, 0), 1);
  // Without target and message the owner alone decides, which leaves only the 0x503 message to
  // remove.
  EXPECT_EQ(engine.RemoveDelayPostMsg(&g_window), 1);
  EXPECT_EQ(engine.GetPendingCount(), 1);
  EXPECT_EQ(engine.HasDelayPostMsg(&g_other, &g_other, 0x504, 0, 0), 1);
  // A message given after the removals still arrives, and alone.
  engine.DelayPostMsg(0, &g_window, &g_window, 0x505, 0, 0, &Inbox::Post, inbox.User());
  ASSERT_TRUE(inbox.WaitFor(1));
  // The other window's message is still an hour away, so it cannot add to the count.
  EXPECT_EQ(inbox.messages.size(), 1u);
  EXPECT_EQ(inbox.messages[0].msg, 0x505u);
}

TEST(DelayPostMsg, TheDefaultPosterTakesMessagesGivenWithoutOne) {
  CDelayPostMsgEngine engine;
  Inbox inbox;
  EXPECT_EQ(engine.DelayPostMsg(0, &g_window, nullptr, 1, 0, 0, nullptr, 0), 0) << "no target";
  EXPECT_EQ(engine.SetDefaultPoster(&Inbox::Post, inbox.User()), nullptr);
  // Owner and target differ here, which shows that the poster is given the target.
  engine.DelayPostMsg(0, &g_window, &g_other, 9, 0, 0, nullptr, 0);
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.messages[0].target, &g_other);
  // Hands back the poster installed above, and leaves the engine without a default.
  EXPECT_EQ(engine.SetDefaultPoster(nullptr, 0), &Inbox::Post);
}

}  // namespace
