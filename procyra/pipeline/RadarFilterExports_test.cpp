/*
 * Drives the exported radar filter functions against the global record gRadarParameter and the
 * global controller gRadarControl, then checks the filters' listener counts and the calls that
 * listeners receive. The record comes first: an add export picks its filter from the driver type
 * or version set at that moment, so tests configure, then add, then run. Tests that need real
 * calls write a recording to disk, start the controller, block until a log holds enough entries,
 * and stop it. Both globals outlive a test while the listeners are local objects, so registrations
 * are taken back before a test ends.
 */
#include "procyra/pipeline/RadarFilterExports.h"

#include "commora/BaseEvent.h"
#include "commora/FileUtil.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/PipelineTestSupport.h"
#include "procyra/pipeline/RadarControl.h"
#include "procyra/pipeline/RadarCtrlExports.h"
#include "procyra/pipeline/ResultPacketTestSupport.h"

#include <gtest/gtest.h>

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

// Counts the blocks delivered and those that came with a context other than the expected one. The
// counters are atomic so that the callback may run on a different thread from the one that reads
// them.
class ContextRecorder : public IRadarSourceDataListener {
public:
  void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t context) override {
    ++calls;
    if (context != expected) ++wrongContext;
    // The call is counted before the event is set, so a waiter released here finds a count of at
    // least five. Later calls set the event again, which changes nothing for this test.
    if (calls >= 5) enough.Set();
  }
  // A plain field that the callback reads, so it has to be set before the listener is registered
  // and the run starts.
  uint64_t expected = 0;
  std::atomic<int> calls{0};
  std::atomic<int> wrongContext{0};
  CBaseEvent enough{nullptr, 1};
};

// Registers one listener twice and a second one once, as a yardstick. If the repeated add made a
// second entry, five blocks would give `twice` ten calls against five for `once`; if it were
// ignored, context 1 would still arrive and be counted as wrong.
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
  // The counts are compared after the run has been stopped. During a run one listener may already
  // have a block that the other has yet to get, and equality would then depend on timing.
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(twice.wrongContext.load(), 0);
  EXPECT_EQ(once.wrongContext.load(), 0);
  EXPECT_EQ(twice.calls.load(), once.calls.load());  // one registration, one call per block
  // Removes one listener by pointer and the other through the remove-all export, so neither local
  // object is still registered when it goes out of scope.
  VRX_Interface_RadarSourceFilter_Del_SourceDataListener(&twice);
  VRX_Interface_RadarSourceFilter_DelAll_SourceDataListener();
}

// The long path is 1 + 299 = 300 characters and is stored as 1 + 258 = 259, with its leading slash
// kept, so the cut falls at the end. The nine-character path shows that shorter input is stored
// unchanged.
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

// Two driver types must both lead to the same Garnet filter. Adding the listener with contexts 1
// and 2 leaves a count of 1, since an entry is identified by its pointer and not by its context.
TEST(RadarFilterExports, DataFilterListenersGoToTheFilterTheChainRuns) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  IRadarDataParseResultListener listener;
  CRadarDataFilter* garnet = gRadarControl.GetGarnet1DFFTFilter();
  for (int driverType : {int{RADAR_DRIVER_TRANSFER}, int{RADAR_DRIVER_DEBUG}}) {
    gRadarParameter.CHIPCONFIGINFO.DriverType = driverType;
    VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&listener, 1);
    VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&listener, 2);
    EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 1) << driverType;
    // Brings the count back to 0, so the second driver type starts from an empty list and its
    // count of 1 comes from its own adds.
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
  // From here the exports choose the other filter. The next add puts `second` there as well, so
  // the Garnet filter holds `first` and `second` while the target-list filter holds `second`
  // alone.
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&second, 3);
  EXPECT_EQ(ztg->GetDataParseResultListenerCount(), 1);
  // `first` was never added to the filter the record names now. The Garnet count can fall from 2
  // to 1 only if removal looks beyond the current choice.
  VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&first);
  EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 1);  // only `second` is left there
  VRX_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
  EXPECT_EQ(garnet->GetDataParseResultListenerCount(), 0);
  EXPECT_EQ(ztg->GetDataParseResultListenerCount(), 0);
  // The record is global, so the driver type is put back for tests that do not initialise it
  // themselves.
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
}

TEST(RadarFilterExports, DetectionPolygonsNeedThreePoints) {
  // Two values make one point, so these eight describe four points. The count passed to the export
  // is in points: 3 uses the first six values, 4 uses them all.
  const int32_t points[] = {0, 0, 10, 0, 10, 10, 0, 10};
  CRadarProcessFilter_MOD* mod = gRadarControl.GetMODFilter();
  // The filter belongs to the global controller and may still hold bounds from earlier use; the
  // counts below assume an empty start.
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  // Two points enclose no area, and the null pointer comes with a count that would be valid by
  // itself, so each rejection rule is tried separately. Neither call may add a bound.
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 2);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(nullptr, 3);
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 0);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 3);
  VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(points, 4);
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 2);
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  EXPECT_EQ(mod->GetHorzDetectBoundCount(), 0);
}

// One data-process add must reach two lists, the filter's own and that of its detector, while the
// object listener is looked for in the detector. Removal has to clear both data-process lists, or
// the detector would keep a pointer to a local object.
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
using namespace result_packet_test;

// Every call of the exported listener families, as text ending with the
// context it came with.
class CallLog : public IRadarObjectDetectListener,
                public IRadarGestureRecognizeListener,
                public IRadarVitalSignListener,
                public IRadarABDResultListener,
                public IRadarChannelDataListener,
                public IRadarDataParseResultListener {
public:
  // A null list is logged as plain "targets", just like an empty one. The entries are untyped
  // pointers, so the cast relies on the sender filling the list with this struct. One target with
  // id 0, index 20 and range 5 under context 7 becomes "targets [0 20 5] /7".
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
  // The third number is left out of the text, so the expectations say nothing about it.
  void OnRadarVitalSignResultTargetInfo(double gate, double distance, double, uint64_t context) override {
    std::ostringstream text;
    text << "vital target " << gate << " " << distance;
    Add(text, context);
  }
  // Default stream formatting keeps six significant digits and drops trailing zeros. A distance of
  // 1.01 is therefore logged as "1.01" despite rounding in its last bits, and 16.0 as "16", which
  // lets the tests compare exact strings.
  void OnRadarVitalSignResultUpdateValue(double distance, double breath, double heart, int extra, int progress,
                                         uint64_t context) override {
    std::ostringstream text;
    text << "vital value " << distance << " " << breath << " " << heart << " " << extra << " " << progress;
    Add(text, context);
  }
  // Just the count is logged; the sample pointers are neither read nor kept after the call.
  void OnRadarVitalSignResultUpdateWave(int count, void*, void*, uint64_t context) override {
    std::ostringstream text;
    text << "vital wave " << count;
    Add(text, context);
  }
  void OnRadarABDResultHumanState(int a, int b, unsigned char state, uint64_t context) override {
    std::ostringstream text;
    // The cast makes the stream print a number. An unsigned char would be written as a character,
    // so state 101 would appear as "e".
    text << "abd state " << a << " " << b << " " << int{state};
    Add(text, context);
  }
  void OnRadarABDResultUpdateWave(uint16_t*, uint16_t*, uint16_t*, uint16_t*, int count, uint64_t context) override {
    std::ostringstream text;
    text << "abd wave " << count;
    Add(text, context);
  }
  void OnRadarChannelData(uint64_t frame, int row, int channel, const short*, int count, uint64_t context) override {
    std::ostringstream text;
    text << "channel " << frame << " " << row << " " << channel << " " << count;
    Add(text, context);
  }
  void OnRadarFrameDataParseReady(uint64_t frame, int* skip, uint64_t context) override {
    if (skip) *skip = 0;
    std::ostringstream text;
    text << "frame " << frame;
    Add(text, context);
  }

  // False when fewer than n calls came within the (generous) limit.
  bool WaitFor(size_t n) {
    // The condition is checked before waiting and after every wake-up, so calls logged before this
    // point count too and a spurious wake-up does no harm. On timeout the result is the
    // condition's last value.
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_calls.size() >= n; });
  }
  // Returns a copy, so the caller can look through it without the lock while further calls may
  // still be logged.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }

private:
  // The text belongs to the calling callback and is completed without the lock. Storing it and
  // waking the waiter happen under the lock, so the waiter sees the new size when it checks again.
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
  // Sizes come from the current record, so the record has to be initialised before this is called,
  // and the recording fits only a run with the same wave settings.
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const Samples zeros(size_t(w.SamplesPerChirp), {0, 0});
  Bytes out;
  // Packets are ordered by frame, then chirp, then tag, so both packets of a chirp stand together.
  // The last packet argument is the chirp number modulo 16: chirp 17 passes 1. With 32 chirps a
  // frame is 64 packets.
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < w.ChirpsPerFrame; ++c)
      for (int tag : {2, 6}) Append(out, Packet(HeaderOld(tag, c, w.SamplesPerChirp), zeros, c & 0xF));
  return out;
}

// count packets made by packet(1), packet(2), ...
Bytes Packets(int count, const std::function<Bytes(int)>& packet) {
  Bytes out;
  // Counting starts at 1, so a maker that uses 100 + n yields 101, 102 and so on, which lets the
  // expected calls show which packet they came from.
  for (int n = 1; n <= count; ++n) garnet_test::Append(out, packet(n));
  return out;
}

// A family of exports: the record it needs, a recording that makes its
// filter call, its three exports, the filter's listener count, and the
// first calls a listener must get.
struct FamilyCase {
  const char* name;
  // Runs after the record is initialised and before `add`, because it sets the fields by which the
  // filter is chosen.
  std::function<void()> configure;
  // A function and not ready-made bytes, since some recordings take their size from the record and
  // must be built after `configure`.
  std::function<Bytes()> recording;
  std::function<void(CallLog*, uint64_t)> add;
  std::function<void(CallLog*)> del;
  std::function<void()> delAll;
  // Asks the filter itself, so the exports are checked against something other than themselves.
  std::function<int()> count;
  // The beginning of the log, not all of it. Its size is also the number of calls a replay waits
  // for.
  std::vector<std::string> calls;
};

// Expected texts end in "/7" because the replay test registers with context 7. In the ABD and GR
// rows the last number before it is the packet's own, 101 and then 102, so these rows also check
// that packets are handled in order.
std::vector<FamilyCase> FamilyCases() {
  return {
      {"ZTG data filter: custom range resolution 0.25 m",
       [] {
         gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
         gRadarParameter.OBJECTDETECT.ZTG_Version = 0;
         // With this step of 0.25, range index 20 must be reported as 20 * 0.25 = 5. At the 0.16
         // that TearDown sets, the same index would be 3.2, so the expected 5 shows that the
         // custom value is used.
         VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(0, 0.25);
       },
       [] { return Packets(3, [](int n) { return ZtgV0Packet(n, 300, 400, 1, 100); }); },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_ZTG_Add_ObjectDetectListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_ZTG_Del_ObjectDetectListener(l); },
       [] { VRX_Interface_RadarDataFilter_ZTG_DelAll_ObjectDetectListener(); },
       [] { return gRadarControl.GetZTGFilter()->GetObjectDetectListenerCount(); },
       {"targets [0 20 5] /7", "targets [0 20 5] /7", "targets [0 20 5] /7"}},
      {"VS data filter: version 2 chooses VS10",
       [] {
         // A packet leads to a target, a wave and a value call, so the fourth expected call
         // already belongs to the second packet. Distances follow the packet number: 101 gives
         // 1.01 and 102 gives 1.02.
         gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_VS;
         gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_1_0;
       },
       [] { return Packets(3, [](int n) { return VSPacket(100 + n, true); }); },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(l); },
       [] { VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener(); },
       [] { return gRadarControl.GetVS10Filter()->GetVitalSignListenerCount(); },
       {"vital target 5 1.01 /7", "vital wave 300 /7", "vital value 1.01 16 72 0 100 /7", "vital target 5 1.02 /7"}},
      {"ABD data filter",
       [] { gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ABD; },
       [] { return Packets(2, [](int n) { return ABDPacket(100 + n); }); },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_ABD_Add_ABDResultListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_ABD_Del_ABDResultListener(l); },
       [] { VRX_Interface_RadarDataFilter_ABD_DelAll_ABDResultListener(); },
       [] { return gRadarControl.GetABDFilter()->GetABDResultListenerCount(); },
       {"abd wave 37 /7", "abd state 0 0 101 /7", "abd wave 37 /7", "abd state 0 0 102 /7"}},
      {"GR data filter",
       [] { gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_GR; },
       [] { return Packets(2, [](int n) { return GRPacket(100 + n); }); },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarDataFilter_GR_Add_GestureRecognizeListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarDataFilter_GR_Del_GestureRecognizeListener(l); },
       [] { VRX_Interface_RadarDataFilter_GR_DelAll_GestureRecognizeListener(); },
       [] { return gRadarControl.GetGRFilter()->GetGestureRecognizeListenerCount(); },
       {"gesture 3 0 0 -1 0 101 /7", "gesture 3 0 0 -1 0 102 /7"}},
      {"channel-data output behind the Garnet data filter",
       [] {},
       [] { return SilentGarnetFrames(2); },
       [](CallLog* l, uint64_t ctx) { VRX_Interface_RadarOutputFilter_Add_ChannelDataListener(l, ctx); },
       [](CallLog* l) { VRX_Interface_RadarOutputFilter_Del_ChannelDataListener(l); },
       [] { VRX_Interface_RadarOutputFilter_DelAll_ChannelDataListener(); },
       [] { return gRadarControl.GetChirpOutputFilter()->GetChannelDataListenerCount(); },
       // Frame 1: receive channels 0 and 1, I and Q, 32 chirps of 64 samples.
       {"channel 1 0 0 2048 /7", "channel 1 0 1 2048 /7", "channel 1 0 2 2048 /7", "channel 1 0 3 2048 /7"}},
      {"MOD gesture recogniser: track lines without a target",
       [] {
         gRadarParameter.OBJECTDETECT.ObjectDetectType = 1;
         // This row also needs the process filter switched on, which is done by an export of its
         // own. TearDown switches it off, and as this is the last row, no other row follows it in
         // the same loop. Four silent frames supply the four expected calls.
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

// The families through the exported functions and the exported record;
// Replay runs a recording through the controller.
class ListenerFamilies : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(&gRadarParameter); }
  // Undoes the settings that rows make through separate exports as well as the record itself, so
  // the next test starts from the same state even if this one failed halfway.
  void TearDown() override {
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
    VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(0, 0.16);
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
  }

  // Runs the recording until log holds n calls; false when it never did.
  // running is called once the run has started.
  bool Replay(const Bytes& recording, CallLog& log, size_t n, const std::function<void()>& running = {}) {
    const std::string file = folder / "RadarData_1.dat";
    // A failed write returns before the controller is started, so there is no run to stop on this
    // path.
    if (WriteFileDataA(file.c_str(), recording.data(), int(recording.size()), 0) != 1) return false;
    // The replay fields are set on each call and before the start, since callers initialise the
    // record again between rows.
    gRadarParameter.ReplayFlag = 1;
    wcscpy(gRadarParameter.DATASAVE.DataPath, Utf8ToWide(folder.Path().c_str()).c_str());
    gRadarParameter.DATASAVE.CompressData = 0;
    VRX_Interface_RadarCtrl_Start();
    // Called between start and wait, so whatever it registers is added to a run that has already
    // begun.
    if (running) running();
    const bool reached = log.WaitFor(n);
    // Reached after a timeout too, so the caller can inspect logs and remove listeners once the
    // run has been stopped, whatever the result.
    VRX_Interface_RadarCtrl_Stop();
    return reached;
  }

  // One folder for the whole test, so each of its replays writes to the same path.
  pipeline_test::TempFolder folder;
};

TEST_F(ListenerFamilies, AListenerAddedThroughItsExportGetsTheFiltersCalls) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    // Clears what the previous row put into the record, such as its driver type, which would
    // otherwise choose the wrong filter for this row.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    c.configure();
    CallLog log;
    c.add(&log, 7);
    ASSERT_TRUE(Replay(c.recording(), log, c.calls.size())) << "calls: " << log.Calls().size();
    const std::vector<std::string> calls = log.Calls();
    // The log may be longer than the expectation, as calls go on until the stop: the channel row
    // replays two frames but lists calls of frame 1. Taking this many entries is valid because the
    // assertion above ends the test when fewer arrived.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(c.calls.size())), c.calls);
    // The log dies at the end of this pass, so it is removed first; the count of 0 also shows that
    // no earlier row left a listener in this filter.
    c.del(&log);
    EXPECT_EQ(c.count(), 0);
  }
}

// Needs no run. The count goes 1, 2, and stays 2 when `first` is added again with context 3;
// removing `first` leaves 1, adding it back makes 2, and the remove-all export must take both.
TEST_F(ListenerFamilies, EveryFamilyRemovesOneOrAllOfItsListeners) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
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
  // The version changes between add and removal, so a removal that looked just at the current
  // version's filter would leave `a` in VS0B.
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0A;
  VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(&a);
  EXPECT_EQ(vs0b->GetVitalSignListenerCount(), 0);

  // The unknown version 7 falls back to VS0A, which then holds `a` and `b`. `b` is also in VS0B,
  // so one listener can be in two filters at once.
  const struct {
    int version;
    CallLog* listener;
  } adds[] = {{RADAR_VITALSIGN_0A, &a}, {RADAR_VITALSIGN_0B, &b}, {RADAR_VITALSIGN_1_0, &c}, {7, &b}};
  for (const auto& add : adds) {
    gRadarParameter.VITALSIGN.Version = add.version;
    VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(add.listener, 2);
  }
  EXPECT_EQ(vs0a->GetVitalSignListenerCount(), 2);  // any other version is VS0A
  EXPECT_EQ(vs0b->GetVitalSignListenerCount(), 1);
  EXPECT_EQ(vs10->GetVitalSignListenerCount(), 1);
  // One version is selected, yet the remove-all export must empty the filters of all three.
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0A;
  VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener();
  for (IRadarVitalSignFilter* f : {vs0a, vs0b, vs10}) EXPECT_EQ(f->GetVitalSignListenerCount(), 0);
}

// `kept` is registered with the same filter that `removed` was taken from. Its six calls prove
// that this filter ran and called its listeners, so the empty log of `removed` is due to the
// removal and not to an idle run.
TEST_F(ListenerFamilies, AVitalSignListenerRemovedUnderAnotherVersionIsNeverCalledAgain) {
  CallLog removed, kept;
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_VS;
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0B;
  VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(&removed, 1);
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0A;
  VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(&removed);
  gRadarParameter.VITALSIGN.Version = RADAR_VITALSIGN_0B;
  VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(&kept, 2);
  // Target and waves of each of three packets.
  const bool reached = Replay(Packets(3, [](int n) { return VSPacket(100 + n, false); }), kept, 6);
  // Done before the assertion, which leaves the test on failure and would otherwise leave a local
  // object registered.
  VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(&kept);
  ASSERT_TRUE(reached);
  EXPECT_TRUE(removed.Calls().empty());
}

// Since `channels` should stay silent in the first run, that run is timed by `frames`: three
// parsed frames give channel data ample chance to appear if the new listener were already in use.
TEST_F(ListenerFamilies, AChannelDataListenerAddedWhileRunningWaitsForTheNextStart) {
  CallLog frames, channels;
  VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&frames, 1);
  const Bytes recording = SilentGarnetFrames(3);
  EXPECT_TRUE(Replay(recording, frames, 3,
                     [&] { VRX_Interface_RadarOutputFilter_Add_ChannelDataListener(&channels, 2); }));
  EXPECT_TRUE(channels.Calls().empty());
  // The listener is not added again. Its registration from the first run takes effect at this
  // start.
  EXPECT_TRUE(Replay(recording, channels, 1));
  VRX_Interface_RadarOutputFilter_Del_ChannelDataListener(&channels);
  VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&frames);
  // The first call is for frame 1 again, so numbering restarts with the run, and context 2 is the
  // one given while the earlier run was going.
  EXPECT_EQ(channels.Calls().front(), "channel 1 0 0 2048 /2");
}

}  // namespace
