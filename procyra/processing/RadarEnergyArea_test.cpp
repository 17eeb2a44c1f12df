#include "procyra/processing/RadarEnergyArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBins = 64;

// One frame of a 64-bin profile with angles, fed to an extractor with
// 0.1 m per bin and a 0.5 m area radius (5 bins).
class EnergyAreaTest : public ::testing::Test {
protected:
  EnergyAreaTest() : horz(1, kBins, 1), vert(1, kBins, 1), profile(1, kBins, 1) {
    areas.Init(1, kBins, 0, kBins - 1, 0.5);
    areas.SetRangeScale(0.1);
  }
  void Bin(int k, double energy, double horzAngle = 0.0, double vertAngle = 0.0) {
    profile.SetOneValue(0, k, energy, 0.0);
    horz.SetOneValue(0, k, horzAngle, 0.0);
    vert.SetOneValue(0, k, vertAngle, 0.0);
  }
  void Update(double threshold, const uint8_t* h = nullptr, const uint8_t* v = nullptr) {
    areas.Update(horz, profile, threshold, vert, h, v);
  }

  CComplexMat horz, vert, profile;
  CRadarEnergyAreaInfo areas;
};

TEST_F(EnergyAreaTest, PointPositionsFromBinAndAngles) {
  struct Case {
    const char* name;
    int bin;
    double h, v;
    double x, y, z;
  } cases[] = {
      {"straight ahead", 20, 0.0, 0.0, 20.0, 0.0, 0.0},
      {"30 degrees right", 20, M_PI / 6, 0.0, 20.0 * std::cos(M_PI / 6), 10.0, 0.0},
      {"elevated", 20, 0.0, M_PI / 6, 20.0 * std::cos(M_PI / 6), 0.0, 10.0},
      {"behind is placed at x = 0", 20, M_PI, 0.0, 0.0, 20.0 * std::sin(M_PI), 0.0},
  };
  for (const Case& c : cases) {
    profile.Init(1, kBins, 1);
    Bin(c.bin, 30.0, c.h, c.v);
    Update(25.0);
    ASSERT_EQ(areas.GetAreaCount(), 1) << c.name;
    const tagRADAR_ENERGY_AREA* a = areas.GetArea(0);
    EXPECT_NEAR(a->x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(a->y, c.y, 1e-9) << c.name;
    EXPECT_NEAR(a->z, c.z, 1e-9) << c.name;
    EXPECT_NEAR(a->rangeIndex, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), 1e-9) << c.name;
    EXPECT_NEAR(a->range, a->rangeIndex * 0.1, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(a->energy, 30.0) << c.name;
    EXPECT_DOUBLE_EQ(a->energySum, 900.0) << c.name;
    EXPECT_EQ(a->assigned, 0u) << c.name;
  }
}

TEST_F(EnergyAreaTest, ThresholdAndTenDbWindowAreInclusive) {
  Bin(10, 40.0);
  Bin(30, 30.0);    // exactly 10 dB below the strongest: still clustered
  Bin(50, 29.99);   // just more than 10 dB below: skipped
  Bin(60, 24.999);  // below the threshold: no point
  Update(25.0);
  ASSERT_EQ(areas.GetAreaCount(), 2);
  EXPECT_DOUBLE_EQ(areas.GetArea(0)->energy, 40.0);
  EXPECT_DOUBLE_EQ(areas.GetArea(1)->energy, 30.0);

  profile.Init(1, kBins, 1);
  Bin(12, 25.0);  // exactly at the threshold
  Update(25.0);
  EXPECT_EQ(areas.GetAreaCount(), 1);
}

TEST_F(EnergyAreaTest, NearbyPointsJoinTheStrongestAndAreasAreSorted) {
  Bin(20, 31.0);
  Bin(21, 35.0);  // strongest of the group: the area sits here
  Bin(23, 32.0);
  Bin(40, 38.0);  // another area, the strongest overall
  Update(25.0);
  ASSERT_EQ(areas.GetAreaCount(), 2);
  EXPECT_DOUBLE_EQ(areas.GetArea(0)->energy, 38.0);
  EXPECT_EQ(areas.GetArea(0)->points.GetCount(), 1);
  const tagRADAR_ENERGY_AREA* group = areas.GetArea(1);
  EXPECT_DOUBLE_EQ(group->x, 21.0);
  EXPECT_EQ(group->points.GetCount(), 3);
  EXPECT_DOUBLE_EQ(group->energySum, 35.0 * 35.0 + 32.0 * 32.0 + 31.0 * 31.0);
}

TEST_F(EnergyAreaTest, TwelfthSeparateAreaEndsClustering) {
  // Twelve points 5 bins apart (0.5 m: never within the radius), falling
  // energies, then a weaker point next to the first area.
  for (int i = 0; i < 12; ++i) Bin(2 + 5 * i, 40.0 - 0.1 * i);
  Bin(3, 30.5);
  Update(25.0);
  EXPECT_EQ(areas.GetAreaCount(), 11);
  // Clustering stopped at the twelfth area, before the weaker point joined.
  EXPECT_EQ(areas.GetArea(0)->points.GetCount(), 1);
}

TEST_F(EnergyAreaTest, MasksAdmitOnlyPointsInsideEveryMask) {
  std::vector<uint8_t> ahead(size_t(kBins) * 2 * kBins, 0), all(size_t(kBins) * 2 * kBins, 1);
  for (int row = 0; row < 30; ++row) ahead[size_t(row) * 2 * kBins + kBins] = 1;  // lateral 0, forward < 30
  Bin(20, 30.0);
  Bin(40, 30.0);
  struct Case {
    const char* name;
    const uint8_t* h;
    const uint8_t* v;
    int areas;
  } cases[] = {
      {"no masks", nullptr, nullptr, 2},
      {"horizontal only", ahead.data(), nullptr, 1},
      {"both, vertical admits all", ahead.data(), all.data(), 1},
      {"vertical only", nullptr, ahead.data(), 1},
  };
  for (const Case& c : cases) {
    Update(25.0, c.h, c.v);
    EXPECT_EQ(areas.GetAreaCount(), c.areas) << c.name;
  }
}

TEST_F(EnergyAreaTest, PointsPerAreaAreCapped) {
  CRadarEnergyAreaInfo dense;
  dense.Init(1, kBins, 0, kBins - 1, 100.0);  // one area takes everything
  dense.SetRangeScale(0.1);
  for (int k = 0; k < 30; ++k) Bin(k + 10, 30.0 + 0.01 * k);
  dense.Update(horz, profile, 25.0, vert, nullptr, nullptr);
  ASSERT_EQ(dense.GetAreaCount(), 1);
  EXPECT_EQ(dense.GetArea(0)->points.GetCount(), 20);
}

}  // namespace
