#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/flow/RadarListeners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct CountingSourceListener : IRadarSourceDataListener {
  std::atomic<int> calls{0};
  std::atomic<uint64_t> lastContext{0};
  void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t context) override {
    ++calls;
    lastContext = context;
  }
};

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::yield();
}

// A producer calls its listeners over and over on its own thread while the
// test removes one of them: after DelListener returns, the removed listener
// gets no further call, and the others go on.
TEST(RadarListeners, ARemovedListenerIsNotCalledAfterTheRemovalReturns) {
  CRadarListenerDispatcher<IRadarSourceDataListener> dispatcher;
  CountingSourceListener removed, kept;
  dispatcher.AddListener(&removed, 1);
  dispatcher.AddListener(&kept, 2);
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  const unsigned char block[4] = {1, 2, 3, 4};
  std::thread producer([&] {
    while (!stop) {
      dispatcher.ForEach([&](IRadarSourceDataListener* l, uint64_t ctx) { l->OnRadarSourceDataAvailble(block, 4, ctx); });
      ++rounds;
    }
  });
  WaitUntil([&] { return removed.calls.load() > 20; });
  dispatcher.DelListener(&removed);
  int callsAtRemoval = removed.calls.load();
  int roundsAtRemoval = rounds.load();
  WaitUntil([&] { return rounds.load() > roundsAtRemoval + 50; });
  stop = true;
  producer.join();
  EXPECT_EQ(removed.calls.load(), callsAtRemoval);
  EXPECT_GT(kept.calls.load(), callsAtRemoval);
  EXPECT_EQ(removed.lastContext.load(), 1u);
  EXPECT_EQ(kept.lastContext.load(), 2u);
}

struct SkippingListener : IRadarDataParseResultListener {
  void OnRadarFrameDataParseReady(uint64_t, int* skip, uint64_t) override {
    if (skip) *skip = 1;
  }
};
struct DefaultListener : IRadarDataParseResultListener {};

// The producer starts with "no skip" and lets every listener write the
// value; the last listener decides, and the default body writes 0.
TEST(RadarListeners, TheLastParseListenerDecidesWhetherAFrameIsSkipped) {
  SkippingListener skipping;
  DefaultListener byDefault;
  struct Case {
    std::vector<IRadarDataParseResultListener*> listeners;
    int skip;
  };
  const Case cases[] = {
      {{}, 0},
      {{&byDefault}, 0},
      {{&skipping}, 1},
      {{&skipping, &byDefault}, 0},  // the default after a skipping listener cancels the skip
      {{&byDefault, &skipping}, 1},
  };
  for (const Case& c : cases) {
    CRadarListenerDispatcher<IRadarDataParseResultListener> dispatcher;
    for (auto* l : c.listeners) dispatcher.AddListener(l, 0);
    int skip = 0;
    dispatcher.ForEach([&](IRadarDataParseResultListener* l, uint64_t ctx) { l->OnRadarFrameDataParseReady(7, &skip, ctx); });
    EXPECT_EQ(skip, c.skip) << c.listeners.size() << " listeners";
  }
  byDefault.OnRadarFrameDataParseReady(7, nullptr, 0);  // a null pointer is left alone
}

TEST(RadarListeners, FileSourceDefaultsLetTheDeviceDoItsOwnWork) {
  IFileRadarDataSource source;
  CPtrArrayCtrl list;
  EXPECT_EQ(source.OnFileRadarGetFileList(&list, 5), 0);  // the device lists its folder itself
  EXPECT_EQ(list.GetCount(), 0);
  wchar_t path[260];
  std::wcscpy(path, L"/data/rec/0001.dat");
  int offset = 4096;
  EXPECT_EQ(source.OnFileRadarReadFileStart(path, &offset, 5), 1);  // go on with the file as given
  EXPECT_STREQ(path, L"/data/rec/0001.dat");
  EXPECT_EQ(offset, 4096);
}

// A body that removes itself from the dispatcher calling it (on the same
// thread) must not make the walk reach past the end of the list.
TEST(RadarListeners, AListenerRemovingItselfDuringACallEndsTheWalkSafely) {
  CRadarListenerDispatcher<IRadarSourceDataListener> dispatcher;
  struct SelfRemoving : IRadarSourceDataListener {
    CRadarListenerDispatcher<IRadarSourceDataListener>* owner = nullptr;
    int calls = 0;
    void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t) override {
      ++calls;
      owner->DelListener(this);
    }
  } first, second;
  first.owner = second.owner = &dispatcher;
  dispatcher.AddListener(&first, 0);
  dispatcher.AddListener(&second, 0);
  int called = 0;
  dispatcher.ForEach([&](IRadarSourceDataListener* l, uint64_t ctx) {
    ASSERT_NE(l, nullptr);
    ++called;
    l->OnRadarSourceDataAvailble(nullptr, 0, ctx);
  });
  EXPECT_EQ(first.calls, 1);
  EXPECT_LE(called, 2);
  dispatcher.ForEach([&](IRadarSourceDataListener* l, uint64_t ctx) { l->OnRadarSourceDataAvailble(nullptr, 0, ctx); });
  EXPECT_EQ(first.calls, 1);  // gone for good
  EXPECT_EQ(dispatcher.GetCount(), 0);
}

}  // namespace
