#include "procyra/pipeline/RadarFilterExports.h"

#include "commora/BaseEvent.h"
#include "procyra/pipeline/RadarControl.h"
#include "procyra/pipeline/RadarCtrlExports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

class ContextRecorder : public IRadarSourceDataListener {
public:
  void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t context) override {
    ++calls;
    if (context != expected) ++wrongContext;
    if (calls >= 5) enough.Set();
  }
  uint64_t expected = 0;
  std::atomic<int> calls{0};
  std::atomic<int> wrongContext{0};
  CBaseEvent enough{nullptr, 1};
};

TEST(RadarFilterExports, SecondRegistrationOnlyChangesTheContext) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  gRadarParameter.CHIPCONFIGINFO.ChipCount = 1;
  gRadarParameter.CHIPCONFIGINFO.NewDataFormat = 1;
  ContextRecorder twice, once;
  twice.expected = 2;
  once.expected = 9;
  VRX_Interface_RadarSourceFilter_Add_SourceDataListener(&twice, 1);
  VRX_Interface_RadarSourceFilter_Add_SourceDataListener(&twice, 2);
  VRX_Interface_RadarSourceFilter_Add_SourceDataListener(&once, 9);
  VRX_Interface_RadarCtrl_Start();
  ASSERT_EQ(once.enough.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(twice.wrongContext.load(), 0);
  EXPECT_EQ(once.wrongContext.load(), 0);
  EXPECT_EQ(twice.calls.load(), once.calls.load());  // one registration, one call per block
  VRX_Interface_RadarSourceFilter_Del_SourceDataListener(&twice);
  VRX_Interface_RadarSourceFilter_DelAll_SourceDataListener();
}

TEST(RadarFilterExports, RecordingFolderIsCutTo259Characters) {
  struct Case {
    std::wstring given;
    std::wstring stored;
  } cases[] = {
      {L"/" + std::wstring(299, L'a'), L"/" + std::wstring(258, L'a')},
      {L"/data/rec", L"/data/rec"},
  };
  for (const Case& c : cases) {
    VRX_Interface_RadarSourceFilter_SetFileOutputPath(c.given.c_str());
    CBaseStringW root;
    gRadarControl.GetSource()->GetDataSaver()->GetRootPath(&root);
    EXPECT_EQ(std::wstring(root.GetString()), c.stored);
  }
}

TEST(RadarFilterExports, DataFilterListenersGoToTheFilterTheChainRuns) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  IRadarDataParseResultListener listener;
  CRadarDataFilter* garnet = gRadarControl.GetGarnet1DFFTFilter();
  for (int driverType : {int{RADAR_DRIVER_TRANSFER}, int{RADAR_DRIVER_DEBUG}}) {
    gRadarParameter.CHIPCONFIGINFO.DriverType = driverType;
    VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&listener, 1);
    VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&listener, 2);
    EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 1) << driverType;
    VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&listener);
    EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 0);
  }
}

TEST(RadarFilterExports, RemovalReachesTheFilterTheListenerWasAddedTo) {
  // Added while the record chose the Garnet filter, removed after it chose
  // the target-list filter: the Garnet filter must not keep the listener.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  IRadarDataParseResultListener first, second;
  CRadarDataFilter* garnet = gRadarControl.GetGarnet1DFFTFilter();
  CRadarDataFilter* ztg = gRadarControl.GetZTGFilter();
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&first, 1);
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&second, 2);
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&second, 3);
  EXPECT_EQ(ztg->GetDataParseResultListenerCount(), 1);
  VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&first);
  EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 1);  // only `second` is left there
  VRX_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
  EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 0);
  EXPECT_EQ(ztg->GetDataParseResultListenerCount(), 0);
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
}

TEST(RadarFilterExports, DetectionPolygonsNeedThreePoints) {
  const int32_t points[] = {0, 0, 10, 0, 10, 10, 0, 10};
  CRadarProcessFilter_MOD* mod = gRadarControl.GetMODFilter();
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 2);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(nullptr, 3);
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 0);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 3);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 4);
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 2);
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 0);
}

TEST(RadarFilterExports, DataProcessListenersReachTheFilterAndItsDetector) {
  IRadarDataProcessListener listener;
  IRadarObjectDetectListener objects;
  CRadarProcessFilter_MOD* mod = gRadarControl.GetMODFilter();
  VRX_Interface_RadarProcessFilter_MOD_Add_DataProcessListener(&listener, 1);
  VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(&objects, 1);
  EXPECT_EQ(mod->DataProcessListeners().GetCount(), 1);
  EXPECT_EQ(mod->Detector().DataProcessListeners().GetCount(), 1);
  EXPECT_EQ(mod->Detector().ObjectDetectListeners().GetCount(), 1);
  VRX_Interface_RadarProcessFilter_MOD_DelAll_DataProcessListener();
  VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(&objects);
  EXPECT_EQ(mod->DataProcessListeners().GetCount(), 0);
  EXPECT_EQ(mod->Detector().DataProcessListeners().GetCount(), 0);
  EXPECT_EQ(mod->Detector().ObjectDetectListeners().GetCount(), 0);
}

}  // namespace
