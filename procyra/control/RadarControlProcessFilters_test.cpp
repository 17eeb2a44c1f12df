// The host process filters in the controller's chain: the enable exports
// and the record attach them behind the data filter, and simulated frames
// reach their listeners (ZMR behind the Quartz B chirp filter, the
// vital-sign and presence filters behind the Garnet one).
#include "procyra/control/RadarControl.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Takes the record through its text form, saving it to a buffer and loading that into the
// controller, so the tests configure it the way a configuration text would. Returns the result of
// the load.
int LoadRecord(const tagRADARPARAMETER& rec) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &rec);
  return VRX_Interface_RadarCtrl_LoadConfigFromBuffer(text.GetString(), text.GetLength());
}

// Keeps the frame number and channel counts of each raw frame and ignores the matrices. A frame is
// stored before the event is set, so a released test sees at least three.
class RawFrames : public IRadarDataProcessListener {
public:
  struct Frame {
    uint64_t frame;
    int tx, rx;
  };
  void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat*, uint64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    frames.push_back(Frame{frame, tx, rx});
    if (frames.size() >= 3) reached.Set();
  }
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> guard(lock);
    return frames;
  }
  CBaseEvent reached{nullptr, 1};

private:
  std::mutex lock;
  std::vector<Frame> frames;
};

TEST(RadarControlProcessFilters, SimulatedQuartzBFramesReachTheZMRFilterInTheEightChannelLayout) {
  // Checked before any global state is changed, so a skipped test has nothing to restore.
  if (dynamic_cast<CRadarFilterPlaceholder*>(gRadarControl.GetDataFilter(RADAR_DATA_FILTER_QUARTZB_1DFFT)))
    GTEST_SKIP() << "this build has no Quartz B chirp data filter";
  tagRADARPARAMETER rec;
  // The profile fills the whole record, so it must come before the single fields that the test
  // overrides.
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(&rec, 60000, 64000, 1);
  tagRADAR_CHIP_CONFIG_INFO& chip = rec.CHIPCONFIGINFO;
  chip.SourceType = RADAR_SOURCE_SIMULATOR;
  chip.DriverType = RADAR_DRIVER_TRANSFER;
  chip.DataType = RADAR_DATA_DS_RAW;
  // Mask 3 selects two transmit channels and mask 15 four receive channels, the 2 x 4 = 8 channels
  // checked at the end.
  chip.TxChannelBit[0] = 3;
  chip.RxChannelBit[0] = 15;
  rec.MULTI_WAVE_INFO.WaveCount = 1;
  rec.OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_ZMR;
  rec.NETDATA.EnableOutput = 0;
  rec.DATASAVE.SaveData = 0;
  ASSERT_EQ(LoadRecord(rec), 1);

  RawFrames raw;
  CRadarProcessFilter_ZMR* zmr = gRadarControl.GetZMRFilter();
  // Attached before the start so that the first frame is not missed; the numbering check below
  // expects the list to begin with frame 1.
  zmr->DataProcessListeners().AddListener(&raw, 0);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(zmr->GetState(), 1);
  // One enable export serves both object detection filters, and the detection type in the record
  // picks the one that runs.
  EXPECT_EQ(gRadarControl.GetMODFilter()->GetState(), 0);
  // The result is only stored here and asserted after the cleanup. An ASSERT at this point would
  // return while the filter still held a pointer to the local listener.
  const int reached = raw.reached.Wait(20000);
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(zmr->GetState(), 0);
  zmr->DataProcessListeners().DelListener(&raw);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
  // The library as loaded, for the tests that follow in this process.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarControl.SetConfigLoaded(0);
  ASSERT_EQ(reached, 1) << "raw frames: " << raw.Frames().size();

  const std::vector<RawFrames::Frame> frames = raw.Frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    // Frames must arrive in order and without gaps: entry 0 is frame 1, entry 1 is frame 2, and so
    // on.
    EXPECT_EQ(frames[i].frame, i + 1);
    EXPECT_EQ(frames[i].tx, 2);
    EXPECT_EQ(frames[i].rx, 4);
  }
}

// Counts presence results and signals from the second one on. The counter is atomic because the
// results arrive while the test is waiting on its own thread.
class ABDResults : public IRadarABDResultListener {
public:
  void OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M, int, int, int,
                                    int, uint64_t) override {
    if (++results >= 2) reached.Set();
  }
  std::atomic<int> results{0};
  CBaseEvent reached{nullptr, 1};
};

// Runs three rounds, each with exactly one of the three filters expected to be active, and checks
// both the filter states and that results reach the listener.
TEST(RadarControlProcessFilters, TheEnableExportsAttachTheProcessFiltersAndSimulatedFramesReachThem) {
  struct Case {
    const char* name;
    int version;  // -1: presence detection instead of vital signs
  } cases[] = {{"vital signs 0.A", 0}, {"vital signs 0.B", 1}, {"presence", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRADARPARAMETER rec;
    VRX_Interface_RadarParameter_Init(&rec);
    rec.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
    rec.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
    rec.CHIPCONFIGINFO.ChipCount = 1;
    rec.CHIPCONFIGINFO.NewDataFormat = 1;
    rec.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
    // The presence round marks itself with -1, which is replaced by 0 so that the record holds one
    // of the versions used by the other rounds.
    rec.VITALSIGN.Version = c.version < 0 ? 0 : c.version;
    rec.NETDATA.EnableOutput = 0;
    rec.DATASAVE.SaveData = 0;
    ASSERT_EQ(LoadRecord(rec), 1);

    CRadarProcessFilter_VS0A* vs0a = gRadarControl.GetVS0AProcessFilter();
    CRadarProcessFilter_VS0B* vs0b = gRadarControl.GetVS0BProcessFilter();
    CRadarProcessFilter_ABD* abd = gRadarControl.GetABDProcessFilter();
    VitalRecorder vital;
    ABDResults presence;
    // Both vital-sign filters share one recorder, since only the one selected by the version in
    // the record is expected to run.
    vs0a->AddVitalSignListener(&vital, 0);
    vs0b->AddVitalSignListener(&vital, 0);
    abd->ABDListeners().AddListener(&presence, 0);
    // The two exports get opposite values in each round, and both are switched off again at its
    // end so that the next round starts clean.
    VRX_Interface_RadarCtrl_EnableProcessFilter_VS(c.version >= 0);
    VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(c.version < 0);
    VRX_Interface_RadarCtrl_Start();
    EXPECT_EQ(vs0a->GetState(), c.version == 0 ? 1 : 0);
    EXPECT_EQ(vs0b->GetState(), c.version == 1 ? 1 : 0);
    EXPECT_EQ(abd->GetState(), c.version < 0 ? 1 : 0);
    // Presence waits for two results and vital signs for three frames. The outcome is kept until
    // the listeners, which live only for this round, have been removed.
    const bool reached = c.version < 0 ? presence.reached.Wait(20000) == 1 : vital.WaitForFrames(3);
    VRX_Interface_RadarCtrl_Stop();
    vs0a->DelVitalSignListener(&vital);
    vs0b->DelVitalSignListener(&vital);
    abd->ABDListeners().DelListener(&presence);
    VRX_Interface_RadarCtrl_EnableProcessFilter_VS(0);
    VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(0);
    EXPECT_TRUE(reached) << "vital frames " << vital.gates.size() << ", presence results " << presence.results.load();
  }
  // The library as loaded, for the tests that follow in this process.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarControl.SetConfigLoaded(0);
}

}  // namespace
