// The on-board vital-sign, gesture and presence result filters.
#include "procyra/pipeline/RadarDataFilter_ABD.h"
#include "procyra/pipeline/RadarDataFilter_VS.h"
#include "procyra/processing/RadarDataFilter_GR.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using pipeline_test::LogCapture;

namespace {

using Bytes = std::vector<unsigned char>;
constexpr double kPi = 3.14159265358979323846;
// Output gains handed to DifferenceEquation for the breathing wave. The two filters use slightly
// different gains as well as different feedback coefficients, so the VS0A and VS0B constants must
// not be swapped.
constexpr double kVS0ABreathScale = 0.020533357026306;
constexpr double kVS0BBreathScale = 0.0205;
// What the tests expect as extra from VS0A and VS0B, whose packets carry no such field. The cast
// is needed because the listener takes a signed int, in which this bit pattern is negative.
constexpr int kHostExtraInfo = static_cast<int>(0xF0000000u);

// Masks each byte, so negative values come out in two's complement: -20 is 0xFFFFFFEC and is
// appended as EC FF.
void PutLe16(Bytes& b, int v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
// Low byte first, each conversion to unsigned char dropping the higher bits: 0x12345678 is
// appended as 78 56 34 12. Signed phases are cast to uint32_t by the callers, which keeps their
// bit pattern.
void PutLe32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Concatenates without separators, so several packets can be pushed as one block and the filter
// has to find the borders itself.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 18 bytes: header AA 55, distance, phase, breath, heart, gate and extra. Unlike VS0 the packet
// brings its own gate number and extra word.
Bytes VS10(int cm, int32_t phase, int breath, int heart, int gate, uint32_t extra) {
  Bytes b = {0xAA, 0x55};
  PutLe16(b, cm);
  PutLe32(b, static_cast<uint32_t>(phase));
  PutLe16(b, breath);
  PutLe16(b, heart);
  PutLe16(b, gate);
  PutLe32(b, extra);
  return b;
}

// VS0A and VS0B share the layout.
Bytes VS0(int cm, int32_t phase, int breath = 16, int heart = 72) {
  // 12 bytes: header AA 55, distance in centimetres, 32-bit phase, breath, heart. The header is
  // the same as that of VS10, so the bytes alone don't tell the two layouts apart; the filter
  // class decides.
  Bytes b = {0xAA, 0x55};
  PutLe16(b, cm);
  PutLe32(b, static_cast<uint32_t>(phase));
  PutLe16(b, breath);
  PutLe16(b, heart);
  return b;
}

// 12 bytes: header AA FF, 16-bit code, the float's bits, then the tail 00 00 88 CC. memcpy takes
// the bits without breaking the aliasing rules; 1.5f is 0x3FC00000 and goes out as 00 00 C0 3F.
Bytes GR(int code, float value) {
  Bytes b = {0xAA, 0xFF};
  PutLe16(b, code);
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutLe32(b, bits);
  b.insert(b.end(), {0x00, 0x00, 0x88, 0xCC});
  return b;
}

// Four series of 37 values (series[s][gate]) and a state byte.
struct AbdSeries {
  uint16_t v[4][37] = {};
};
// Builds a 304-byte packet. The four series lie one after the other from byte 4, 2 x 148 = 296
// bytes up to byte 299, and each value has its high byte first, unlike the little-endian fields of
// the other packets. The state byte follows at 300 and the tail 55 sits at 303.
Bytes ABD(const AbdSeries& s, unsigned char state) {
  Bytes b(304, 0);
  b[0] = 0xAA;
  b[1] = 0x12;  // the unused bytes may hold anything
  for (int k = 0; k < 4; ++k)
    for (int g = 0; g < 37; ++g) {
      // Series 3 (k = 2), gate 5 has index 37 x 2 + 5 = 79, so its high byte is at 4 + 158 = 162
      // and its low byte at 163.
      b[4 + 2 * (37 * k + g)] = static_cast<unsigned char>(s.v[k][g] >> 8);
      b[5 + 2 * (37 * k + g)] = static_cast<unsigned char>(s.v[k][g] & 0xFF);
    }
  b[300] = state;
  b[302] = 0x55;  // an early tail byte is not the tail
  b[303] = 0x55;
  return b;
}

// y = filter(b, a, x) from a zero state, written out.
std::vector<double> DifferenceEquation(const std::vector<double>& b, const std::vector<double>& a,
                                       const std::vector<double>& x, double scale) {
  // The reference the filters' waves are checked against, written as the plain recursion. The
  // bound j <= i treats samples before the first as zero, and a[0] is taken to be 1 because
  // nothing divides by it.
  std::vector<double> y(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i) {
    double acc = 0;
    for (size_t j = 0; j < b.size() && j <= i; ++j) acc += b[j] * x[i - j];
    for (size_t j = 1; j < a.size() && j <= i; ++j) acc -= a[j] * y[i - j];
    y[i] = acc;
  }
  // The gain is applied after the recursion is done. Scaling y[i] inside the loop would feed
  // scaled values back through a and give a different filter.
  for (double& v : y) v *= scale;
  return y;
}
// These are the coefficients of (1 - z^-2) squared. They add up to 0, so a constant history gives
// no lasting output; the heart filter's kHeartB is the same factor cubed.
const std::vector<double> kBreathB = {1, 0, -2, 0, 1};
const std::vector<double> kBreathAVS0A = {1, -3.545176149409333, 4.730382424030191, -2.823032327684235,
                                          0.637854138346737};
const std::vector<double> kBreathAVS0B = {1, -3.543926344015114, 4.728592991264092, -2.822824764819922,
                                          0.638196418261526};
const std::vector<double> kHeartB = {1, 0, -3, 0, 3, 0, -1};
const std::vector<double> kHeartA = {1, -4.663332797490738, 9.395291741059907, -10.474457166909653,
                                     6.821115558881548, -2.461193315803389, 0.385010362687355};

// The tolerance is absolute near zero and relative for large samples. An ASSERT in here leaves
// just this helper, so the calling test goes on; the trace names the wave that failed.
void ExpectWave(const std::vector<double>& expected, const std::vector<double>& actual, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(expected[i], actual[i], 1e-9 * (1 + std::fabs(expected[i]))) << "sample " << i;
}

// ------------------------------------------------------------------ listeners

struct VitalCall {
  // Tells which of the three listener callbacks made the record, and so how a, b and c are to be
  // read. Fields a callback doesn't deliver keep their defaults.
  enum Kind { kTarget, kWave, kValue } kind = kTarget;
  double a = 0, b = 0, c = 0;  // target: gate, distance, angle; value: distance, breath, heart
  int extra = 0, progress = 0;
  std::vector<double> wave1, wave2;
  // Set when both wave pointers were equal. It has to be noted during the callback, since the
  // copies in wave1 and wave2 can no longer show it.
  bool sameArray = false;
  uint64_t context = 0;
};

// Keeps the callbacks of all three kinds in one list, so a test can check their order within a
// packet as well as their values. There is no lock: the filter calls its listeners on the thread
// that pushes, which is the test's own.
class VitalRecorder : public IRadarVitalSignListener {
public:
  std::vector<VitalCall> calls;
  void OnRadarVitalSignResultTargetInfo(double gate, double distance, double angle, uint64_t ctx) override {
    calls.push_back({VitalCall::kTarget, gate, distance, angle, 0, 0, {}, {}, false, ctx});
  }
  void OnRadarVitalSignResultUpdateValue(double distance, double breath, double heart, int extra, int progress,
                                         uint64_t ctx) override {
    calls.push_back({VitalCall::kValue, distance, breath, heart, extra, progress, {}, {}, false, ctx});
  }
  // The arrays come as void pointers and are read as count doubles each. They are copied here, so
  // a test can compare waves from several packets even though the filter goes on working with its
  // history.
  void OnRadarVitalSignResultUpdateWave(int count, void* wave1, void* wave2, uint64_t ctx) override {
    VitalCall c;
    c.kind = VitalCall::kWave;
    const double* w1 = static_cast<const double*>(wave1);
    const double* w2 = static_cast<const double*>(wave2);
    c.wave1.assign(w1, w1 + count);
    c.wave2.assign(w2, w2 + count);
    c.sameArray = wave1 == wave2;
    c.context = ctx;
    calls.push_back(std::move(c));
  }
  // Returns copies in order of arrival, so an index into the result counts calls of that kind
  // rather than packets or calls overall, and the result stays valid after calls.clear().
  std::vector<VitalCall> Of(VitalCall::Kind kind) const {
    std::vector<VitalCall> out;
    for (const VitalCall& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
};

// v1 to v4 are kept as they are delivered; the tests find the value from the packet in v4.
struct GestureCall {
  int gesture, combination;
  double v1, v2, v3, v4;
  uint64_t context;
};
class GestureRecorder : public IRadarGestureRecognizeListener {
public:
  std::vector<GestureCall> calls;
  void OnRadarGestureRecognizeResult(int gesture, int combination, double v1, double v2, double v3, double v4,
                                     uint64_t ctx) override {
    calls.push_back({gesture, combination, v1, v2, v3, v4, ctx});
  }
};

// The -1 defaults can't be mistaken for a delivered flag or state, so a packet whose state call is
// absent shows up in the comparison.
struct AbdCall {
  std::vector<uint16_t> series[4];
  int count = 0;
  int flagA = -1, flagB = -1;
  int state = -1;
  uint64_t context = 0;
};
class AbdRecorder : public IRadarABDResultListener {
public:
  std::vector<AbdCall> calls;  // one per packet: the wave call, completed by the state call
  // Opens a new record for each wave call; the state callback then fills in the last record. This
  // pairing relies on the filter sending a packet's waves before its state.
  void OnRadarABDResultUpdateWave(uint16_t* w1, uint16_t* w2, uint16_t* w3, uint16_t* w4, int count,
                                  uint64_t ctx) override {
    AbdCall c;
    uint16_t* waves[4] = {w1, w2, w3, w4};
    for (int k = 0; k < 4; ++k) c.series[k].assign(waves[k], waves[k] + count);
    c.count = count;
    c.context = ctx;
    calls.push_back(std::move(c));
  }
  void OnRadarABDResultHumanState(int flagA, int flagB, unsigned char state, uint64_t) override {
    if (calls.empty()) calls.emplace_back();  // a state without its waves shows as count 0
    calls.back().flagA = flagA;
    calls.back().flagB = flagB;
    calls.back().state = state;
  }
};

// Plays the parse-result listener that may ask to skip a packet. consumed and packets add up what
// is reported over several passes, so a test can compare them with the whole stream it pushed.
class ParseRecorder : public IRadarDataParseResultListener {
public:
  std::vector<uint64_t> asked;
  // Packet numbers start at 1 after each start, so 0 matches none of them.
  uint64_t skipFrame = 0;  // 0: skip nothing
  int consumed = 0, packets = 0;
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    asked.push_back(frameId);
    *skip = frameId == skipFrame ? 1 : 0;
  }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frameCount, uint64_t) override {
    consumed += length;
    packets += frameCount;
  }
};

// Time stands still and a wait returns at once, so the pacing can be counted in waits without
// slowing the test.
class CountingClock : public IReplayPacingClock {
public:
  uint32_t Now() override { return 0; }
  void WaitFor(CBaseEvent&, uint32_t) override { ++waits; }
  int waits = 0;
};

// Frames a filter sends downstream, as the next stage sees them.
struct FrameSink : CBaseDataFollowPushOutput {
  // A copy of the fields and bytes, so it can be looked at after the frame has been released by
  // the pipeline.
  struct Item {
    uint64_t time, id;
    int row, channel;
    Bytes bytes;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Item> items;  // guarded by lock
  // Overrides the push itself, so a frame is recorded on the delivering thread, which need not be
  // the test's; hence the lock. A null item is ignored before its fields are read.
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    const unsigned char* p = DataFollowBuffer_GetData(item);
    std::lock_guard<std::mutex> g(lock);
    items.push_back({item->time, item->id, item->row, item->channel, Bytes(p, p + DataFollowBuffer_GetSize(item))});
    changed.notify_all();
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  // Returns as soon as n frames are there, or after 30 seconds with whatever has arrived, so
  // callers check the size before they index. The copy is made under the lock.
  std::vector<Item> WaitFor(size_t n) {
    std::unique_lock<std::mutex> g(lock);
    changed.wait_for(g, std::chrono::seconds(30), [&] { return items.size() >= n; });
    return items;
  }
};

// Runs body in a new process of this test program, where the values the
// library holds once per process start from their state at load. Failures
// inside come back as the child's error output.
void InOwnProcess(const std::function<void()>& body) {
  // In this style the child starts the test program anew and runs the test again up to the
  // EXPECT_EXIT, rather than going on from a fork. Code in front of the call, SetUp included,
  // therefore runs in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // body runs in the child alone: what it does to the filter, the record or a recorder is not seen
  // by the parent. Its failures are collected rather than reported, then printed, and any of them
  // turns the exit code into 1. std::_Exit runs no destructors or exit handlers, so stderr is
  // flushed first.
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray results;
        {
          ::testing::ScopedFakeTestPartResultReporter reporter(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          body();
        }
        for (int i = 0; i < results.size(); ++i) {
          // Read after the reporter's scope has closed, so the normal reporting is back in place.
          // A result may have no file name, which is why null is replaced before printing.
          const ::testing::TestPartResult& r = results.GetTestPartResult(i);
          std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
        }
        std::fflush(stderr);
        std::_Exit(results.size() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ------------------------------------------------------------------ fixture

// One filter on a record of its own, with a vital-sign, gesture or ABD
// listener as the filter takes.
template <class Filter>
class ResultFilterTest : public ::testing::Test {
protected:
  // The record is filled with its defaults first and then given the frame time, since the order
  // reversed would overwrite it. Tests that change the record further do so before Start.
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(param.get());
    param->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 50000;  // 20 packets a second
    filter.SetName("ResultFilter");
    filter.SetParameterRecord(param.get());
  }
  // Runs also after tests that have stopped the filter themselves, and in the parent of
  // InOwnProcess tests, where the filter was never started. Stop therefore has to be harmless when
  // there is nothing to stop.
  void TearDown() override { Stop(); }
  void Stop() {
    filter.PrepareStop();
    filter.FinishStop();
  }
  // The filter handles the block within PushData, so the listeners have been called when this
  // returns and tests can read their recorders at once. Each block has id 1; the packet numbers
  // come from the filter's own count and not from here. The last line gives up the reference taken
  // by the creation.
  void Push(const Bytes& bytes) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, 0, -1, bytes.data(), static_cast<int>(bytes.size()));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  // Metres per gate for the selected wave. Dividing a distance of cm x 0.01 by it gives the gate
  // the filter should arrive at.
  double RangeResolution() {
    return RadarParameter_GetRangeResolution(param.get(), RadarParameter_GetSelectWaveIndex(param.get()));
  }

  // Declared before the filter so that it is destroyed after it: the filter is handed the raw
  // pointer.
  std::unique_ptr<tagRADARPARAMETER> param = std::make_unique<tagRADARPARAMETER>();
  Filter filter;
};

using VS10Test = ResultFilterTest<CRadarDataFilter_VS10>;
using VS0ATest = ResultFilterTest<CRadarDataFilter_VS0A>;
using VS0BTest = ResultFilterTest<CRadarDataFilter_VS0B>;
using GRTest = ResultFilterTest<CRadarDataFilter_GR>;
using ABDTest = ResultFilterTest<CRadarDataFilter_ABD>;

// ------------------------------------------------------------------ VS10

TEST_F(VS10Test, ReportsTheFirmwareValuesAndItsPhaseHistory) {
  VitalRecorder rec;
  filter.AddVitalSignListener(&rec, 9);
  LogCapture log;
  filter.Start();
  // Read little-endian: distance 0x0096 = 150 cm, phase 0x1388 = 5000, breath 16, heart 72, gate
  // 12, extra 0x12345678. The phase is scaled by 1/10000 to 0.5, and the arcsine of 0.5 is the 30
  // degrees expected below.
  const Bytes packet = {0xAA, 0x55, 0x96, 0x00, 0x88, 0x13, 0x00, 0x00, 0x10,
                        0x00, 0x48, 0x00, 0x0C, 0x00, 0x78, 0x56, 0x34, 0x12};
  Push(packet);
  EXPECT_EQ(log.CountExact("human distance = gate12(150cm), phase=0.500, breath=16, heart=72, "
                           "uExtraInfo=0x12345678\r\n"),
            1);
  // One packet makes three calls in a fixed order: target, wave, value.
  ASSERT_EQ(rec.calls.size(), 3u);
  const VitalCall& t = rec.calls[0];
  EXPECT_EQ(t.kind, VitalCall::kTarget);
  EXPECT_DOUBLE_EQ(t.a, 12);
  EXPECT_DOUBLE_EQ(t.b, 1.5);
  EXPECT_NEAR(t.c, 30.0, 1e-9);
  EXPECT_EQ(t.context, 9u);
  const VitalCall& w = rec.calls[1];
  ASSERT_EQ(w.kind, VitalCall::kWave);
  ASSERT_EQ(w.wave1.size(), 300u);
  EXPECT_TRUE(w.sameArray);
  // The newest phase is at the end of the 300 samples and older ones move towards index 0; the
  // places not yet filled hold 0.
  EXPECT_DOUBLE_EQ(w.wave1[299], 0.5);
  EXPECT_DOUBLE_EQ(w.wave1[298], 0.0);
  const VitalCall& v = rec.calls[2];
  EXPECT_EQ(v.kind, VitalCall::kValue);
  EXPECT_DOUBLE_EQ(v.a, 1.5);
  EXPECT_DOUBLE_EQ(v.b, 16);
  EXPECT_DOUBLE_EQ(v.c, 72);
  EXPECT_EQ(v.extra, 0x12345678);
  // VS10 reports full progress from its first packet, whereas VS0A and VS0B have to count up to
  // it.
  EXPECT_EQ(v.progress, 100);

  // The history outlives a stop; messages are not rate-limited.
  Stop();
  rec.calls.clear();
  filter.Start();
  for (int i = 0; i < 3; ++i) Push(VS10(-20, -2500, 0, 0, 3, 0xF0000001u));
  EXPECT_EQ(log.CountExact("human distance = gate3(-20cm), phase=-0.250, breath=0, heart=0, "
                           "uExtraInfo=0xf0000001\r\n"),
            3);
  const std::vector<VitalCall> waves = rec.Of(VitalCall::kWave);
  ASSERT_EQ(waves.size(), 3u);
  // Three packets fill 297 to 299 with -0.25, which pushes the 0.5 of the first run from 299 down
  // to 296. Had the start cleared the history, 0 would be there.
  EXPECT_DOUBLE_EQ(waves[2].wave1[296], 0.5);
  EXPECT_DOUBLE_EQ(waves[2].wave1[299], -0.25);
  // With the top bit set the word turns negative as an int, so the expected value is cast the same
  // way.
  EXPECT_EQ(rec.Of(VitalCall::kValue)[0].extra, static_cast<int>(0xF0000001u));
}

// Phases beyond +-1 (values beyond +-10000) give the nearest angle, never
// a value that is not a number.
TEST_F(VS10Test, PhaseBeyondOneGivesTheNearestAngle) {
  VitalRecorder rec;
  filter.AddVitalSignListener(&rec, 0);
  filter.Start();
  // 10000 and 10001 stand on both sides of the limit, and the 32-bit extremes show that the
  // clamping holds far beyond it. -5000 is the control within range: -0.5 gives -30 degrees. The
  // smallest int is written as a difference because 2147483648 doesn't fit in an int before the
  // minus is applied.
  const struct {
    int32_t phase;
    double angle;
  } cases[] = {{10000, 90}, {10001, 90}, {2000000000, 90}, {-10001, -90}, {-2147483647 - 1, -90}, {-5000, -30}};
  for (const auto& c : cases) {
    rec.calls.clear();
    Push(VS10(100, c.phase, 1, 1, 1, 0));
    ASSERT_EQ(rec.Of(VitalCall::kTarget).size(), 1u) << c.phase;
    EXPECT_NEAR(rec.Of(VitalCall::kTarget)[0].c, c.angle, 1e-9) << c.phase;
  }
}

// ------------------------------------------------------------------ VS0A

TEST_F(VS0ATest, NormalisesByTheLargestPhaseAndEstimatesTheAngle) {
  // The largest magnitude and the accumulated phase are held per process, so VS0A tests that ran
  // earlier in this one would change the numbers expected here.
  InOwnProcess([&] {
    param->OBJECTDETECT.HorzAngleInfo[0].Coefficient = 0.2995858;
    VitalRecorder rec;
    filter.AddVitalSignListener(&rec, 4);
    filter.Start();
    // The phase is 500, or 0.5. As the first magnitude seen it is also the largest, so it is
    // normalised to pi. The angle is then asin(0.2995858 x pi) x -85.94, about 1.2261 x -85.94 =
    // -105.375 degrees.
    Push({0xAA, 0x55, 0x96, 0x00, 0xF4, 0x01, 0x00, 0x00, 0x10, 0x00, 0x48, 0x00});
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].kind, VitalCall::kTarget);
    EXPECT_DOUBLE_EQ(rec.calls[0].a, 0);
    EXPECT_DOUBLE_EQ(rec.calls[0].b, 1.5);
    EXPECT_NEAR(rec.calls[0].c, -105.3751, 5e-4);
    EXPECT_EQ(rec.calls[0].context, 4u);
    ASSERT_EQ(rec.calls[1].kind, VitalCall::kWave);
    EXPECT_FALSE(rec.calls[1].sameArray);
    const VitalCall& v = rec.calls[2];
    EXPECT_EQ(v.kind, VitalCall::kValue);
    EXPECT_DOUBLE_EQ(v.a, 1.5);
    EXPECT_DOUBLE_EQ(v.b, 16);
    EXPECT_DOUBLE_EQ(v.c, 72);
    EXPECT_EQ(v.extra, kHostExtraInfo);
    // One packet of the 600 that make full progress: 100 / 600 is 0 in whole numbers.
    EXPECT_EQ(v.progress, 0);

    // -1.0 becomes the largest magnitude: -pi, and the accumulated phase
    // pi - pi = 0 gives angle 0.
    rec.calls.clear();
    // The phase bytes 18 FC FF FF are -1000.
    Push({0xAA, 0x55, 0x96, 0x00, 0x18, 0xFC, 0xFF, 0xFF, 0x10, 0x00, 0x48, 0x00});
    ASSERT_EQ(rec.Of(VitalCall::kTarget).size(), 1u);
    EXPECT_NEAR(rec.Of(VitalCall::kTarget)[0].c, 0.0, 1e-9);
    // The waves are the band-passed history [0, ..., pi, -pi].
    std::vector<double> history(300, 0.0);
    // The older sample stays at pi, the value it had when 0.5 was the largest magnitude. The
    // history keeps normalised values and isn't rescaled when the largest magnitude grows to 1.0.
    history[298] = kPi;
    history[299] = -kPi;
    const VitalCall w = rec.Of(VitalCall::kWave)[0];
    ExpectWave(DifferenceEquation(kBreathB, kBreathAVS0A, history, kVS0ABreathScale), w.wave1, "breathing");
    ExpectWave(DifferenceEquation(kHeartB, kHeartA, history, 0.0087), w.wave2, "heart");

    // The largest magnitude outlives the run: 0.5 is now pi / 2.
    Stop();
    // Here a start does clear the history, unlike in VS10 and VS0B: the expected input holds
    // nothing but the new sample. The largest magnitude of 1.0 is what carries over; without it
    // the 0.5 would be normalised to pi again.
    rec.calls.clear();
    filter.Start();
    Push(VS0(150, 500));
    history.assign(300, 0.0);
    history[299] = kPi / 2;
    ExpectWave(DifferenceEquation(kBreathB, kBreathAVS0A, history, kVS0ABreathScale),
               rec.Of(VitalCall::kWave)[0].wave1, "after a restart");
  });
}

// Before any phase magnitude has been seen, a phase of 0 counts as 0 and
// the angle stays a number.
TEST_F(VS0ATest, AFirstPhaseOfZeroIsZero) {
  // Normalising divides by the largest magnitude, which is still 0 for the first packet. The
  // second packet, 0.25, then becomes the largest and gives pi.
  InOwnProcess([&] {
    VitalRecorder rec;
    filter.AddVitalSignListener(&rec, 0);
    filter.Start();
    Push(VS0(150, 0));
    Push(VS0(150, 250));
    const std::vector<VitalCall> targets = rec.Of(VitalCall::kTarget);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_DOUBLE_EQ(targets[0].c, 0.0);
    std::vector<double> history(300, 0.0);
    history[299] = kPi;
    ExpectWave(DifferenceEquation(kBreathB, kBreathAVS0A, history, kVS0ABreathScale),
               rec.Of(VitalCall::kWave)[1].wave1, "breathing");
    // A single value that isn't a number would spread through the feedback to every later sample,
    // so both waves' breathing samples are checked.
    for (const VitalCall& w : rec.Of(VitalCall::kWave))
      for (double x : w.wave1) ASSERT_TRUE(std::isfinite(x));
  });
}

// Without listeners the accumulated phase stands still.
TEST_F(VS0ATest, TheAccumulatedPhaseMovesOnlyWithListeners) {
  // The first packet still counts for the normalisation: it sets the largest magnitude to 1.0,
  // which is why the second packet gives pi / 2 and not pi. Just the accumulation waits for a
  // listener; with it the sum would be 3 pi / 2.
  InOwnProcess([&] {
    param->OBJECTDETECT.HorzAngleInfo[0].Coefficient = 0.1;
    filter.Start();
    Push(VS0(150, 1000));  // pi, not accumulated
    VitalRecorder rec;
    filter.AddVitalSignListener(&rec, 0);
    Push(VS0(150, 500));  // pi / 2
    ASSERT_EQ(rec.Of(VitalCall::kTarget).size(), 1u);
    EXPECT_NEAR(rec.Of(VitalCall::kTarget)[0].c, std::asin(0.1 * kPi / 2) * -85.94366926962348, 1e-9);
    // A coefficient that carries the sine past 1 gives the nearest angle.
    Stop();
    param->OBJECTDETECT.HorzAngleInfo[0].Coefficient = 2.0;
    rec.calls.clear();
    filter.Start();
    // This adds -pi. Whether or not the earlier pi / 2 carried over, the coefficient 2.0 takes the
    // sine to -pi or -2 pi, which is clamped to -1: -pi / 2 x -85.94 = 135 degrees.
    Push(VS0(150, -1000));
    EXPECT_NEAR(rec.Of(VitalCall::kTarget)[0].c, 135.0, 1e-9);
  });
}

// At 20 packets a second the progress is min(100, count x 100 / 600), full after 30 seconds. The
// gate is sampled at every 20th packet, and a move is noticed just then, so a jump in between
// leaves the progress as it was until the next second.
TEST_F(VS0ATest, ProgressCountsPacketsAndRestartsWhenThePersonMoves) {
  const double r = RangeResolution();
  ASSERT_GT(r, 0);
  // Distances travel as whole centimetres, so the gate is near 10 but not exactly 10. The
  // expectations below are computed from the rounded value for that reason.
  const int nearCm = static_cast<int>(std::lround(10 * r * 100));  // gate 10
  const int farCm = static_cast<int>(std::lround(16 * r * 100));   // gate 16
  VitalRecorder rec;
  filter.AddVitalSignListener(&rec, 0);
  LogCapture log;
  filter.Start();
  for (int i = 0; i < 600; ++i) Push(VS0(nearCm, 100 + i % 7));
  std::vector<VitalCall> values = rec.Of(VitalCall::kValue);
  ASSERT_EQ(values.size(), 600u);
  EXPECT_EQ(values[0].progress, 0);
  EXPECT_EQ(values[5].progress, 1);      // 6 x 100 / 600
  EXPECT_EQ(values[598].progress, 99);   // packet 599
  EXPECT_EQ(values[599].progress, 100);  // packet 600
  // The gate mean is the mean of the last five once-a-second gates.
  EXPECT_NEAR(rec.Of(VitalCall::kTarget)[599].a, nearCm * 0.01 / r, 1e-9);
  EXPECT_EQ(log.Count("Human range change"), 0);

  // Nineteen more packets, then at the next second the gate jumps by 6.
  rec.calls.clear();
  // The first 19 packets fall between two gate samples and keep progress 100. The 20th is packet
  // 620, a full second: the gate goes from about 10 to about 16, more than 4, and the progress
  // drops to 0 in that same packet.
  for (int i = 0; i < 20; ++i) Push(VS0(farCm, 100));
  values = rec.Of(VitalCall::kValue);
  ASSERT_EQ(values.size(), 20u);
  EXPECT_EQ(values[18].progress, 100);
  EXPECT_EQ(values[19].progress, 0);
  char line[96];
  std::snprintf(line, sizeof line, "Human range change, from %.1f to %.1f...\r\n", nearCm * 0.01 / r, farCm * 0.01 / r);
  EXPECT_EQ(log.CountExact(line), 1);
  // The gates were cleared with the counter.
  rec.calls.clear();
  // This packet isn't at a full second, so no gate has been sampled since the clearing, and a mean
  // over no gates has to come out as 0.
  Push(VS0(farCm, 100));
  EXPECT_DOUBLE_EQ(rec.Of(VitalCall::kTarget)[0].a, 0.0);
  EXPECT_EQ(rec.Of(VitalCall::kValue)[0].progress, 0);
}

// A jump with either gate at 0.5 or below, or of 4 gates at most, is no move.
TEST_F(VS0ATest, SmallOrNearJumpsDoNotRestart) {
  const double r = RangeResolution();
  // Each case avoids a restart for a different reason: too few gates in either direction, or one
  // end too close. The distances are fixed, so how many gates they span depends on the range
  // resolution of the default record.
  const struct {
    const char* name;
    int fromCm, toCm;
  } cases[] = {{"4 gates or less", 40, 55}, {"from near", 1, 40}, {"to near", 40, 1}, {"back by 4 or less", 40, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double from = c.fromCm * 0.01 / r, to = c.toCm * 0.01 / r;
    // Checks the test's own premise: if the defaults gave another range resolution, a case might
    // become a real move. The next assertion makes sure that the jump is still more than one gate,
    // so the case has something to show.
    ASSERT_TRUE(std::fabs(to - from) <= 4 || from <= 0.5 || to <= 0.5) << from << " to " << to;
    ASSERT_TRUE(std::fabs(to - from) > 1) << from << " to " << to;
    VitalRecorder rec;
    filter.AddVitalSignListener(&rec, 0);
    LogCapture log;
    filter.Start();
    // The gate is sampled at packet 20 and at packet 40, once for each distance. A restart would
    // come at packet 40 and leave 0, where 40 x 100 / 600 = 6 is expected.
    for (int i = 0; i < 20; ++i) Push(VS0(c.fromCm, 100));
    for (int i = 0; i < 20; ++i) Push(VS0(c.toCm, 100));
    EXPECT_EQ(log.Count("Human range change"), 0);
    EXPECT_EQ(rec.Of(VitalCall::kValue).back().progress, 40 * 100 / 600);
    Stop();
    // The recorder lives for one round of the loop while the filter is kept, so it has to be taken
    // off before it goes out of scope. Stopping first ends the run that calls it.
    filter.DelAllVitalSignListener();
  }
}

// ------------------------------------------------------------------ VS0B

TEST_F(VS0BTest, ValuesOncePerSecondWithProgressOverFifteenSeconds) {
  // Targets come with every packet, values with every 20th. The progress is min(100, seconds x 100
  // / 15) in whole numbers: 6 after one second, 93 after 14, 100 from the 15th on. 340 packets are
  // 17 seconds, so the last two show that it stays at 100.
  VitalRecorder rec;
  filter.AddVitalSignListener(&rec, 0);
  filter.Start();
  std::vector<int> progress;
  for (int i = 1; i <= 340; ++i) {
    rec.calls.clear();
    Push(VS0(120, 40, 12, 60));
    const std::vector<VitalCall> values = rec.Of(VitalCall::kValue);
    ASSERT_EQ(values.size(), i % 20 == 0 ? 1u : 0u) << "packet " << i;
    EXPECT_EQ(rec.Of(VitalCall::kTarget).size(), 1u);
    if (values.empty()) continue;
    progress.push_back(values[0].progress);
    EXPECT_DOUBLE_EQ(values[0].a, 1.2);
    EXPECT_DOUBLE_EQ(values[0].b, 12);
    EXPECT_DOUBLE_EQ(values[0].c, 60);
    EXPECT_EQ(values[0].extra, kHostExtraInfo);
  }
  EXPECT_EQ(progress, (std::vector<int>{6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100, 100, 100}));
}

// The history survives the stop but the gate history doesn't. After the restart the one gate
// sample, 1.0 m / resolution, enters the mean with a weight of 1 / 100; had the two packets of the
// first run stayed, the result would be three times as large.
TEST_F(VS0BTest, WavesAreTheBandPassedHistoryWhichOutlivesAStop) {
  VitalRecorder rec;
  filter.AddVitalSignListener(&rec, 0);
  LogCapture log;
  filter.Start();
  Push(VS0(100, 12345));
  Push(VS0(100, -20000));
  // The log prints the phase divided by 20000 (12345 gives 0.617), while the history checked below
  // holds it times 0.000005 (0.061725). The two scales differ by a factor of ten.
  EXPECT_EQ(log.CountExact("human distance = 100cm, phase diff=0.617, breath=16, heart=72\r\n"), 1);
  EXPECT_EQ(log.CountExact("human distance = 100cm, phase diff=-1.000, breath=16, heart=72\r\n"), 1);
  Stop();
  rec.calls.clear();
  filter.Start();
  Push(VS0(100, 777));
  std::vector<double> history(300, 0.0);
  // The first run's two samples have moved one place down for the packet of the second run.
  history[297] = 12345 * 0.001 * 0.005;
  history[298] = -20000 * 0.001 * 0.005;
  history[299] = 777 * 0.001 * 0.005;
  const VitalCall w = rec.Of(VitalCall::kWave)[0];
  ExpectWave(DifferenceEquation(kBreathB, kBreathAVS0B, history, kVS0BBreathScale), w.wave1, "breathing");
  ExpectWave(DifferenceEquation(kHeartB, kHeartA, history, 0.0087), w.wave2, "heart");
  // The gate history starts afresh: one gate of 100.
  EXPECT_NEAR(rec.Of(VitalCall::kTarget)[0].a, 1.0 / RangeResolution() * 0.01, 1e-12);
}

// The accumulated phase is held once per process: it outlives the run
// and moves only while listeners exist.
TEST_F(VS0BTest, TheAccumulatedPhaseOutlivesTheRun) {
  InOwnProcess([&] {
    param->OBJECTDETECT.HorzAngleInfo[0].Coefficient = 0.5;
    filter.Start();
    // 90000 x 0.000005 is 0.45. If it were accumulated, the first target would be built from 0.95
    // and not from 0.5.
    Push(VS0(100, 90000));  // no listener: not accumulated
    VitalRecorder rec;
    filter.AddVitalSignListener(&rec, 0);
    Push(VS0(100, 100000));  // 0.5
    Stop();
    filter.Start();
    Push(VS0(100, 60000));  // 0.3: 0.8 in all
    const std::vector<VitalCall> targets = rec.Of(VitalCall::kTarget);
    ASSERT_EQ(targets.size(), 2u);
    const double k = -85.94366926962348;
    EXPECT_NEAR(targets[0].c, std::asin(0.5 * 0.5) * k, 1e-9);
    EXPECT_NEAR(targets[1].c, std::asin(0.5 * 0.8) * k, 1e-9);
    // Past pi it steps back by pi: 0.8 + 3 - pi.
    Push(VS0(100, 600000));
    EXPECT_NEAR(rec.Of(VitalCall::kTarget)[2].c, std::asin(0.5 * (3.8 - kPi)) * k, 1e-9);
  });
}

// ------------------------------------------------------------------ frame rate

// Once a second is every F packets; a frame time that gives less than one
// packet a second (or none) makes every packet a second.
TEST_F(VS0BTest, FrameTimesWithoutAWholeRateCountEveryPacket) {
  // 50000 gives 20 packets a second, so 40 packets give 2 values; 1e6 gives exactly one. 1.9e6 and
  // 2.5e6 give a fraction below one, 0 and -10 no usable rate. 1e-9 gives 1e15 packets a second,
  // more than a 32-bit count holds, and 3 packets must not reach it or overflow into a value.
  const struct {
    double frameTimeUS;
    int packets;
    size_t values;
  } cases[] = {{50000, 40, 2}, {1e6, 3, 3}, {1.9e6, 3, 3}, {2.5e6, 3, 3}, {0, 3, 3}, {-10, 3, 3}, {1e-9, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameTimeUS);
    // Changed while the filter is stopped; the next Start begins the case with its packet count at
    // zero.
    param->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = c.frameTimeUS;
    VitalRecorder rec;
    filter.AddVitalSignListener(&rec, 0);
    filter.Start();
    for (int i = 0; i < c.packets; ++i) Push(VS0(100, 1));
    EXPECT_EQ(rec.Of(VitalCall::kValue).size(), c.values);
    Stop();
    filter.DelAllVitalSignListener();
  }
}

// Counterpart for VS0A, which samples its gate once a second: with every packet a second, the step
// from gate 10 to gate 20 is noticed at the second packet. No listener is attached, so the check
// can't depend on one.
TEST_F(VS0ATest, FrameTimeOfZeroChecksTheGateOnEveryPacket) {
  param->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 0;
  const double r = RangeResolution();
  LogCapture log;
  filter.Start();
  Push(VS0(static_cast<int>(std::lround(10 * r * 100)), 1));
  Push(VS0(static_cast<int>(std::lround(20 * r * 100)), 1));
  EXPECT_EQ(log.Count("Human range change"), 1);
}

// ------------------------------------------------------------------ GR

uint32_t FixedClock() { return 5000; }

// The clock is fixed so that no time passes between gestures and the outcome doesn't depend on how
// fast the test runs. Codes 1 to 4 map to gestures 3, 4, 2 and 1; any other code tried here gives
// 0.
TEST_F(GRTest, CodesBecomeGesturesWithTheFirmwareValue) {
  GestureRecorder rec;
  filter.AddGestureRecognizeListener(&rec, 77);
  filter.SetClock(&FixedClock);
  filter.Start();
  // Code 1 and the float bytes 00 00 C0 3F, which are 1.5. v1 to v3 don't come from the packet and
  // are the same constants each time.
  Push({0xAA, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x88, 0xCC});
  ASSERT_EQ(rec.calls.size(), 1u);
  const GestureCall& c = rec.calls[0];
  EXPECT_EQ(c.gesture, 3);
  EXPECT_EQ(c.combination, 0);
  EXPECT_EQ(c.v1, 0);
  EXPECT_EQ(c.v2, -1);
  EXPECT_EQ(c.v3, 0);
  EXPECT_EQ(c.v4, 1.5);
  EXPECT_EQ(c.context, 77u);

  // 0x0100 would be read as code 1 if the two bytes were swapped. The value -2.25 is exact as a
  // float, so it can be compared for equality. The combination is left unchecked because the
  // rounds follow each other without a restart and may form one.
  const struct {
    int code, gesture;
  } cases[] = {{1, 3}, {2, 4}, {3, 2}, {4, 1}, {0, 0}, {5, 0}, {7, 0}, {0x0100, 0}, {0xFFFF, 0}};
  for (const auto& k : cases) {
    rec.calls.clear();
    Push(GR(k.code, -2.25f));
    ASSERT_EQ(rec.calls.size(), 1u) << k.code;
    EXPECT_EQ(rec.calls[0].gesture, k.gesture) << k.code;
    EXPECT_EQ(rec.calls[0].v4, -2.25) << k.code;
  }
}

TEST_F(GRTest, CombinationsWithinAPassAndAfterAStart) {
  GestureRecorder rec;
  filter.AddGestureRecognizeListener(&rec, 0);
  filter.SetClock(&FixedClock);
  filter.Start();
  // The combination is reported with the packet that completes it: gestures 1 and 2 give 0, and
  // the second 1 gives combination 1. All three packets are in one block, so the sequence has to
  // be followed within a single pass.
  Push(Join({GR(4, 0), GR(3, 0), GR(4, 0)}));  // gestures 1, 2, 1
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[0].combination, 0);
  EXPECT_EQ(rec.calls[1].combination, 0);
  EXPECT_EQ(rec.calls[2].combination, 1);
  rec.calls.clear();
  Push(Join({GR(2, 0), GR(1, 0)}));  // towards, then away
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[1].gesture, 3);
  EXPECT_EQ(rec.calls[1].combination, 3);

  // A start forgets the gestures that were waiting for their combination.
  rec.calls.clear();
  // Gestures 1 and 2 are left waiting. If they survived the restart, the next 1 would complete the
  // same sequence as above and report combination 1.
  Push(Join({GR(4, 0), GR(3, 0)}));
  Stop();
  filter.Start();
  Push(GR(4, 0));
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[2].combination, 0);
}

TEST_F(GRTest, APacketNeedsItsTail) {
  GestureRecorder rec;
  filter.AddGestureRecognizeListener(&rec, 0);
  filter.Start();
  // The header and length are right and just the last tail byte differs. The packet has to be
  // dropped without taking the good one behind it along, and none of its bytes may stay in the
  // buffer.
  Bytes bad = GR(1, 1);
  bad[11] = 0xCD;
  Push(Join({bad, GR(2, 2)}));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].gesture, 4);
  EXPECT_EQ(filter.GetBufferedSize(), 0);
}

// ------------------------------------------------------------------ ABD

TEST_F(ABDTest, SeriesInHostOrderAndTheStateByte) {
  AbdRecorder rec;
  filter.AddABDResultListener(&rec, 3);
  filter.Start();
  AbdSeries s;
  // The high and low byte of a value differ, so a swapped byte order would show: series 1, gate 1
  // is 0x1102 and would arrive as 0x0211. Sums beyond 16 bits wrap in the cast, and the addition
  // at gate 36 marks the last gate.
  for (int k = 0; k < 4; ++k)
    for (int g = 0; g < 37; ++g) s.v[k][g] = static_cast<uint16_t>(0x0102 * (k + 1) + 0x1000 * g + (g == 36 ? 0xF000 : 0));
  Push(ABD(s, 0xA5));
  ASSERT_EQ(rec.calls.size(), 1u);
  const AbdCall& c = rec.calls[0];
  EXPECT_EQ(c.count, 37);
  EXPECT_EQ(c.context, 3u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.series[k], std::vector<uint16_t>(s.v[k], s.v[k] + 37)) << "series " << k + 1;
  EXPECT_EQ(c.state, 0xA5);
}

// Flags compare series 3 with 4 (A) and 1 with 2 (B), unsigned, over the
// gates max(RangeGateMin, 4) to below min(RangeGateMax, 37).
TEST_F(ABDTest, FlagsCompareTheConfiguredGates) {
  // The upper limit is exclusive and the lower one inclusive, so 10..20 compares 10 to 19 and a
  // difference at 20 doesn't count. 2..63 is narrowed to 4..36, which keeps the comparison inside
  // the 37 values. An empty or reversed range leaves both flags at 0.
  const struct {
    const char* name;
    int min, max;
    int gateA;  // where series 3 exceeds series 4 (-1 none)
    int gateB;  // where series 1 exceeds series 2 (-1 none)
    int flagA, flagB;
  } cases[] = {
      {"10..20: 0x8000 over 1 at 15, B only at 20", 10, 20, 15, 20, 1, 0},
      {"10..20: first and last compared gate", 10, 20, 10, 19, 1, 1},
      {"10..20: gate 9 is outside", 10, 20, 9, -1, 0, 0},
      {"2..63 compares 4..36: gate 36", 2, 63, 36, 4, 1, 1},
      {"2..63: gate 3 is outside", 2, 63, 3, 3, 0, 0},
      {"20..20 compares nothing", 20, 20, 20, 20, 0, 0},
      {"30..20 compares nothing", 30, 20, 25, 25, 0, 0},
      {"equal values", 2, 63, -1, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    param->OBJECTDETECT.RangeGateMin = c.min;
    param->OBJECTDETECT.RangeGateMax = c.max;
    AbdRecorder rec;
    filter.AddABDResultListener(&rec, 0);
    filter.Start();
    AbdSeries s;
    // Equal values everywhere must not raise a flag, so a flag that is set comes from the one gate
    // changed below.
    for (int g = 0; g < 37; ++g) s.v[0][g] = s.v[1][g] = s.v[2][g] = s.v[3][g] = 700;
    if (c.gateA >= 0) {
      s.v[2][c.gateA] = 0x8000;  // above any signed reading's top
      s.v[3][c.gateA] = 0x0001;
    }
    // One above the 700 of series 2, the smallest difference that has to count.
    if (c.gateB >= 0) s.v[0][c.gateB] = 701;
    Push(ABD(s, 7));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].flagA, c.flagA);
    EXPECT_EQ(rec.calls[0].flagB, c.flagB);
    EXPECT_EQ(rec.calls[0].state, 7);
    Stop();
    filter.DelAllABDResultListener();
  }
}

// 200 of the 304 bytes are an incomplete packet, which the scan keeps for the next pass. The
// second check comes before any new start, so it is the stop itself that has to empty the buffer
// and not the reset in OnStart.
TEST_F(ABDTest, AStopFreesTheBufferedBytes) {
  filter.Start();
  const Bytes packet = ABD(AbdSeries{}, 1);
  Push(Bytes(packet.begin(), packet.begin() + 200));
  EXPECT_EQ(filter.GetBufferedSize(), 200);
  Stop();
  EXPECT_EQ(filter.GetBufferedSize(), 0);
}

// ------------------------------------------------------------------ shared frame

// One kind of result filter as the shared tests drive it: its packets
// carry a tag the listener hands back (distance, value or state byte).
struct Kind {
  // Labels the traces and names the filter. make returns a new filter that the caller owns. packet
  // puts the tag where AnyRecorder finds it again; for ABD that is one byte, so tags have to stay
  // within 0 to 255.
  const char* name;
  std::function<CRadarDataFilter*()> make;
  std::function<Bytes(int tag)> packet;
};

// Listens to every kind of filter and adds one tag per packet. Of the three vital-sign callbacks
// just the target one records, otherwise a packet would be counted several times.
struct AnyRecorder : IRadarVitalSignListener, IRadarGestureRecognizeListener, IRadarABDResultListener {
  std::vector<int> tags;  // one per packet, in delivery order
  void OnRadarVitalSignResultTargetInfo(double, double distance, double, uint64_t) override {
    // The tag went out as centimetres and comes back as metres in a double; rounding recovers it
    // where a plain cast could cut 11 to 10.
    tags.push_back(static_cast<int>(std::lround(distance * 100)));
  }
  void OnRadarVitalSignResultUpdateValue(double, double, double, int, int, uint64_t) override {}
  void OnRadarVitalSignResultUpdateWave(int, void*, void*, uint64_t) override {}
  void OnRadarGestureRecognizeResult(int, int, double, double, double, double value, uint64_t) override {
    tags.push_back(static_cast<int>(value));
  }
  void OnRadarABDResultHumanState(int, int, unsigned char state, uint64_t) override { tags.push_back(state); }
};

std::vector<Kind> Kinds() {
  return {
      {"VS10", [] { return new CRadarDataFilter_VS10; }, [](int t) { return VS10(t, 100, 1, 2, 3, 4); }},
      {"VS0A", [] { return new CRadarDataFilter_VS0A; }, [](int t) { return VS0(t, 100); }},
      {"VS0B", [] { return new CRadarDataFilter_VS0B; }, [](int t) { return VS0(t, 100); }},
      {"GR", [] { return new CRadarDataFilter_GR; }, [](int t) { return GR(1, static_cast<float>(t)); }},
      {"ABD", [] { return new CRadarDataFilter_ABD; }, [](int t) { return ABD(AbdSeries{}, static_cast<unsigned char>(t)); }},
  };
}

// Finds out by cast which listener interface the filter takes. The three vital-sign filters share
// IRadarVitalSignFilter, the other two are asked for by their own class.
void Listen(CRadarDataFilter* filter, AnyRecorder* rec) {
  if (auto* vs = dynamic_cast<IRadarVitalSignFilter*>(filter)) vs->AddVitalSignListener(rec, 0);
  if (auto* gr = dynamic_cast<CRadarDataFilter_GR*>(filter)) gr->AddGestureRecognizeListener(rec, 0);
  if (auto* abd = dynamic_cast<CRadarDataFilter_ABD*>(filter)) abd->AddABDResultListener(rec, 0);
}

class SharedFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(param.get());
    param->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 50000;
  }
  // Returns the filter configured but not started, so a test can still attach outputs, parse
  // listeners or pacing. The recorder has to outlive the filter, which is why the tests declare it
  // first.
  std::unique_ptr<CRadarDataFilter> Make(const Kind& kind, AnyRecorder* rec) {
    std::unique_ptr<CRadarDataFilter> f(kind.make());
    f->SetName(kind.name);
    f->SetParameterRecord(param.get());
    Listen(f.get(), rec);
    return f;
  }
  static void Push(CRadarDataFilter* f, const Bytes& bytes) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, 0, -1, bytes.data(), static_cast<int>(bytes.size()));
    f->PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  static void Stop(CRadarDataFilter* f) {
    f->PrepareStop();
    f->FinishStop();
  }
  std::unique_ptr<tagRADARPARAMETER> param = std::make_unique<tagRADARPARAMETER>();
};

// Every whole packet of a block reaches the listeners in that pass, and
// each one no parse-result listener skips goes downstream as a frame of
// its own (id = its number, row 0, channel -1, its bytes) and is paced.
TEST_F(SharedFrameTest, EveryPacketOfABlockIsHandledAndKeptOnesGoDownstream) {
  for (const Kind& kind : Kinds()) {
    // The second round has a listener that skips packet 2, the first has none. Skipping affects
    // the frame sent on and its pacing, not the result listeners: they get tags 11, 12 and 13 in
    // both rounds.
    for (int skipSecond = 0; skipSecond < 2; ++skipSecond) {
      SCOPED_TRACE(std::string(kind.name) + (skipSecond ? ", packet 2 skipped" : ", no parse-result listener"));
      AnyRecorder rec;
      std::unique_ptr<CRadarDataFilter> f = Make(kind, &rec);
      FrameSink sink;
      sink.SetName("Sink");
      f->AddOutput(&sink);
      ParseRecorder parse;
      parse.skipFrame = 2;
      if (skipSecond) f->AddDataParseResultListener(&parse, 0);
      CountingClock clock;
      CReplaySpeedController pacing;
      pacing.SetClock(&clock);
      pacing.SetFrameTimeUS(50000);
      pacing.Start();
      f->SetReplaySpeedController(&pacing);
      f->Start();
      const Bytes packets[3] = {kind.packet(11), kind.packet(12), kind.packet(13)};
      // Frames are stamped when they are queued or when the pass began, depending on the filter.
      // Both moments lie within the push, so these two readings bound either kind.
      const uint64_t before = MS_GetTime();
      Push(f.get(), Join({packets[0], packets[1], packets[2]}));
      const uint64_t after = MS_GetTime();
      EXPECT_EQ(rec.tags, (std::vector<int>{11, 12, 13}));
      const std::vector<uint64_t> ids = skipSecond ? std::vector<uint64_t>{1, 3} : std::vector<uint64_t>{1, 2, 3};
      const std::vector<FrameSink::Item> items = sink.WaitFor(ids.size());
      ASSERT_EQ(items.size(), ids.size());
      for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(items[i].id, ids[i]);
        EXPECT_EQ(items[i].row, 0);
        EXPECT_EQ(items[i].channel, -1);
        // Ids count from 1 and the array from 0. With packet 2 skipped the ids are 1 and 3: the
        // number of a skipped packet is used up and not given to the next one.
        EXPECT_EQ(items[i].bytes, packets[ids[i] - 1]);
        EXPECT_GE(items[i].time, before);
        EXPECT_LE(items[i].time, after);
      }
      // One wait for each frame sent on, so the skipped packet takes no replay time.
      EXPECT_EQ(clock.waits, static_cast<int>(ids.size()));
      if (skipSecond) {
        EXPECT_EQ(parse.asked, (std::vector<uint64_t>{1, 2, 3}));
        // The skipped packet still counts as parsed: its bytes and its number are included.
        EXPECT_EQ(parse.consumed, static_cast<int>(3 * packets[0].size()));
        EXPECT_EQ(parse.packets, 3);
      }
      Stop(f.get());
      // The sink was declared after the filter and is destroyed before it, so the filter has to
      // let go of it here.
      f->RemoveAllOutput();
    }
  }
}

// Packets cut at any position with header-free garbage around them arrive
// whole, once and in order; every byte is reported consumed once.
TEST_F(SharedFrameTest, PacketsSurviveAnyCutAndGarbage) {
  Bytes garbage = pipeline_test::Pattern(23, 5);
  // 0xAA opens the header of every packet kind, so without it the garbage can't start a packet or
  // be held back as a possible beginning of one.
  std::replace(garbage.begin(), garbage.end(), static_cast<unsigned char>(0xAA), static_cast<unsigned char>(0xAB));
  for (const Kind& kind : Kinds()) {
    const Bytes stream = Join({garbage, kind.packet(21), garbage, kind.packet(22), kind.packet(23)});
    // A 304-byte ABD packet makes a stream of 958 bytes. In steps of 7 that is 137 cuts instead of
    // 957, while the 12-byte kinds try all 81 cuts of their 82 bytes.
    const size_t step = kind.packet(0).size() > 100 ? 7 : 1;  // long packets: fewer cuts
    for (size_t cut = 1; cut < stream.size(); cut += step) {
      SCOPED_TRACE(std::string(kind.name) + ", cut at " + std::to_string(cut));
      AnyRecorder rec;
      std::unique_ptr<CRadarDataFilter> f = Make(kind, &rec);
      ParseRecorder parse;
      f->AddDataParseResultListener(&parse, 0);
      f->Start();
      Push(f.get(), Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
      // A null block between the halves must neither fail nor disturb the bytes kept from the
      // first one.
      f->PushData(nullptr, 0);
      Push(f.get(), Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
      ASSERT_EQ(rec.tags, (std::vector<int>{21, 22, 23}));
      EXPECT_EQ(parse.packets, 3);
      // The garbage counts as consumed too. A byte counted again after being kept over the cut
      // would make the sum too large, a lost one too small.
      EXPECT_EQ(parse.consumed, static_cast<int>(stream.size()));
      EXPECT_EQ(f->IsProcessing(), 0);
      Stop(f.get());
    }
  }
}

}  // namespace
