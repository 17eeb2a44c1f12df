/*
 * Drives real queues through their policies and checks four outcomes: what MakeRoomLocked returns,
 * what stays queued, the in-flight count and the captured log lines. Small helpers build a policy,
 * fill a lane with stamped items and take the queue lock around a call. Where a call should block,
 * it runs on a second thread while the test thread plays the consumer: it takes items, signals or
 * stops the queue, then collects the result. Queues start with Open, and the time stamps are set
 * by hand, so a span needs no real waiting.
 */
#include "procyra/flow/FollowQueue.h"

#include "commora/BaseTime.h"
#include "procyra/flow/PipelineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using pipeline_test::LogCapture;

constexpr const char* kText = "%s: behind, %llu\r\n";

// The parameters follow the tests' needs, not the record's order: eitherOrder comes last here but
// third in the record. Unless a test says otherwise, replay keeps everything and overflow lines
// are 1000 ms apart.
tagFOLLOW_QUEUE_POLICY Policy(int maxItems, int maxSpanMs, int capItems, uint64_t maxBytes, int live,
                              int replay = FOLLOW_QUEUE_KEEP, uint32_t stepMs = 0, int eitherOrder = 0) {
  return {maxItems, maxSpanMs, eitherOrder, capItems, maxBytes, live, replay, stepMs, 1000, kText};
}

// Queues count items of bytes each into lane, stamped base + i * stepMs.
void Fill(CFollowQueue& queue, int count, int stepMs, int bytes = 4, int lane = 0) {
  // Only the number of bytes matters to these tests; the content is filler that they do not
  // compare.
  const std::vector<unsigned char> data(static_cast<size_t>(bytes), 0x5a);
  const uint32_t base = MS_GetTime() + 100000;
  CAutoBaseLock guard(queue.GetLock());
  for (int i = 0; i < count; ++i) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(uint64_t(i + 1), 0, lane, data.data(), bytes);
    // A negative step wraps when converted to uint32_t, and the addition wraps it back: i = 3 at
    // -200 ms gives base - 600. Starting 100000 ms ahead leaves room to go back even when the
    // clock has just started.
    item->time = base + static_cast<uint32_t>(i * stepMs);
    // Items go in without MakeRoomLocked, so a test can fill a lane past its limits and no fill
    // ever waits.
    queue.AddLocked(item, lane);
  }
}

// The guard lives in this helper, but a wait for room gives the lock up meanwhile. That is why the
// test thread can inspect and empty the queue while a call is pending.
int MakeRoom(CFollowQueue& queue, bool replaying, int lane = 0) {
  CAutoBaseLock guard(queue.GetLock());
  return queue.MakeRoomLocked("Owner", replaying, lane);
}

int Queued(CFollowQueue& queue) {
  CAutoBaseLock guard(queue.GetLock());
  return queue.GetQueuedCountLocked();
}

// Whether a call running on another thread is still waiting after a moment.
bool StillWaiting(std::future<int>& call) {
  // A call that has ended makes wait_for return ready at once; one that blocks costs the full 100
  // ms.
  return call.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

TEST(FollowQueue, EachLimitMarksALaneBehindAndALiveDropReleasesEveryItem) {
  // The cases sit on both sides of each limit. Four items 200 ms apart exceed 3 items and span 3 *
  // 200 = 600 ms, above 500; three items spanning 1000 ms fail the count. Three items of 34 bytes
  // make 102: past a limit of 100, but not past 102. The byte case expects the limit in its line,
  // not the item count.
  struct Case {
    const char* name;
    tagFOLLOW_QUEUE_POLICY policy;
    int items, stepMs, bytes;
    bool behind;
    const char* line;  // the overflow line when behind
  } cases[] = {
      {"four items spanning 600 ms", Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP), 4, 200, 4, true, "Owner: behind, 4\r\n"},
      {"three items spanning 1000 ms", Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP), 3, 500, 4, false, nullptr},
      {"four items within 300 ms", Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP), 4, 100, 4, false, nullptr},
      {"stamps going back 600 ms", Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP), 4, -200, 4, false, nullptr},
      {"going back, either order counts", Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP, FOLLOW_QUEUE_KEEP, 0, 1), 4, -200, 4,
       true, "Owner: behind, 4\r\n"},
      {"a full lane within a moment", Policy(3, 500, 8, 0, FOLLOW_QUEUE_DROP), 8, 0, 4, true, "Owner: behind, 8\r\n"},
      {"one short of the cap", Policy(3, 500, 8, 0, FOLLOW_QUEUE_DROP), 7, 0, 4, false, nullptr},
      {"bytes past the limit", Policy(-1, 0, 0, 100, FOLLOW_QUEUE_DROP), 3, 1000, 34, true, "Owner: behind, 100\r\n"},
      {"bytes at the limit", Policy(-1, 0, 0, 102, FOLLOW_QUEUE_DROP), 3, 1000, 34, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    CFollowQueue queue(c.policy);
    queue.Open();
    Fill(queue, c.items, c.stepMs, c.bytes);
    EXPECT_EQ(MakeRoom(queue, false), c.behind ? FOLLOW_ROOM_DROPPED : FOLLOW_ROOM_OK);
    EXPECT_EQ(Queued(queue), c.behind ? 0 : c.items);
    EXPECT_EQ(queue.GetInFlight(), c.behind ? 0 : c.items);
    EXPECT_EQ(log.Count("behind"), c.behind ? 1 : 0);
    if (c.line) {
      EXPECT_EQ(log.CountExact(c.line), 1);
    }
    // The same lane while replaying is kept whole and logs nothing.
    if (c.behind) {
      // The drop emptied the lane, so it is filled again to be behind in the same way.
      Fill(queue, c.items, c.stepMs, c.bytes);
      EXPECT_EQ(MakeRoom(queue, true), FOLLOW_ROOM_OK);
      EXPECT_EQ(Queued(queue), c.items);
      EXPECT_EQ(log.Count("behind"), 1);
    }
  }
}

TEST(FollowQueue, ADropReleasesEveryLaneAndTheOverflowLineIsRateLimited) {
  LogCapture log;
  tagFOLLOW_QUEUE_POLICY policy = Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP);
  // Shorter than the 1000 ms default, so that the 300 ms sleep below is enough to pass it.
  policy.logIntervalMs = 200;
  CFollowQueue queue(policy, 3);
  queue.SetLaneCount(3);
  queue.Open();
  // Two items with one stamp do not put lane 2 behind. They must go all the same when lane 0 trips
  // the rule.
  Fill(queue, 2, 0, 4, 2);
  Fill(queue, 4, 200);
  EXPECT_EQ(MakeRoom(queue, false), FOLLOW_ROOM_DROPPED);
  EXPECT_EQ(Queued(queue), 0);
  Fill(queue, 4, 200);
  EXPECT_EQ(MakeRoom(queue, false), FOLLOW_ROOM_DROPPED);
  EXPECT_EQ(log.Count("behind"), 1);  // the second drop came within the interval
  HQ_Sleep(300);
  // Five items here and six below give each expected line its own number, so an exact match cannot
  // find an earlier line.
  Fill(queue, 5, 200);
  EXPECT_EQ(MakeRoom(queue, false), FOLLOW_ROOM_DROPPED);
  EXPECT_EQ(log.CountExact("Owner: behind, 5\r\n"), 1);
  // A new run logs its first drop at once.
  queue.Open();
  // This comes right after the drop of five, well inside the 200 ms; the line appears because Open
  // resets the limiter.
  Fill(queue, 6, 200);
  EXPECT_EQ(MakeRoom(queue, false), FOLLOW_ROOM_DROPPED);
  EXPECT_EQ(log.CountExact("Owner: behind, 6\r\n"), 1);
  EXPECT_EQ(queue.GetInFlight(), 0);
}

TEST(FollowQueue, AWaitEndsWhenTheLaneIsNoLongerBehind) {
  struct Case {
    const char* name;
    bool replaying;
    uint32_t stepMs;  // 0: only a space signal makes the producer look again
  } cases[] = {{"live, in steps", false, 50}, {"replay, in steps", true, 50}, {"replay, when signalled", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // With a 50 ms step the producer looks several times during the test, yet a live wait leaves
    // one line because the interval is 1000 ms.
    CFollowQueue queue(Policy(3, 500, 0, 0, FOLLOW_QUEUE_WAIT, FOLLOW_QUEUE_WAIT, c.stepMs));
    queue.Open();
    Fill(queue, 4, 200);
    auto call = std::async(std::launch::async, [&] { return MakeRoom(queue, c.replaying); });
    ASSERT_TRUE(StillWaiting(call));
    CDataFollowBufferList batch;
    {
      CAutoBaseLock guard(queue.GetLock());
      queue.TakeAllLocked(batch);
    }
    if (c.stepMs == 0) {
      ASSERT_TRUE(StillWaiting(call));  // nothing told it to look again
      queue.SignalSpace();
    }
    EXPECT_EQ(call.get(), FOLLOW_ROOM_OK);
    // Taking the batch made room but left its four items in flight; this releases them and counts
    // them out.
    queue.Forget(batch);
    // A live wait says why it waits; a replay wait is expected.
    EXPECT_EQ(log.CountExact("Owner: behind, 4\r\n"), c.replaying ? 0 : 1);
  }
}

TEST(FollowQueue, AWaitForATurnEndsAtTheNextSpaceSignalEvenWhenStillBehind) {
  CFollowQueue queue(Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP, FOLLOW_QUEUE_WAIT_TURN));
  queue.Open();
  queue.SignalSpace();  // left from an earlier batch: forgotten
  Fill(queue, 4, 200);
  // The future from std::async joins its thread when destroyed. Declared after queue, it is
  // destroyed first, so the thread cannot outlive the queue it uses.
  auto call = std::async(std::launch::async, [&] { return MakeRoom(queue, true); });
  ASSERT_TRUE(StillWaiting(call));
  queue.SignalSpace();
  EXPECT_EQ(call.get(), FOLLOW_ROOM_OK);
  // All four items still span 600 ms, so the signal alone ended the wait.
  EXPECT_EQ(Queued(queue), 4);
}

TEST(FollowQueue, AWaitForAFullLaneReleasesHeadsThatCanNeverBeTaken) {
  CFollowQueue queue(Policy(3, 500, 4, 0, FOLLOW_QUEUE_DROP, FOLLOW_QUEUE_WAIT_FULL), 2);
  queue.SetLaneCount(2);
  queue.Open();
  // Lane 1 is empty: a consumer taking one of each lane can never come.
  Fill(queue, 4, 1000);
  // This runs on the test thread, where a wait would have no one to end it. The lane is at its cap
  // of 4, so one head is released and 3 remain.
  EXPECT_EQ(MakeRoom(queue, true), FOLLOW_ROOM_OK);
  EXPECT_EQ(Queued(queue), 3);
  {
    CAutoBaseLock guard(queue.GetLock());
    // Fill numbers its items from 1, so id 2 at the head shows that the oldest item went.
    EXPECT_EQ(queue.LaneLocked(0).GetHead()->id, 2u);
  }
  // With both lanes holding items it waits for a take instead.
  Fill(queue, 1, 0);
  // Lane 0 is back at 4 and lane 1 now holds one, so no head may be sacrificed and the producer
  // has to wait.
  Fill(queue, 1, 0, 4, 1);
  auto call = std::async(std::launch::async, [&] { return MakeRoom(queue, true); });
  ASSERT_TRUE(StillWaiting(call));
  queue.SignalSpace();  // a signal alone does not make room
  ASSERT_TRUE(StillWaiting(call));
  {
    CAutoBaseLock guard(queue.GetLock());
    // One item leaves each lane, as with a consumer that takes them in pairs. Lane 0 falls to 3,
    // below the cap, and lane 1 is empty, which makes the final total 3.
    queue.DropHeadLocked(0);
    queue.DropHeadLocked(1);
  }
  queue.SignalSpace();
  EXPECT_EQ(call.get(), FOLLOW_ROOM_OK);
  EXPECT_EQ(Queued(queue), 3);
  EXPECT_EQ(queue.GetInFlight(), 3);
}

TEST(FollowQueue, StopWakesEveryKindOfWaitAndRefusesTheNext) {
  struct Case {
    const char* name;
    int action;
    uint32_t stepMs;
  } cases[] = {{"wait", FOLLOW_QUEUE_WAIT, 0},
               {"wait in long steps", FOLLOW_QUEUE_WAIT, 600000},
               {"wait for a turn", FOLLOW_QUEUE_WAIT_TURN, 0},
               {"wait for a full lane", FOLLOW_QUEUE_WAIT_FULL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four items over 600 ms trip the span rule and also reach the cap of 4, so one fill makes
    // every action in the table wait.
    CFollowQueue queue(Policy(3, 500, 4, 0, FOLLOW_QUEUE_DROP, c.action, c.stepMs));
    queue.Open();
    Fill(queue, 4, 200);
    auto call = std::async(std::launch::async, [&] { return MakeRoom(queue, true); });
    ASSERT_TRUE(StillWaiting(call));
    queue.Stop();
    // Ten seconds is far below the 600000 ms step, so a call that ends in time was woken by Stop
    // and not by its own timer.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(call.get(), FOLLOW_ROOM_STOPPED);
    EXPECT_EQ(MakeRoom(queue, true), FOLLOW_ROOM_STOPPED);
    EXPECT_EQ(Queued(queue), 4);  // stopping loses nothing by itself
    queue.Open();
    EXPECT_FALSE(queue.IsStopped());
  }
}

TEST(FollowQueue, ItemsCountInFlightUntilDeliveredOrDroppedAndResetsUntilPassedOn) {
  CFollowQueue queue(Policy(3, 500, 0, 0, FOLLOW_QUEUE_DROP));
  queue.Open();
  Fill(queue, 3, 0);
  CDataFollowBufferList batch;
  {
    CAutoBaseLock guard(queue.GetLock());
    queue.TakeAllLocked(batch);
  }
  EXPECT_EQ(queue.GetInFlight(), 3);  // taken, not yet delivered
  // Releasing the item gives up its memory reference only. The count falls with the separate
  // Delivered call, whereas Forget below does both for the two items left.
  DataFollowBuffer_Release(batch.RemoveHead());
  queue.Delivered();
  EXPECT_EQ(queue.GetInFlight(), 2);
  queue.Forget(batch);
  EXPECT_EQ(queue.GetInFlight(), 0);
  EXPECT_TRUE(batch.IsEmpty());

  queue.RequestReset();
  queue.RequestReset();
  const int seen = queue.GetPendingResets();
  EXPECT_EQ(seen, 2);
  queue.RequestReset();  // comes while the first two are passed on
  // Subtracting what was seen, instead of clearing, keeps the request that came in between: 3 - 2
  // = 1.
  queue.ResetsPassedOn(seen);
  EXPECT_EQ(queue.GetPendingResets(), 1);
  queue.Open();
  EXPECT_EQ(queue.GetPendingResets(), 0);
}

}  // namespace
