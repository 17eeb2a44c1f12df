// The ZMR process filter in the controller's chain: simulated Quartz B raw
// samples go through the Quartz B chirp data filter into the ZMR filter,
// whose data-process listeners see every frame in the eight-channel layout.
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/pipeline/RadarControl.h"
#include "procyra/pipeline/RadarCtrlExports.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

int LoadRecord(const tagRADARPARAMETER& rec) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &rec);
  return VRX_Interface_RadarCtrl_LoadConfigFromBuffer(text.GetString(), text.GetLength());
}

class RawFrames : public IRadarDataProcessListener {
public:
  struct Frame {
    uint64_t frame;
    int tx, rx;
  };
  // Only the numbers are kept, not the matrix pointer. The lock guards the list against the test
  // thread reading it, and the event is set from the third frame on.
  void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat*, uint64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    frames.push_back(Frame{frame, tx, rx});
    if (frames.size() >= 3) reached.Set();
  }
  // Returns a copy made under the lock, so the caller can walk it without holding the lock.
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> guard(lock);
    return frames;
  }
  CBaseEvent reached{nullptr, 1};

private:
  std::mutex lock;
  std::vector<Frame> frames;
};

TEST(RadarControlZMR, SimulatedQuartzBFramesReachTheZMRFilterInTheEightChannelLayout) {
  // A placeholder in this slot means the build lacks the real filter. The skip comes before any
  // configuration is loaded or listener attached, so there is nothing to undo.
  if (dynamic_cast<CRadarFilterPlaceholder*>(gRadarControl.GetDataFilter(RADAR_DATA_FILTER_QUARTZB_1DFFT)))
    GTEST_SKIP() << "this build has no Quartz B chirp data filter";
  tagRADARPARAMETER rec;
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(&rec, 60000, 64000, 1);
  tagRADAR_CHIP_CONFIG_INFO& chip = rec.CHIPCONFIGINFO;
  chip.SourceType = RADAR_SOURCE_SIMULATOR;
  chip.DriverType = RADAR_DRIVER_TRANSFER;
  chip.DataType = RADAR_DATA_DS_RAW;
  // Two transmit bits (3 is binary 11) and four receive bits (15 is binary 1111) give 2 x 4 = 8
  // channels, the tx 2 and rx 4 expected of each frame below.
  chip.TxChannelBit[0] = 3;
  chip.RxChannelBit[0] = 15;
  rec.MULTI_WAVE_INFO.WaveCount = 1;
  rec.OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_ZMR;
  rec.NETDATA.EnableOutput = 0;
  rec.DATASAVE.SaveData = 0;
  ASSERT_EQ(LoadRecord(rec), 1);

  RawFrames raw;
  CRadarProcessFilter_ZMR* zmr = gRadarControl.GetZMRFilter();
  zmr->DataProcessListeners().AddListener(&raw, 0);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(zmr->GetState(), 1);
  // The object-detect enable serves both filters; ObjectDetectType picks ZMR, so the MOD filter
  // has to stay idle.
  EXPECT_EQ(gRadarControl.GetMODFilter()->GetState(), 0);
  const int reached = raw.reached.Wait(20000);
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(zmr->GetState(), 0);
  // The listener is a local, so it must leave the global filter's list before the test returns.
  zmr->DataProcessListeners().DelListener(&raw);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
  // The library as loaded, for the tests that follow in this process.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarControl.SetConfigLoaded(0);
  // Asserted only after the listener is gone and the configuration is reset, because a failure
  // returns here and would skip that cleanup.
  ASSERT_EQ(reached, 1) << "raw frames: " << raw.Frames().size();

  const std::vector<RawFrames::Frame> frames = raw.Frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    // Frame numbers count from 1, so index 0 holds frame 1. A lost, repeated or reordered frame
    // breaks the match.
    EXPECT_EQ(frames[i].frame, i + 1);
    EXPECT_EQ(frames[i].tx, 2);
    EXPECT_EQ(frames[i].rx, 4);
  }
}

}  // namespace
