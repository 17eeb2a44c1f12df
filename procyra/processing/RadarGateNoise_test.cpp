/*
 * Checks the gate noise floor with small hand-made power maps: the middle-third rule by row count,
 * the average over the frames seen, the sliding of the history and the limits on gate columns.
 * Most cases run Setup, Update and CalcFloor in that order and then read single gates.
 */
#include "procyra/processing/RadarGateNoise.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every column gets the same values, one per row, so columnValues needs at least rows entries.
CComplexMat Map(int rows, int cols, const std::vector<double>& columnValues) {
  CComplexMat m(rows, cols, 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m.SetOneValue(r, c, columnValues[size_t(r)], 0.0);
  return m;
}

TEST(RadarGateNoise, MiddleThirdOfTheRowMeansTimesTheCoefficientSquared) {
  CRadarGateNoise noise;
  noise.Setup(3, 4, 1.5);
  // Sorted 1, 4, 9 gives the median 4, and 4 * 1.5 * 1.5 = 9.
  noise.Update(Map(3, 4, {9, 1, 4}), 0, 3);
  noise.CalcFloor(0, 3);
  for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(noise.GetFloorAt(c), 9.0) << c;
}

TEST(RadarGateNoise, FloorRuleByRowCount) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double mean;
  } cases[] = {
      {"one row", {7}, 7},
      {"two rows: plain mean", {2, 6}, 4},
      {"three rows: the median", {9, 1, 4}, 4},
      {"four rows: D - L = 3, middle value of the sorted", {8, 2, 6, 4}, 4},
      {"six rows: two middle values", {60, 10, 50, 20, 40, 30}, 35},
  };
  for (const Case& c : cases) {
    // Copied because MiddleThirdMean may sort its input and the cases are const.
    std::vector<double> values = c.values;
    EXPECT_DOUBLE_EQ(CRadarGateNoise::MiddleThirdMean(values.data(), int(values.size())), c.mean) << c.name;
  }
  EXPECT_DOUBLE_EQ(CRadarGateNoise::MiddleThirdMean(nullptr, 0), 0.0);
}

TEST(RadarGateNoise, FloorAveragesOnlyTheFramesSeenAndSlides) {
  CRadarGateNoise noise;
  noise.Setup(1, 2, 1.0);
  noise.CalcFloor(0, 1);  // nothing collected: nothing computed
  EXPECT_DOUBLE_EQ(noise.GetFloorAt(0), 0.0);
  noise.Update(Map(1, 2, {4}), 0, 1);
  noise.Update(Map(1, 2, {8}), 0, 1);
  noise.CalcFloor(0, 1);
  EXPECT_DOUBLE_EQ(noise.GetFloorAt(0), 6.0);  // not diluted by the 98 empty slots
  // With these there are 101 maps, so the 4 drops out and 8 + 99 * 2 = 206 remains, a mean of
  // 2.06.
  for (int i = 0; i < 99; ++i) noise.Update(Map(1, 2, {2}), 0, 1);
  noise.CalcFloor(0, 1);
  EXPECT_EQ(noise.GetCount(), 100);
  EXPECT_NEAR(noise.GetFloorAt(1), (8.0 + 99 * 2.0) / 100, 1e-12);  // the first map left the history
}

TEST(RadarGateNoise, OnlyGateColumnsAreTracked) {
  CRadarGateNoise noise;
  noise.Setup(1, 4, 1.0);
  noise.Update(Map(1, 4, {5}), 1, 2);
  noise.CalcFloor(0, 3);
  EXPECT_DOUBLE_EQ(noise.GetFloorAt(0), 0.0);
  EXPECT_DOUBLE_EQ(noise.GetFloorAt(1), 5.0);
  EXPECT_DOUBLE_EQ(noise.GetFloorAt(3), 0.0);
  // A map smaller than the history reads as zeros where it has no cells.
  noise.Update(CComplexMat(0, 0), 0, 3);
  noise.CalcFloor(0, 3);
  // Gate 1 averages 5 and 0 over two maps.
  EXPECT_DOUBLE_EQ(noise.GetFloorAt(1), 2.5);
}

}  // namespace
