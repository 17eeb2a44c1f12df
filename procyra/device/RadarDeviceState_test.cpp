/*
 * Drives CRadarDeviceState without a device or a clock: a listener records its callbacks as text,
 * and the tests compare the texts. One test covers connect edges and the listener list, the other
 * the transfer rate, with ticks passed in by hand so that the results are exact.
 */
#include "procyra/device/RadarDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call as text.
class RecordingListener : public IRadarDeviceListener {
public:
  std::vector<std::string> calls;
  void OnRadarDeviceConnect(IRadarDevice*, uint64_t context) override { calls.push_back("connect " + std::to_string(context)); }
  void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t context) override {
    calls.push_back("disconnect " + std::to_string(context));
  }
  void OnRadarDeviceUpdateTransferSpeed(IRadarDevice*, uint64_t rate, uint64_t context) override {
    calls.push_back("speed " + std::to_string(rate) + " " + std::to_string(context));
  }
};

TEST(RadarDeviceState, ConnectAndDisconnectAreReportedOnEdgesOnly) {
  CRadarDeviceState state;
  RecordingListener a, b;
  state.AddListener(&a, 1);
  state.AddListener(&b, 2);
  state.AddListener(&a, 3);  // the same listener again: one entry, new context
  state.AddListener(nullptr, 4);
  state.NotifyDisconnect(nullptr);  // never connected: nothing
  state.NotifyConnect(nullptr);
  state.NotifyConnect(nullptr);
  state.NotifyDisconnect(nullptr);
  state.NotifyDisconnect(nullptr);
  // Two connects and two disconnects in a row give one call each, with context 3 from the latest
  // AddListener.
  EXPECT_EQ(a.calls, (std::vector<std::string>{"connect 3", "disconnect 3"}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"connect 2", "disconnect 2"}));
  state.DelListener(&a);
  state.NotifyConnect(nullptr);
  EXPECT_EQ(a.calls.size(), 2u);
  EXPECT_EQ(b.calls.back(), "connect 2");
  EXPECT_EQ(state.IsConnectedFlag(), 1);
  state.DelAllListener();
  state.NotifyDisconnect(nullptr);
  EXPECT_EQ(b.calls.back(), "connect 2");
}

// A rate is bytes * 1000 / elapsed ms, rounded down: 1,000,000 bytes over 1001 ms give 999000,
// while exactly 1000 ms report nothing. A report starts a new count, so 300 bytes over the next
// 1001 ms give 299.
TEST(RadarDeviceState, RateIsReportedOnlyAfterMoreThanOneSecond) {
  struct Case {
    std::vector<std::pair<uint64_t, uint32_t>> calls;  // bytes, tick since reset
    std::vector<std::string> expected;
  } cases[] = {
      {{{1000000, 1000}}, {}},
      {{{1000000, 1000}, {0, 1001}}, {"speed 999000 7"}},
      {{{500, 10}, {500, 2000}, {300, 2500}, {0, 3001}}, {"speed 500 7", "speed 299 7"}},
      {{{0, 5000}}, {"speed 0 7"}},
  };
  for (const auto& c : cases) {
    CRadarDeviceState state;
    RecordingListener listener;
    state.AddListener(&listener, 7);
    // base + 1000 wraps to 744, so the elapsed time has to come from unsigned subtraction.
    const uint32_t base = 0xFFFFFF00u;  // across the tick's wrap
    state.ResetTransferSpeedAt(base);
    for (const auto& call : c.calls) state.UpdateTransferSpeedAt(nullptr, call.first, base + call.second);
    EXPECT_EQ(listener.calls, c.expected);
  }
  // Without listeners the count still restarts each second.
  CRadarDeviceState state;
  state.ResetTransferSpeedAt(0);
  state.UpdateTransferSpeedAt(nullptr, 5000, 2000);
  EXPECT_EQ(state.GetBytesPerSecond(), 2500u);
  // 100 bytes in the 1001 ms since tick 2000 give 99.
  state.UpdateTransferSpeedAt(nullptr, 100, 3001);
  EXPECT_EQ(state.GetBytesPerSecond(), 99u);
}

}  // namespace
