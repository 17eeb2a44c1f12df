/*
 * Feeds synthetic radar frames through the process filter and checks the targets, matrices and log
 * lines that come out. A Target gives the sample value for a lane, chirp and sample; the fixture
 * turns these values into 16-bit elements and pushes them lane by lane, and collectors registered
 * as listeners record what the process thread reports. Tests edit the global gRadarParameter first
 * and start the filter afterwards, because the run is sized from that record at start. Results
 * arrive on another thread, so a test waits on its TargetCollector before reading frames, and
 * stops the filter before reading a ProcessCollector.
 */
#include "procyra/processing/RadarProcessFilter_MOD.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586;

// Sample value of (row, lane, chirp, sample) of one frame.
using SampleFn = std::function<double(int row, int lane, int chirp, int sample)>;

// A target in range-spectrum or raw form: receive channel x owns lanes 2x
// (real part) and 2x + 1 (imaginary part); channel 1 lags by `lag` radians.
struct Target {
  double bin;        // range bin
  int doppler;       // Doppler bins
  double amplitude;
  double lag = 0.5;
  bool raw = false;  // raw samples: a tone over the samples, else one spectrum bin
  int chirps = 32;
  int fftSize = 256;

  // Both lanes of a receive channel share one phase, so together they form one complex number. The
  // transmit row is ignored: every row sees the same signal.
  double operator()(int, int lane, int chirp, int sample) const {
    const int rx = lane / 2;
    // Doppler is a whole number of turns over the chirps, so the tone falls on one Doppler bin as
    // long as chirps equals the chirps really filled per row. With doppler 3 and 32 chirps, chirp
    // 8 has turned by 2 pi * 3 * 8 / 32 = 1.5 pi. The product is already a double when it is
    // divided, so no integer division cuts it.
    double phase = kTwoPi * doppler * chirp / chirps - lag * rx;
    // Raw form adds a tone along the samples, which the filter's range transform has to gather
    // into the bin. Spectrum form is that result already: one sample per chirp carries the value
    // and the others are zero.
    if (raw)
      phase += kTwoPi * bin * sample / fftSize;
    else if (sample != int(bin))
      return 0.0;
    const std::complex<double> z = std::polar(amplitude, phase);
    return lane % 2 ? z.imag() : z.real();
  }
};

// Collects debug output for as long as it lives. It is created before the filter starts, so that
// lines logged during the run are caught, and lines are stored under a lock because the filter may
// log from more than one thread.
class LogCapture {
public:
  // The hook is installed in the constructor body, when the lock and the line list already exist,
  // so a line logged at once has somewhere to go.
  LogCapture() { m_previous = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  int Count(const std::string& part) {
    std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    // Adds 0 or 1 per line: a line that holds the text twice still counts once.
    for (const std::string& line : m_lines) n += line.find(part) != std::string::npos;
    return n;
  }

private:
  static void Hook(int, const char* text, void* self) {
    auto* me = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> guard(me->m_lock);
    me->m_lines.emplace_back(text);
  }
  DbgOutputHook m_previous;
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// Counts the calls and keeps the last matrices. The fields have no lock: the process thread writes
// them, so the tests read them only after FinishStop has ended that thread.
class ProcessCollector : public IRadarDataProcessListener {
public:
  void OnRadarDataRawInfo(uint64_t, int tx, int rx, const CComplexMat* m, uint64_t) override {
    ++raw;
    rawMaps.clear();
    // One matrix per virtual channel, tx * rx in all. They are copied because the tests look at
    // them after the stop, which frees the filter's run.
    for (int i = 0; i < tx * rx; ++i) rawMaps.push_back(m[i].Copy());
  }
  std::vector<CComplexMat> rawMaps;
  void OnRadarDataFFTInfo(uint64_t, int tx, int rx, const CComplexMat* a, const CComplexMat* b,
                          const CComplexMat* c, uint64_t) override {
    ++fft;
    // Compares the array addresses, not the values: true means that detection was handed the very
    // same maps, without a separate noise-reduced set.
    sameDetectInput = b == c;
    txCount = tx;
    rxCount = rx;
    selected.clear();
    for (int i = 0; i < tx * rx; ++i) selected.push_back(a[i].Copy());
  }
  void OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*, CPtrCtrl* areas, uint64_t) override {
    ++energy;
    // -1 stands for no list, or for no call so far, which keeps it apart from 0, a list without
    // areas.
    lastAreaCount = areas ? areas->GetCount() : -1;
  }
  int raw = 0, fft = 0, energy = 0, lastAreaCount = -1, txCount = 0, rxCount = 0;
  bool sameDetectInput = false;
  std::vector<CComplexMat> selected;
};

class ModFilterTest : public ::testing::Test {
protected:
  // Called after a test has edited gRadarParameter, since OnStart takes its sizes from there. The
  // name is set before the start because the thread name and the log lines checked below are built
  // from it.
  void Start() {
    filter.SetName("RadarProcessFilter_MOD");
    filter.Detector().ObjectDetectListeners().AddListener(&targets, 0);
    filter.Start();
  }
  // Runs after every test, also when an ASSERT left the body early, when the test has stopped the
  // filter itself, or when the fixture's filter was never started. Stopping an idle filter must
  // therefore stay harmless.
  void TearDown() override {
    filter.PrepareStop();
    filter.FinishStop();
  }
  int SamplesPerLane() const {
    const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    return w.SamplesPerChirp * w.ChirpsPerFrame;
  }
  // Builds one lane of one frame. A negative samples value means a full lane; another count makes
  // an element of the wrong size on purpose.
  tagDATA_FOLLOW_BUFFER* Element(uint64_t id, int row, int lane, const SampleFn& fn, int samples = -1) {
    const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    const int count = samples < 0 ? SamplesPerLane() : samples;
    // At least 1, as the chirps are divided by it below.
    const int tx = std::max(RadarParameter_GetTxChannelCount(&gRadarParameter), 1);
    std::vector<int16_t> data(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
      const int chirp = i / w.SamplesPerChirp, sample = i % w.SamplesPerChirp;
      // An element always has room for all chirps of the frame, but each transmit row fills only
      // its share: 32 chirps over 4 rows leave chirps 8 to 31 zero. Nothing clamps the value, so
      // the amplitudes a test adds up must stay within 16 bits.
      if (chirp < w.ChirpsPerFrame / tx) data[size_t(i)] = int16_t(std::lround(fn(row, lane, chirp, sample)));
    }
    return DataFollowBuffer_Create(id, row, lane, data.data(), count * 2);
  }
  // Gives up the test's own reference right after the push, so an item that waits in the queue
  // lives on the reference held there.
  void Push(tagDATA_FOLLOW_BUFFER* item) {
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  // Pushes every lane of one frame, except skipLane.
  void PushFrame(uint64_t id, const SampleFn& fn, int skipLane = -1) {
    int tx, rx;
    RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
    // skipLane counts through all rows, row * 2 * rx + lane. With one row and two receive
    // channels, 3 is the imaginary part of channel 1; the default -1 matches no lane.
    for (int row = 0; row < tx; ++row)
      for (int lane = 0; lane < 2 * rx; ++lane)
        if (row * 2 * rx + lane != skipLane) Push(Element(id, row, lane, fn));
  }
  // Frames 1 .. count of fn through a filter of the test's own (row 0),
  // with process as its data-process listener when given.
  std::vector<TargetCollector::Frame> RunOwnFilter(const SampleFn& fn, int count, ProcessCollector* process) {
    CRadarProcessFilter_MOD mod;
    TargetCollector got;
    if (process) mod.DataProcessListeners().AddListener(process, 0);
    mod.Detector().ObjectDetectListeners().AddListener(&got, 0);
    mod.SetName("RadarProcessFilter_MOD");
    mod.Start();
    int tx, rx;
    RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
    for (int frame = 1; frame <= count; ++frame)
      for (int lane = 0; lane < 2 * rx; ++lane) {
        tagDATA_FOLLOW_BUFFER* item = Element(uint64_t(frame), 0, lane, fn);
        mod.PushData(item, 0);
        DataFollowBuffer_Release(item);
      }
    // EXPECT rather than ASSERT: an ASSERT cannot be used in a function that returns a value, and
    // the filter has to be stopped below even when the wait fails.
    EXPECT_TRUE(got.WaitFor(count));
    mod.PrepareStop();  // the listeners are local: no call may follow
    mod.FinishStop();
    return got.Frames();
  }
  double RangeRes() { return RadarParameter_GetRangeResolution(&gRadarParameter, -1); }
  double VelRes() { return RadarParameter_GetVelocityResolution(&gRadarParameter, -1); }
  // The phase lag between neighbouring channels times the coefficient is the sine of the angle, so
  // the product has to stay within -1 to 1.
  double ExpectedAngle(double lag) {
    return std::asin(lag * gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].Coefficient) * kDeg;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // filter goes while the collector it reports to still exists.
  DefaultRecord record;
  TargetCollector targets;
  CRadarProcessFilter_MOD filter;
};

TEST_F(ModFilterTest, RangeSpectraGiveTheTargetAtItsRangeAndSpeedEveryFrame) {
  Start();
  struct Case {
    double bin;
    int doppler;
  } cases[] = {{12, 3}, {20, -5}, {40, 0}};
  // The three frames go in back to back with ids from 1, so frames[i] below must belong to
  // cases[i]: every frame is processed, and in order.
  for (size_t i = 0; i < std::size(cases); ++i) PushFrame(i + 1, Target{cases[i].bin, cases[i].doppler, 1000.0});
  ASSERT_TRUE(targets.WaitFor(3));
  auto frames = targets.Frames();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(frames[i].frame, i + 1);
    ASSERT_EQ(frames[i].targets.size(), 1u) << i;
    const tagRADAR_OBJECT_DISPLAY_INFO& t = frames[i].targets[0];
    EXPECT_DOUBLE_EQ(t.rangeIndex, cases[i].bin) << i;
    EXPECT_NEAR(t.range, cases[i].bin * RangeRes(), 1e-9) << i;
    EXPECT_NEAR(t.velocity, cases[i].doppler * VelRes(), 1e-9) << i;
    EXPECT_NEAR(t.horzAngle, ExpectedAngle(0.5), 0.05) << i;  // 16-bit samples
    // Only a lower bound, since the Doppler window and the scaling affect the level. The map test
    // below, which has neither in the way, checks the exact value for amplitude 1000.
    EXPECT_GT(t.power, 50.0) << i;
  }
  EXPECT_EQ(filter.GetProcessedFrames(), 3);
  CBaseStringA status;
  filter.GetStatusText(&status);
  // rfind from position 0 equal to 0 means "starts with"; the seconds that follow differ from run
  // to run and are not compared.
  EXPECT_EQ(status.Str().rfind("Process: Frames=3, Time=", 0), 0u) << status.GetString();
}

TEST_F(ModFilterTest, RawSamplesGoThroughTheRangeTransform) {
  gRadarParameter.CHIPCONFIGINFO.DataType = 1;  // "ds_raw"
  // Matches the fftSize default of Target, so bin 17 makes exactly 17 turns over the samples of a
  // chirp and does not leak into other bins.
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 256;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
  // With a data-process listener the raw matrices are kept for it; without
  // one the samples go straight to the windowed rows: same targets.
  double firstPower = 0.0;
  // The pass with a listener has to come first: it sets firstPower, which the second pass is
  // compared with.
  for (bool withListener : {true, false}) {
    ProcessCollector process;
    Target t{17, 2, 100.0};
    t.raw = true;
    const auto frames = RunOwnFilter(t, 1, withListener ? &process : nullptr);
    ASSERT_EQ(frames.size(), 1u) << withListener;
    ASSERT_EQ(frames[0].targets.size(), 1u) << withListener;
    EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 17.0) << withListener;
    EXPECT_NEAR(frames[0].targets[0].velocity, 2 * VelRes(), 1e-9) << withListener;
    EXPECT_NEAR(frames[0].targets[0].horzAngle, ExpectedAngle(0.5), 0.05) << withListener;
    EXPECT_GT(frames[0].targets[0].power, 40.0) << withListener;
    if (withListener) firstPower = frames[0].targets[0].power;
    EXPECT_NEAR(frames[0].targets[0].power, firstPower, 1e-9) << withListener;
    EXPECT_EQ(process.raw, withListener ? 1 : 0);
    EXPECT_EQ(process.fft, withListener ? 1 : 0);
  }
}

TEST_F(ModFilterTest, RangeSpectraGiveTheSameTargetsWithAndWithoutDataListeners) {
  // Without a data-process listener the spectra are loaded weighted
  // straight into the Doppler input; with one they go through the selected
  // matrices first. Every value of every target must be the same.
  const SampleFn twoTargets = [](int row, int lane, int chirp, int sample) {
    return Target{12, 3, 900.0, 0.4}(row, lane, chirp, sample) + Target{30, -6, 2500.0, -0.7}(row, lane, chirp, sample);
  };
  std::vector<TargetCollector::Frame> first;
  for (bool withListener : {true, false}) {
    ProcessCollector process;
    const auto frames = RunOwnFilter(twoTargets, 3, withListener ? &process : nullptr);
    EXPECT_EQ(process.fft, withListener ? 3 : 0);
    ASSERT_EQ(frames.size(), 3u) << withListener;
    ASSERT_EQ(frames[0].targets.size(), 1u) << withListener;
    EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 30.0) << withListener;
    if (withListener) {
      first = frames;
      continue;
    }
    for (size_t f = 0; f < frames.size(); ++f) {
      // Fatal on a mismatch, because the loop below indexes both lists with the same t.
      ASSERT_EQ(frames[f].targets.size(), first[f].targets.size()) << "frame " << f;
      for (size_t t = 0; t < frames[f].targets.size(); ++t) {
        const tagRADAR_OBJECT_DISPLAY_INFO &a = frames[f].targets[t], &b = first[f].targets[t];
        // Exact equality on doubles is intended here and below: the two load paths have to do the
        // same arithmetic in the same order. A change that merely reorders the multiplications in
        // one of them can fail this test.
        EXPECT_EQ(a.rangeIndex, b.rangeIndex) << "frame " << f;
        EXPECT_EQ(a.velocity, b.velocity) << "frame " << f;
        EXPECT_EQ(a.horzAngle, b.horzAngle) << "frame " << f;
        EXPECT_EQ(a.vertAngle, b.vertAngle) << "frame " << f;
        EXPECT_EQ(a.power, b.power) << "frame " << f;
      }
    }
  }
}

TEST_F(ModFilterTest, RealSampleChipsLeaveTheImaginaryPartsZero) {
  struct Case {
    int chip;
    bool realOnly;
  } cases[] = {{0x000, false}, {0x202, true}, {0x302, true}};
  for (const Case& c : cases) {
    // Starts each case from a fresh record, so that settings derived for the previous chip do not
    // carry over.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.CHIPCONFIGINFO.ChipType = c.chip;
    gRadarParameter.CHIPCONFIGINFO.DataType = 1;
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 256;
    VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
    // A filter per case, since the geometry is taken from the record at start. The loops below ask
    // for the slots again because their number may differ between chips.
    CRadarProcessFilter_MOD mod;
    ProcessCollector process;
    TargetCollector got;
    mod.DataProcessListeners().AddListener(&process, 0);
    mod.Detector().ObjectDetectListeners().AddListener(&got, 0);
    mod.SetName("RadarProcessFilter_MOD");
    mod.Start();
    Target t{17, 2, 100.0};
    t.raw = true;
    int tx, rx;
    RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
    for (int row = 0; row < tx; ++row)
      for (int lane = 0; lane < 2 * rx; ++lane) {
        tagDATA_FOLLOW_BUFFER* item = Element(1, row, lane, t);
        mod.PushData(item, 0);
        DataFollowBuffer_Release(item);
      }
    ASSERT_TRUE(got.WaitFor(1)) << c.chip;
    mod.PrepareStop();
    mod.FinishStop();
    ASSERT_FALSE(process.rawMaps.empty()) << c.chip;
    // Sample 3 is used because sample 0 of the tone has a zero imaginary part for any chip. Here
    // the phase is 2 pi * 17 * 3 / 256 = 1.25, so the pushed parts are about 31 and 95. A zero
    // imaginary part can then only come from the filter ignoring the odd lane.
    const tagComplex z = process.rawMaps[0].GetOneValue(0, 3);
    EXPECT_NE(z.re, 0.0) << c.chip;
    if (c.realOnly)
      EXPECT_EQ(z.im, 0.0) << c.chip;
    else
      EXPECT_NE(z.im, 0.0) << c.chip;
  }
}

TEST_F(ModFilterTest, RangeDopplerMapsFromTheChipAreDetectedDirectly) {
  gRadarParameter.CHIPCONFIGINFO.DataType = 3;  // "2dfft"
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
  Start();
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  // A map element holds Doppler rows times range columns, not chirps times samples, so Element
  // cannot build it.
  const int samples = w._2DFFTCalcSize * w.SamplesPerChirp;
  for (int lane = 0; lane < 4; ++lane) {
    std::vector<int16_t> map(size_t(samples), 0);
    // lane / 2 is an integer division and gives the channel: lanes 0 and 1 have phase 0, lanes 2
    // and 3 lag by 0.5.
    const std::complex<double> z = std::polar(1000.0, -0.5 * (lane / 2));
    map[size_t(20 * w.SamplesPerChirp + 10)] = int16_t(std::lround(lane % 2 ? z.imag() : z.real()));
    Push(DataFollowBuffer_Create(1, 0, lane, map.data(), samples * 2));
  }
  ASSERT_TRUE(targets.WaitFor(1));
  auto frames = targets.Frames();
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 10.0);
  // Zero speed lies in the middle row of the map. With 32 rows, row 20 would be 20 - 16 = 4 bins
  // of positive speed.
  EXPECT_NEAR(frames[0].targets[0].velocity, (20 - w._2DFFTCalcSize / 2) * VelRes(), 1e-9);
  // 20 * log10(1000) = 60: the cell reaches detection without window or scaling.
  EXPECT_NEAR(frames[0].targets[0].power, 60.0, 0.01);  // 16-bit rounding
  EXPECT_NEAR(frames[0].targets[0].horzAngle, ExpectedAngle(0.5), 0.05);
}

TEST_F(ModFilterTest, DataProcessListenersSeeTheMatrices) {
  ProcessCollector process;
  filter.DataProcessListeners().AddListener(&process, 0);
  // The same collector is registered twice because the calls have two sources: the filter reports
  // the raw and FFT matrices, its detector the energy areas.
  filter.Detector().DataProcessListeners().AddListener(&process, 0);
  Start();
  PushFrame(1, Target{12, 3, 1000.0});
  ASSERT_TRUE(targets.WaitFor(1));
  // Stopping first lets the frame step finish, so the counters are final and no longer written
  // when they are read.
  filter.PrepareStop();
  filter.FinishStop();
  EXPECT_EQ(process.raw, 0);  // range spectra come from the chip
  EXPECT_EQ(process.fft, 1);
  EXPECT_TRUE(process.sameDetectInput);  // no noise removal: the maps themselves
  EXPECT_EQ(process.energy, 1);
  EXPECT_EQ(process.lastAreaCount, 1);
  EXPECT_EQ(process.txCount, 1);
  EXPECT_EQ(process.rxCount, 2);
}

TEST_F(ModFilterTest, SelectingAWaveWhileRunningKeepsProcessing) {
  Start();
  PushFrame(1, Target{12, 3, 1000.0});
  // Frame 1 is finished before the switch, so its result does not depend on the new wave.
  ASSERT_TRUE(targets.WaitFor(1));
  // The record has to hold the new index before the filter is told, because the filter takes its
  // parameters from the record.
  RadarParameter_SelectWave(&gRadarParameter, 0);
  filter.OnSelectWaveIndexChanged(0);
  EXPECT_NEAR(filter.GetRangeResolution(), RadarParameter_GetRangeResolution(&gRadarParameter, 0), 1e-15);
  PushFrame(2, Target{25, -2, 1000.0});
  ASSERT_TRUE(targets.WaitFor(2));
  auto frames = targets.Frames();
  ASSERT_EQ(frames[1].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[1].targets[0].rangeIndex, 25.0);
  EXPECT_NEAR(frames[1].targets[0].velocity, -2 * VelRes(), 1e-9);
}

TEST_F(ModFilterTest, AFrameWithAMissingLaneIsSkippedForTheNewestComplete) {
  Start();
  // Lane 3 never comes, so frame 1 stays incomplete in the queue and must not hold up frame 2.
  PushFrame(1, Target{12, 0, 1000.0}, /*skipLane=*/3);
  PushFrame(2, Target{20, 1, 1000.0});
  ASSERT_TRUE(targets.WaitFor(1));
  PushFrame(3, Target{30, 2, 1000.0});
  ASSERT_TRUE(targets.WaitFor(2));
  auto frames = targets.Frames();
  // Two results for three frames: the incomplete one gives no result at all, not an empty one, so
  // frames[0] is frame 2.
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 20.0);
  ASSERT_EQ(frames[1].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[1].targets[0].rangeIndex, 30.0);
  EXPECT_EQ(filter.GetProcessedFrames(), 2);
}

TEST_F(ModFilterTest, ElementsOfAnotherShapeAreDropped) {
  Start();
  Target good{25, 0, 1000.0};
  int tx, rx;
  RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
  // The lane numbers below are written for one transmit row and two receive channels, four lanes
  // in all, so another default geometry has to end the test here.
  ASSERT_EQ(tx, 1);
  ASSERT_EQ(rx, 2);
  // Frame 1: three good lanes, lane 3 with too few bytes.
  for (int lane = 0; lane < 3; ++lane) Push(Element(1, 0, lane, good));
  // One sample short is two bytes short. An element must match the expected size exactly, so lane
  // 3 of frame 1 remains open.
  Push(Element(1, 0, 3, good, SamplesPerLane() - 1));
  // Lanes outside the geometry: channel past the receive channels, a
  // second transmit row, negative values.
  Push(Element(1, 0, 4, good));
  Push(Element(1, 1, 0, good));
  Push(Element(1, -1, 0, good));
  Push(Element(1, 0, -1, good));
  // A null item carries no data; it must neither complete frame 1 nor disturb the queue.
  filter.PushData(nullptr, 0);  // the end-of-batch flush
  PushFrame(2, Target{33, 1, 1000.0});
  ASSERT_TRUE(targets.WaitFor(1));
  auto frames = targets.Frames();
  // One frame only, at bin 33: had a bad element been taken for the open lane, frame 1 would have
  // shown up with bin 25.
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 33.0);
}

TEST_F(ModFilterTest, LiveBacklogIsDroppedButTheNewElementKept) {
  LogCapture log;
  Start();
  Target old{14, 0, 1000.0}, fresh{22, 0, 1000.0};
  const uint32_t base = MS_GetTime();
  // Only lane 0 of each frame is pushed, so no frame can complete and all items stay queued. The
  // time stamps are set by hand, which builds the backlog without any real waiting.
  for (int id = 1; id <= 5; ++id) {
    tagDATA_FOLLOW_BUFFER* item = Element(uint64_t(id), 0, 0, id < 5 ? old : fresh);
    item->time = base + 200u * uint32_t(id);  // 4 queued items span 600 ms when id 5 comes
    Push(item);
  }
  // The count of 4 shows that the backlog was dropped before the fifth element was queued, so that
  // element survives.
  EXPECT_EQ(log.Count("RadarProcessFilter_MOD: Process timeout, buffer count = 4"), 1);
  // Frame 1 can no longer complete: its first lane was dropped.
  for (int lane = 1; lane < 4; ++lane) Push(Element(1, 0, lane, old));
  // Completes frame 5, which works only if its lane 0 was kept. Bin 22 below identifies it; bin 14
  // would mean an old frame.
  for (int lane = 1; lane < 4; ++lane) Push(Element(5, 0, lane, fresh));
  ASSERT_TRUE(targets.WaitFor(1));
  auto frames = targets.Frames();
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 22.0);
}

TEST_F(ModFilterTest, ReplayKeepsTheBacklog) {
  LogCapture log;
  // Set before the start. The time stamps are the same as in the live test, so this flag alone
  // makes the difference.
  gRadarParameter.ReplayFlag = 1;
  Start();
  Target t{14, 0, 1000.0};
  const uint32_t base = MS_GetTime();
  for (int id = 1; id <= 5; ++id) {
    tagDATA_FOLLOW_BUFFER* item = Element(uint64_t(id), 0, 0, t);
    item->time = base + 200u * uint32_t(id);
    Push(item);
  }
  EXPECT_EQ(log.Count("Process timeout"), 0);
  for (int lane = 1; lane < 4; ++lane) Push(Element(1, 0, lane, t));
  ASSERT_TRUE(targets.WaitFor(1));  // frame 1 was kept
}

TEST_F(ModFilterTest, DetectionBoundsApplyFromTheNextStartAndEndAtStop) {
  // Pairs of forward and lateral bins. Two points enclose no area, so the polygon is refused, as
  // is a null pointer with a valid count.
  const int32_t two[] = {0, -5, 10, -5};
  filter.AddHorzDetectBound(two, 2);
  EXPECT_EQ(filter.GetHorzDetectBoundCount(), 0);
  filter.AddHorzDetectBound(nullptr, 3);
  EXPECT_EQ(filter.GetHorzDetectBoundCount(), 0);
  // Far ahead of the target at bin 12.
  const int32_t far[] = {40, -10, 60, -10, 60, 10, 40, 10};
  filter.AddHorzDetectBound(far, 4);
  EXPECT_EQ(filter.GetHorzDetectBoundCount(), 1);
  ProcessCollector process;
  filter.Detector().DataProcessListeners().AddListener(&process, 0);
  Start();
  // The mask is built at start: bin 50 lies inside the polygon, which covers 40 to 60 forward and
  // -10 to 10 across, and bin 12 lies outside.
  EXPECT_EQ(filter.Detector().GetHorzMask(50, 0), 1);
  EXPECT_EQ(filter.Detector().GetHorzMask(12, 0), 0);
  PushFrame(1, Target{12, 3, 1000.0});
  ASSERT_TRUE(targets.WaitFor(1));
  filter.PrepareStop();
  filter.FinishStop();
  EXPECT_EQ(process.lastAreaCount, 0);  // outside every polygon: no energy area
  auto frames = targets.Frames();
  ASSERT_EQ(frames[0].targets.size(), 1u);  // the strongest cell ignores the bounds
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 12.0);
  EXPECT_EQ(filter.GetHorzDetectBoundCount(), 0);

  // Started again without new bounds: every cell admitted.
  filter.Detector().DataProcessListeners().DelListener(&process);
  // Calls the filter directly, as the fixture's Start would register the target collector a second
  // time.
  filter.Start();
  EXPECT_EQ(filter.Detector().GetHorzMask(12, 0), 1);
}

TEST_F(ModFilterTest, PhaseCalibrationUsesSixteenFactorsAndOneBeyond) {
  gRadarParameter.CHIPCONFIGINFO.ChipCount = 4;  // 4 TX rows x 8 RX channels
  gRadarParameter.CALIBRATIONINFO.IsPhaseCalibration = 1;
  for (int i = 0; i < 32; ++i) gRadarParameter.CALIBRATIONINFO.PhaseCalibration_Result[i] = 0.25;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
  ProcessCollector process;
  filter.DataProcessListeners().AddListener(&process, 0);
  Start();
  Target t{12, 0, 1000.0};
  // Without a lag and with zero Doppler, every channel carries exactly 1000 + 0i. Any phase found
  // below therefore comes from the calibration alone, and no 16-bit rounding disturbs the 1e-9
  // tolerance.
  t.lag = 0.0;
  t.chirps = 8;
  PushFrame(1, t);
  ASSERT_TRUE(targets.WaitFor(1));
  filter.PrepareStop();
  filter.FinishStop();
  ASSERT_EQ(process.selected.size(), 32u);
  // Checks both sides of the limit: virtual channels 0 to 15 are turned by their factor, while
  // those from 16 on keep phase 0 although a result of 0.25 is set for them too.
  for (int v : {0, 15, 16, 31}) {
    const tagComplex z = process.selected[size_t(v)].GetOneValue(0, 12);
    const double expected = v < 16 ? 0.25 : 0.0;
    EXPECT_NEAR(std::atan2(z.im, z.re), expected, 1e-9) << v;
    // The factors only rotate; the magnitude must not change.
    EXPECT_NEAR(std::hypot(z.re, z.im), 1000.0, 1e-9) << v;
  }
}

TEST_F(ModFilterTest, ClutterRemovalWithoutADopplerWindowRemovesStaticTargets) {
  gRadarParameter.BGREMOVE.BGClusterRemoveEnable = 1;
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTWindowType = 0;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
  Start();
  // The still target is more than three times as strong, so it would win the detection if it were
  // not removed.
  Target still{12, 0, 1000.0}, moving{30, 5, 300.0};
  auto both = [&](int row, int lane, int chirp, int sample) {
    return still(row, lane, chirp, sample) + moving(row, lane, chirp, sample);
  };
  for (uint64_t id = 1; id <= 6; ++id) PushFrame(id, both);
  ASSERT_TRUE(targets.WaitFor(6));
  // Only the last of the six frames is judged: the clutter memories carry over from frame to frame
  // and need some frames to settle.
  auto frames = targets.Frames();
  ASSERT_EQ(frames.back().targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames.back().targets[0].rangeIndex, 30.0);
  EXPECT_NEAR(frames.back().targets[0].velocity, 5 * VelRes(), 1e-9);
}

// An upstream stage that emits whole frames the way data filters do.
class FrameEmitter : public CBaseDataFollowPushOutput {
public:
  // Nothing is pushed into this stage; the tests hand whole frames to Emit instead.
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  int Emit(uint64_t id, std::vector<tagDATA_FOLLOW_BUFFER*> items) {
    CDataFollowBufferList frame;
    for (auto* item : items) frame.AddTail(item);
    return PushOutputBufferList(id, &frame);
  }
};

TEST_F(ModFilterTest, WorksAsTheOutputOfAnUpstreamFilter) {
  FrameEmitter upstream;
  upstream.SetName("RadarDataFilter_Test");
  // The fixture's Start is not used here, because starting the upstream stage must start the
  // filter as well. Name and listener are therefore set by hand.
  filter.SetName("RadarProcessFilter_MOD");
  filter.Detector().ObjectDetectListeners().AddListener(&targets, 0);
  ASSERT_EQ(upstream.AddOutput(&filter), 1);
  upstream.Start();
  EXPECT_EQ(filter.GetState(), 1);
  int tx, rx;
  RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
  for (uint64_t id = 1; id <= 4; ++id) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items;
    // The bin follows the id, 11 for frame 1 up to 14 for frame 4, so a lost or swapped frame
    // shows up in the checks below.
    for (int lane = 0; lane < 2 * rx; ++lane) items.push_back(Element(id, 0, lane, Target{10.0 + id, 1, 1000.0}));
    ASSERT_EQ(upstream.Emit(id, items), 1);
  }
  ASSERT_TRUE(targets.WaitFor(4));
  upstream.PrepareStop();
  upstream.FinishStop();
  EXPECT_EQ(filter.GetState(), 0);
  auto frames = targets.Frames();
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(frames[i].targets.size(), 1u);
    EXPECT_DOUBLE_EQ(frames[i].targets[0].rangeIndex, 11.0 + double(i));
  }
  // The upstream stage is local and goes away before the fixture's filter, so the link is cut
  // while both still exist.
  upstream.RemoveAllOutput();
}

TEST(RemoveClutterTwoStage, StaticBackgroundFadesMovingPartStays) {
  CComplexMat in(1, 2, 1), memA(1, 2, 1), memB(1, 2, 1), out(1, 2, 1);
  double last = 0.0;
  for (int f = 0; f < 200; ++f) {
    in.SetOneValue(0, 0, 100.0, 0.0);                   // static
    in.SetOneValue(0, 1, f % 2 ? 100.0 : -100.0, 0.0);  // alternating
    // The memories must be the same matrices on every call, as the filter state lives in them. For
    // the alternating input, A settles at 0.1 / 1.9 = 0.053 of x, so y is 0.947 x; B settles at a
    // third of y, which leaves about 63 of 100, above the limit of 50. For the constant input, y
    // shrinks by 0.9 per call, to about 7e-8 after 200 calls.
    RemoveClutterTwoStage(in, 0, 1, memA, memB, 0.9, 0.5, out);
    last = out.GetOneValue(0, 1).re;
  }
  EXPECT_NEAR(out.GetOneValue(0, 0).re, 0.0, 1e-6);
  EXPECT_GT(std::fabs(last), 50.0);
  // One step by hand from zero memories: A = 0.1 x, y = 0.9 x, B = 0.5 y, out = 0.5 y.
  CComplexMat a(1, 1, 1), b(1, 1, 1), x(1, 1, 1, 10.0, 2.0), o(1, 1, 1);
  // For the real part 10: A = 1, y = 9, B = 4.5, out = 4.5. For the imaginary part 2: A = 0.2, y =
  // 1.8, B = 0.9, out = 0.9. Each stage updates its memory before subtracting it; the reverse
  // order would give out = 10.
  RemoveClutterTwoStage(x, 0, 0, a, b, 0.9, 0.5, o);
  EXPECT_NEAR(o.GetOneValue(0, 0).re, 4.5, 1e-12);
  EXPECT_NEAR(o.GetOneValue(0, 0).im, 0.9, 1e-12);
}

}  // namespace
