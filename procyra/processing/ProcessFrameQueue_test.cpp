/*
 * Drives CProcessFrameQueue with small four-sample elements and checks which frames reach the
 * frame step, which elements are refused and how many stay queued. Elements go in through the
 * fixture's Add, complete frames come out in FrameSink, and the tests wait on the sink's record
 * before reading it. Shutting the sink holds the frame step inside its callback, so lanes can be
 * filled behind it. ReplayFlag in gRadarParameter is set before Start where a test needs replay
 * behaviour.
 */
#include "procyra/processing/ProcessFrameQueue.h"

#include "commora/BaseTime.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using pipeline_test::LogCapture;

// Records the frames handed to the frame step; the step can be held shut.
class FrameSink : public IProcessFrameSink {
public:
  void ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int count) override {
    std::unique_lock<std::mutex> guard(m_lock);
    // The wait gives up m_lock while the step is shut, so SetOpen, WaitFor and Frames can still be
    // called from the test.
    m_changed.wait(guard, [&] { return m_open; });
    Frame f;
    for (int i = 0; i < count; ++i) {
      f.ids.push_back(items[i]->id);
      f.channels.push_back(items[i]->channel);
    }
    m_frames.push_back(f);
    // One condition variable serves both the gate and the frame count, so all waiters are woken
    // and each checks its own condition.
    m_changed.notify_all();
  }
  struct Frame {
    std::vector<uint64_t> ids;
    std::vector<int> channels;
  };
  void SetOpen(bool open) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = open;
    m_changed.notify_all();
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    // Gives up after 20 seconds with false instead of hanging. More than n frames also satisfy it,
    // so tests that need an exact number check the size afterwards.
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_frames.size() >= n; });
  }
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = true;
  std::vector<Frame> m_frames;
};

class ProcessFrameQueueTest : public ::testing::Test {
protected:
  void TearDown() override {
    // The gate opens first, even after a failed assertion: Stop could otherwise wait for a frame
    // step that is still held.
    sink.SetOpen(true);
    queue.Stop();
  }
  // Adds one element of frame id to lane with the given time stamp (0: now).
  int Add(uint64_t id, int lane, uint32_t time = 0) {
    const int16_t data[4] = {1, 2, 3, 4};
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(id, 0, lane, data, sizeof(data));
    if (time) item->time = time;
    const int result = queue.Add(item, lane);
    // Drops the creator's hold whether the element was taken or refused. The sink reads accepted
    // elements later, so the queue must keep them alive by itself.
    DataFollowBuffer_Release(item);
    return result;
  }
  void AddFrame(uint64_t id, int lanes) {
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    for (int lane = 0; lane < lanes; ++lane) ASSERT_EQ(Add(id, lane), 1) << id << "/" << lane;
  }

  // The order matters: the record is reset before the queue exists, and the sink outlives the
  // queue that points to it.
  DefaultRecord record;
  FrameSink sink;
  CProcessFrameQueue queue{&sink};
};

TEST_F(ProcessFrameQueueTest, LanesAreAlignedByFrameIdAndHandedOverInLaneOrder) {
  queue.Start("Filter", 3);
  EXPECT_TRUE(queue.IsThreadRunning());
  // Frame 1 lacks lane 2; frame 2 is whole; frame 3 too.
  ASSERT_EQ(Add(1, 0), 1);
  ASSERT_EQ(Add(1, 1), 1);
  AddFrame(2, 3);
  AddFrame(3, 3);
  ASSERT_TRUE(sink.WaitFor(2));
  const auto frames = sink.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].ids, (std::vector<uint64_t>{2, 2, 2}));
  EXPECT_EQ(frames[0].channels, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(frames[1].ids, (std::vector<uint64_t>{3, 3, 3}));
  // The sink records a frame before its callback returns, so the queue may still be busy when
  // WaitFor succeeds; hence the polling.
  EXPECT_TRUE(Eventually([&] { return queue.IsProcessing() == 0; }));
  EXPECT_EQ(queue.GetQueuedCount(), 0);  // frame 1's two elements were released
  // 2 elements of frame 1 plus 3 each of frames 2 and 3 make 8; an element counts as accepted even
  // if its frame is never handed over.
  EXPECT_EQ(queue.GetAcceptedCount(), 8);
}

TEST_F(ProcessFrameQueueTest, ElementsOutsideTheRunOrWhileStoppedAreRefused) {
  EXPECT_EQ(Add(1, 0), 0);  // not started
  queue.Start("Filter", 2);
  // With 2 lanes the valid indices are 0 and 1, so 2 and -1 lie just outside.
  EXPECT_EQ(Add(1, 2), 0);
  EXPECT_EQ(Add(1, -1), 0);
  EXPECT_EQ(queue.Add(nullptr, 0), 0);
  EXPECT_EQ(queue.GetAcceptedCount(), 0);
  queue.Stop();
  EXPECT_FALSE(queue.IsThreadRunning());
  EXPECT_EQ(Add(1, 0), 0);
}

TEST_F(ProcessFrameQueueTest, LiveBacklogIsDroppedAndTheNewElementKept) {
  struct Case {
    const char* name;
    int elements;        // in lane 0 before one more comes
    uint32_t spacingMs;  // between their time stamps
    bool dropped;
  } cases[] = {
      {"four elements spanning 600 ms", 4, 200, true},
      {"three elements spanning 1000 ms", 3, 500, false},
      {"four elements within 300 ms", 4, 100, false},
      {"a full lane within a moment", CProcessFrameQueue::kMaxFrames, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // The queue is started again for each case without a Stop, and the counts below hold only if
    // no element of the case before remains.
    queue.Start("Filter", 2);  // lane 1 stays empty: nothing is processed
    const uint32_t base = MS_GetTime();
    // In the first case the stamps are base + 0, 200, 400 and 600 ms, and the newcomer gets base +
    // 800. The next two cases show that neither a long span nor four elements is enough by itself.
    for (int i = 0; i < c.elements; ++i) ASSERT_EQ(Add(uint64_t(i + 1), 0, base + c.spacingMs * uint32_t(i)), 1);
    ASSERT_EQ(Add(100, 0, base + c.spacingMs * uint32_t(c.elements)), 1);
    EXPECT_EQ(queue.GetQueuedCount(), c.dropped ? 1 : c.elements + 1);
    EXPECT_EQ(log.Count("Filter: Process timeout, buffer count = " + std::to_string(c.elements)), c.dropped ? 1 : 0);
  }
}

TEST_F(ProcessFrameQueueTest, ReplayWaitsForRoomAndLosesNothing) {
  gRadarParameter.ReplayFlag = 1;
  LogCapture log;
  constexpr int kLanes = 2, kFrames = 3 * CProcessFrameQueue::kMaxFrames;
  sink.SetOpen(false);
  queue.Start("Filter", kLanes);
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (uint64_t id = 1; id <= kFrames; ++id) {
      const uint32_t old = MS_GetTime() - 10000;  // far behind, as replay often is
      // The result is not checked on this thread; a lost element would show up as a missing frame
      // below.
      for (int lane = 0; lane < kLanes; ++lane) Add(id, lane, old + uint32_t(id));
    }
    done = true;
  });
  // Frame 1 sits in the held frame step; every lane then fills up and the
  // producer waits.
  ASSERT_TRUE(Eventually([&] { return queue.GetQueuedCount() >= kLanes * CProcessFrameQueue::kMaxFrames; }));
  // The poll above accepts any count from the limit upwards; this equality catches a lane filled
  // beyond it.
  EXPECT_EQ(queue.GetQueuedCount(), kLanes * CProcessFrameQueue::kMaxFrames);
  EXPECT_FALSE(done.load());
  // Must come before the join, because the producer can finish only once the frame step makes
  // room.
  sink.SetOpen(true);
  ASSERT_TRUE(sink.WaitFor(kFrames));
  producer.join();
  const auto frames = sink.Frames();
  ASSERT_EQ(frames.size(), size_t(kFrames));
  // Ids start at 1, so index i must hold frame i + 1: nothing lost, repeated or out of order.
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].ids[0], i + 1);
  EXPECT_EQ(log.Count("Process timeout"), 0);
}

TEST_F(ProcessFrameQueueTest, ReplayReleasesFramesThatCanNeverComplete) {
  gRadarParameter.ReplayFlag = 1;
  queue.Start("Filter", 2);
  // Lane 1 never gets these frames: waiting for room would wait for ever.
  const int extra = 3;
  // Runs on the test's own thread, so an Add that waited for room would hang here. Three more
  // frames than fit are added and kMaxFrames remain, so three were released.
  for (int id = 1; id <= CProcessFrameQueue::kMaxFrames + extra; ++id) ASSERT_EQ(Add(uint64_t(id), 0), 1);
  EXPECT_EQ(queue.GetQueuedCount(), CProcessFrameQueue::kMaxFrames);
  const uint64_t last = CProcessFrameQueue::kMaxFrames + extra;
  // Completes only the newest frame; the older ones in lane 0 must not hold it back.
  ASSERT_EQ(Add(last, 1), 1);
  ASSERT_TRUE(sink.WaitFor(1));
  EXPECT_EQ(sink.Frames()[0].ids, (std::vector<uint64_t>{last, last}));
}

TEST_F(ProcessFrameQueueTest, AbortEndsAWaitForRoom) {
  gRadarParameter.ReplayFlag = 1;
  sink.SetOpen(false);
  queue.Start("Filter", 1);
  std::atomic<int> refused{0};
  std::atomic<bool> done{false};
  std::thread producer([&] {
    // Adds 1 for each refusal. The loop carries on after the abort, so later calls must also
    // return without waiting.
    for (uint64_t id = 1; id <= 3 * CProcessFrameQueue::kMaxFrames; ++id) refused += Add(id, 0) == 0;
    done = true;
  });
  ASSERT_TRUE(Eventually([&] { return queue.GetQueuedCount() >= CProcessFrameQueue::kMaxFrames; }));
  // The sink is still shut, so the held step cannot be what frees the producer.
  queue.Abort();
  producer.join();  // would hang if the wait outlived the abort
  EXPECT_TRUE(done.load());
  EXPECT_GT(refused.load(), 0);
  sink.SetOpen(true);
  queue.Stop();
  EXPECT_EQ(queue.GetQueuedCount(), 0);
}

}  // namespace
