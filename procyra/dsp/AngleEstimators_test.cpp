/*
 * Checks both angle estimators with synthetic channel samples whose spectral peak is known
 * beforehand. A helper makes a unit phasor that turns by a chosen number of bins, and the expected
 * angle follows from that bin through the arcsine. Further cases cover limits, unusable input,
 * estimators that were not prepared, and leftovers from an earlier setup.
 */
#include "procyra/dsp/AngleEstimators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Samples e^(i 2 pi bin m / 256) for m = 0 .. count - 1.
std::vector<tagComplex> Steered(int count, double bin, double size = 256.0) {
  std::vector<tagComplex> s(count);
  for (int m = 0; m < count; ++m) {
    // A negative bin turns the other way and peaks at size + bin, so -10 shows up in bin 246 of
    // 256.
    const double phi = 2.0 * M_PI * bin * m / size;
    s[m] = tagComplex{std::cos(phi), std::sin(phi)};
  }
  return s;
}

TEST(CalcDbfPhase, PeakBinBecomesAnAngle) {
  struct Case {
    const char* name;
    std::vector<tagComplex> samples;
    double angle;
  };
  const std::vector<Case> cases = {
      {"broadside", std::vector<tagComplex>(4, tagComplex{1, 0}), 0.0},
      {"bin 246", Steered(4, -10), 0.0390724},
      {"bin 10", Steered(4, 10), -std::asin(10.0 / 256)},
      {"bin 128", Steered(4, 128), std::asin(0.5)},
      {"all zero", std::vector<tagComplex>(4, tagComplex{0, 0}), 0.0},
  };
  CCalcDbfPhase dbf;
  dbf.Init(4, 1.0, -M_PI / 2, M_PI / 2);
  for (const auto& c : cases) EXPECT_NEAR(dbf.CalcAngle(c.samples.data(), 4), c.angle, 1e-7) << c.name;
  // The table's literal has only seven decimals; this repeats the case against the exact
  // expression with a tighter tolerance.
  EXPECT_NEAR(dbf.CalcAngle(Steered(4, -10).data(), 4), std::asin(10.0 / 256), 1e-12);
}

TEST(CalcDbfPhase, LimitsScaleAndCount) {
  CCalcDbfPhase dbf;
  // The scale is chosen so that a signed bin of 10 gives 10 * scale / 256 = sin(0.7).
  dbf.Init(4, 0.0 /* unused */, 256.0 * std::sin(0.7) / 10, 0.5, -0.5);  // limits given the wrong way round
  EXPECT_DOUBLE_EQ(dbf.CalcAngle(Steered(4, -10).data(), 4), 0.5);   // asin -> 0.7, limited
  EXPECT_DOUBLE_EQ(dbf.CalcAngle(Steered(4, 10).data(), 4), -0.5);   // -0.7, limited
  EXPECT_EQ(dbf.CalcAngle(Steered(3, 10).data(), 3), 0.0);           // wrong count
  EXPECT_EQ(dbf.CalcAngle(nullptr, 4), 0.0);
  CCalcDbfPhase wide;
  wide.Init(4, 3.0, -1.0, 1.0);  // scale above 2: the arcsine argument can pass 1
  // The argument is 128 * 3 / 256 = 1.5, so the arcsine is not a number and the lower limit comes
  // back.
  EXPECT_EQ(wide.CalcAngle(Steered(4, 128).data(), 4), -1.0);
  CCalcDbfPhase notReady;
  EXPECT_EQ(notReady.CalcAngle(Steered(4, 10).data(), 4), 0.0);
  CCalcDbfPhase tooMany;
  tooMany.Init(300, 1.0, -1.0, 1.0);
  std::vector<tagComplex> many(300, tagComplex{1, 0});
  // The count matches the setting here, but 300 samples do not fit the 256-element row.
  EXPECT_EQ(tooMany.CalcAngle(many.data(), 300), 0.0);
}

TEST(CalcDbfPhase, InitAgainStartsFromAZeroRow) {
  CCalcDbfPhase dbf;
  dbf.Init(8, 1.0, -1.5, 1.5);
  dbf.CalcAngle(Steered(8, 30).data(), 8);
  dbf.Init(2, 1.0, -1.5, 1.5);  // elements 2..7 of the old input must not linger
  EXPECT_NEAR(dbf.CalcAngle(Steered(2, -5).data(), 2), std::asin(5.0 / 256), 1e-12);
}

TEST(Calc8ChannelPhase, CentredPeakBecomesAnAngle) {
  CCalc8ChannelPhase est;
  est.Prepare();
  const std::vector<tagComplex> equal(8, tagComplex{1, 0});
  EXPECT_EQ(est.CalcAngle(equal.data()), 0.0);
  std::vector<tagComplex> alternating(8);
  for (int m = 0; m < 8; ++m) alternating[m] = tagComplex{m % 2 ? -1.0 : 1.0, 0};
  // Alternating signs peak at bin 32 of 64, which centring moves to column 0: asin(-0.5 * -1.818)
  // is about 1.141.
  EXPECT_NEAR(est.CalcAngle(alternating.data()), 1.1410967, 1e-7);
  // Bin 8 of 64 sits right of the centre after the shift: a negative angle.
  EXPECT_NEAR(est.CalcAngle(Steered(8, 8, 64).data()), std::asin(8.0 / 64 * -1.8181818181818181), 1e-12);
  CCalc8ChannelPhase unprepared;
  EXPECT_EQ(unprepared.CalcAngle(equal.data()), 0.0);
}

}  // namespace
