/*
 * Checks the map steps against plain scalar calculations and against each other. Most comparisons
 * are bit for bit, because the vector and scalar paths must agree exactly and the one-pass profile
 * must equal the two-pass one; only the angles get a tolerance. Output matrices start with
 * recognisable fill values, so a write outside the requested columns shows up. Which path runs
 * depends on the processor, and the expected values are the same for both.
 */
#include "procyra/processing/DetectionMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Eleven columns make two vector steps of four cells and a scalar tail of three.
constexpr int kRows = 8, kCols = 11, kChannels = 4;

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN that has the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Cells whose power lies just below, at and just above 1, zero, tiny,
// huge and NaN, so the cut at power 1 and the order of the sums show.
std::vector<CComplexMat> HardMaps() {
  // The extremes stay representable when squared: 1e-160 becomes a subnormal near 1e-320 and
  // 3.7e150 about 1.4e301.
  const double values[] = {0.0,   1.0,    std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), 1e-160, 3.7e150,
                           0.7071067811865476, 123.456, -9.5, 1e-3, std::numeric_limits<double>::quiet_NaN(), 2.5};
  const int count = int(sizeof values / sizeof values[0]);
  std::vector<CComplexMat> maps(kChannels);
  for (int ch = 0; ch < kChannels; ++ch) {
    maps[size_t(ch)].Init(kRows, kCols, 1);
    for (int i = 0; i < kRows * kCols; ++i) {
      // 7 has no common factor with the 12 values, so 12 cells in a row visit each of them once;
      // ch * 5 shifts the start per channel.
      const int k = (i * 7 + ch * 5) % count;
      // With a zero imaginary part the power is the square of one value, so 1.0 lands exactly on
      // the cut and its neighbours on either side.
      maps[size_t(ch)].GetData()[i] = tagComplex{values[k], i % 3 == 0 ? 0.0 : values[(k + ch + 1) % count]};
    }
  }
  return maps;
}

struct Outputs {
  std::vector<CRealMap> power = std::vector<CRealMap>(kChannels);
  CRealMap maxPower;
  CComplexMat profile;
  Outputs() {
    // Channel 3 is paired but not powered: its power stays as given here.
    for (CRealMap& p : power) p.Init(kRows, kCols, 5.0);
    // 7 here and 9 in the profile mark cells that a pass has left alone, and would also show if
    // old content leaked into a result.
    maxPower.Init(kRows, kCols, 7.0);
    profile.Init(1, kCols, 1, 9.0, 0.0);
  }
};

void ExpectSameBits(const CComplexMat& a, const CComplexMat& b, const char* what) {
  // A failed ASSERT leaves only this helper, not the calling test, but it does keep the loop from
  // reading past the smaller matrix.
  ASSERT_EQ(a.GetRows() * a.GetCols(), b.GetRows() * b.GetCols());
  for (int i = 0; i < a.GetRows() * a.GetCols(); ++i) {
    EXPECT_TRUE(SameBits(a.GetData()[i].re, b.GetData()[i].re)) << what << " cell " << i;
    EXPECT_TRUE(SameBits(a.GetData()[i].im, b.GetData()[i].im)) << what << " cell " << i;
  }
}

void ExpectSameBits(const CRealMap& a, const CRealMap& b, const char* what) {
  ASSERT_EQ(a.GetRows(), b.GetRows());
  ASSERT_EQ(a.GetCols(), b.GetCols());
  for (int r = 0; r < a.GetRows(); ++r)
    for (int c = 0; c < a.GetCols(); ++c)
      EXPECT_TRUE(SameBits(a.At(r, c), b.At(r, c))) << what << " cell " << r << "," << c;
}

}  // namespace

TEST(DetectionMapsTest, PowerAndProfileInOnePassMatchTheTwoPasses) {
  const std::vector<CComplexMat> maps = HardMaps();
  const uint8_t use[kChannels] = {1, 1, 1, 0};
  // Together with use this covers three cases: channels 0 and 2 are powered and paired, channel 1
  // only powered, and channel 3 only paired, so it adds its fill power of 5.
  const uint8_t paired[kChannels] = {1, 0, 1, 1};
  // The full width, seven columns that do not start at 0, and an empty range whose first column
  // lies after its last.
  for (tagDETECT_COLUMNS cols : {tagDETECT_COLUMNS{0, kCols - 1}, tagDETECT_COLUMNS{2, 8}, tagDETECT_COLUMNS{5, 4}}) {
    // Fresh outputs for each range, so that nothing from the range before can hide a difference.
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
  // Nine columns: two vector steps and one tail cell, with an untouched column on each side.
  const tagDETECT_COLUMNS cols{1, 9};
  Outputs out;
  // A null use list powers all four channels, including channel 2, which is not paired.
  DetectMaps_Power(maps.data(), nullptr, kChannels, cols, out.power.data(), nullptr);
  DetectMaps_Profile(out.power.data(), paired, kChannels, cols, &out.maxPower, &out.profile);
  int positive = 0;
  for (int c = 0; c < kCols; ++c) {
    for (int ch = 0; ch < kChannels; ++ch)
      for (int r = 0; r < kRows; ++r) {
        const tagComplex z = maps[size_t(ch)].GetData()[r * kCols + c];
        const double expected = c < cols.first || c > cols.last ? 5.0 : z.re * z.re + z.im * z.im;
        EXPECT_TRUE(SameBits(out.power[size_t(ch)].At(r, c), expected)) << "power " << ch << ":" << r << "," << c;
      }
    if (c < cols.first || c > cols.last) {
      EXPECT_EQ(out.profile.GetData()[c].re, 9.0) << "column " << c << " lies outside the pass";
      EXPECT_EQ(out.maxPower.At(0, c), 7.0) << "column " << c << " lies outside the pass";
      continue;
    }
    // Adds in the order of the code under test, channels outside and rows inside; another order
    // could round differently and fail the bit comparison.
    double sum = 0.0;
    for (int ch = 0; ch < kChannels; ++ch)
      for (int r = 0; r < kRows; ++r) {
        if (!paired[ch]) continue;
        const double p = out.power[size_t(ch)].At(r, c);
        if (p >= 1.0) sum += p;
      }
    // Three channels are paired, so the sum is divided by 3, not by kChannels.
    const double ratio = sum / 3;
    const double expected = ratio >= 1.0 ? 10.0 * std::log10(ratio) : 0.0;
    EXPECT_TRUE(SameBits(out.profile.GetData()[c].re, expected)) << "column " << c;
    positive += expected > 0.0;
    for (int r = 0; r < kRows; ++r) {
      // Starts at 0 although the map was filled with 7: a maximum below 7 shows that the first
      // paired channel replaced the fill.
      double best = 0.0;
      for (int ch = 0; ch < kChannels; ++ch) {
        const double p = out.power[size_t(ch)].At(r, c);
        if (paired[ch] && p >= 1.0) best = std::max(best, p);
      }
      EXPECT_TRUE(SameBits(out.maxPower.At(r, c), best)) << "cell " << r << "," << c;
    }
  }
  // Guards against a test that passes only because each profile value was cut to 0.
  EXPECT_GT(positive, 0);
}

// The angle of a column comes from the row whose two-channel mean power is
// the largest of at least the threshold, the first such row on a tie. Row r
// of channel 0 has the phase 0.1 r against channel 1, so each angle tells
// the row it was taken from. Eleven columns: vector steps and a scalar tail.
TEST(DetectionMapsTest, AngleComesFromTheFirstStrongestRowAtOrAboveTheThreshold) {
  constexpr double kThreshold = 4.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Column {
    std::vector<double> a, b;  // mean power per row is (a + b) / 2
    int row;                   // expected; -1: the column before it holds
  };
  const std::vector<Column> columns = {
      {{1, 2, 3, 9, 8, 7, 6, 5}, {1, 2, 3, 9, 8, 7, 6, 5}, 3},              // strongest in the middle
      {{1, 6, 8, 2, 2, 8, 1, 1}, {1, 6, 8, 2, 2, 8, 1, 1}, 2},              // a tie: the first row
      {{0, 0, 0, 0, 0, 0, 3, 0}, {0, 0, 0, 0, 0, 0, 5, 0}, 6},              // exactly at the threshold
      {{3, 3, 3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4, 4, 4}, -1},             // all below it
      {{9, nan, 1, 1, 20, 1, 1, 1}, {9, 30, 1, 1, 20, 1, 1, 1}, 4},         // NaN never wins
      {{5, 5, 5, 5, 5, 5, 5, 50}, {5, 5, 5, 5, 5, 5, 5, 50}, 7},            // the last row
      {{5, 6, 7, 8, 7, 6, 5, 4}, {5, 6, 7, 6, 9, 6, 5, 4}, 4},              // the mean decides
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},             // empty
      {{4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}, 0},              // tail: all equal
      {{1, 1, 1, 1, 1, 1, 12, 12}, {1, 1, 1, 1, 1, 1, 12, 12}, 6},          // tail: a tie late
      {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, -1},             // tail: none
  };
  ASSERT_EQ(int(columns.size()), kCols);
  std::vector<CRealMap> power(2);
  std::vector<CComplexMat> maps(2);
  for (int ch = 0; ch < 2; ++ch) {
    power[size_t(ch)].Init(kRows, kCols);
    // Channel 1 keeps the sample 1 + 0i, so the cross product is simply the sample of channel 0.
    maps[size_t(ch)].Init(kRows, kCols, 1, 1.0, 0.0);
  }
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) {
      // Powers are set independently of the samples, which all have magnitude 1, so only the power
      // maps can decide which row is chosen.
      power[0].At(r, c) = columns[size_t(c)].a[size_t(r)];
      power[1].At(r, c) = columns[size_t(c)].b[size_t(r)];
      maps[0].GetData()[r * kCols + c] = tagComplex{std::cos(0.1 * r), std::sin(0.1 * r)};
    }
  // With coefficient 1 the angle is asin(phase). The largest phase is 0.7, below the limit of 1,
  // so no two rows share an angle.
  const std::vector<tagMOD_ANGLE_PAIR> pairs = {{0, 1, 0, 1.0}};
  CComplexMat angles;
  angles.Init(1, kCols, 1);
  tagDETECT_ANGLE_SCRATCH scratch;
  DetectMaps_AngleByStrongestCell(pairs, power.data(), maps.data(), 2, tagDETECT_COLUMNS{0, kCols - 1}, kThreshold,
                                  &angles, &scratch);
  double expected = 0.0;
  for (int c = 0; c < kCols; ++c) {
    // For -1 the value of the column before stays: column 3 expects asin(0.6) from row 6 of column
    // 2.
    if (columns[size_t(c)].row >= 0) expected = std::asin(0.1 * columns[size_t(c)].row);
    EXPECT_NEAR(angles.GetData()[c].re, expected, 1e-12) << "column " << c;
  }
}

TEST(DetectionMapsTest, MagnitudesAddToTheRealPartsOnly) {
  const std::vector<CComplexMat> maps = HardMaps();
  const tagComplex* z = maps[1].GetData();
  // No cells, a scalar tail alone, and 88 cells, which are 22 vector steps without a tail.
  for (size_t n : {size_t{0}, size_t{3}, size_t{kRows * kCols}}) {
    // One cell more than the longest run, so a write past the end is caught.
    std::vector<tagComplex> sum(size_t(kRows * kCols) + 1);
    // Each cell starts with different values, so a sum or an imaginary part that lands in the
    // wrong cell is noticed.
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = tagComplex{0.25 * double(i), -double(i)};
    const std::vector<tagComplex> before = sum;
    DetectMaps_AddMagnitudes(z, sum.data(), n);
    for (size_t i = 0; i < sum.size(); ++i) {
      const double expected = i < n ? before[i].re + std::sqrt(z[i].re * z[i].re + z[i].im * z[i].im) : before[i].re;
      EXPECT_TRUE(SameBits(sum[i].re, expected)) << "n " << n << " cell " << i;
      EXPECT_TRUE(SameBits(sum[i].im, before[i].im)) << "n " << n << " cell " << i;
    }
  }
}
