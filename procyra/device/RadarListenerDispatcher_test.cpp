/*
 * Checks the dispatcher through what its callbacks report: one test adds, re-adds and removes
 * listeners on a single thread and compares the visited ids and contexts in order. The other holds
 * a callback open on a second thread and checks that removal does not return before that callback
 * has finished.
 */
#include "procyra/device/RadarListenerDispatcher.h"

#include "commora/BaseEvent.h"
#include "commora/BaseTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Listener {
  int id;
};

std::vector<std::pair<int, uint64_t>> Calls(CRadarListenerDispatcher<Listener>& d) {
  std::vector<std::pair<int, uint64_t>> out;
  d.ForEach([&](Listener* l, uint64_t ctx) { out.emplace_back(l->id, ctx); });
  return out;
}

TEST(ListenerDispatcher, KeepsOrderReplacesContextsAndIgnoresNull) {
  CRadarListenerDispatcher<Listener> d;
  Listener a{1}, b{2}, c{3};
  d.AddListener(&a, 10);
  d.AddListener(&b, 20);
  d.AddListener(nullptr, 99);
  d.AddListener(&a, 11);  // context replaced in place
  d.AddListener(&c, 30);
  EXPECT_EQ(Calls(d), (std::vector<std::pair<int, uint64_t>>{{1, 11}, {2, 20}, {3, 30}}));
  d.DelListener(&b);
  d.DelListener(nullptr);
  Listener stranger{4};
  d.DelListener(&stranger);
  EXPECT_EQ(Calls(d), (std::vector<std::pair<int, uint64_t>>{{1, 11}, {3, 30}}));
  d.DelAllListener();
  EXPECT_EQ(d.GetCount(), 0);
}

TEST(ListenerDispatcher, RemovalWaitsForARunningCall) {
  CRadarListenerDispatcher<Listener> d;
  Listener a{1};
  d.AddListener(&a, 0);
  CBaseEvent inCall(nullptr, 1);
  std::atomic<bool> callDone{false};
  std::thread caller([&] {
    d.ForEach([&](Listener*, uint64_t) {
      inCall.Set();
      HQ_Sleep(50);
      callDone = true;
    });
  });
  // Without this wait the removal could run before the callback has started, and the test would
  // not exercise the overlap of the two.
  inCall.Wait();
  d.DelListener(&a);
  EXPECT_TRUE(callDone);  // the removal came after the call returned
  caller.join();
}

}  // namespace
