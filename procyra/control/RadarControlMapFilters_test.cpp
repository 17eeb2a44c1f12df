// The controller's map filters in whole runs: the record chooses the filter,
// and a replayed recording of map packets comes out of it as frames.
#include "procyra/control/RadarControl.h"

#include "commora/BaseEvent.h"
#include "commora/FileUtil.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/pipeline/MapTestStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

using namespace map_test;

namespace {

// A pacing clock that never sleeps.
class NoSleepClock : public IReplayPacingClock {
public:
  // Time stands still at 0 and WaitFor returns at once, so a wait that the pacing asks of this
  // clock costs no real time.
  uint32_t Now() override { return 0; }
  void WaitFor(CBaseEvent&, uint32_t) override {}
};

// Collects the frame ids the data filter reports. Each id is stored before the event is set, so a
// test released by `reached` finds at least three ids in the list.
class FrameIds : public IRadarDataParseResultListener {
public:
  void OnRadarFrameDataParseReady(uint64_t frameId, int*, uint64_t) override {
    std::lock_guard<std::mutex> g(lock);
    ids.push_back(frameId);
    if (ids.size() >= 3) reached.Set();
  }
  void OnRadarRawDataParseResult(const unsigned char*, int, int, uint64_t) override {}
  std::vector<uint64_t> Ids() {
    std::lock_guard<std::mutex> g(lock);
    return ids;
  }
  CBaseEvent reached{nullptr, 1};

private:
  std::mutex lock;
  std::vector<uint64_t> ids;  // guarded by lock
};

}  // namespace

TEST(RadarControlMapFilters, TheRecordChoosesTheMapFilter) {
  struct Case {
    int chipType;
    int dataType;
    const char* filter;
  };
  // Garnet E and Quartz A share one 2D FFT filter, while the last row keeps Garnet E and changes
  // only the data type. Both fields therefore take part in the choice.
  const Case cases[] = {
      {RADAR_CHIP_QUARTZ_B, RADAR_DATA_2DFFT, "RadarDataFilter_QuartzB_2DFFT"},
      {RADAR_CHIP_QUARTZ_C, RADAR_DATA_2DFFT, "RadarDataFilter_QuartzC_2DFFT"},
      {RADAR_CHIP_ONYX_V, RADAR_DATA_2DFFT, "RadarDataFilter_OnyxV_2DFFT"},
      {RADAR_CHIP_GARNET_E, RADAR_DATA_2DFFT, "RadarDataFilter_Garnet_2DFFT"},
      {RADAR_CHIP_QUARTZ_A, RADAR_DATA_2DFFT, "RadarDataFilter_Garnet_2DFFT"},
      {RADAR_CHIP_GARNET_E, RADAR_DATA_2DFFT_PEAK, "RadarDataFilter_Garnet_2DFFTPeak"},
  };
  for (const Case& c : cases) {
    // Starts each case from the default record, so nothing set for the previous chip carries over.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
    gRadarParameter.CHIPCONFIGINFO.ChipType = c.chipType;
    gRadarParameter.CHIPCONFIGINFO.DataType = c.dataType;
    // The filter is looked up without starting the controller: the changed record alone decides
    // the answer.
    EXPECT_STREQ(gRadarControl.GetCurrentDataFilter()->GetName(), c.filter) << c.chipType << " " << c.dataType;
  }
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
}

TEST(RadarControlMapFilters, ReplayedQuartzBMapsComeOutAsFrames) {
  char folder[] = "/tmp/vrx_map_replayXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Bytes stream;
  // Each frame is a single packet of four samples. The headers number the frames 0, 1 and 2, while
  // the listener is expected to see ids 1, 2 and 3.
  for (int frame = 0; frame < 3; ++frame)
    garnet_test::Append(stream, garnet_test::Packet(QuartzBHeader(0, frame, 4), {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
                                                    QuartzBTail(0, 0)));
  const std::string file = std::string(folder) + "/RadarData_1.dat";
  ASSERT_EQ(WriteFileDataA(file.c_str(), stream.data(), static_cast<int>(stream.size()), 0), 1);

  MapRecord(&gRadarParameter, RADAR_CHIP_QUARTZ_B, 1, 1, 2);
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 50000;
  gRadarParameter.ReplayFlag = 1;
  const std::wstring wide = Utf8ToWide(folder);
  wcscpy(gRadarParameter.DATASAVE.DataPath, wide.c_str());
  gRadarParameter.DATASAVE.CompressData = 0;

  NoSleepClock clock;
  CReplaySpeedController* pacing = gRadarControl.GetSource()->GetReplaySpeedController();
  // The clock is a local of this test, so the pacing must be given nullptr again before the
  // function ends.
  pacing->SetClock(&clock);
  CRadarDataFilter* filter = gRadarControl.GetDataFilter(RADAR_DATA_FILTER_QUARTZB_2DFFT);
  // Makes sure the listener is attached to the very filter that the record selects for the run.
  ASSERT_EQ(gRadarControl.GetCurrentDataFilter(), filter);
  FrameIds frames;
  filter->AddDataParseResultListener(&frames, 0);
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(filter->GetState(), 1);
  // A timeout is only an EXPECT failure, so the stop, the listener removal and the reset of the
  // global record below still run.
  EXPECT_EQ(frames.reached.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  filter->DelDataParseResultListener(&frames);
  pacing->SetClock(nullptr);
  EXPECT_EQ(frames.Ids(), (std::vector<uint64_t>{1, 2, 3}));
  std::filesystem::remove_all(folder);
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
}
