/*
 * Tests box smoothing of complex matrices against hand-worked values and against a brute-force
 * mean. The reference adds up each window afresh, while SmoothTo slides running sums along a row,
 * so the two agree only if columns enter and leave the sums correctly. Destinations are filled
 * with marker values beforehand, which shows whether cells outside the region, or the part that
 * was not asked for, were written.
 */
#include "procyra/dsp/ComplexMat.h"

#include "procyra/dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace dsp_test;

namespace {

// Direct mean over the documented window (columns j - n/2 .. j - n/2 + n - 1,
// rows i - m/2 .. i - m/2 + m), clipped to the region.
CComplexMat DirectSmooth(const CComplexMat& src, int n, int m, int r0, int r1, int c0, int c1, CComplexMat dst) {
  // The bounds must already be resolved and clamped, since -1 has no special meaning here. Cells
  // outside them keep the values dst came in with.
  for (int i = r0; i <= r1; ++i)
    for (int j = c0; j <= c1; ++j) {
      double re = 0, im = 0;
      int count = 0;
      for (int r = std::max(i - m / 2, r0); r <= std::min(i - m / 2 + m, r1); ++r)
        for (int c = std::max(j - n / 2, c0); c <= std::min(j - n / 2 + n - 1, c1); ++c) {
          re += src.GetOneValue(r, c).re;
          im += src.GetOneValue(r, c).im;
          ++count;
        }
      if (count) dst.SetOneValue(i, j, re / count, im / count);
    }
  return dst;
}

TEST(ComplexMatSmooth, ImpulseSpreadsOverTheWindow) {
  CComplexMat m(5, 5, 1, 0.0, 0.0);
  m.SetOneValue(2, 2, 1.0, 1.0);
  CComplexMat s = m.Smooth(3, 2, MATRIX_VALUE_TYPE_R_I);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      // n = 3 and m = 2 give a 3 x 3 window centred on the output, so the impulse at (2, 2)
      // reaches rows and columns 1 to 3, each as 1/9.
      const bool inside = r >= 1 && r <= 3 && c >= 1 && c <= 3;
      EXPECT_NEAR(s.GetOneValue(r, c).re, inside ? 1.0 / 9 : 0.0, 1e-15) << r << "," << c;
      EXPECT_NEAR(s.GetOneValue(r, c).im, inside ? 1.0 / 9 : 0.0, 1e-15) << r << "," << c;
    }
  // A constant matrix must stay constant up to its edges, which holds only if the divisor is the
  // clipped element count and not the full 9.
  CComplexMat ones(5, 5, 1, 1.0, 0.0);
  ExpectNear(AllRe(ones.Smooth(3, 2, MATRIX_VALUE_TYPE_R)), std::vector<double>(25, 1.0), 1e-15);
  CComplexMat corner = NumberedMat(5, 5);
  // Output (0, 0) averages rows 0-1 and columns 0-1: four elements.
  EXPECT_NEAR(corner.Smooth(3, 2, MATRIX_VALUE_TYPE_R).GetOneValue(0, 0).re, (0 + 1 + 100 + 101) / 4.0, 1e-12);
}

TEST(ComplexMatSmooth, MatchesADirectSumOverTheWindow) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> d(-10, 10);
  struct Case {
    int rows, cols, n, m, r0, r1, c0, c1;
  };
  // The cases cover even windows, which are off centre, a 1 x 1 window that copies the input, a
  // window larger than the matrix, a single-row region and bounds that need clamping.
  const std::vector<Case> cases = {
      {7, 9, 3, 2, 0, -1, 0, -1}, {7, 9, 4, 3, 0, -1, 0, -1}, {6, 6, 1, 0, 0, -1, 0, -1},
      {8, 10, 5, 4, 1, 6, 2, 8},  {5, 5, 9, 9, 0, -1, 0, -1}, {9, 4, 2, 1, 3, 3, 0, -1},
      {6, 6, 3, 2, -4, 40, -1, 99},
  };
  for (const auto& c : cases) {
    CComplexMat src(c.rows, c.cols, 0);
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < c.cols; ++k) src.SetOneValue(r, k, d(rng), d(rng));
    // Inputs lie between -10 and 10, so no mean can be mistaken for the -77 filler.
    CComplexMat dst(c.rows, c.cols, 1, -77.0, -77.0);
    src.SmoothTo(dst, c.n, c.m, MATRIX_VALUE_TYPE_R_I, c.r0, c.r1, c.c0, c.c1);
    // An end of -1 is resolved before clamping, as in SmoothTo; clamped first, it would become row
    // 0.
    const int r0 = std::clamp(c.r0, 0, c.rows - 1), r1 = std::clamp(c.r1 == -1 ? c.rows - 1 : c.r1, 0, c.rows - 1);
    const int c0 = std::clamp(c.c0, 0, c.cols - 1), c1 = std::clamp(c.c1 == -1 ? c.cols - 1 : c.c1, 0, c.cols - 1);
    CComplexMat expected = DirectSmooth(src, c.n, c.m, r0, r1, c0, c1, CComplexMat(c.rows, c.cols, 1, -77.0, -77.0));
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < c.cols; ++k) {
        EXPECT_NEAR(dst.GetOneValue(r, k).re, expected.GetOneValue(r, k).re, 1e-12) << r << "," << k;
        EXPECT_NEAR(dst.GetOneValue(r, k).im, expected.GetOneValue(r, k).im, 1e-12) << r << "," << k;
      }
  }
}

TEST(ComplexMatSmooth, PartsRegionsAndRefusals) {
  CComplexMat src(5, 5, 1, 2.0, 4.0);
  CComplexMat dst(5, 5, 1, -1.0, -1.0);
  src.SmoothTo(dst, 3, 2, MATRIX_VALUE_TYPE_R, 1, 3, 0, -1);
  EXPECT_EQ(dst.GetOneValue(2, 2).re, 2.0);
  EXPECT_EQ(dst.GetOneValue(2, 2).im, -1.0);  // part 0 leaves imaginary parts
  EXPECT_EQ(dst.GetOneValue(0, 2).re, -1.0);  // rows outside the region stay
  EXPECT_EQ(dst.GetOneValue(4, 2).re, -1.0);
  src.SetOneValue(0, 2, 1000, 1000);  // outside the region: never read
  src.SmoothTo(dst, 3, 2, MATRIX_VALUE_TYPE_R, 1, 3, 0, -1);
  EXPECT_EQ(dst.GetOneValue(1, 2).re, 2.0);
  src.SmoothTo(dst, 3, 2, MATRIX_VALUE_TYPE_I, 0, -1, 0, 4);
  EXPECT_EQ(dst.GetOneValue(3, 3).im, 4.0);
  EXPECT_EQ(dst.GetOneValue(3, 3).re, 2.0);

  // Three refusals follow: an unknown part, an empty column window and a destination of another
  // size. Each must leave its destination unchanged.
  CComplexMat before = dst.Copy();
  src.SmoothTo(dst, 3, 2, static_cast<eMATRIX_VALUE_TYPE>(3));
  src.SmoothTo(dst, 0, 2, MATRIX_VALUE_TYPE_R_I);
  CComplexMat other(4, 5, 1, 0.0, 0.0);
  src.SmoothTo(other, 3, 2, MATRIX_VALUE_TYPE_R_I);
  EXPECT_EQ(AllRe(dst), AllRe(before));
  EXPECT_EQ(AllRe(other), std::vector<double>(20, 0.0));

  // m = 3 spans rows i - 1 .. i + 2.
  CComplexMat col(6, 1, 1, 0.0, 0.0);
  col.SetOneValue(4, 0, 4.0, 0);
  // Output row 2 averages rows 1 to 4, which include the 4.0 at row 4: 4 / 4 = 1.
  EXPECT_NEAR(col.Smooth(1, 3, MATRIX_VALUE_TYPE_R).GetOneValue(2, 0).re, 1.0, 1e-15);
  EXPECT_NEAR(col.Smooth(1, 3, MATRIX_VALUE_TYPE_R).GetOneValue(5, 0).re, 2.0, 1e-15);  // rows 4-5 after clipping
  EXPECT_NEAR(col.Smooth(1, 3, MATRIX_VALUE_TYPE_R).GetOneValue(1, 0).re, 0.0, 1e-15);  // rows 0-3
}

}  // namespace
