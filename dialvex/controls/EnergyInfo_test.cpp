/*
 * Checks the grid's data without any window: row labels, cell texts, refused input, the scale and
 * the colours. Each test builds its own CEnergyInfoData and sets dimensions before values, since
 * Update takes only arrays of the current gate count. Stored values are private, so the tests read
 * them back through CellText, with the base noise already subtracted in the default view.
 */
#include "dialvex/controls/EnergyInfo.h"

#include "commora/DbgOutputTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>
#include <vector>

namespace {

constexpr COLORREF kLow = 0xFFFF00;   // the default ramp's first colour
constexpr COLORREF kHigh = 0x0080FF;  // and its last
// A marker, not a colour to compare with: CellColors fills only the low 24 bits, so it can never
// return this value.
constexpr COLORREF kBetween = 0xFFFFFFFF;  // somewhere inside the ramp

TEST(EnergyInfoData, GatesFillRowsOfTenLabelledByTheirRange) {
  CEnergyInfoData data;
  ASSERT_EQ(data.GetGateCount(), 64);
  ASSERT_EQ(data.RowCount(), 7);
  QStringList labels;
  for (int row = 0; row < data.RowCount(); ++row) labels << data.RowLabel(row);
  EXPECT_EQ(labels, QStringList({"0 ~ 9", "10 ~ 19", "20 ~ 29", "30 ~ 39", "40 ~ 49", "50 ~ 59", "60 ~ 63"}));
  EXPECT_TRUE(data.SetDimensions(1, 2, 0));
  EXPECT_EQ(data.RowCount(), 0);
  // Exactly ten gates fill one row and must not add an empty second one.
  EXPECT_TRUE(data.SetDimensions(1, 2, 10));
  EXPECT_EQ(data.RowCount(), 1);
  EXPECT_EQ(data.RowLabel(0), "0 ~ 9");
}

TEST(EnergyInfoData, TextsShowTheValueLessTheBaseNoiseOrTheRawValue) {
  CEnergyInfoData data;
  ASSERT_TRUE(data.SetDimensions(1, 1, 2));
  // Less the base noise these are 10.34 and -5.06, which round to 10.3 and -5.1.
  const double values[] = {12.34, -3.06};
  ASSERT_TRUE(data.Update(2.0, values, 2));
  EXPECT_EQ(data.CellText(0), "10.3");
  EXPECT_EQ(data.CellText(1), "-5.1");
  data.view = 1;
  EXPECT_EQ(data.CellText(0), "12.3");
  // Gate 2 is one past the last, which gives an empty text rather than a read beyond the values.
  EXPECT_EQ(data.CellText(2), "");
}

TEST(EnergyInfoData, AnArrayOfTheWrongLengthIsDroppedWhole) {
  CEnergyInfoData data;
  ASSERT_TRUE(data.SetDimensions(1, 1, 3));
  const double values[] = {1, 2, 3, 4};
  EXPECT_FALSE(data.Update(5.0, values, 4));
  EXPECT_FALSE(data.Update(5.0, values, 2));
  // The count is right here; the null pointer alone causes the refusal.
  EXPECT_FALSE(data.Update(5.0, nullptr, 3));
  EXPECT_EQ(data.GetBaseNoise(), 0.0);
  EXPECT_EQ(data.CellText(0), "0.0");
}

TEST(EnergyInfoData, DimensionsResetTheValuesAndNegativeOnesChangeNothing) {
  CEnergyInfoData data;
  const double values[] = {1, 2};
  ASSERT_TRUE(data.SetDimensions(2, 4, 2));
  ASSERT_TRUE(data.Update(1.0, values, 2));
  // Repeating the dimensions must not zero the values: gate 1 still reads 2 - 1 = 1.0.
  EXPECT_FALSE(data.SetDimensions(2, 4, 2)) << "the same dimensions";
  EXPECT_EQ(data.CellText(1), "1.0");
  for (const auto& dims : {std::vector<int>{-1, 4, 2}, {2, -1, 2}, {2, 4, -5}}) {
    EXPECT_FALSE(data.SetDimensions(dims[0], dims[1], dims[2]));
    EXPECT_EQ(data.GetTxCount(), 2);
    EXPECT_EQ(data.GetRxCount(), 4);
    EXPECT_EQ(data.GetGateCount(), 2);
    EXPECT_EQ(data.CellText(1), "1.0") << "values kept";
  }
  // One more gate is a real change, so the values and the base noise start again from 0.
  ASSERT_TRUE(data.SetDimensions(2, 4, 3));
  EXPECT_EQ(data.GetBaseNoise(), 0.0);
  EXPECT_EQ(data.CellText(1), "0.0");
}

// Counts the grid cannot hold are refused, logged, and change nothing.
TEST(EnergyInfoData, CountsBeyondWhatTheGridHoldsAreRefused) {
  constexpr int kIntMax = std::numeric_limits<int>::max();
  CEnergyInfoData data;
  ASSERT_TRUE(data.SetDimensions(2, 4, 2));
  // Each entry has just one count too large, so each limit is tested alone; kMaxGates + 1 and
  // kMaxChannels + 1 are the first refused.
  const struct {
    int tx, rx, gates;
  } refused[] = {{2, 4, kIntMax},     {2, 4, kIntMax - 9}, {2, 4, CEnergyInfoData::kMaxGates + 1},
                 {kIntMax, 4, 2},     {2, kIntMax, 2},     {CEnergyInfoData::kMaxChannels + 1, 4, 2}};
  for (const auto& c : refused) {
    // A fresh capture per case, so exactly one line must come from each refusal.
    CDbgLogCapture log;
    EXPECT_FALSE(data.SetDimensions(c.tx, c.rx, c.gates)) << c.tx << " " << c.rx << " " << c.gates;
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(data.GetTxCount(), 2);
    EXPECT_EQ(data.GetRxCount(), 4);
    EXPECT_EQ(data.GetGateCount(), 2);
    EXPECT_EQ(data.RowCount(), 1);
  }
  // The maxima themselves are allowed. 65536 gates make 6553 full rows and one of six gates, 65530
  // to 65535.
  ASSERT_TRUE(data.SetDimensions(CEnergyInfoData::kMaxChannels, CEnergyInfoData::kMaxChannels, CEnergyInfoData::kMaxGates));
  EXPECT_EQ(data.RowCount(), 6554);
  EXPECT_EQ(data.RowLabel(6553), "65530 ~ 65535");
}

TEST(EnergyInfoData, TheScaleFollowsTheValuesAboveTheFloorOrStaysFixed) {
  CEnergyInfoData data;
  ASSERT_TRUE(data.SetDimensions(1, 1, 3));
  // Each case gives the threshold settings, three values, and the expected scale ends and colours;
  // the base noise plays no part in either.
  struct Case {
    int fixed;
    double min, max, floor;
    std::vector<double> values;
    double lo, hi;
    std::vector<COLORREF> colours;
  } cases[] = {
      {0, 0, 0, 10, {20, 5, 30}, 20, 30, {kLow, kLow, kHigh}},   // 5 is below the floor
      {0, 0, 0, 10, {5, 20, 30}, 5, 30, {kLow, kBetween, kHigh}},       // the first value always counts
      {0, 0, 0, 10, {20, 10, 15}, 10, 20, {kHigh, kLow, kBetween}},     // equal to the floor counts
      {1, 0, 100, 0, {0, 50, 200}, 0, 100, {kLow, kBetween, kHigh}},    // fixed; beyond it clamped
      {0, 0, 0, 0, {7, 7, 7}, 7, 7, {kLow, kLow, kLow}},         // no span: the first colour
  };
  for (const Case& c : cases) {
    // The threshold is set anew for each case, so no fixed scale carries over into the next.
    data.SetThreshold(c.fixed, c.min, c.max, c.floor);
    ASSERT_TRUE(data.Update(0, c.values.data(), 3));
    double lo, hi;
    data.Scale(&lo, &hi);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    const std::vector<COLORREF> colours = data.CellColors();
    ASSERT_EQ(colours.size(), 3u);
    for (size_t g = 0; g < 3; ++g) {
      // For values strictly inside the scale only the difference from both end colours is checked,
      // not the exact shade.
      if (c.colours[g] == kBetween) {
        EXPECT_NE(colours[g], kLow);
        EXPECT_NE(colours[g], kHigh);
      } else {
        EXPECT_EQ(colours[g], c.colours[g]) << "gate " << g << " of case lo " << c.lo;
      }
    }
  }
  // The values are still the last case's three sevens, which have no span and take the first
  // colour. A new ramp therefore shows in gate 0 without another Update.
  data.SetColors(0x000000, 0xFFFFFF);
  const std::vector<COLORREF> grey = data.CellColors();
  EXPECT_EQ(grey[0], 0x000000u);
}

}  // namespace
