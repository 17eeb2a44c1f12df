#include "procyra/pipeline/RadarFilterExports.h"

#include "commora/BaseEvent.h"
#include "commora/FileUtil.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/RadarControl.h"
#include "procyra/pipeline/RadarCtrlExports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------- listener families on a replay

using garnet_test::Bytes;

// Every call of the exported listener families, as text ending with the
// context it came with.
class CallLog : public IRadarObjectDetectListener, public IRadarGestureRecognizeListener {
public:
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t context) override {
    std::ostringstream text;
    text << "targets";
    for (int i = 0; list && i < list->GetCount(); ++i) {
      const auto* r = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      text << " [" << r->id << " " << r->rangeIndex << " " << r->range << "]";
    }
    Add(text, context);
  }
  void OnRadarGestureRecognizeResult(int gesture, int combination, double angle, double distance, double vx,
                                     double vy, uint64_t context) override {
    std::ostringstream text;
    text << "gesture " << gesture << " " << combination << " " << angle << " " << distance << " " << vx << " " << vy;
    Add(text, context);
  }

  // False when fewer than n calls came within the (generous) limit.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_calls.size() >= n; });
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }

private:
  void Add(std::ostringstream& text, uint64_t context) {
    text << " /" << context;
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(text.str());
    m_changed.notify_all();
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_calls;  // guarded by m_lock
};

// One version-0 target-list packet of a target at x = 3 m, y = 4 m.
Bytes TargetListPacket(int number) {
  Bytes b = {0xAA, 0xFF, 0, 0};
  for (int v : {number, 0, 300, 400, 1, 100, 0}) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  }
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

// Frames of the default record (Garnet D, old packet layout, receive
// channels 0 and 1) in which nothing reflects.
Bytes SilentGarnetFrames(int frames) {
  using namespace garnet_test;
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const Samples zeros(size_t(w.SamplesPerChirp), {0, 0});
  Bytes out;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < w.ChirpsPerFrame; ++c)
      for (int tag : {2, 6}) Append(out, Packet(HeaderOld(tag, c, w.SamplesPerChirp), zeros, c & 0xF));
  return out;
}

// A family of exports: the record it needs, a recording that makes its
// filter call, its three exports, the filter's listener count, and the
// first calls a listener must get.
struct FamilyCase {
  const char* name;
  std::function<void()> configure;
  std::function<Bytes()> recording;
  std::function<void(CallLog*, uint64_t)> add;
  std::function<void(CallLog*)> del;
  std::function<void()> delAll;
  std::function<int()> count;
  std::vector<std::string> calls;
};

std::vector<FamilyCase> FamilyCases() {
  return {
      {"ZTG data filter: custom range resolution 0.25 m",
       [] {
         gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
         gRadarParameter.OBJECTDETECT.ZTG_Version = 0;
         VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(0, 0.25);
       },
       [] {
         Bytes packets;
         for (int n = 1; n <= 3; ++n) garnet_test::Append(packets, TargetListPacket(n));
         return packets;
       },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_ZTG_Add_ObjectDetectListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_ZTG_Del_ObjectDetectListener(l); },
       [] { VRX_Interface_RadarDataFilter_ZTG_DelAll_ObjectDetectListener(); },
       [] { return gRadarControl.GetZTGFilter()->GetObjectDetectListenerCount(); },
       {"targets [0 20 5] /7", "targets [0 20 5] /7", "targets [0 20 5] /7"}},
      {"MOD gesture recogniser: track lines without a target",
       [] {
         gRadarParameter.OBJECTDETECT.ObjectDetectType = 1;
         VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
       },
       [] { return SilentGarnetFrames(4); },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_MOD_Add_GestureRecognizeListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_MOD_Del_GestureRecognizeListener(l); },
       [] { VRX_Interface_RadarProcessFilter_MOD_DelAll_GestureRecognizeListener(); },
       [] { return gRadarControl.GetMODFilter()->Detector().Gesture().Listeners().GetCount(); },
       {"gesture 0 0 0 -1 0 0 /7", "gesture 0 0 0 -1 0 0 /7", "gesture 0 0 0 -1 0 0 /7", "gesture 0 0 0 -1 0 0 /7"}},
  };
}

// Replays a recording through the controller, set up only through the
// exported functions and the exported record.
class ReplayedFamilies : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrx_families_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
  }
  void TearDown() override {
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
    VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(0, 0.16);
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    std::filesystem::remove_all(folder);
  }

  // Runs the recording until log holds n calls; false when it never did.
  bool Replay(const Bytes& recording, CallLog& log, size_t n) {
    const std::string file = folder + "/RadarData_1.dat";
    if (WriteFileDataA(file.c_str(), recording.data(), int(recording.size()), 0) != 1) return false;
    gRadarParameter.ReplayFlag = 1;
    wcscpy(gRadarParameter.DATASAVE.DataPath, Utf8ToWide(folder.c_str()).c_str());
    gRadarParameter.DATASAVE.CompressData = 0;
    VRX_Interface_RadarCtrl_Start();
    const bool reached = log.WaitFor(n);
    VRX_Interface_RadarCtrl_Stop();
    return reached;
  }

  std::string folder;
};

TEST_F(ReplayedFamilies, AListenerAddedThroughItsExportGetsTheFiltersCalls) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    c.configure();
    CallLog log;
    c.add(&log, 7);
    ASSERT_TRUE(Replay(c.recording(), log, c.calls.size())) << "calls: " << log.Calls().size();
    const std::vector<std::string> calls = log.Calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(c.calls.size())), c.calls);
    c.del(&log);
    EXPECT_EQ(c.count(), 0);
  }
}

TEST(RadarFilterExports, EveryFamilyRemovesOneOrAllOfItsListeners) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    CallLog first, second;
    c.add(&first, 1);
    c.add(&second, 2);
    c.add(&first, 3);
    EXPECT_EQ(c.count(), 2);
    c.del(&first);
    EXPECT_EQ(c.count(), 1);
    c.add(&first, 4);
    c.delAll();
    EXPECT_EQ(c.count(), 0);
  }
}

}  // namespace
