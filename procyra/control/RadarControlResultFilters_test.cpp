// The controller's on-board result filters and channel-data output in
// whole runs: recordings replayed through the chain, the simulator feeding
// the channel-data output.
#include "procyra/control/RadarControl.h"

#include "commora/BaseEvent.h"
#include "commora/FileUtil.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/ResultPacketTestSupport.h"
#include "procyra/flow/PipelineReplayFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace result_packet_test;

// Counts packets by the tag each listener call hands back.
class Results : public IRadarVitalSignListener, public IRadarGestureRecognizeListener, public IRadarABDResultListener {
public:
  // The tag travels as hundredths of the distance: 1.01 becomes 101.5 and truncates to 101.
  // Without the added 0.5, a product that floating point leaves just under 101 would turn into
  // 100.
  void OnRadarVitalSignResultTargetInfo(double, double distance, double, uint64_t) override {
    Add(static_cast<int>(distance * 100 + 0.5));
  }
  void OnRadarVitalSignResultUpdateValue(double, double, double, int, int, uint64_t) override {}
  void OnRadarVitalSignResultUpdateWave(int, void*, void*, uint64_t) override {}
  // For gesture packets the tag is the last double, so a plain cast recovers it.
  void OnRadarGestureRecognizeResult(int, int, double, double, double, double value, uint64_t) override {
    Add(static_cast<int>(value));
  }
  void OnRadarABDResultHumanState(int, int, unsigned char state, uint64_t) override { Add(state); }

  // Returns a copy made under the lock, so the caller can compare it while listener calls may
  // still append.
  std::vector<int> Tags() {
    std::lock_guard<std::mutex> g(lock);
    return tags;
  }
  CBaseEvent reached{nullptr, 1};

private:
  // The event is set from the third tag on, which matches the three packets of a recording. Later
  // tags are still stored, so a duplicate seen before the stop makes the comparison fail.
  void Add(int tag) {
    std::lock_guard<std::mutex> g(lock);
    tags.push_back(tag);
    if (tags.size() >= 3) reached.Set();
  }
  std::mutex lock;
  std::vector<int> tags;  // guarded by lock
};

// A pacing clock that never sleeps and counts the waits asked of it.
class CountingClock : public IReplayPacingClock {
public:
  // Time stands still, and WaitFor returns at once, so a replay runs as fast as the chain can take
  // it.
  uint32_t Now() override { return 0; }
  void WaitFor(CBaseEvent&, uint32_t) override {
    if (++waits >= 3) paced.Set();
  }
  std::atomic<int> waits{0};
  CBaseEvent paced{nullptr, 1};
};

// One row per result filter: the record settings that should select it, a getter for the expected
// filter and a builder that turns a tag into packet bytes.
struct RecordingCase {
  const char* name;
  int driverType;
  int vitalSignVersion;
  std::function<CRadarDataFilter*()> filter;
  std::function<Bytes(int)> packet;
};

// The casts find out which listener interface the filter offers, so one call serves the different
// filter kinds. A filter that matches none of them gets no listener, and the wait for results then
// times out.
void Listen(CRadarDataFilter* filter, Results* results, bool on) {
  if (auto* vs = dynamic_cast<IRadarVitalSignFilter*>(filter))
    on ? vs->AddVitalSignListener(results, 1) : vs->DelVitalSignListener(results);
  if (auto* gr = dynamic_cast<CRadarDataFilter_GR*>(filter))
    on ? gr->AddGestureRecognizeListener(results, 1) : gr->DelGestureRecognizeListener(results);
  if (auto* abd = dynamic_cast<CRadarDataFilter_ABD*>(filter))
    on ? abd->AddABDResultListener(results, 1) : abd->DelABDResultListener(results);
}

}  // namespace

// A recording of a board whose firmware computes the results: the driver
// type (and for vital signs the version) chooses the result filter, whose
// listeners get every packet, each packet paced once.
TEST(RadarControlResultFilters, ReplayedResultPacketsReachTheChosenFilter) {
  const RecordingCase cases[] = {
      {"VS10", RADAR_DRIVER_ALGORITHM_VS, 2, [] { return gRadarControl.GetVS10Filter(); },
       [](int t) { return VSPacket(t, true); }},
      {"VS0A", RADAR_DRIVER_ALGORITHM_VS, 0, [] { return gRadarControl.GetVS0AFilter(); },
       [](int t) { return VSPacket(t, false); }},
      {"VS0B", RADAR_DRIVER_ALGORITHM_VS, 1, [] { return gRadarControl.GetVS0BFilter(); },
       [](int t) { return VSPacket(t, false); }},
      {"ABD", RADAR_DRIVER_ALGORITHM_ABD, 0, [] { return gRadarControl.GetABDFilter(); }, ABDPacket},
      {"GR", RADAR_DRIVER_ALGORITHM_GR, 0, [] { return gRadarControl.GetGRFilter(); }, GRPacket},
  };
  CountingClock clock;
  CReplaySpeedController* pacing = gRadarControl.GetSource()->GetReplaySpeedController();
  // The pacing controller belongs to the global source and keeps this pointer to a local clock, so
  // it is cleared again at the end of the test.
  pacing->SetClock(&clock);
  for (const RecordingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to be a writable array, because mkdtemp replaces the trailing X characters in
    // place.
    char folder[] = "/tmp/vrx_result_replayXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Bytes stream;
    // Three packets go back to back into one file, so the filter has to find the packet borders
    // itself.
    for (int tag = 101; tag <= 103; ++tag) {
      const Bytes packet = c.packet(tag);
      stream.insert(stream.end(), packet.begin(), packet.end());
    }
    const std::string file = std::string(folder) + "/RadarData_1.dat";
    ASSERT_EQ(WriteFileDataA(file.c_str(), stream.data(), static_cast<int>(stream.size()), 0), 1);

    // Going back to the defaults keeps the settings of the previous case out of this one.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.ReplayFlag = 1;
    gRadarParameter.CHIPCONFIGINFO.DriverType = c.driverType;
    gRadarParameter.VITALSIGN.Version = c.vitalSignVersion;
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 50000;
    const std::wstring wide = Utf8ToWide(folder);
    wcscpy(gRadarParameter.DATASAVE.DataPath, wide.c_str());
    gRadarParameter.DATASAVE.CompressData = 0;
    CRadarDataFilter* filter = c.filter();
    // The choice follows from the record alone and is already visible before the start.
    EXPECT_EQ(gRadarControl.GetCurrentDataFilter(), filter);

    Results results;
    Listen(filter, &results, true);
    // The clock is shared by the cases, so its count and event are cleared before the start. The
    // results object is new each time and needs no reset.
    clock.waits = 0;
    clock.paced.Reset();
    VRX_Interface_RadarCtrl_Start();
    EXPECT_EQ(filter->GetState(), 1);
    EXPECT_EQ(results.reached.Wait(20000), 1);
    EXPECT_EQ(clock.paced.Wait(20000), 1);  // the last packet is paced after its listener calls
    VRX_Interface_RadarCtrl_Stop();
    // The results object dies at the end of this iteration, so the filter must not keep a pointer
    // to it.
    Listen(filter, &results, false);
    // Comparing the whole vector checks order, loss and duplicates together.
    EXPECT_EQ(results.Tags(), (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(clock.waits.load(), 3);
    std::filesystem::remove_all(folder);
  }
  pacing->SetClock(nullptr);
  // The record is global, so replay mode and the driver type are put back for the tests that
  // follow.
  gRadarParameter.ReplayFlag = 0;
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
}

namespace {

class ChannelData : public IRadarChannelDataListener {
public:
  void OnRadarChannelData(uint64_t, int row, int channel, const short*, int count, uint64_t) override {
    // The increment stands last in the condition, so only calls for row 0 and channels 0 to 3 with
    // samples are counted. Eight of them are reached, for example, by two calls for each of the
    // four channels.
    if (row == 0 && channel < 4 && count > 0 && ++elements >= 8) reached.Set();
  }
  std::atomic<int> elements{0};
  CBaseEvent reached{nullptr, 1};
};

}  // namespace

// The channel-data output joins the chain only when a listener is
// registered at start.
TEST(RadarControlResultFilters, ChannelDataOutputAttachedOnlyWithAListenerAtStart) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  gRadarParameter.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  gRadarParameter.CHIPCONFIGINFO.ChipCount = 1;
  gRadarParameter.CHIPCONFIGINFO.NewDataFormat = 1;
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  CRadarOutputFilter_Chirp* output = gRadarControl.GetChirpOutputFilter();

  ChannelData channels;
  // The first run starts with no listener, so the output has to stay idle, and a listener added
  // during the run must not change that.
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(output->GetState(), 0);
  output->AddChannelDataListener(&channels, 0);  // while running: not yet
  EXPECT_EQ(output->GetState(), 0);
  VRX_Interface_RadarCtrl_Stop();

  // The listener is still registered from the first run, so this start links the output.
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(output->GetState(), 1);
  EXPECT_EQ(channels.reached.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  output->DelChannelDataListener(&channels);
  CBaseStringA status;
  // The status is read after the stop and must differ from the text for zero processed items,
  // which shows that data went through the filter.
  output->GetStatusText(&status);
  EXPECT_NE(std::string(status.GetString()), "Processed Count=0");
}
