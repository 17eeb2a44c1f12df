// The library's defaults with the simulator as the source, run through the
// exported functions only: what an application gets that changes nothing
// but the source kind.
#include "commora/BaseTime.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarFilterExports.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace {

// Frames the data filter parsed. The ready call comes before the frame is
// handed on; the parse result after it, so a stop can end the run between a
// frame's target list and its parse result.
class ParsedFrames : public IRadarDataParseResultListener {
public:
  void OnRadarRawDataParseResult(const unsigned char*, int, int frames, uint64_t) override { count += frames; }
  void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override { ++ready; }
  std::atomic<int> count{0};
  std::atomic<int> ready{0};
};

// Frames the detector processed (its energy step runs once per frame).
class ProcessedFrames : public IRadarDataProcessListener {
public:
  void OnRadarDataEnergyInfo(uint64_t frame, int, int, const CComplexMat*, CPtrCtrl*, uint64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    frames.insert(frame);
  }
  std::set<uint64_t> Frames() {
    std::lock_guard<std::mutex> guard(lock);
    return frames;
  }

private:
  std::mutex lock;
  std::set<uint64_t> frames;  // guarded by lock
};

}  // namespace

TEST(RadarControlSimulator, InitRecordGivesFramesAndATargetListForEveryFrame) {
  DefaultRecord defaults;
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  ParsedFrames parsed;
  ProcessedFrames processed;
  TargetCollector targets;
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&parsed, 1);
  VRX_Interface_RadarProcessFilter_MOD_Add_DataProcessListener(&processed, 2);
  VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(&targets, 3);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  CBaseStringA error;
  ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1) << error.GetString();
  VRX_Interface_RadarCtrl_Start();
  const bool reached = targets.WaitFor(5);
  VRX_Interface_RadarCtrl_Stop();  // no listener call follows
  VRX_Interface_RadarCtrl_CloseDevice();
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
  VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(&targets);
  VRX_Interface_RadarProcessFilter_MOD_Del_DataProcessListener(&processed);
  VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&parsed);
  ASSERT_TRUE(reached) << "target lists: " << targets.Frames().size() << ", parsed frames: " << parsed.ready.load();

  // A live run may drop a backlog under load, so the lists are compared
  // with the frames the detector itself processed, not with a frame count.
  std::set<uint64_t> listed;
  for (const auto& f : targets.Frames()) listed.insert(f.frame);
  EXPECT_EQ(listed, processed.Frames());
  EXPECT_GE(parsed.ready.load(), static_cast<int>(listed.size()));
  EXPECT_GT(parsed.count.load(), 0);
}

// The simulator writes chirp packets only: a record whose chain reads
// anything else is refused at open with the data it would need, and every
// record it accepts gives frames.
TEST(RadarControlSimulator, OpenRefusesWhatTheSimulatorCannotFeedAndEveryAcceptedRecordGivesFrames) {
  struct Case {
    const char* name;
    void (*setUp)(tagRADARPARAMETER& r);
    const char* refusal;  // null: opens and gives frames
  } cases[] = {
      {"init record", [](tagRADARPARAMETER&) {}, nullptr},
      {"Garnet E range FFT over SPI", [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT; }, nullptr},
      {"Garnet E raw ADC samples over the ADC port",
       [](tagRADARPARAMETER& r) {
         VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(&r, RADAR_CHIP_GARNET_E, RADAR_PACKAGE_AIP, 77000,
                                                                      81000, 1);
       },
       "Simulator cannot produce io_raw data with adc_io output of chip "},
      {"Garnet E range-Doppler maps", [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT; },
       "Simulator cannot produce 2dfft data"},
      {"Quartz B over LVDS", [](tagRADARPARAMETER&) { ZmrTestRecord(); }, nullptr},
      {"Onyx V, a chip the simulator has no packets for",
       [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V; }, "Simulator cannot produce "},
      {"on-board target lists",
       [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG; },
       "Simulator cannot produce ZTG results"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultRecord defaults;
    c.setUp(gRadarParameter);
    gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 20000;
    gRadarParameter.NETDATA.EnableOutput = 0;
    gRadarParameter.DATASAVE.SaveData = 0;
    CBaseStringA error;
    const int opened = VRX_Interface_RadarCtrl_OpenDevice(&error, 0);
    if (c.refusal) {
      EXPECT_EQ(opened, 0);
      EXPECT_NE(std::string(error.GetString()).find(c.refusal), std::string::npos) << error.GetString();
      continue;
    }
    ASSERT_EQ(opened, 1) << error.GetString();
    ParsedFrames parsed;
    VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&parsed, 1);
    VRX_Interface_RadarCtrl_Start();
    for (int wait = 0; wait < 500 && parsed.ready.load() < 2; ++wait) HQ_Sleep(10);
    VRX_Interface_RadarCtrl_Stop();
    VRX_Interface_RadarCtrl_CloseDevice();
    VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&parsed);
    EXPECT_GE(parsed.ready.load(), 2);
  }
}
