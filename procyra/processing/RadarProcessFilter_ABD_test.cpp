#include "procyra/processing/RadarProcessFilter_ABD.h"

#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using Levels = std::array<uint32_t, CABDGateProcessor::kGates>;

class ABDRecorder : public IRadarABDResultListener {
public:
  struct Result {
    uint64_t frame;
    Levels instant, longTerm;
    int status, gate1, level1, gate2, level2;
  };
  void OnRadarABDProcessResult_250M(uint64_t frame, uint32_t* const instant, uint32_t* const longTerm,
                                    eDETECTSTATUS_250M status, int gate1, int level1, int gate2, int level2,
                                    uint64_t) override {
    Result r{frame, {}, {}, status, gate1, level1, gate2, level2};
    std::copy(instant, instant + CABDGateProcessor::kGates, r.instant.begin());
    std::copy(longTerm, longTerm + CABDGateProcessor::kGates, r.longTerm.begin());
    std::lock_guard<std::mutex> guard(m_lock);
    m_results.push_back(r);
    m_changed.notify_all();
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_results.size() >= n; });
  }
  std::vector<Result> Results() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_results;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Result> m_results;
};

// The I and Q element of one frame of range spectra: every chirp holds
// (i, q) at bin `bin`.
std::vector<tagDATA_FOLLOW_BUFFER*> SpectrumFrame(uint64_t id, int bin, int16_t i, int16_t q) {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (int lane = 0; lane < 2; ++lane) {
    std::vector<int16_t> data(size_t(w.ChirpsPerFrame) * w.SamplesPerChirp, 0);
    for (int c = 0; c < w.ChirpsPerFrame; ++c) data[size_t(c) * w.SamplesPerChirp + bin] = lane ? q : i;
    items.push_back(DataFollowBuffer_Create(id, 0, lane, data.data(), int(data.size() * 2)));
  }
  return items;
}

void Release(std::vector<tagDATA_FOLLOW_BUFFER*>& items) {
  for (auto* item : items) DataFollowBuffer_Release(item);
  items.clear();
}

// A spectrum of one row whose gates hold the given real parts.
CComplexMat GateRow(const std::vector<double>& values) {
  CComplexMat m(1, 8, 1);
  for (size_t g = 0; g < values.size(); ++g) m.SetOneValue(0, int(g), values[g], 0.0);
  return m;
}

class ABDFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    VitalTestRecord();
    filter.SetName("RadarProcessFilter_ABD");
    filter.ABDListeners().AddListener(&recorder, 5);
    filter.Start();
  }
  void TearDown() override {
    filter.PrepareStop();
    filter.FinishStop();
  }
  void Step(std::vector<tagDATA_FOLLOW_BUFFER*> items) {
    ASSERT_EQ(filter.RunFrameStep(items.data(), int(items.size())), 1);
    Release(items);
  }

  DefaultRecord record;
  ABDRecorder recorder;
  CRadarProcessFilter_ABD filter;
};

TEST_F(ABDFilterTest, EveryFourthFrameGivesTheLevelsAndTheStatus) {
  for (uint64_t f = 1; f <= 3; ++f) Step(SpectrumFrame(f, 3, 100, 0));
  EXPECT_TRUE(recorder.Results().empty());
  Step(SpectrumFrame(4, 3, 100, 0));
  for (uint64_t f = 5; f <= 8; ++f) Step(SpectrumFrame(f, 3, 100, 0));
  const auto results = recorder.Results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].frame, 4u);
  EXPECT_EQ(results[0].instant, (Levels{0, 0, 0, 91, 0, 0, 0}));
  EXPECT_EQ(results[0].longTerm, (Levels{0, 0, 0, 303, 0, 0, 0}));
  EXPECT_EQ(results[0].status, 3);
  EXPECT_EQ(results[0].gate1, 3);
  EXPECT_EQ(results[0].level1, 9);
  EXPECT_EQ(results[0].gate2, 3);
  EXPECT_EQ(results[0].level2, 30);
  EXPECT_EQ(results[1].frame, 8u);
  EXPECT_EQ(results[1].instant[3], 85u);
  EXPECT_EQ(results[1].longTerm[3], 487u);
  EXPECT_EQ(results[1].level1, 8);
  EXPECT_EQ(results[1].level2, 48);
  CBaseStringA status;
  filter.GetStatusText(&status);
  EXPECT_EQ(status.Str().rfind("Frames=8, Time=", 0), 0u) << status.GetString();
}

TEST_F(ABDFilterTest, RawSamplesTakeTheRealPartFromTheQElement) {
  gRadarParameter.CHIPCONFIGINFO.DataType = 1;  // "ds_raw"
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 256;
  filter.PrepareStop();
  filter.FinishStop();
  filter.Start();
  // I = cos, Q = -sin of bin 3: Q + iI is a tone at bin +3.
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  for (uint64_t f = 1; f <= 4; ++f) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items;
    for (int lane = 0; lane < 2; ++lane) {
      std::vector<int16_t> data(size_t(w.ChirpsPerFrame) * w.SamplesPerChirp, 0);
      for (int c = 0; c < w.ChirpsPerFrame; ++c)
        for (int l = 0; l < w.RawSampleSize; ++l) {
          const double a = 6.283185307179586 * 3 * l / w._1DFFTCalcSize;
          data[size_t(c) * w.SamplesPerChirp + l] = int16_t(std::lround(1000 * (lane ? -std::sin(a) : std::cos(a))));
        }
      items.push_back(DataFollowBuffer_Create(f, 0, lane, data.data(), int(data.size() * 2)));
    }
    Step(items);
  }
  const auto results = recorder.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_GT(results[0].instant[3], 100u);
  for (int g : {0, 1, 5, 6}) EXPECT_LT(results[0].instant[size_t(g)], results[0].instant[3] / 10) << g;
}

TEST_F(ABDFilterTest, ALostQElementCostsOnlyItsFrame) {
  // Replay: however slow the machine, no backlog is dropped.
  gRadarParameter.ReplayFlag = 1;
  // Frame k carries 100 k in both parts at bin 3; frame 1 loses its Q element.
  std::vector<tagDATA_FOLLOW_BUFFER*> first = SpectrumFrame(1, 3, 100, 100);
  filter.PushData(first[0], 0);
  Release(first);
  for (int16_t k = 2; k <= 5; ++k) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items = SpectrumFrame(uint64_t(k), 3, int16_t(100 * k), int16_t(100 * k));
    for (auto* item : items) filter.PushData(item, 0);
    Release(items);
  }
  ASSERT_TRUE(recorder.WaitFor(1));
  // Frames 2 .. 5 were processed whole: the fourth is frame 5 with (500, 500).
  CABDGateProcessor expected;
  uint32_t instant[CABDGateProcessor::kGates], longTerm[CABDGateProcessor::kGates];
  CComplexMat row(1, 8, 1);
  row.SetOneValue(0, 3, 500.0, 500.0);
  expected.Process(row, instant, longTerm);
  EXPECT_EQ(recorder.Results()[0].instant[3], instant[3]);
  EXPECT_EQ(filter.GetProcessedFrames(), 4);
}

TEST(ABDGateProcessor, DecideTakesTheLowestOfEqualGatesAndCapsLevels) {
  uint32_t instant[CABDGateProcessor::kGates], longTerm[CABDGateProcessor::kGates];
  CABDGateProcessor p;
  // Equal instant maxima in gates 3 and 5; gates 0 and 1 never count.
  p.Process(GateRow({900, 900, 0, 100, 0, 100, 0}), instant, longTerm);
  EXPECT_EQ(instant[3], instant[5]);
  tagABD_STATUS st = p.Decide();
  EXPECT_EQ(st.gate1, 3);
  EXPECT_EQ(st.status & DETECTSTATUS_250M_INSTANT, DETECTSTATUS_250M_INSTANT);
  // An instant level of 1000 or more gives 100.
  CABDGateProcessor strong;
  strong.Process(GateRow({0, 0, 0, 0, 1200, 0, 0}), instant, longTerm);
  ASSERT_GE(instant[4], 1000u);
  st = strong.Decide();
  EXPECT_EQ(st.gate1, 4);
  EXPECT_EQ(st.level1, 100);
  EXPECT_EQ(st.level2, 100);  // its long-term level passes 999 too
  // Decide zeroes its long-term levels, not the ones handed out.
  EXPECT_GT(longTerm[4], 999u);
}

TEST(ABDGateProcessor, ALongTermLevelEqualToTheGateThresholdDoesNotQualify) {
  // Find inputs whose long-term level of gate 6 is 200 .. 209 (tenth equal
  // to the table's 20) and 210 .. 219 (above it).
  bool sawEqual = false, sawAbove = false;
  for (int x = 1; x <= 200 && !(sawEqual && sawAbove); ++x) {
    CABDGateProcessor p;
    uint32_t instant[CABDGateProcessor::kGates], longTerm[CABDGateProcessor::kGates];
    p.Process(GateRow({0, 0, 0, 0, 0, 0, double(x)}), instant, longTerm);
    const uint32_t tenth = longTerm[6] / 10;
    if (tenth != 20 && tenth != 21) continue;
    const tagABD_STATUS st = p.Decide();
    EXPECT_EQ((st.status & DETECTSTATUS_250M_LONGTERM) != 0, tenth == 21) << x;
    EXPECT_EQ(st.gate2, tenth == 21 ? 6 : 0) << x;
    (tenth == 20 ? sawEqual : sawAbove) = true;
  }
  EXPECT_TRUE(sawEqual && sawAbove);
}

TEST(ABDGateProcessor, MagnitudeEstimates) {
  EXPECT_EQ(CABDGateProcessor::Magnitude16(93, 0), 91u);
  EXPECT_EQ(CABDGateProcessor::Magnitude16(-5, 0), 6u);  // a negative part counts as 1 - v
  EXPECT_EQ(CABDGateProcessor::Magnitude16(0x10000 + 93, 0), 91u);  // 16 bits of each part
  EXPECT_EQ(CABDGateProcessor::Magnitude32(0x100000000LL + 93, 0), CABDGateProcessor::Magnitude32(93, 0));
  // Values far beyond 32 bits wrap as the state does (no undefined
  // conversion or overflow: the sanitizer build checks) and the instant
  // levels keep to 16 bits.
  uint32_t instant[CABDGateProcessor::kGates], longTerm[CABDGateProcessor::kGates];
  CABDGateProcessor p;
  for (int i = 0; i < 3; ++i) p.Process(GateRow({1e12, -1e15, 1e300, -1e300, 0, 0, 0}), instant, longTerm);
  for (uint32_t v : instant) EXPECT_LE(v, 0xFFFFu);
}

}  // namespace
