#include "procyra/dsp/RadarCollectors.h"

#include "procyra/dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace dsp_test;

namespace {

TEST(RadarDataCollector, CurrentAndPublishedValues) {
  CRadarDataCollector c;
  c.StartCollection(2);
  c.UpdateValue(0, 3);
  c.UpdateValue(0, -1);
  c.UpdateValue(-1, 50);  // outside: ignored
  c.UpdateValue(2, 50);
  EXPECT_EQ(c.GetCurrentCollectCount(0), 2);
  EXPECT_EQ(c.GetCurrentInsValue(0), -1.0);
  EXPECT_EQ(c.GetCurrentMinValue(0), -1.0);
  EXPECT_EQ(c.GetCurrentMaxValue(0), 3.0);
  EXPECT_EQ(c.GetCurrentAvgValue(0), 1.0);
  for (double v : {static_cast<double>(c.GetCurrentCollectCount(1)), c.GetCurrentInsValue(1), c.GetCurrentMinValue(1),
                   c.GetCurrentMaxValue(1), c.GetCurrentAvgValue(1), c.GetCurrentAvgValue(2), c.GetCurrentMinValue(-1)})
    EXPECT_EQ(v, 0.0);

  c.UpdateResultValue();
  EXPECT_EQ(c.GetResultCollectCount()[0], 2);
  EXPECT_EQ(c.GetResultAvgValue()[0], 1.0);
  EXPECT_EQ(c.GetResultInsValue()[0], -1.0);
  EXPECT_EQ(c.GetResultCollectCount()[1], 0);
  EXPECT_EQ(c.GetResultAvgValue()[1], 0.0);
  EXPECT_EQ(c.GetResultMinValue()[1], DBL_MAX);
  EXPECT_EQ(c.GetResultMaxValue()[1], -DBL_MAX);
  EXPECT_EQ(c.GetCurrentCollectCount(0), 0);  // the next period starts empty
  EXPECT_EQ(c.GetCurrentMaxValue(0), 0.0);

  c.UpdateValue(1, 4);
  c.ResetCollection();
  EXPECT_EQ(c.GetCurrentCollectCount(1), 0);
  EXPECT_EQ(c.GetResultCollectCount()[0], 0);
  c.StopCollection();
  EXPECT_EQ(c.GetResultAvgValue(), nullptr);
  EXPECT_EQ(c.GetCollectionArrayCount(), 2);
  EXPECT_EQ(c.GetCurrentCollectCount(0), 0);
}

TEST(RadarDataCollector, ZeroCountStaysStoppedAndCopiesAreIndependent) {
  CRadarDataCollector c;
  c.StartCollection(0);
  EXPECT_EQ(c.GetResultAvgValue(), nullptr);
  c.StartCollection(1);
  c.UpdateValue(0, 5);
  CRadarDataCollector copy(c);
  copy.UpdateValue(0, 7);
  EXPECT_EQ(c.GetCurrentCollectCount(0), 1);
  EXPECT_EQ(copy.GetCurrentCollectCount(0), 2);
  CRadarDataCollector assigned;
  assigned = copy;
  copy.StopCollection();  // the others keep their own arrays
  assigned.UpdateResultValue();
  EXPECT_EQ(assigned.GetResultAvgValue()[0], 6.0);
  EXPECT_NE(assigned.GetResultAvgValue(), c.GetResultAvgValue());
}

// Feeds UpdateNoiseInfo with 8-row blocks that fluctuate by +-amp around
// the level 100 (a first call of a fresh history gets the flat level, so
// the running mean starts at 100); returns the ready flags of the calls.
std::vector<int> FeedNoise(CRadarSNRCollector& c, int channel, int calls, int bins, double amp, bool fresh = false) {
  std::vector<int> ready;
  for (int call = 0; call < calls; ++call) {
    const double a = fresh && call == 0 ? 0.0 : amp;
    CComplexMat m(8, bins, 1, 0.0, 0.0);
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < bins; ++b) m.SetOneValue(r, b, 100.0 + ((r + call) % 2 ? a : -a), 0.0);
    int flag = -1;
    c.UpdateNoiseInfo(channel, m, nullptr, &flag);
    ready.push_back(flag);
  }
  return ready;
}

TEST(RadarSNRCollector, NoiseHistoryFillsThenReports) {
  CRadarSNRCollector c;
  c.StartCollection(2, 32, 64, 1000000);
  EXPECT_EQ(c.GetChannelCount(), 2);
  const std::vector<int> ready = FeedNoise(c, 0, 4, 64, 10.0, true);
  EXPECT_EQ(ready, (std::vector<int>{0, 0, 0, 0}));
  c.UpdateNoiseResult(0, -1, -1, 1, 0.0);
  EXPECT_EQ(c.GetNoiseResult(0), 0.0);  // four calls: 24 rows, not yet full
  EXPECT_EQ(FeedNoise(c, 0, 2, 64, 10.0), (std::vector<int>{0, 1}));  // the fifth fills, the sixth is ready
  c.UpdateNoiseResult(0, -1, -1, 1, 0.0);
  EXPECT_NEAR(c.GetNoiseResult(0), 20.0, 1e-3);
  EXPECT_EQ(c.GetNoiseResult(1), 0.0);

  CRadarSNRCollector follow;  // averageCount 1: the mean follows the input, no deviation
  follow.StartCollection(1, 8, 64, 1);
  FeedNoise(follow, 0, 3, 64, 10.0, true);
  follow.UpdateNoiseResult(0, 0, 63, 0, 0.0);
  EXPECT_EQ(follow.GetNoiseResult(0), 0.0);
}

TEST(RadarSNRCollector, NoiseLevelInDecibels) {
  CRadarSNRCollector c;
  c.StartCollection(1, 16, 256, 1000000);  // a slow mean stays near the level 100
  FeedNoise(c, 0, 6, 256, 10.0, true);
  c.UpdateNoiseResult(0, 0, 255, 0, 0.0);
  EXPECT_NEAR(c.GetNoiseResult(0), 20.0, 1e-3);  // |deviation| is about 10
  c.UpdateNoiseResult(0, -1, -1, 1, 0.0);
  EXPECT_NEAR(c.GetNoiseResult(0), 20.0, 1e-3);
  c.UpdateNoiseResult(0, -1, -1, 0, 0.0);
  EXPECT_NEAR(c.GetNoiseResult(0), 20.0, 1e-3);
  c.UpdateNoiseResult(0, -1, -1, 1, 50.0);  // every level is below the floor
  EXPECT_EQ(c.GetNoiseResult(0), 0.0);

  CRadarSNRCollector small;
  small.StartCollection(1, 8, 64, 1000000);
  FeedNoise(small, 0, 3, 64, 0.5, true);  // deviations of 0.5: below 1 gives 0 dB
  small.UpdateNoiseResult(0, 0, 63, 0, 0.0);
  EXPECT_EQ(small.GetNoiseResult(0), 0.0);
}

TEST(RadarSNRCollector, EnergyMaximaPerBin) {
  CRadarSNRCollector c;
  c.StartCollection(2, 8, 4, 1);
  CComplexMat neg(3, 4, 1, -5.0, 0.0);
  c.UpdateEnergyInfo(1, neg, nullptr);
  EXPECT_EQ(std::vector<double>(c.GetEnergyResult(1), c.GetEnergyResult(1) + 4), std::vector<double>(4, 0.0));
  CComplexMat m = RealMat({{1, 7, 3, 0}, {4, 2, 9, 0}, {8, 8, 8, 8}});
  tagMATRIX_OPERATOR_RANGE rows{0, 1, 1};
  c.UpdateEnergyInfo(1, m, &rows);
  EXPECT_EQ(std::vector<double>(c.GetEnergyResult(1), c.GetEnergyResult(1) + 4), (std::vector<double>{4, 7, 9, 0}));
  EXPECT_EQ(c.GetEnergyResult(0)[2], 0.0);
  c.ResetEnergyResult();  // the result keeps its last copy
  EXPECT_EQ(c.GetEnergyResult(1)[2], 9.0);
  CComplexMat wide(1, 6, 1, 50.0, 0.0);  // more columns than bins: only the bins are read
  c.UpdateEnergyInfo(0, wide, nullptr);
  EXPECT_EQ(c.GetEnergyResult(0)[3], 50.0);
  EXPECT_EQ(c.GetEnergyResult(1)[2], 0.0);  // maxima were zeroed by the reset
}

TEST(RadarSNRCollector, ChannelsOutsideTheRangeAreRefused) {
  CRadarSNRCollector c;
  EXPECT_EQ(c.GetEnergyResult(0), nullptr);
  EXPECT_EQ(c.GetNoiseResult(0), 0.0);
  c.StartCollection(2, 8, 4, 1);
  CComplexMat m(2, 4, 1, 3.0, 0.0);
  int ready = -1;
  for (int ch : {-1, 2, 100}) {
    c.UpdateEnergyInfo(ch, m, nullptr);
    c.UpdateNoiseInfo(ch, m, nullptr, &ready);
    EXPECT_EQ(ready, 0);
    c.UpdateNoiseResult(ch, -1, -1, 0, 0);
    EXPECT_EQ(c.GetEnergyResult(ch), nullptr);
    EXPECT_EQ(c.GetNoiseResult(ch), 0.0);
  }
  c.StartCollection(0, 8, 4, 1);
  EXPECT_EQ(c.GetEnergyResult(0), nullptr);
  c.StartCollection(1, 8, 0, 1);
  EXPECT_EQ(c.GetChannelCount(), 0);
}

TEST(RadarSNRCollector, CopiesOwnTheirMatrices) {
  auto* original = new CRadarSNRCollector;
  original->StartCollection(1, 32, 256, 1000000);
  FeedNoise(*original, 0, 3, 256, 10.0, true);
  CRadarSNRCollector copy(*original);
  CRadarSNRCollector assigned;
  assigned = *original;
  FeedNoise(*original, 0, 3, 256, 10.0);  // only the original's history fills
  original->UpdateNoiseResult(0, 0, 255, 0, 0.0);
  EXPECT_NEAR(original->GetNoiseResult(0), 20.0, 1e-3);
  delete original;  // the copies' storage stays valid
  copy.UpdateNoiseResult(0, 0, 255, 0, 0.0);
  EXPECT_EQ(copy.GetNoiseResult(0), 0.0);  // its history is not full
  FeedNoise(copy, 0, 3, 256, 10.0);
  FeedNoise(assigned, 0, 3, 256, 10.0);
  copy.UpdateNoiseResult(0, 0, 255, 0, 0.0);
  assigned.UpdateNoiseResult(0, 0, 255, 0, 0.0);
  EXPECT_NEAR(copy.GetNoiseResult(0), 20.0, 1e-3);
  EXPECT_NEAR(assigned.GetNoiseResult(0), 20.0, 1e-3);
}

TEST(RadarSNRCollector, ResetStartsTheNoiseOver) {
  CRadarSNRCollector c;
  c.StartCollection(1, 8, 64, 1000000);
  FeedNoise(c, 0, 3, 64, 10.0, true);
  c.UpdateNoiseResult(0, 0, 63, 0, 0.0);
  EXPECT_NEAR(c.GetNoiseResult(0), 20.0, 1e-3);
  c.ResetCollection();
  EXPECT_EQ(c.GetNoiseResult(0), 0.0);
  // The first call sets up again, the second fills the 8 rows, the third is ready.
  EXPECT_EQ(FeedNoise(c, 0, 3, 64, 10.0), (std::vector<int>{0, 0, 1}));
  // Another column count is a new geometry: the history starts over as well.
  EXPECT_EQ(FeedNoise(c, 0, 3, 32, 10.0, true), (std::vector<int>{0, 0, 1}));
  c.UpdateNoiseResult(0, -1, -1, 1, 0.0);
  EXPECT_NEAR(c.GetNoiseResult(0), 20.0, 1e-3);
}

}  // namespace
