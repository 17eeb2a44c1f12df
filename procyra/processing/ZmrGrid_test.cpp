#include "procyra/processing/ZmrGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace {

// A rows x cols map holding the given (row, column) = value cells.
CComplexMat Map(int rows, int cols, const std::vector<std::pair<std::pair<int, int>, double>>& cells) {
  CComplexMat m(rows, cols, 1);
  for (const auto& [at, value] : cells) m.SetOneValue(at.first, at.second, value, 0.0);
  return m;
}

std::vector<uint64_t> Cfar(const CComplexMat& map, int rate) {
  std::vector<uint64_t> keys;
  ZmrDetectCfar2D(map, 5, 31, rate, 0.02, &keys);  // columns 5 .. 27 of a 32-column map
  return keys;
}

TEST(ZmrCfar, AlphaOfTheDefaultThreshold) { EXPECT_NEAR(ZmrCfarAlpha(0.02), 0.07236, 1e-5); }

TEST(ZmrCfar, HitsAtOrAboveTheMeanGiveTheirKeysByColumn) {
  const CComplexMat three = Map(32, 32, {{{16, 10}, 5.0}, {{16, 11}, 10.0}, {{16, 12}, 8.0}});
  // Rate 1: all three cells hit (mean 23/3); 5 stays below it.
  EXPECT_EQ(Cfar(three, 1), (std::vector<uint64_t>{ZmrKey(11, 16), ZmrKey(12, 16)}));

  // Rate 2: only horizontal maxima, at the parabola vertex (22.43 -> 22);
  // (20, 20) hits too but stays below the mean 7.
  CComplexMat more = Map(32, 32, {{{16, 10}, 5.0}, {{16, 11}, 10.0}, {{16, 12}, 8.0}, {{20, 20}, 4.0}});
  EXPECT_EQ(Cfar(more, 2), (std::vector<uint64_t>{ZmrKey(22, 16)}));

  // A lone hit is its own mean and is kept.
  EXPECT_EQ(Cfar(Map(32, 32, {{{16, 11}, 10.0}}), 1), (std::vector<uint64_t>{ZmrKey(11, 16)}));
}

TEST(ZmrCfar, NoHitsOutsideTheScannedCells) {
  // Eight rows leave no row inside the 4-cell border.
  EXPECT_TRUE(Cfar(Map(8, 32, {{{4, 11}, 10.0}}), 1).empty());
  // Columns 4 and 28 lie outside the range gates 5 .. 27; rows 3 and 28 in the border.
  EXPECT_TRUE(Cfar(Map(32, 32, {{{16, 4}, 10.0}, {{16, 28}, 10.0}, {{3, 11}, 10.0}, {{28, 11}, 10.0}}), 1).empty());
  // Gates that cross: nothing.
  std::vector<uint64_t> keys{1};
  ZmrDetectCfar2D(Map(32, 32, {{{16, 11}, 10.0}}), 20, 10, 1, 0.02, &keys);
  EXPECT_TRUE(keys.empty());
}

TEST(ZmrCfar, AtMostFiveKeysFromOneColumn) {
  // Six hits in column 15, each in the others' training cells but still
  // above alpha x training sum, and three weak lone hits elsewhere.
  CComplexMat map = Map(32, 32, {{{5, 15}, 10.0},
                                 {{9, 15}, 10.0},
                                 {{13, 15}, 10.0},
                                 {{17, 15}, 10.0},
                                 {{21, 15}, 10.0},
                                 {{25, 15}, 9.5},
                                 {{10, 6}, 1.0},
                                 {{20, 24}, 1.0},
                                 {{26, 8}, 1.0}});
  std::vector<uint64_t> keys = Cfar(map, 1);
  std::vector<uint64_t> expected;
  for (int row : {5, 9, 13, 17, 21}) expected.push_back(ZmrKey(15, row));
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, expected);  // 9.5 is the sixth
}

TEST(ZmrCfar, EqualHitsOfAColumnKeepTheOrderTheyWereFoundIn) {
  // Six equal hits in column 15 and twenty weak lone hits elsewhere (enough
  // for the sort to partition): the five of column 15 found first (row
  // order) give their keys, in that order.
  std::vector<std::pair<std::pair<int, int>, double>> cells;
  for (int row : {5, 9, 13, 17, 21, 25}) cells.push_back({{row, 15}, 10.0});
  for (int col : {5, 10, 21, 26})
    for (int row : {5, 10, 15, 20, 25}) cells.push_back({{row, col}, 1.0});
  std::vector<uint64_t> expected;
  for (int row : {5, 9, 13, 17, 21}) expected.push_back(ZmrKey(15, row));
  EXPECT_EQ(Cfar(Map(32, 32, cells), 1), expected);
}

// Eight Doppler maps of 32 x 32 with one cell set per channel.
struct Maps {
  std::vector<CComplexMat> maps;
  Maps() {
    for (int k = 0; k < 8; ++k) maps.emplace_back(32, 32, 1);  // copies would share storage
  }
  void Set(int row, int col, double amplitude, double phaseStep) {
    for (int k = 0; k < 8; ++k) {
      const std::complex<double> z = std::polar(amplitude, phaseStep * k);
      maps[size_t(k)].SetOneValue(row, col, z.real(), z.imag());
    }
  }
};

class ZmrProjection : public ::testing::Test {
protected:
  void SetUp() override { estimator.Prepare(); }
  // Grid of a 32-column block: u 28, W 57, H 32.
  const tagZMR_GRID_BOUNDS bounds{-28, 29, 0, 32};
  CCalc8ChannelPhase estimator;
  Maps maps;
  CComplexMat grid{32, 57, 1};
  std::vector<int> written;

  void Project(const std::vector<uint64_t>& keys, const uint8_t* mask = nullptr) {
    ZmrProjectToGrid(&estimator, keys, 1, 0.25, maps.maps.data(), bounds, mask, &grid, &written);
  }
};

TEST_F(ZmrProjection, EqualChannelsLieStraightAhead) {
  maps.Set(20, 12, 2.0, 0.0);
  Project({ZmrKey(12, 20)});
  EXPECT_DOUBLE_EQ(grid.GetOneValue(12, 28).re, 16.0);  // eight magnitudes of 2
  EXPECT_DOUBLE_EQ(grid.GetOneValue(12, 28).im, (20 - 16) * 0.25);
  EXPECT_EQ(written, (std::vector<int>{12 * 57 + 28}));
}

TEST_F(ZmrProjection, APhaseStepTurnsTheDetectionAside) {
  // pi/8 per channel: peak bin 4, centred 36, asin(-4/64 x 1.8181818).
  const double theta = std::asin(-1.0 / 16 * 1.8181818181818181);
  EXPECT_NEAR(theta, -0.1138824, 1e-7);
  maps.Set(16, 20, 1.0, 3.141592653589793 / 8);
  Project({ZmrKey(20, 16)});
  // y = (int)(20 cos theta) = 19, x = (int)(20 sin theta) = -2: column 26.
  EXPECT_NEAR(grid.GetOneValue(19, 26).re, 8.0, 1e-12);
  EXPECT_EQ(written, (std::vector<int>{19 * 57 + 26}));
}

TEST_F(ZmrProjection, OneCellKeepsTheStrongerDetectionAndItsVelocity) {
  maps.Set(18, 12, 1.0, 0.0);
  maps.Set(22, 12, 3.0, 0.0);
  maps.Set(10, 12, 2.0, 0.0);
  Project({ZmrKey(12, 18), ZmrKey(12, 22), ZmrKey(12, 10)});
  EXPECT_DOUBLE_EQ(grid.GetOneValue(12, 28).re, 24.0);
  EXPECT_DOUBLE_EQ(grid.GetOneValue(12, 28).im, (22 - 16) * 0.25);
  EXPECT_EQ(written.size(), 1u);

  // The next frame starts from an empty grid.
  Project({});
  EXPECT_DOUBLE_EQ(grid.GetOneValue(12, 28).re, 0.0);
  EXPECT_TRUE(written.empty());
}

TEST_F(ZmrProjection, MaskedCellsAndCellsOutsideTheGridStayEmpty) {
  maps.Set(20, 12, 2.0, 0.0);
  std::vector<uint8_t> mask(32 * 57, 1);
  mask[12 * 57 + 28] = 0;
  Project({ZmrKey(12, 20)}, mask.data());
  EXPECT_TRUE(written.empty());
  // Position 40 lies beyond the 32 rows; a key past the map is skipped.
  Project({ZmrKey(40, 20), ZmrKey(12, 40)});
  EXPECT_TRUE(written.empty());
}

TEST(ZmrGridAccumulation, SmoothedCellsAddTheirThreeByThreeMean) {
  CComplexMat grid(5, 5, 1), accum(5, 5, 1);
  grid.SetOneValue(0, 0, 9.0, 18.0);  // a corner: four cells of the stamp lie inside
  grid.SetOneValue(2, 3, 27.0, 0.0);
  ZmrAccumulateSmoothed(grid, {0, 2 * 5 + 3}, &accum);
  ZmrAccumulateSmoothed(grid, {0, 2 * 5 + 3}, &accum);
  EXPECT_DOUBLE_EQ(accum.GetOneValue(1, 1).re, 2.0);
  EXPECT_DOUBLE_EQ(accum.GetOneValue(1, 1).im, 4.0);
  EXPECT_DOUBLE_EQ(accum.GetOneValue(1, 2).re, 6.0);
  EXPECT_DOUBLE_EQ(accum.GetOneValue(3, 4).re, 6.0);
  EXPECT_DOUBLE_EQ(accum.GetOneValue(0, 2).re, 0.0);
  EXPECT_DOUBLE_EQ(accum.GetOneValue(4, 4).re, 0.0);
}

TEST(ZmrBinarize, ABlobStandsOutOfAnEmptyGrid) {
  CComplexMat grid(32, 57, 1);
  for (int r = 10; r <= 13; ++r)
    for (int c = 27; c <= 29; ++c) grid.SetOneValue(r, c, 100.0, 0.0);
  std::vector<uint8_t> map;
  ZmrBinarizeGrid(grid, 0.02, &map);
  ASSERT_EQ(map.size(), size_t(32 * 57));
  int hits = 0;
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 57; ++c) {
      const bool inBlob = r >= 10 && r <= 13 && c >= 27 && c <= 29;
      EXPECT_EQ(map[size_t(r * 57 + c)], inBlob ? 1 : 0) << r << "," << c;
      hits += map[size_t(r * 57 + c)];
    }
  EXPECT_EQ(hits, 12);

  // An empty grid: every level is 6 dB, nothing stands out.
  CComplexMat empty(32, 57, 1);
  ZmrBinarizeGrid(empty, 0.02, &map);
  EXPECT_EQ(std::count(map.begin(), map.end(), 1), 0);
}

TEST(ZmrClusters, FourConnectedCellsOfMoreThanThreeGiveTheirMeanCell) {
  const int rows = 32, cols = 57;
  auto mapOf = [&](const std::vector<std::pair<int, int>>& cells) {
    std::vector<uint8_t> map(size_t(rows * cols), 0);
    for (auto [r, c] : cells) map[size_t(r * cols + c)] = 1;
    return map;
  };
  std::vector<uint64_t> keys;
  // An L of four cells: mean column 81/4 = 20, mean row 45/4 = 11.
  const std::vector<uint8_t> l = mapOf({{10, 20}, {11, 20}, {12, 20}, {12, 21}});
  ZmrFindClusters(l, rows, cols, &keys);
  EXPECT_EQ(keys, (std::vector<uint64_t>{ZmrKey(20, 11)}));
  EXPECT_EQ(std::count(l.begin(), l.end(), 1), 4);  // the map is left as it was

  ZmrFindClusters(mapOf({{10, 20}, {11, 20}, {12, 20}}), rows, cols, &keys);
  EXPECT_TRUE(keys.empty());
  // Diagonal neighbours are not connected.
  ZmrFindClusters(mapOf({{10, 20}, {11, 21}, {12, 22}, {13, 23}}), rows, cols, &keys);
  EXPECT_TRUE(keys.empty());

  // A cluster filling the whole grid needs no deep recursion.
  std::vector<uint8_t> full(size_t(256 * 445), 1);
  ZmrFindClusters(full, 256, 445, &keys);
  EXPECT_EQ(keys, (std::vector<uint64_t>{ZmrKey(222, 127)}));
}

}  // namespace
