/*
 * Exercises the lock, event, thread and tick helpers with real threads. The lock and event tests
 * use std::thread as the other party, while the CBaseThread tests wrap a lambda in FnBody. Plain
 * variables shared with a thread are read only after it was joined or stopped; anything read
 * earlier is atomic. The 5000 ms time-outs turn a lost wake into a failed assertion instead of a
 * hang.
 */
#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseThread.h"
#include "commora/BaseTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <pthread.h>
#include <thread>

namespace {

// Lets a test pass a lambda where a thread wants an IThreadFuncInterface. The tests declare it
// after the CBaseThread, so it is destroyed first: StopThread must have returned before the scope
// ends.
struct FnBody : IThreadFuncInterface {
  std::function<void(uint64_t)> fn;
  unsigned int ThreadProc(uint64_t parameter) override {
    fn(parameter);
    return 0;
  }
};

TEST(BaseLock, IsReentrantAndExcludesOtherThreads) {
  CBaseLock lock;
  lock.Lock();
  {
    CAutoBaseLock again(lock);  // the same thread takes it twice
    std::atomic<bool> otherGot{false};
    std::thread other([&] { otherGot = lock.TryLock(); if (otherGot) lock.Unlock(); });
    other.join();
    EXPECT_FALSE(otherGot);
  }
  // One hold remains here, since the block released only its own; this Unlock frees the lock for
  // the second probe.
  lock.Unlock();
  std::atomic<bool> otherGot{false};
  std::thread other([&] { otherGot = lock.TryLock(); if (otherGot) lock.Unlock(); });
  other.join();
  EXPECT_TRUE(otherGot);
}

TEST(BaseEvent, AutoResetConsumesOneSet) {
  CBaseEvent event(nullptr, 0);
  EXPECT_EQ(event.Wait(10), 0);
  event.Set();  // kept until someone waits
  EXPECT_EQ(event.Wait(10), 1);
  EXPECT_EQ(event.Wait(10), 0);  // consumed
}

TEST(BaseEvent, ManualResetStaysUntilReset) {
  CBaseEvent event(nullptr, 1);
  event.Set();
  EXPECT_EQ(event.Wait(0), 1);
  EXPECT_EQ(event.Wait(0), 1);
  event.Reset();
  EXPECT_EQ(event.Wait(10), 0);
}

TEST(BaseEvent, TimedWaitTimesOutThenWakesOnSetFromAnotherThread) {
  CBaseEvent event(nullptr, 0);
  uint32_t start = MS_GetTime();
  EXPECT_EQ(event.Wait(50), 0);
  EXPECT_GE(static_cast<uint32_t>(MS_GetTime() - start), 45u);

  std::thread setter([&] {
    // Gives the main thread time to enter its wait; if it is late, the auto-reset event still
    // keeps the Set.
    HQ_Sleep(20);
    event.Set();
  });
  EXPECT_EQ(event.Wait(5000), 1);
  setter.join();
}

// One Set releases both waiters of a manual-reset event and one of an
// auto-reset event, whose other waiter waits for the next Set.
TEST(BaseEvent, OneSetReleasesEveryWaiterOfAManualEventAndOneOfAnAutoResetOne) {
  for (const int manual : {1, 0}) {
    CBaseEvent event(nullptr, manual);
    std::atomic<int> woken{0};
    std::thread a([&] { woken += event.Wait(5000); });
    std::thread b([&] { woken += event.Wait(5000); });
    HQ_Sleep(20);
    event.Set();
    const int released = manual ? 2 : 1;
    // Polls for up to 200 * 5 ms = 1 s; a wait that times out adds 0, so woken counts real
    // releases only.
    for (int i = 0; i < 200 && woken.load() < released; ++i) HQ_Sleep(5);
    HQ_Sleep(30);  // time for a wrongly released second waiter to show
    EXPECT_EQ(woken.load(), released) << "manual " << manual;
    event.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2) << "manual " << manual;
  }
}

// Two threads handing a turn back and forth, as a source's reader and
// writer do for every block: a lost wake would stall one of them.
TEST(BaseEvent, AHandOverOfManyTurnsLosesNoWake) {
  CBaseEvent toWriter(nullptr, 0), toReader(nullptr, 1);
  constexpr int kTurns = 20000;
  int written = 0;
  std::thread writer([&] {
    for (int i = 0; i < kTurns; ++i) {
      if (!toWriter.Wait(5000)) return;
      ++written;
      toReader.Set();
    }
  });
  int turns = 0;
  for (; turns < kTurns; ++turns) {
    // Reset must come before Set: the writer may answer at once, and a later Reset would erase
    // that answer and stall this loop.
    toReader.Reset();
    toWriter.Set();
    if (!toReader.Wait(5000)) break;
  }
  writer.join();
  EXPECT_EQ(turns, kTurns);
  EXPECT_EQ(written, kTurns);
}

TEST(BaseThread, RunsBodyWithParameterAndStopWaitsForIt) {
  CBaseThread thread;
  FnBody body;
  std::atomic<uint64_t> seen{0};
  std::atomic<bool> done{false};
  CBaseEvent release(nullptr, 1);
  body.fn = [&](uint64_t p) {
    seen = p;
    release.Wait();
    done = true;
  };
  ASSERT_EQ(thread.StartThread("Worker", &body, 42, 0, 0x400000, 0), 1);
  HQ_Sleep(10);
  EXPECT_EQ(thread.IsThreadExit(), 0);
  EXPECT_NE(thread.GetThreadHandle(), 0u);
  EXPECT_EQ(thread.StartThread("Worker", &body, 1, 0, 0, 0), 0);  // one at a time
  // StopThread waits for the body and the body waits for release, so the Set has to come first.
  release.Set();
  thread.StopThread();
  EXPECT_TRUE(done);
  EXPECT_EQ(seen.load(), 42u);
  EXPECT_EQ(thread.IsThreadExit(), 1);
  EXPECT_EQ(thread.StopThread(), 1);  // stopping a stopped thread is fine
}

TEST(BaseThread, LongNamesKeepTheirSuffixForTheSystemAndWholeInLogs) {
  // Linux allows 15 characters plus the terminator: 10 from the front and the 5 of _Read make 15.
  // The next name is just cut, and the Garnet one loses its first part before the cut.
  EXPECT_EQ(CBaseThread::ShortName("RadarSourceFilter_Read"), "RadarSourc_Read");
  EXPECT_EQ(CBaseThread::ShortName("Serial_IOCP_DataRecv"), "Serial_IOCP_Dat");
  EXPECT_EQ(CBaseThread::ShortName("Short"), "Short");
  EXPECT_EQ(CBaseThread::ShortName("RadarDataFilter_Garnet_1DFFT_Write"), "Garnet_1DFFT_Wr");

  CBaseThread thread;
  FnBody body;
  std::string whole;
  char system[32] = {};
  body.fn = [&](uint64_t) {
    whole = CBaseThread::CurrentThreadName();
    pthread_getname_np(pthread_self(), system, sizeof system);
  };
  ASSERT_EQ(thread.StartThread("RadarProcessFilter_MOD_Process", &body, 0, 0x400000, 0, 0), 1);
  thread.StopThread();
  EXPECT_EQ(whole, "RadarProcessFilter_MOD_Process");
  EXPECT_STREQ(system, "MOD_Process");
}

TEST(BaseThread, CanBeStartedAgainAfterItsBodyReturned) {
  CBaseThread thread;
  FnBody body;
  std::atomic<int> runs{0};
  body.fn = [&](uint64_t) { ++runs; };
  ASSERT_EQ(thread.StartThread("Again", &body, 0, 0, 0, 0), 1);
  thread.StopThread();
  ASSERT_EQ(thread.StartThread("Again", &body, 0, 0, 0, 0), 1);
  thread.StopThread();
  EXPECT_EQ(runs.load(), 2);
}

TEST(BaseTime, TickAgesSurviveTheWrap) {
  uint32_t before = 0xFFFFFFF0u;
  uint32_t after = 0x00000010u;
  // Unsigned subtraction is modulo 2^32: 16 ticks up to the wrap and 16 after it give 0x20,
  // although after is the smaller number.
  EXPECT_EQ(static_cast<uint32_t>(after - before), 0x20u);
  uint32_t a = MS_GetTime();
  HQ_Sleep(15);
  EXPECT_GE(static_cast<uint32_t>(MS_GetTime() - a), 14u);
}

}  // namespace
