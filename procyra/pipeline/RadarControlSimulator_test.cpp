// The library's defaults with the simulator as the source, run through the
// exported functions only: what an application gets that changes nothing
// but the source kind.
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarCtrlExports.h"
#include "procyra/pipeline/RadarFilterExports.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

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
