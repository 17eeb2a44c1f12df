#include "procyra/processing/DetectionMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kRows = 8, kCols = 11, kChannels = 4;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Cells whose power lies just below, at and just above 1, zero, tiny,
// huge and NaN, so the cut at power 1 and the order of the sums show.
std::vector<CComplexMat> HardMaps() {
  const double values[] = {0.0,   1.0,    std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), 1e-160, 3.7e150,
                           0.7071067811865476, 123.456, -9.5, 1e-3, std::numeric_limits<double>::quiet_NaN(), 2.5};
  const int count = int(sizeof values / sizeof values[0]);
  std::vector<CComplexMat> maps(kChannels);
  for (int ch = 0; ch < kChannels; ++ch) {
    maps[size_t(ch)].Init(kRows, kCols, 1);
    for (int i = 0; i < kRows * kCols; ++i) {
      const int k = (i * 7 + ch * 5) % count;
      maps[size_t(ch)].GetData()[i] = tagComplex{values[k], i % 3 == 0 ? 0.0 : values[(k + ch + 1) % count]};
    }
  }
  return maps;
}

struct Outputs {
  std::vector<CComplexMat> power = std::vector<CComplexMat>(kChannels);
  CComplexMat maxPower, profile;
  Outputs() {
    // Channel 3 is paired but not powered: its power stays as given here.
    for (CComplexMat& p : power) p.Init(kRows, kCols, 1, 5.0, 0.0);
    maxPower.Init(kRows, kCols, 1, 7.0, 0.0);
    profile.Init(1, kCols, 1, 9.0, 0.0);
  }
};

void ExpectSameBits(const CComplexMat& a, const CComplexMat& b, const char* what) {
  ASSERT_EQ(a.GetRows() * a.GetCols(), b.GetRows() * b.GetCols());
  for (int i = 0; i < a.GetRows() * a.GetCols(); ++i) {
    EXPECT_TRUE(SameBits(a.GetData()[i].re, b.GetData()[i].re)) << what << " cell " << i;
    EXPECT_TRUE(SameBits(a.GetData()[i].im, b.GetData()[i].im)) << what << " cell " << i;
  }
}

}  // namespace

TEST(DetectionMapsTest, PowerAndProfileInOnePassMatchTheTwoPasses) {
  const std::vector<CComplexMat> maps = HardMaps();
  const uint8_t use[kChannels] = {1, 1, 1, 0};
  const uint8_t paired[kChannels] = {1, 0, 1, 1};
  for (tagDETECT_COLUMNS cols : {tagDETECT_COLUMNS{0, kCols - 1}, tagDETECT_COLUMNS{2, 8}, tagDETECT_COLUMNS{5, 4}}) {
    Outputs two, one;
    DetectMaps_Power(maps.data(), use, kChannels, cols, two.power.data(), nullptr);
    DetectMaps_Profile(two.power.data(), paired, kChannels, cols, &two.maxPower, &two.profile);
    DetectMaps_PowerAndProfile(maps.data(), use, paired, kChannels, cols, one.power.data(), &one.maxPower,
                               &one.profile);
    for (int ch = 0; ch < kChannels; ++ch) ExpectSameBits(two.power[size_t(ch)], one.power[size_t(ch)], "power");
    ExpectSameBits(two.maxPower, one.maxPower, "maxPower");
    ExpectSameBits(two.profile, one.profile, "profile");
  }
}

TEST(DetectionMapsTest, ProfileSumsChannelAfterChannelAndRowAfterRow) {
  const std::vector<CComplexMat> maps = HardMaps();
  const uint8_t paired[kChannels] = {1, 1, 0, 1};
  const tagDETECT_COLUMNS cols{1, 9};
  Outputs out;
  DetectMaps_Power(maps.data(), nullptr, kChannels, cols, out.power.data(), nullptr);
  DetectMaps_Profile(out.power.data(), paired, kChannels, cols, &out.maxPower, &out.profile);
  int positive = 0;
  for (int c = 0; c < kCols; ++c) {
    if (c < cols.first || c > cols.last) {
      EXPECT_EQ(out.profile.GetData()[c].re, 9.0) << "column " << c << " lies outside the pass";
      continue;
    }
    double sum = 0.0;
    for (int ch = 0; ch < kChannels; ++ch)
      for (int r = 0; r < kRows; ++r) {
        if (!paired[ch]) continue;
        const double p = out.power[size_t(ch)].GetData()[r * kCols + c].re;
        if (p >= 1.0) sum += p;
      }
    const double ratio = sum / 3;
    const double expected = ratio >= 1.0 ? 10.0 * std::log10(ratio) : 0.0;
    EXPECT_TRUE(SameBits(out.profile.GetData()[c].re, expected)) << "column " << c;
    positive += expected > 0.0;
    for (int r = 0; r < kRows; ++r) {
      double best = 0.0;
      for (int ch = 0; ch < kChannels; ++ch) {
        const double p = out.power[size_t(ch)].GetData()[r * kCols + c].re;
        if (paired[ch] && p >= 1.0) best = std::max(best, p);
      }
      EXPECT_TRUE(SameBits(out.maxPower.GetData()[r * kCols + c].re, best)) << "cell " << r << "," << c;
    }
  }
  EXPECT_GT(positive, 0);
}
