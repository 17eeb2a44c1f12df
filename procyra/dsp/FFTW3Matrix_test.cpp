#include "procyra/dsp/FFTW3Matrix.h"

#include "procyra/dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace dsp_test;

namespace {

// Measured plans differ from the exact transform in the last bits.
constexpr double kTol = 1e-9;

// Writes a complex tone of `bin` cycles per n samples into the elements
// at(k) for k = 0 .. n - 1.
template <typename At>
void Tone(int n, int bin, double amplitude, At at) {
  for (int k = 0; k < n; ++k) {
    const double phi = 2.0 * M_PI * bin * k / n;
    *at(k) = tagComplex{amplitude * std::cos(phi), amplitude * std::sin(phi)};
  }
}

// Magnitudes of the elements at(k), k = 0 .. n - 1.
template <typename At>
std::vector<double> Magnitudes(int n, At at) {
  std::vector<double> v(n);
  for (int k = 0; k < n; ++k) v[k] = std::hypot(at(k)->re, at(k)->im);
  return v;
}

// Checks that the spectrum holds n * amplitude at bin and nothing elsewhere.
void ExpectLine(const std::vector<double>& mags, int bin, double height) {
  for (size_t k = 0; k < mags.size(); ++k) {
    if (static_cast<int>(k) == bin)
      EXPECT_NEAR(mags[k], height, kTol * height) << "bin " << k;
    else
      EXPECT_NEAR(mags[k], 0.0, kTol * height) << "bin " << k;
  }
}

TEST(FFTW3Matrix, RowPlanPutsAToneIntoItsBin) {
  struct Case {
    int n, bin;
    double amplitude;
  };
  const std::vector<Case> cases = {{256, 10, 1.0}, {256, 0, 2.5}, {256, 255, 1.0}, {64, 33, 100.0}, {100, 7, 1.0}};
  for (const auto& c : cases) {
    CComplexMat in(1, c.n, 1, 0.0, 0.0), out(1, c.n, 1, 0.0, 0.0);
    CFFTW3Matrix plan;
    EXPECT_EQ(plan.GetFFTSize(), 0);
    plan.InitRowPlan(in, out, -1, 0);  // plan first: measuring overwrites both
    EXPECT_EQ(plan.GetFFTSize(), c.n);
    tagComplex* d = in.GetData();
    Tone(c.n, c.bin, c.amplitude, [d](int k) { return d + k; });
    plan.ExecutePlan();
    tagComplex* o = out.GetData();
    ExpectLine(Magnitudes(c.n, [o](int k) { return o + k; }), c.bin, c.n * c.amplitude);
  }
}

TEST(FFTW3Matrix, ALongerInputRowIsDecimatedByDefault) {
  CComplexMat in(4, 512, 1, 0.0, 0.0), out(4, 256, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  plan.InitRowPlan(in, out, -1, 0);
  EXPECT_EQ(plan.GetFFTSize(), 256);
  for (int r = 0; r < 4; ++r) {
    tagComplex* row = in.GetData() + r * 512;
    Tone(256, 5 + r, 1.0, [row](int k) { return row + 2 * k; });                        // even columns
    for (int k = 0; k < 256; ++k) row[2 * k + 1] = tagComplex{1000.0 * k, -3.0};  // odd: never read
  }
  plan.ExecutePlan();
  for (int r = 0; r < 4; ++r) {
    tagComplex* row = out.GetData() + r * 256;
    ExpectLine(Magnitudes(256, [row](int k) { return row + k; }), 5 + r, 256.0);
  }
}

TEST(FFTW3Matrix, ColumnPlanTransformsDownTheColumns) {
  CComplexMat in(64, 128, 1, 0.0, 0.0), out(64, 128, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  plan.InitColPlan(in, out, -1, 0);
  EXPECT_EQ(plan.GetFFTSize(), 64);
  for (int c = 0; c < 128; ++c) {
    tagComplex* d = in.GetData();
    Tone(64, c % 64, 1.0, [d, c](int k) { return d + k * 128 + c; });
  }
  plan.ExecutePlan();
  for (int c : {0, 1, 63, 64, 100, 127}) {
    tagComplex* o = out.GetData();
    ExpectLine(Magnitudes(64, [o, c](int k) { return o + k * 128 + c; }), c % 64, 64.0);
  }
}

TEST(FFTW3Matrix, OnlyAsManyTransformsAsTheSmallerRowSelection) {
  CComplexMat in(4, 16, 1, 0.0, 0.0), out(4, 16, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  tagMATRIX_OPERATOR_RANGE inRows{0, 100, 1};  // normalised in place to {0, 3, 1}
  tagMATRIX_OPERATOR_RANGE outRows{1, 2, 1};
  plan.InitRowPlan(in, out, -1, 0, &inRows, nullptr, &outRows, nullptr);
  EXPECT_TRUE(SameRange(inRows, {0, 3, 1}));
  in.Init(4, 16, 1, 1.0, 0.0);  // DC in every input row
  out.Init(4, 16, 1, -5.0, -5.0);
  plan.ExecutePlan();
  // Input rows 0 and 1 go to output rows 1 and 2; rows 0 and 3 are not written.
  EXPECT_EQ(out.GetOneValue(0, 0).re, -5.0);
  EXPECT_EQ(out.GetOneValue(3, 0).re, -5.0);
  EXPECT_NEAR(out.GetOneValue(1, 0).re, 16.0, kTol);
  EXPECT_NEAR(out.GetOneValue(2, 0).re, 16.0, kTol);
  EXPECT_NEAR(out.GetOneValue(2, 5).re, 0.0, kTol);
}

TEST(FFTW3Matrix, AnEmptySelectionLeavesNoPlanAndKeepsTheSize) {
  CComplexMat in(2, 32, 1, 0.0, 0.0), out(2, 32, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  plan.InitRowPlan(in, out, -1, 0);
  ASSERT_TRUE(plan.HasPlan());
  tagMATRIX_OPERATOR_RANGE none{0, 1, 3};
  plan.InitRowPlan(in, out, -1, 0, nullptr, &none, nullptr, nullptr);
  EXPECT_FALSE(plan.HasPlan());  // the old plan was destroyed all the same
  EXPECT_EQ(plan.GetFFTSize(), 32);
  out.Init(2, 32, 1, 3.0, 3.0);
  plan.ExecutePlan();  // no plan: the output keeps its contents
  EXPECT_EQ(out.GetOneValue(1, 31).re, 3.0);

  CComplexMat empty;
  plan.InitColPlan(empty, out, -1, 0);
  EXPECT_FALSE(plan.HasPlan());
  plan.InitRowPlan(in, empty, -1, 0);
  EXPECT_FALSE(plan.HasPlan());
  EXPECT_EQ(plan.GetFFTSize(), 32);
}

TEST(FFTW3Matrix, TwoDimensionalPlanKeepsTheFFTSize) {
  CComplexMat in(4, 8, 1, 0.0, 0.0), out(4, 8, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  plan.Init2DPlan(in, out, -1, 0);
  EXPECT_TRUE(plan.HasPlan());
  EXPECT_EQ(plan.GetFFTSize(), 0);
  in.Init(4, 8, 1, 0.0, 0.0);
  in.SetOneValue(0, 0, 1.0, 0.0);  // an impulse has a flat spectrum
  plan.ExecutePlan();
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(out.GetOneValue(i / 8, i % 8).re, 1.0, kTol);

  CComplexMat small(2, 8, 1, 0.0, 0.0);
  plan.Init2DPlan(in, small, -1, 0);  // an output of another size would be overrun
  EXPECT_FALSE(plan.HasPlan());
}

TEST(FFTW3Matrix, CopiesNeverShareAPlan) {
  CComplexMat in(1, 16, 1, 0.0, 0.0), out(1, 16, 1, 0.0, 0.0);
  auto* original = new CFFTW3Matrix;
  original->InitRowPlan(in, out, -1, 0);
  CFFTW3Matrix copy(*original);
  EXPECT_EQ(copy.GetFFTSize(), 16);
  EXPECT_FALSE(copy.HasPlan());
  CFFTW3Matrix assigned;
  assigned.InitRowPlan(in, out, -1, 0);
  assigned = copy;  // the target's own plan is destroyed, none is taken
  EXPECT_FALSE(assigned.HasPlan());
  EXPECT_EQ(assigned.GetFFTSize(), 16);
  delete original;  // destroys its plan exactly once; the copies hold none
  in.Init(1, 16, 1, 1.0, 0.0);
  out.Init(1, 16, 1, 0.0, 0.0);
  copy.ExecutePlan();
  EXPECT_EQ(out.GetOneValue(0, 0).re, 0.0);
}

TEST(FFTW3Matrix, SharersOfTheOutputSeeTheTransform) {
  CComplexMat in(1, 8, 1, 0.0, 0.0), out(1, 8, 1, 0.0, 0.0);
  CComplexMat view(out);
  CFFTW3Matrix plan;
  plan.InitRowPlan(in, out, -1, 0);
  in.Init(1, 8, 1, 1.0, 0.0);
  plan.ExecutePlan();
  EXPECT_NEAR(view.GetOneValue(0, 0).re, 8.0, kTol);
}

TEST(FFTW3Matrix, PlansMadeOnManyThreadsAtOnceAllWork) {
  constexpr int kThreads = 4;
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &good] {
      for (int round = 0; round < 20; ++round) {
        const int n = 32 + 8 * ((t + round) % 5);
        CComplexMat in(3, n, 1, 0.0, 0.0), out(3, n, 1, 0.0, 0.0);
        CFFTW3Matrix plan;
        plan.InitRowPlan(in, out, -1, 0);
        tagComplex* d = in.GetData() + n;  // the middle row
        Tone(n, 3, 1.0, [d](int k) { return d + k; });
        plan.ExecutePlan();
        if (std::fabs(out.GetOneValue(1, 3).re - n) < 1e-6 && std::fabs(out.GetOneValue(1, 4).re) < 1e-6)
          ++good[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], 20) << "thread " << t;
}

}  // namespace
