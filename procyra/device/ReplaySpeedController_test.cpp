#include "procyra/device/ReplaySpeedController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A clock that moves only when told to. A pacing wait advances it by the
// waited time (plus an optional overrun) unless the event was set before;
// a hook can run when a wait begins.
class FakeClock : public IReplayPacingClock {
public:
  std::atomic<uint32_t> now{1000};
  uint32_t overrunMs = 0;
  std::function<void()> onWait;  // runs on the waiting thread as a wait begins
  bool realWait = false;         // block on the event itself (for waits ended from another thread)

  uint32_t Now() override { return now.load(); }
  void WaitFor(CBaseEvent& event, uint32_t ms) override {
    {
      std::lock_guard<std::mutex> guard(lock);
      waits.push_back(ms);
    }
    if (onWait) onWait();
    if (realWait) {
      // Bounded so a wait that is never ended fails the test instead of hanging it.
      endedBySignal = event.Wait(30000) == 1;
      return;
    }
    if (event.Wait(0)) {
      endedBySignal = true;
      return;
    }
    now += ms + overrunMs;
  }
  std::vector<uint32_t> Waits() {
    std::lock_guard<std::mutex> guard(lock);
    return waits;
  }

  std::atomic<bool> endedBySignal{false};

private:
  std::mutex lock;
  std::vector<uint32_t> waits;  // requested wait per pacing wait, in order
};

struct PacedController {
  FakeClock clock;
  CReplaySpeedController pacing;
  explicit PacedController(double frameUs) {
    pacing.SetClock(&clock);
    pacing.SetFrameTimeUS(frameUs);
    pacing.Start();
  }
};

TEST(ReplayPacing, ShortPeriodsAccumulateBeforeTheFirstWait) {
  struct Case {
    double frameUs;
    uint32_t stepMs;           // time the producer takes per frame
    int frames;
    std::vector<uint32_t> waits;
  };
  const Case cases[] = {
      // 10 ms frames: the first frame expects 10 ms (no wait); at the second,
      // 1 ms after the first, 20 ms are expected: wait 19.
      {10000, 1, 2, {19}},
      // 100 us frames, no time passing: 159 frames expect less than 16 ms;
      // the 160th expects 16 ms and waits for all of it.
      {100, 0, 159, {}},
      {100, 0, 160, {16}},
      // A lead of 15 ms is tolerated; 16 ms are waited for.
      {16000, 1, 1, {}},
      {17000, 2, 1, {}},
      {17000, 1, 1, {16}},
      {16000, 0, 1, {16}},
  };
  for (const Case& c : cases) {
    PacedController p(c.frameUs);
    for (int i = 0; i < c.frames; ++i) {
      if (i > 0 || c.frames == 1) p.clock.now += c.stepMs;
      p.pacing.OnDataFrameAvailble();
    }
    EXPECT_EQ(p.clock.Waits(), c.waits) << "frame time " << c.frameUs << " us, " << c.frames << " frames";
  }
}

TEST(ReplayPacing, HoldsTheFrameTimeOnAverage) {
  struct Case {
    double frameUs;
    uint32_t produceMs;  // time the producer takes per frame
    uint32_t overrunMs;  // how far each wait overshoots
    double periodMs;     // expected average time per frame
  };
  const Case cases[] = {
      {32000, 10, 0, 32.0},     // frames produced faster than they were recorded
      {32000, 10, 3, 32.0},     // waits that overshoot are made up later
      {33333.3, 5, 0, 33.3333}, // a frame time of a fraction of a millisecond
      {10000, 3, 0, 10.0},      // several frames per wait
      {1000, 0, 0, 1.0},        // very short frames, producer takes no time
      {20000, 25, 0, 25.0},     // a slow producer is never held back
  };
  const int frames = 400;
  for (const Case& c : cases) {
    PacedController p(c.frameUs);
    p.clock.overrunMs = c.overrunMs;
    uint32_t start = p.clock.Now();
    for (int i = 0; i < frames; ++i) {
      p.clock.now += c.produceMs;
      p.pacing.OnDataFrameAvailble();
    }
    double average = static_cast<double>(p.clock.Now() - start) / frames;
    EXPECT_NEAR(average, c.periodMs, c.periodMs * 0.05)
        << "frame time " << c.frameUs << " us, producer " << c.produceMs << " ms, overrun " << c.overrunMs;
  }
}

TEST(ReplayPacing, ASlowReaderNeverWaits) {
  PacedController p(10000);
  for (int i = 0; i < 100; ++i) {
    p.clock.now += 12;
    p.pacing.OnDataFrameAvailble();
  }
  EXPECT_TRUE(p.clock.Waits().empty());
}

TEST(ReplayPacing, DoesNothingUnlessRunning) {
  FakeClock clock;
  CReplaySpeedController pacing;
  pacing.SetClock(&clock);
  pacing.SetFrameTimeUS(50000);
  for (int i = 0; i < 10; ++i) pacing.OnDataFrameAvailble();  // never started
  pacing.Start();
  pacing.Stop();
  for (int i = 0; i < 10; ++i) pacing.OnDataFrameAvailble();  // stopped
  EXPECT_TRUE(clock.Waits().empty());
}

// Stop, Reset and a new frame time each end a running wait at once, from
// another thread.
TEST(ReplayPacing, ControlCallsEndARunningWait) {
  struct Case {
    const char* name;
    std::function<void(CReplaySpeedController&)> interrupt;
  };
  const Case cases[] = {
      {"Stop", [](CReplaySpeedController& c) { c.Stop(); }},
      {"Reset", [](CReplaySpeedController& c) { c.Reset(); }},
      {"SetFrameTimeUS", [](CReplaySpeedController& c) { c.SetFrameTimeUS(1000); }},
  };
  for (const Case& c : cases) {
    PacedController p(600000000.0);  // ten minutes per frame: the wait would be long
    p.clock.realWait = true;
    CBaseEvent waiting(nullptr, 1);
    p.clock.onWait = [&] { waiting.Set(); };
    std::thread producer([&] { p.pacing.OnDataFrameAvailble(); });
    ASSERT_EQ(waiting.Wait(30000), 1) << c.name;
    c.interrupt(p.pacing);
    producer.join();
    EXPECT_TRUE(p.clock.endedBySignal) << c.name;
  }
}

TEST(ReplayPacing, StopMakesLaterCallsReturnAtOnce) {
  PacedController p(10000);
  p.clock.now += 1;
  p.pacing.OnDataFrameAvailble();
  p.pacing.Stop();
  for (int i = 0; i < 50; ++i) p.pacing.OnDataFrameAvailble();
  EXPECT_TRUE(p.clock.Waits().empty());
}

TEST(ReplayPacing, ResetDuringAWaitKeepsItsOwnMark) {
  PacedController p(10000);
  p.clock.onWait = [&] {
    // Happens while the second frame waits: the clock reads 5 at the reset.
    p.clock.onWait = nullptr;
    p.clock.now = 1005;
    p.pacing.Reset();
  };
  p.pacing.OnDataFrameAvailble();  // at 1000: 10 ms expected, no wait
  p.clock.now = 1001;
  p.pacing.OnDataFrameAvailble();  // 20 ms expected, 1 passed: waits 19, reset meanwhile
  // Counting starts again at the reset's mark (1005), with no carry.
  p.pacing.OnDataFrameAvailble();  // at 1005: 10 ms expected, no wait
  p.clock.now = 1006;
  p.pacing.OnDataFrameAvailble();  // 20 ms expected, 1 passed since the mark: waits 19
  EXPECT_EQ(p.clock.Waits(), (std::vector<uint32_t>{19, 19}));
}

TEST(ReplayPacing, ACopyPacesLikeTheOriginal) {
  PacedController p(10000);
  p.pacing.OnDataFrameAvailble();  // one frame counted
  CReplaySpeedController copy(p.pacing);
  CReplaySpeedController assigned;
  assigned = p.pacing;
  for (CReplaySpeedController* c : {&copy, &assigned}) {
    EXPECT_EQ(c->GetFrameTimeUS(), 10000.0);
    EXPECT_TRUE(c->IsRunning());
  }
  p.clock.now += 1;
  copy.OnDataFrameAvailble();  // the copy carries the counted frame: 20 ms expected, 1 passed
  EXPECT_EQ(p.clock.Waits(), (std::vector<uint32_t>{19}));
}

}  // namespace
