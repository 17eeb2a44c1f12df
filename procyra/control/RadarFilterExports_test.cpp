/*
 * Drives the exported filter functions against the one global controller and its global record,
 * and checks the results through the filters' own listener counts and the calls listeners receive.
 * Most cases follow one path: set the record, add a listener by its export, run a simulated
 * source, a replayed file or hand-made frames, then compare the calls as text. The listener
 * families sit in a table of rows, so the same test bodies serve them all. Record and filters
 * outlive each test, so a test has to set the record before it adds or starts, and take its
 * listeners off before they go out of scope.
 */
#include "procyra/control/RadarFilterExports.h"

#include "commora/BaseEvent.h"
#include "commora/FileUtil.h"
#include "procyra/control/RadarControl.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/ResultPacketTestSupport.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Source listener that counts its calls and, separately, those whose context differs from the
// expected one. It signals its event from the fifth call on, so a test can wait for real traffic
// instead of sleeping. The counters are atomic because the test reads them while or after a run
// makes the calls.
class ContextRecorder : public IRadarSourceDataListener {
public:
  void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t context) override {
    ++calls;
    if (context != expected) ++wrongContext;
    if (calls >= 5) enough.Set();
  }
  // Read in the callback without a lock, so it has to be set before the listener is registered.
  uint64_t expected = 0;
  std::atomic<int> calls{0};
  std::atomic<int> wrongContext{0};
  CBaseEvent enough{nullptr, 1};
};

// Registers one listener under context 1 and again under 2, next to a plain listener under 9. A
// call still carrying 1 would count as a wrong context, and a second list entry would double the
// calls, say 10 against 5, so the equal counts at the end prove a single entry.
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
  // Waits on the listener registered last; the counts are compared only after the stop, when both
  // listeners have seen the same blocks.
  ASSERT_EQ(once.enough.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(twice.wrongContext.load(), 0);
  EXPECT_EQ(once.wrongContext.load(), 0);
  EXPECT_EQ(twice.calls.load(), once.calls.load());  // one registration, one call per block
  // Both listeners are locals, so the list must be empty before the test returns: the first goes
  // by its own removal, the other with the general one.
  VRX_Interface_RadarSourceFilter_Del_SourceDataListener(&twice);
  VRX_Interface_RadarSourceFilter_DelAll_SourceDataListener();
}

// The long path is a slash and 299 letters, 300 characters; what is stored is the slash and 258
// letters, 259 in all. The short path shows that nothing else is altered.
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
    // Reads the folder back from the recorder itself. No start may come between the set and this
    // read, because a start copies the record's own path over it.
    gRadarControl.GetSource()->GetDataSaver()->GetRootPath(&root);
    EXPECT_EQ(std::wstring(root.GetString()), c.stored);
  }
}

// Two different driver types both lead to the Garnet filter, so its count is checked under each.
// Adding twice still counts 1, and the removal brings it back to 0 before the next driver type is
// tried.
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
  // The first listener sits on the Garnet filter alone, the second ends up on both filters, so the
  // counts tell a removal from one filter apart from a removal from both.
  IRadarDataParseResultListener first, second;
  CRadarDataFilter* garnet = gRadarControl.GetGarnet1DFFTFilter();
  CRadarDataFilter* ztg = gRadarControl.GetZTGFilter();
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&first, 1);
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&second, 2);
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&second, 3);
  EXPECT_EQ(ztg->GetDataParseResultListenerCount(), 1);
  // The record names the target-list filter by now, yet the Garnet count has to fall from 2 to 1.
  // A removal that followed the record would leave it at 2.
  VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&first);
  EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 1);  // only `second` is left there
  VRX_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
  EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 0);
  EXPECT_EQ(ztg->GetDataParseResultListenerCount(), 0);
  // The record is global, so the driver type is put back for whatever test runs next.
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
}

TEST(RadarFilterExports, DetectionPolygonsNeedThreePoints) {
  // Four corners of a 10 by 10 square, two words per point. The first three alone form a triangle,
  // so one array serves for counts of 2, 3 and 4.
  const int32_t points[] = {0, 0, 10, 0, 10, 10, 0, 10};
  CRadarProcessFilter_MOD* mod = gRadarControl.GetMODFilter();
  // The filter is shared by the whole process; clearing first makes the counts below start from 0.
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 2);
  // A null array is refused even with a sufficient count, so together with the two-point call the
  // number of polygons stays 0.
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(nullptr, 3);
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 0);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 3);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 4);
  // Counts polygons and not points: the triangle and the square make 2.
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
  // One add has to raise two counts, the filter's and its detector's. The object listener is
  // looked for on the detector alone, since that is where the export puts it.
  EXPECT_EQ(mod->DataProcessListeners().GetCount(), 1);
  EXPECT_EQ(mod->Detector().DataProcessListeners().GetCount(), 1);
  EXPECT_EQ(mod->Detector().ObjectDetectListeners().GetCount(), 1);
  // One family is emptied by the general removal and the other by the single one, so both kinds of
  // export are covered here.
  VRX_Interface_RadarProcessFilter_MOD_DelAll_DataProcessListener();
  VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(&objects);
  EXPECT_EQ(mod->DataProcessListeners().GetCount(), 0);
  EXPECT_EQ(mod->Detector().DataProcessListeners().GetCount(), 0);
  EXPECT_EQ(mod->Detector().ObjectDetectListeners().GetCount(), 0);
}

// ---------------------------------------------------------------- listener families on a replay

using garnet_test::Bytes;
using namespace result_packet_test;

// Every call of the exported listener families, as text ending with the
// context it came with.
class CallLog : public IRadarObjectDetectListener,
                public IRadarGestureRecognizeListener,
                public IRadarVitalSignListener,
                public IRadarABDResultListener,
                public IRadarChannelDataListener,
                public IRadarDataParseResultListener,
                public IRadarDataProcessListener {
public:
  // Copies the fields into text during the call, so no pointer into the list is kept afterwards. A
  // null list reads like an empty one, as plain "targets"; each entry adds a bracket with id,
  // range bin and range, which lets a test count targets by counting brackets.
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
  // The third value is left out of the text, so the expected strings say nothing about it.
  void OnRadarVitalSignResultTargetInfo(double gate, double distance, double, uint64_t context) override {
    std::ostringstream text;
    text << "vital target " << gate << " " << distance;
    Add(text, context);
  }
  void OnRadarVitalSignResultUpdateValue(double distance, double breath, double heart, int extra, int progress,
                                         uint64_t context) override {
    std::ostringstream text;
    text << "vital value " << distance << " " << breath << " " << heart << " " << extra << " " << progress;
    Add(text, context);
  }
  void OnRadarVitalSignResultUpdateWave(int count, void*, void*, uint64_t context) override {
    std::ostringstream text;
    text << "vital wave " << count;
    Add(text, context);
  }
  // The state is widened to int because a stream prints an unsigned char as a character: 101 would
  // otherwise appear as the letter e.
  void OnRadarABDResultHumanState(int a, int b, unsigned char state, uint64_t context) override {
    std::ostringstream text;
    text << "abd state " << a << " " << b << " " << int{state};
    Add(text, context);
  }
  void OnRadarABDResultUpdateWave(uint16_t*, uint16_t*, uint16_t*, uint16_t*, int count, uint64_t context) override {
    std::ostringstream text;
    text << "abd wave " << count;
    Add(text, context);
  }
  // The two array arguments are not logged; the status is cast because the text needs its number.
  void OnRadarABDProcessResult_250M(uint64_t frame, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M status,
                                    int gate1, int level1, int gate2, int level2, uint64_t context) override {
    std::ostringstream text;
    text << "abd result " << frame << " " << static_cast<int>(status) << " " << gate1 << " " << level1 << " "
         << gate2 << " " << level2;
    Add(text, context);
  }
  void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat*, uint64_t context) override {
    std::ostringstream text;
    text << "raw " << frame << " " << tx << " " << rx;
    Add(text, context);
  }
  void OnRadarDataFFTInfo(uint64_t frame, int tx, int rx, const CComplexMat*, const CComplexMat*, const CComplexMat*,
                          uint64_t context) override {
    std::ostringstream text;
    text << "fft " << frame << " " << tx << " " << rx;
    Add(text, context);
  }
  // A missing area list is logged as -1, which keeps it apart from an empty list, logged as 0.
  void OnRadarDataEnergyInfo(uint64_t frame, int, int, const CComplexMat*, CPtrCtrl* areas, uint64_t context) override {
    std::ostringstream text;
    text << "energy " << frame << " " << (areas ? areas->GetCount() : -1);
    Add(text, context);
  }
  void OnRadarChannelData(uint64_t frame, int row, int channel, const short*, int count, uint64_t context) override {
    std::ostringstream text;
    text << "channel " << frame << " " << row << " " << channel << " " << count;
    Add(text, context);
  }
  // The out value is written only when the caller passes a place for it; the log entry is made
  // either way.
  void OnRadarFrameDataParseReady(uint64_t frame, int* skip, uint64_t context) override {
    if (skip) *skip = 0;
    std::ostringstream text;
    text << "frame " << frame;
    Add(text, context);
  }

  // False when fewer than n calls came within the (generous) limit.
  bool WaitFor(size_t n) {
    // The predicate is checked before sleeping and again after each wake-up, so calls that came
    // before the wait count too and a spurious wake-up does no harm. On a timeout the result is
    // the predicate's last value.
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_calls.size() >= n; });
  }
  // Returns a copy made under the lock, so a caller can walk through it while further calls are
  // still being logged.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }

private:
  // Shared end of the callbacks: adds the context as a suffix, as in "targets /7", then stores the
  // text and wakes the waiters. The stream belongs to the calling callback, so only the list needs
  // the lock.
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

// Frames of the default record (Garnet D, old packet layout, receive
// channels 0 and 1) in which nothing reflects.
Bytes SilentGarnetFrames(int frames) {
  using namespace garnet_test;
  // Chirp count and sample count come from the record's first wave, so the record has to be
  // initialised before this is called, and the frames fit only runs that use the same wave.
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const Samples zeros(size_t(w.SamplesPerChirp), {0, 0});
  Bytes out;
  // Each chirp yields two packets, one for tag 2 and one for tag 6, so a frame of 32 chirps makes
  // 64 packets. The last packet argument is the chirp number kept to four bits: chirp 17 gives 1.
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < w.ChirpsPerFrame; ++c)
      for (int tag : {2, 6}) Append(out, Packet(HeaderOld(tag, c, w.SamplesPerChirp), zeros, c & 0xF));
  return out;
}

// count packets made by packet(1), packet(2), ...
Bytes Packets(int count, const std::function<Bytes(int)>& packet) {
  Bytes out;
  // Counts from 1, so a maker using 100 + n yields 101 first; the expected texts of several rows
  // rest on that.
  for (int n = 1; n <= count; ++n) garnet_test::Append(out, packet(n));
  return out;
}

// Replays the recording through the controller until log holds n calls;
// false when it never did. running is called once the run has started.
bool ReplayThroughController(const std::string& folder, const Bytes& recording, CallLog& log, size_t n,
                             const std::function<void()>& running = {}) {
  const std::string file = folder + "/RadarData_1.dat";
  // If the recording cannot be written the function gives up before anything is started, so there
  // is nothing to stop.
  if (WriteFileDataA(file.c_str(), recording.data(), int(recording.size()), 0) != 1) return false;
  // The record must be complete before the start. The replay is pointed at the folder, not the
  // file, and compression is off because the bytes were written as they are.
  gRadarParameter.ReplayFlag = 1;
  wcscpy(gRadarParameter.DATASAVE.DataPath, Utf8ToWide(folder.c_str()).c_str());
  gRadarParameter.DATASAVE.CompressData = 0;
  VRX_Interface_RadarCtrl_Start();
  // An empty function object tests false, so the default argument simply skips this step.
  if (running) running();
  const bool reached = log.WaitFor(n);
  // The stop comes before the result is returned, also after a timeout, so no run is left calling
  // a log its owner is about to destroy.
  VRX_Interface_RadarCtrl_Stop();
  return reached;
}

// How a row makes its filter call: given a fresh folder, the listener and
// the number of calls it waits for.
using FamilyRun = std::function<bool(const std::string& folder, CallLog& log, size_t n)>;

// Takes a maker instead of finished bytes. The table builds all its rows before the first one is
// configured, while the silent frames read the wave from the record, so the recording is made only
// when the row runs. The maker is captured by value because the parameter is gone by then.
FamilyRun Replayed(std::function<Bytes()> recording) {
  return [recording](const std::string& folder, CallLog& log, size_t n) {
    return ReplayThroughController(folder, recording(), log, n);
  };
}

// Frames 1 .. frames of the ZMR board (a target straight ahead at range
// bin 12), run through the controller's ZMR filter on this thread: no
// chain delivers eight-channel frames from a recording.
bool RunZmrFrames(int frames) {
  // The filter is started and stopped by hand around the frames, in the order the calls stand
  // here. Because it runs the real stop, detection polygons added before the call are gone when it
  // returns.
  CRadarProcessFilter_ZMR* zmr = gRadarControl.GetZMRFilter();
  zmr->Start();
  bool ran = true;
  for (int id = 1; id <= frames; ++id) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items = ZmrTestFrame(uint64_t(id));
    // The step stands to the left of the and, so it runs for each frame even after an earlier one
    // failed; one failure still makes the final result false.
    ran = zmr->RunFrameStep(items.data(), int(items.size())) == 1 && ran;
    // The buffers belong to this loop and are given back after the step, whether it succeeded or
    // not.
    ZmrTestRelease(items);
  }
  zmr->PrepareStop();
  zmr->FinishStop();
  return ran;
}

FamilyRun ZmrFrames(int frames) {
  // The folder is not needed here. A failed frame step ends the row at once instead of waiting out
  // the log's time limit.
  return [frames](const std::string&, CallLog& log, size_t n) { return RunZmrFrames(frames) && log.WaitFor(n); };
}

// The record as loaded, no process filter enabled.
void ResetRecord() {
  // The record is initialised last, so it ends in its loaded state whatever the switches before it
  // do. Listeners are not removed here; each test has to take off its own.
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
  VRX_Interface_RadarCtrl_EnableProcessFilter_VS(0);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(0);
  // Puts back a fixed 0.16 m per bin, because the target-list row sets 0.25 and a filter setting
  // would otherwise carry over into later rows.
  VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(0, 0.16);
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
}

// A family of exports: the record it needs, a run that makes its filter
// call, its three exports, the filter's listener count, and the first
// calls a listener must get.
struct FamilyCase {
  const char* name;
  // Has to run before the add: the vital-sign exports choose their filter by the version the
  // record holds at that moment.
  std::function<void()> configure;
  FamilyRun run;
  std::function<void(CallLog*, uint64_t)> add;
  std::function<void(CallLog*)> del;
  std::function<void()> delAll;
  // Asks the filter directly and not through an export, which makes it an independent check on the
  // add and removal functions.
  std::function<int()> count;
  // Serves twice: its size is the number of calls the run waits for, and its texts are compared
  // with the start of the log.
  std::vector<std::string> calls;
};

// Each row adds with context 7 in mind, so the expected texts end in /7. The listener lambdas also
// convert the log to the one interface their export takes.
std::vector<FamilyCase> FamilyCases() {
  return {
      {"ZTG data filter: custom range resolution 0.25 m",
       [] {
         gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
         gRadarParameter.OBJECTDETECT.ZTG_Version = 0;
         // Zero as the first argument keeps the given 0.25 m per bin in use at the start. The
         // expected target at 5 m then lies in bin 5 / 0.25 = 20, which no longer holds if the
         // computed resolution is taken.
         VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(0, 0.25);
       },
       Replayed([] { return Packets(3, [](int n) { return ZtgV0Packet(n, 300, 400, 1, 100); }); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_ZTG_Add_ObjectDetectListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_ZTG_Del_ObjectDetectListener(l); },
       [] { VRX_Interface_RadarDataFilter_ZTG_DelAll_ObjectDetectListener(); },
       [] { return gRadarControl.GetZTGFilter()->GetObjectDetectListenerCount(); },
       {"targets [0 20 5] /7", "targets [0 20 5] /7", "targets [0 20 5] /7"}},
      {"VS data filter: version 2 chooses VS10",
       [] {
         gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_VS;
         // The three packets carry 101, 102 and 103, seen as the distances 1.01 and 1.02. The
         // first packet makes three calls (target, wave, value), so the fourth expected call
         // already belongs to the second packet.
         gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_1_0;
       },
       Replayed([] { return Packets(3, [](int n) { return VSPacket(100 + n, true); }); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(l); },
       [] { VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener(); },
       [] { return gRadarControl.GetVS10Filter()->GetVitalSignListenerCount(); },
       {"vital target 5 1.01 /7", "vital wave 300 /7", "vital value 1.01 16 72 0 100 /7", "vital target 5 1.02 /7"}},
      {"ABD data filter",
       [] { gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ABD; },
       Replayed([] { return Packets(2, [](int n) { return ABDPacket(100 + n); }); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_ABD_Add_ABDResultListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_ABD_Del_ABDResultListener(l); },
       [] { VRX_Interface_RadarDataFilter_ABD_DelAll_ABDResultListener(); },
       [] { return gRadarControl.GetABDFilter()->GetABDResultListenerCount(); },
       {"abd wave 37 /7", "abd state 0 0 101 /7", "abd wave 37 /7", "abd state 0 0 102 /7"}},
      {"GR data filter",
       [] { gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_GR; },
       Replayed([] { return Packets(2, [](int n) { return GRPacket(100 + n); }); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_GR_Add_GestureRecognizeListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_GR_Del_GestureRecognizeListener(l); },
       [] { VRX_Interface_RadarDataFilter_GR_DelAll_GestureRecognizeListener(); },
       [] { return gRadarControl.GetGRFilter()->GetGestureRecognizeListenerCount(); },
       {"gesture 3 0 0 -1 0 101 /7", "gesture 3 0 0 -1 0 102 /7"}},
      {"channel-data output behind the Garnet data filter",
       [] {},
       Replayed([] { return SilentGarnetFrames(2); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarOutputFilter_Add_ChannelDataListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarOutputFilter_Del_ChannelDataListener(l); },
       [] { VRX_Interface_RadarOutputFilter_DelAll_ChannelDataListener(); },
       [] { return gRadarControl.GetChirpOutputFilter()->GetChannelDataListenerCount(); },
       // Frame 1: receive channels 0 and 1, I and Q, 32 chirps of 64 samples.
       {"channel 1 0 0 2048 /7", "channel 1 0 1 2048 /7", "channel 1 0 2 2048 /7", "channel 1 0 3 2048 /7"}},
      {"MOD gesture recogniser: track lines without a target",
       [] {
         gRadarParameter.OBJECTDETECT.ObjectDetectType = 1;
         // Process filters are off after the reset, so the row has to enable its own before the
         // start. Four silent frames are enough for the four expected calls, all with gesture 0.
         VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
       },
       Replayed([] { return SilentGarnetFrames(4); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_MOD_Add_GestureRecognizeListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_MOD_Del_GestureRecognizeListener(l); },
       [] { VRX_Interface_RadarProcessFilter_MOD_DelAll_GestureRecognizeListener(); },
       [] { return gRadarControl.GetMODFilter()->Detector().Gesture().Listeners().GetCount(); },
       {"gesture 0 0 0 -1 0 0 /7", "gesture 0 0 0 -1 0 0 /7", "gesture 0 0 0 -1 0 0 /7", "gesture 0 0 0 -1 0 0 /7"}},
      {"VS0A process filter: version 0",
       [] { VRX_Interface_RadarCtrl_EnableProcessFilter_VS(1); },
       Replayed([] { return SilentGarnetFrames(3); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_Add_VitalSignListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_Del_VitalSignListener(l); },
       [] { VRX_Interface_RadarProcessFilter_DelAll_VitalSignListener(); },
       [] { return gRadarControl.GetVS0AProcessFilter()->GetVitalSignListenerCount(); },
       // Until its first gate choice (frame 20) VS0A reports the middle of
       // the gates 5 .. 63; the value call carries the host marker.
       {"vital target 34 1.34583 /7", "vital value 1.34583 0 0 -268435456 0 /7", "vital target 34 1.34583 /7"}},
      {"VS0B process filter: version 1",
       [] {
         // The version has to be set before the add, which would otherwise pick VS0A. The
         // distances in this row and the VS0A row agree with (gate + 1) times 0.0384521: gate 0
         // gives that value itself, gate 34 gives 35 times it, about 1.3458.
         gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0B;
         VRX_Interface_RadarCtrl_EnableProcessFilter_VS(1);
       },
       Replayed([] { return SilentGarnetFrames(3); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_Add_VitalSignListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_Del_VitalSignListener(l); },
       [] { VRX_Interface_RadarProcessFilter_DelAll_VitalSignListener(); },
       [] { return gRadarControl.GetVS0BProcessFilter()->GetVitalSignListenerCount(); },
       // VS0B: the mean of its gate history (still empty) and the waves, per frame.
       {"vital target 0 0.0384521 /7", "vital wave 300 /7", "vital target 0 0.0384521 /7", "vital wave 300 /7"}},
      {"ABD process filter: a result every fourth frame",
       [] { VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(1); },
       Replayed([] { return SilentGarnetFrames(8); }),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_Add_ABDListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_Del_ABDListener(l); },
       [] { VRX_Interface_RadarProcessFilter_DelAll_ABDListener(); },
       [] { return gRadarControl.GetABDProcessFilter()->ABDListeners().GetCount(); },
       {"abd result 4 0 0 0 0 0 /7", "abd result 8 0 0 0 0 0 /7"}},
      {"ZMR object detection: a target list every fourth frame",
       [] { ZmrTestRecord(); },
       ZmrFrames(8),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_ZMR_Add_ObjectDetectListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_ZMR_Del_ObjectDetectListener(l); },
       [] { VRX_Interface_RadarProcessFilter_ZMR_DelAll_ObjectDetectListener(); },
       [] { return gRadarControl.GetZMRFilter()->ObjectDetectListeners().GetCount(); },
       // The tracker confirms the target in the second detection cycle.
       {"targets /7", "targets [0 12 7.55859] /7"}},
      {"ZMR data processing",
       [] { ZmrTestRecord(); },
       ZmrFrames(4),
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarProcessFilter_ZMR_Add_DataProcessListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarProcessFilter_ZMR_Del_DataProcessListener(l); },
       [] { VRX_Interface_RadarProcessFilter_ZMR_DelAll_DataProcessListener(); },
       [] { return gRadarControl.GetZMRFilter()->DataProcessListeners().GetCount(); },
       {"raw 1 2 4 /7", "fft 1 2 4 /7", "raw 2 2 4 /7", "fft 2 2 4 /7", "raw 3 2 4 /7", "fft 3 2 4 /7",
        "raw 4 2 4 /7", "fft 4 2 4 /7", "energy 4 3 /7"}},
  };
}

// The families through the exported functions and the exported record;
// Replay runs a recording through the controller.
class ListenerFamilies : public ::testing::Test {
protected:
  // Runs before and after each test, because the record and the filter settings are global and
  // would leak in both directions.
  void SetUp() override { ResetRecord(); }
  void TearDown() override { ResetRecord(); }

  bool Replay(const Bytes& recording, CallLog& log, size_t n, const std::function<void()>& running = {}) {
    return ReplayThroughController(folder.Path(), recording, log, n, running);
  }

  // Lives as long as one test. Several replays within a test write the same file name, so each
  // replaces the recording before it.
  pipeline_test::TempFolder folder;
};

// Checks that the export reaches the filter that really makes the calls, with the right arguments
// and context. The listener is added before the run, which the channel-data row depends on, as
// that output is attached only at a start.
TEST_F(ListenerFamilies, AListenerAddedThroughItsExportGetsTheFiltersCalls) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    ResetRecord();
    c.configure();
    CallLog log;
    c.add(&log, 7);
    ASSERT_TRUE(c.run(folder.Path(), log, c.calls.size())) << "calls: " << log.Calls().size();
    const std::vector<std::string> calls = log.Calls();
    // Only the beginning is compared: a run may deliver more calls between the wait and the stop.
    // The assertion above guarantees that the log is long enough for this slice.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(c.calls.size())), c.calls);
    // The log ends with this pass of the loop, so it is taken off its filter here.
    c.del(&log);
    EXPECT_EQ(c.count(), 0);
  }
}

// Needs no run, only the counts. Two listeners and a repeated add give 2, a single removal leaves
// 1, and adding the first again makes 2 once more, so the general removal has more than one entry
// to clear.
TEST_F(ListenerFamilies, EveryFamilyRemovesOneOrAllOfItsListeners) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    ResetRecord();
    c.configure();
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

TEST_F(ListenerFamilies, VitalSignRemovalReachesTheFilterOfEveryVersion) {
  CallLog a, b, c;
  IRadarVitalSignFilter* vs0a = gRadarControl.GetVS0AFilter();
  IRadarVitalSignFilter* vs0b = gRadarControl.GetVS0BFilter();
  IRadarVitalSignFilter* vs10 = gRadarControl.GetVS10Filter();
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0B;
  VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(&a, 1);
  // The listener went to VS0B; the version is changed before the removal, which therefore has to
  // look beyond the filter the record names now.
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0A;
  VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(&a);
  EXPECT_EQ(vs0b->GetVitalSignListenerCount(), 0);

  const struct {
    int version;
    CallLog* listener;
  } adds[] = {{RADAR_VITALSIGN_0A, &a}, {RADAR_VITALSIGN_0B, &b}, {RADAR_VITALSIGN_1_0, &c}, {7, &b}};
  // Version 7 stands for an unknown one and falls to VS0A. That filter ends with two listeners,
  // while VS0B and VS10 get one each; the second listener is on two filters at once.
  for (const auto& add : adds) {
    gRadarParameter.VITALSIGN.Version = add.version;
    VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(add.listener, 2);
  }
  EXPECT_EQ(vs0a->GetVitalSignListenerCount(), 2);  // any other version is VS0A
  EXPECT_EQ(vs0b->GetVitalSignListenerCount(), 1);
  EXPECT_EQ(vs10->GetVitalSignListenerCount(), 1);
  // With VS0A named in the record, the general removal still has to empty the other two filters.
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0A;
  VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener();
  for (IRadarVitalSignFilter* f : {vs0a, vs0b, vs10}) EXPECT_EQ(f->GetVitalSignListenerCount(), 0);
}

// Goes beyond the counts and runs data through both vital-sign families. One listener is removed
// under another version, a second is added to the same filter, and the calls the second one gets
// prove that the silence of the first is not just an idle filter.
TEST_F(ListenerFamilies, AVitalSignListenerRemovedUnderAnotherVersionIsNeverCalledAgain) {
  const struct {
    const char* name;
    std::function<void()> configure;
    Bytes recording;
    // Plain function pointers suffice, as the exports of both families have the same signature.
    void (*add)(IRadarVitalSignListener*, uint64_t);
    void (*del)(IRadarVitalSignListener*);
  } families[] = {
      {"on-board result filters", [] { gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_VS; },
       Packets(3, [](int n) { return VSPacket(100 + n, false); }),
       VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener, VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener},
      {"process filters", [] { VRX_Interface_RadarCtrl_EnableProcessFilter_VS(1); }, SilentGarnetFrames(3),
       VRX_Interface_RadarProcessFilter_Add_VitalSignListener, VRX_Interface_RadarProcessFilter_Del_VitalSignListener},
  };
  for (const auto& family : families) {
    SCOPED_TRACE(family.name);
    ResetRecord();
    family.configure();
    CallLog removed, kept;
    gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0B;
    family.add(&removed, 1);
    gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0A;
    family.del(&removed);
    // Back to the version the removed listener was added under, so the run uses the very filter
    // that might still hold it.
    gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0B;
    family.add(&kept, 2);
    // Target and waves of each of three packets or frames.
    const bool reached = Replay(family.recording, kept, 6);
    // Removed before the assertion, which would leave the function on failure with a local
    // listener still registered.
    family.del(&kept);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(removed.Calls().empty());
  }
}

// The on-board and the host filters share one listener type, so a mix-up between the two export
// families would go unnoticed in tests of one family. After each removal the counts of both are
// compared, in the order VS0A, VS0B and, for the on-board ones, VS10.
TEST_F(ListenerFamilies, EachVitalSignFamilyRemovesOnlyFromItsOwnFilters) {
  IRadarVitalSignFilter* resultFilters[] = {gRadarControl.GetVS0AFilter(), gRadarControl.GetVS0BFilter(),
                                            gRadarControl.GetVS10Filter()};
  IRadarVitalSignFilter* processFilters[] = {gRadarControl.GetVS0AProcessFilter(),
                                             gRadarControl.GetVS0BProcessFilter()};
  auto counts = [](IRadarVitalSignFilter* const* filters, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(filters[i]->GetVitalSignListenerCount());
    return out;
  };
  CallLog a, b;
  // Both families, both listeners, under versions 1 and 0.
  for (int version : {RADAR_VITALSIGN_0B, RADAR_VITALSIGN_0A}) {
    // Version 0 comes last and stays in the record, which the add further down relies on to reach
    // VS0A. After the loop the first listener is on both VS0B filters and the second on both VS0A
    // filters.
    gRadarParameter.VITALSIGN.Version = version;
    CallLog* listener = version == RADAR_VITALSIGN_0B ? &a : &b;
    VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(listener, 1);
    VRX_Interface_RadarProcessFilter_Add_VitalSignListener(listener, 2);
  }
  EXPECT_EQ(counts(processFilters, 2), (std::vector<int>{1, 1}));

  VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(&a);
  // Only the second listener remains, on VS0A, while the host filters keep one listener each.
  EXPECT_EQ(counts(resultFilters, 3), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(counts(processFilters, 2), (std::vector<int>{1, 1}));
  VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener();
  EXPECT_EQ(counts(resultFilters, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(counts(processFilters, 2), (std::vector<int>{1, 1}));

  VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(&a, 3);  // VS0A under version 0
  VRX_Interface_RadarProcessFilter_Del_VitalSignListener(&a);  // added to VS0B under version 1
  // The first listener leaves the host VS0B although the record says version 0; its fresh
  // registration on the on-board VS0A is not touched, as the last check of the result counts
  // shows.
  EXPECT_EQ(counts(processFilters, 2), (std::vector<int>{1, 0}));
  VRX_Interface_RadarProcessFilter_DelAll_VitalSignListener();
  EXPECT_EQ(counts(processFilters, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(counts(resultFilters, 3), (std::vector<int>{1, 0, 0}));
  VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener();
}

TEST_F(ListenerFamilies, ZMRDetectionPolygonsNeedThreePointsAndLastOneRun) {
  ZmrTestRecord();
  CRadarProcessFilter_ZMR* zmr = gRadarControl.GetZMRFilter();
  // Cells {forward row, lateral cells from the centre}; the target lies at
  // row 12 straight ahead.
  const int32_t around[] = {0, -5, 31, -5, 31, 5, 0, 5};
  const int32_t beside[] = {0, 10, 31, 10, 31, 20, 0, 20};
  VRX_Interface_RadarProcessFilter_ZMR_ClearDetectBound();
  VRX_Interface_RadarProcessFilter_ZMR_AddDetectBound(around, 2);
  VRX_Interface_RadarProcessFilter_ZMR_AddDetectBound(nullptr, 3);
  EXPECT_EQ(zmr->GetDetectBoundCount(), 0);
  VRX_Interface_RadarProcessFilter_ZMR_AddDetectBound(around, 3);
  EXPECT_EQ(zmr->GetDetectBoundCount(), 1);
  VRX_Interface_RadarProcessFilter_ZMR_ClearDetectBound();
  EXPECT_EQ(zmr->GetDetectBoundCount(), 0);

  const struct {
    const char* name;
    const int32_t* polygon;
    size_t targets;
  } cases[] = {{"around the target", around, 1}, {"beside it", beside, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog log;
    VRX_Interface_RadarProcessFilter_ZMR_Add_ObjectDetectListener(&log, 1);
    // Has to be added again for each case, since a polygon is taken up by the next start and
    // deleted by the stop at the end of the run.
    VRX_Interface_RadarProcessFilter_ZMR_AddDetectBound(c.polygon, 4);
    // Eight frames give two target lists, one every fourth frame; the second is the first that can
    // hold the confirmed target, so fewer frames would prove nothing.
    const bool ran = RunZmrFrames(8) && log.WaitFor(2);
    VRX_Interface_RadarProcessFilter_ZMR_Del_ObjectDetectListener(&log);
    ASSERT_TRUE(ran);
    const std::string last = log.Calls().back();
    // Each logged target opens one bracket, so "targets [0 12 7.55859] /1" counts as 1 and a bare
    // "targets /1" as 0.
    EXPECT_EQ(std::count(last.begin(), last.end(), '['), long(c.targets)) << last;
    EXPECT_EQ(zmr->GetDetectBoundCount(), 0);  // the stop deleted the polygon
  }
}

// The frame listener paces the first run: its three calls show that data went through while the
// channel listener was already registered, so an empty channel log means the output was not
// attached and not that nothing arrived.
TEST_F(ListenerFamilies, AChannelDataListenerAddedWhileRunningWaitsForTheNextStart) {
  CallLog frames, channels;
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&frames, 1);
  const Bytes recording = SilentGarnetFrames(3);
  // A failed replay is only noted, so the removals below still run for these local listeners.
  EXPECT_TRUE(Replay(recording, frames, 3,
                     [&] { VRX_Interface_RadarOutputFilter_Add_ChannelDataListener(&channels, 2); }));
  EXPECT_TRUE(channels.Calls().empty());
  // The channel listener is now in the list before the start, so this run attaches the output and
  // the wait can be on its own log.
  EXPECT_TRUE(Replay(recording, channels, 1));
  VRX_Interface_RadarOutputFilter_Del_ChannelDataListener(&channels);
  VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&frames);
  // The first call starts again at frame 1, row 0, channel 0 with 32 times 64 samples, and carries
  // the context given while the earlier run was going.
  EXPECT_EQ(channels.Calls().front(), "channel 1 0 0 2048 /2");
}

}  // namespace
