/*
 * Checks the window generators against small value tables, against each other and, for the Taylor
 * window, against its measured spectrum. Make turns a generator call into a vector and frees the
 * array, so most checks compare plain vectors. Generators with extra parameters are wrapped in
 * lambdas that fix them, which lets one Maker signature drive the tables. The edge-length and
 * by-kind tests pass a sentinel pointer instead, because there it matters whether *out was written
 * at all.
 */
#include "procyra/dsp/WindowFunctions.h"

#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Maker = std::function<bool(int, double**)>;

// For lengths that must succeed: the values are copied before FreeWin, so callers never hold the
// malloc array.
std::vector<double> Make(const Maker& make, int n) {
  double* w = nullptr;
  EXPECT_TRUE(make(n, &w));
  std::vector<double> v(w, w + n);
  FreeWin(w);
  return v;
}

struct ValueCase {
  const char* name;
  Maker make;
  int n;
  std::vector<double> expected;
};

TEST(WindowFunctions, KnownValues) {
  // The pairs pin down the end-point rule of each shape: bartlett6 divides by n - 1 = 5, so point
  // 2 is 1 - |4/5 - 1| = 0.8 and the ends are 0, while triangular4 stays above 0 at its ends. For
  // tukey9 the ratio 0.5 covers 4 of the 8 steps, 2 on each side, hence 0, 0.5, 1. The four-point
  // Gaussian and Blackman-Harris rows peak at index 2 and parzen4 at index 1, so those shapes are
  // absent from the mirror test below.
  const std::vector<ValueCase> cases = {
      {"triangular4", triangularWin, 4, {0.25, 0.75, 0.75, 0.25}},
      {"triangular5", triangularWin, 5, {1 / 3.0, 2 / 3.0, 1, 2 / 3.0, 1 / 3.0}},
      {"bartlett4", bartLettWin, 4, {0, 2 / 3.0, 2 / 3.0, 0}},
      {"bartlett5", bartLettWin, 5, {0, 0.5, 1, 0.5, 0}},
      {"bartlett6", bartLettWin, 6, {0, 0.4, 0.8, 0.8, 0.4, 0}},
      {"hanning5", hanningWin, 5, {0, 0.5, 1, 0.5, 0}},
      {"hamming5", hammingWin, 5, {0.08, 0.54, 1, 0.54, 0.08}},
      {"blackman5", blackManWin, 5, {0, 0.34, 1, 0.34, 0}},
      {"blackmanHarris4", blackManHarrisWin, 4, {0.00006, 0.21747, 1, 0.21747}},
      {"parzen5", parzenWin, 5, {0.016, 0.424, 1, 0.424, 0.016}},
      {"parzen4", parzenWin, 4, {0.25, 1, 0.25, 0}},
      {"gaussian5", [](int n, double** o) { return gaussianWin(n, 2.5, o); }, 5, {0.04394, 0.45783, 1, 0.45783, 0.04394}},
      {"gaussian4", [](int n, double** o) { return gaussianWin(n, 2.5, o); }, 4, {0.00387, 0.24935, 1, 0.24935}},
      {"kaiser5", [](int n, double** o) { return kaiserWin(n, 5, o); }, 5, {0.03671, 0.55285, 1, 0.55285, 0.03671}},
      {"chebyshev5", [](int n, double** o) { return chebyshevWin(n, 50, o); }, 5, {0.20549, 0.70105, 1, 0.70105, 0.20549}},
      {"chebyshev5neg", [](int n, double** o) { return chebyshevWin(n, -50, o); }, 5, {0.20549, 0.70105, 1, 0.70105, 0.20549}},
      {"tukey9", [](int n, double** o) { return tukeyWin(n, 0.5, o); }, 9, {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0}},
      {"tukey9flat", [](int n, double** o) { return tukeyWin(n, 0, o); }, 9, std::vector<double>(9, 1.0)},
      {"tukey9nan", [](int n, double** o) { return tukeyWin(n, NAN, o); }, 9, std::vector<double>(9, 1.0)},
      {"rectangular3", rectangularWin, 3, {1, 1, 1}},
      {"bohman5", bohmanWin, 5, {0, (0.5 * std::cos(M_PI / 2) + std::sin(M_PI / 2) / M_PI), 1,
                                 (0.5 * std::cos(M_PI / 2) + std::sin(M_PI / 2) / M_PI), 0}},
      {"taylor-nbar1", [](int n, double** o) { return taylorWin(n, 1, 30, o); }, 6, std::vector<double>(6, 1.0)},
  };
  for (const auto& c : cases) {
    const std::vector<double> w = Make(c.make, c.n);
    // An assertion, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(w.size(), c.expected.size()) << c.name;
    // The table is rounded to five decimals, an error of up to 5e-6, which the tolerance just
    // covers.
    for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.expected[i], 6e-6) << c.name << " point " << i;
  }
}

TEST(WindowFunctions, SymmetricShapesAndTheirRelations) {
  const std::vector<std::pair<const char*, Maker>> symmetric = {
      {"triangular", triangularWin}, {"bartlett", bartLettWin}, {"bartlettHanning", bartLettHanningWin},
      {"hamming", hammingWin},       {"hanning", hanningWin},   {"blackman", blackManWin},
      {"nuttall", nuttalWin},        {"flatTop", flatTopWin},   {"bohman", bohmanWin},
      {"kaiser", [](int n, double** o) { return kaiserWin(n, 3, o); }},
      {"chebyshev", [](int n, double** o) { return chebyshevWin(n, 40, o); }},
      {"taylor", [](int n, double** o) { return taylorWin(n, 4, 30, o); }},
  };
  for (const auto& [name, make] : symmetric)
    for (int n : {7, 8, 33}) {
      // Lengths 7 and 33 have a middle point that mirrors onto itself; 8 has none, so its two
      // middle points must agree.
      const std::vector<double> w = Make(make, n);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], w[n - 1 - i], 1e-12) << name << " n=" << n << " i=" << i;
    }
  // Exact equality: a ratio of 1 or more has to give the very same doubles as hanningWin, not
  // merely close ones.
  EXPECT_EQ(Make([](int n, double** o) { return tukeyWin(n, 1, o); }, 9), Make(hanningWin, 9));
  EXPECT_EQ(Make([](int n, double** o) { return tukeyWin(n, 3, o); }, 9), Make(hanningWin, 9));
  EXPECT_EQ(Make([](int n, double** o) { return gaussianWin(n, 0, o); }, 6), std::vector<double>(6, 1.0));
  const std::vector<double> t = Make([](int n, double** o) { return taylorWin(n, 4, 30, o); }, 9);
  EXPECT_NEAR(t[4], 1.0, 1e-12);
}

TEST(WindowFunctions, TaylorSideLobesSitAtTheRequestedLevel) {
  // Padding 64 points to 4096 samples the spectrum 64 times finer than the window's own transform,
  // so the side lobe tops are not missed between bins.
  const int n = 64, padded = 4096;
  double* w = nullptr;
  ASSERT_TRUE(taylorWin(n, 5, -35, &w));
  CComplexMat in(1, padded, 1, 0.0, 0.0), out(1, padded, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  // Direction -1 is FFTW's forward transform. The plan is made first and the input filled
  // afterwards, so ExecutePlan sees the window.
  plan.InitRowPlan(in, out, -1, 0x40u /* estimate: keeps the input */);
  in.Init(1, padded, 1, 0.0, 0.0);
  for (int i = 0; i < n; ++i) in.SetOneValue(0, i, w[i], 0.0);
  FreeWin(w);
  plan.ExecutePlan();
  CComplexMat power = out.Abs();
  // Bin 0 is the sum of the weights, the top of the main lobe. The values are used as magnitudes,
  // hence the factor 20 in the decibel formula below.
  const double peak = power.GetOneValue(0, 0).re;
  // Walk down the main lobe to its first minimum, then take the largest side lobe.
  int k = 1;
  while (k < padded / 2 && power.GetOneValue(0, k + 1).re < power.GetOneValue(0, k).re) ++k;
  double side = 0.0;
  // Starting at the first minimum keeps the slope of the main lobe out of the maximum. Half the
  // bins are enough, since a real input has a mirrored spectrum.
  for (; k < padded / 2; ++k) side = std::fmax(side, power.GetOneValue(0, k).re);
  // A level of -35 dB is a magnitude ratio of about 0.0178.
  EXPECT_NEAR(20.0 * std::log10(side / peak), -35.0, 1.0);
}

TEST(WindowFunctions, LengthsAtTheEdges) {
  const std::vector<std::pair<const char*, Maker>> all = {
      {"rectangular", rectangularWin}, {"triangular", triangularWin}, {"bartlett", bartLettWin},
      {"bartlettHanning", bartLettHanningWin}, {"hamming", hammingWin}, {"hanning", hanningWin},
      {"blackman", blackManWin}, {"blackmanHarris", blackManHarrisWin}, {"nuttall", nuttalWin},
      {"flatTop", flatTopWin}, {"bohman", bohmanWin}, {"parzen", parzenWin},
      {"gaussian", [](int n, double** o) { return gaussianWin(n, 2.5, o); }},
      {"kaiser", [](int n, double** o) { return kaiserWin(n, 5, o); }},
      {"chebyshev", [](int n, double** o) { return chebyshevWin(n, 50, o); }},
      {"taylor", [](int n, double** o) { return taylorWin(n, 4, 30, o); }},
      {"tukey", [](int n, double** o) { return tukeyWin(n, 0.5, o); }},
  };
  for (const auto& [name, make] : all) {
    double sentinel = 0;
    // A non-null start value tells "left alone" from "set to null".
    double* w = &sentinel;
    EXPECT_FALSE(make(-1, &w)) << name;
    EXPECT_EQ(w, &sentinel) << name;  // untouched on failure
    if (std::string(name) == "blackmanHarris")
      EXPECT_NEAR(Make(make, 1)[0], 0.00006, 1e-12) << name;  // periodic: its formula holds for one point
    else
      EXPECT_EQ(Make(make, 1), std::vector<double>{1.0}) << name;
    // Two is the shortest length at which n - 1 is not zero; the shapes differ there, so only
    // finite values are asked for.
    for (double v : Make(make, 2)) EXPECT_TRUE(std::isfinite(v)) << name;
  }
  double* w = nullptr;
  EXPECT_TRUE(hanningWin(0, &w));  // an empty window
  // Success with no points still yields a pointer, which is how a caller tells it from a failure.
  EXPECT_NE(w, nullptr);
  FreeWin(w);
  w = nullptr;
  EXPECT_FALSE(tukeyWin(0, 0.5, &w));
  EXPECT_FALSE(taylorWin(8, 0, 30, &w));
  EXPECT_EQ(w, nullptr);
  FreeWin(nullptr);
}

TEST(WindowFunctions, CreateByKind) {
  double sentinel = 0;
  struct Case {
    int kind, n;
    bool made;
  };
  // The function returns nothing, so the only sign of success is that the pointer has moved off
  // the sentinel. Kind 2 with n = 3 is a valid kind that is too short; n = 4 is the shortest
  // length accepted.
  for (const Case& c : std::vector<Case>{{2, 3, false}, {0, 8, false}, {4, 8, false}, {-1, 8, false}, {1, 4, true},
                                         {2, 4, true}, {3, 4, true}}) {
    double* w = &sentinel;
    CreateWinByType(c.kind, c.n, &w);
    EXPECT_EQ(w != &sentinel, c.made) << c.kind << "/" << c.n;
    if (w != &sentinel) {
      const Maker expected = c.kind == 1 ? Maker(hammingWin) : c.kind == 2 ? Maker(hanningWin) : Maker(blackManWin);
      EXPECT_EQ(std::vector<double>(w, w + c.n), Make(expected, c.n));
      FreeWin(w);
    }
  }
}

}  // namespace
