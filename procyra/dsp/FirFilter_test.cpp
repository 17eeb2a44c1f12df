/*
 * Checks the FIR designs against known tap values and the block filter against a direct
 * convolution of the whole stream. Random streams are cut into calls of differing sizes, their
 * outputs are joined with the flushed tail, and the result must equal the one-shot convolution,
 * which shows that the history survives every split. Further tests cover window weighting, impulse
 * responses, rejected arguments and reuse after a flush. Filters made here are released with
 * fa_fir_filter_uninit, and designed taps with free.
 */
#include "procyra/dsp/FirFilter.h"

#include "procyra/dsp/WindowFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// Runs one design, checks its tap count and moves the taps into a vector, so the malloc'd array is
// released here. A design that returns 0 leaves c null and yields an empty vector.
std::vector<double> Taps(const std::function<int(double**)>& design, int expectedCount) {
  double* c = nullptr;
  const int n = design(&c);
  EXPECT_EQ(n, expectedCount);
  std::vector<double> v(c, c + (n > 0 ? n : 0));
  std::free(c);
  return v;
}

// An all-ones window leaves the ideal response visible. For the high-pass asked for 4 taps, m
// becomes 5 and the tap at k = -1 is -sin(-0.5 pi) / -pi = -0.31831, beside the centre 1 - 0.5 =
// 0.5.
TEST(FirDesign, KnownTaps) {
  const std::vector<double> ones(9, 1.0);
  const double* w = ones.data();
  struct Case {
    const char* name;
    std::function<int(double**)> design;
    std::vector<double> taps;
  };
  const std::vector<Case> cases = {
      {"lpf even", [w](double** c) { return fa_fir_lpf_cof(c, 4, 0.5, w); }, {0.15005, 0.45016, 0.45016, 0.15005}},
      {"lpf odd", [w](double** c) { return fa_fir_lpf_cof(c, 5, 0.5, w); }, {0, 0.31831, 0.5, 0.31831, 0}},
      {"hpf even gets a centre", [w](double** c) { return fa_fir_hpf_cof(c, 4, 0.5, w); }, {0, -0.31831, 0.5, -0.31831, 0}},
      {"bandpass", [w](double** c) { return fa_fir_bandpass_cof(c, 5, 0.2, 0.6, w); },
       {-0.24491, 0.11563, 0.4, 0.11563, -0.24491}},
      {"bandstop", [w](double** c) { return fa_fir_bandstop_cof(c, 5, 0.2, 0.6, w); },
       {0.24491, -0.11563, 0.6, -0.11563, 0.24491}},
  };
  for (const auto& c : cases) {
    const std::vector<double> taps = Taps(c.design, static_cast<int>(c.taps.size()));
    ASSERT_EQ(taps.size(), c.taps.size()) << c.name;
    // The expected taps are rounded to five decimals, so half a unit of the last one is the
    // tolerance.
    for (size_t i = 0; i < taps.size(); ++i) EXPECT_NEAR(taps[i], c.taps[i], 5e-6) << c.name << " tap " << i;
  }
}

TEST(FirDesign, WindowWeightsAllButTheCentreTap) {
  double* hw = nullptr;
  ASSERT_TRUE(hammingWin(7, &hw));
  const std::vector<double> plain = Taps([](double** c) {
    const std::vector<double> ones(7, 1.0);
    return fa_fir_lpf_cof(c, 7, 0.3, ones.data());
  }, 7);
  const std::vector<double> windowed = Taps([hw](double** c) { return fa_fir_lpf_cof(c, 7, 0.3, hw); }, 7);
  // Tap 3 is the centre of 7 and equals the cut-off 0.3 whatever the window holds there.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(windowed[i], i == 3 ? 0.3 : plain[i] * hw[i], 1e-15) << i;
  FreeWin(hw);
  double* c = nullptr;
  EXPECT_EQ(fa_fir_lpf_cof(&c, 0, 0.3, nullptr), 0);
  EXPECT_EQ(fa_fir_hpf_cof(&c, -2, 0.3, hw), 0);
  EXPECT_EQ(c, nullptr);
}

// The pointer goes to the newest sample, 3, which meets h[0]: 30 + 200 + 1000 = 1230. With a
// length of 0 or less the null pointers are not read.
TEST(FirConv, SumsBackwards) {
  const double x[3] = {1, 2, 3};
  const double h[3] = {10, 100, 1000};
  EXPECT_EQ(fa_conv(x + 2, h, 3), 3 * 10 + 2 * 100 + 1 * 1000);
  EXPECT_EQ(fa_conv(nullptr, nullptr, 0), 0.0);
  EXPECT_EQ(fa_conv(nullptr, nullptr, -1), 0.0);
}

// The direct convolution of the whole input with h, inputs before 0 as 0,
// followed by the L - 1 tail outputs.
std::vector<double> Direct(const std::vector<double>& x, const std::vector<double>& h) {
  // Needs at least one tap: the size is inputs plus L - 1 tail outputs.
  std::vector<double> y(x.size() + h.size() - 1, 0.0);
  // The n >= k test comes first because the indices are unsigned and n - k would wrap round; the
  // second test makes inputs past the end count as 0.
  for (size_t n = 0; n < y.size(); ++n)
    for (size_t k = 0; k < h.size(); ++k)
      if (n >= k && n - k < x.size()) y[n] += h[k] * x[n - k];
  return y;
}

TEST(FirFilter, BlockWiseEqualsOneShotForAnyBlockSplit) {
  // A fixed seed makes each run draw the same coefficients and samples.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-1, 1);
  struct Case {
    int block, taps;
    std::vector<int> blocks;  // sizes of successive calls
  };
  const std::vector<Case> cases = {
      {8, 5, {8, 8, 8, 8}},           // full blocks
      {8, 5, {8, 3, 8, 1, 2, 8}},     // shorter blocks, some shorter than L - 1
      {4, 9, {4, 1, 4, 2, 3, 4}},     // block shorter than L - 1
      {3, 3, {10, 1, 7}},             // longer than B: filtered in chunks
      {1, 1, {1, 1, 1}},
      {6, 6, {0, 6, -1, 5}},          // empty and negative counts change nothing
  };
  for (const auto& c : cases) {
    std::vector<double> h(c.taps);
    for (double& v : h) v = d(rng);
    tagFIR_FILTER* f = fa_fir_filter_coff_init(c.block, c.taps, h.data());
    ASSERT_NE(f, nullptr);
    std::vector<double> x, y;
    for (int count : c.blocks) {
      // Outputs start at 99 so that one left unwritten fails the comparison later.
      std::vector<double> in(count > 0 ? count : 0), out(count > 0 ? count : 0, 99.0);
      for (double& v : in) v = d(rng);
      EXPECT_EQ(fa_fir_filter(f, in.data(), out.data(), count), count);
      x.insert(x.end(), in.begin(), in.end());
      y.insert(y.end(), out.begin(), out.end());
    }
    // One slot more than the tail needs, as a marker behind it; with a single tap the marker is
    // the whole array.
    std::vector<double> tail(c.taps - 1 + 1, 99.0);
    EXPECT_EQ(fa_fir_filter_flush(f, tail.data()), c.taps - 1);
    EXPECT_EQ(tail[c.taps - 1], 99.0);  // exactly L - 1 written
    y.insert(y.end(), tail.begin(), tail.begin() + c.taps - 1);
    const std::vector<double> expected = Direct(x, h);
    ASSERT_EQ(y.size(), expected.size());
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expected[i], 1e-12) << "block " << c.block << " at " << i;

    // After a flush the history is zero: a new stream starts clean.
    std::vector<double> impulse(1, 1.0), first(1);
    // Any history left by the flush would add its own products to h[0] here.
    fa_fir_filter(f, impulse.data(), first.data(), 1);
    EXPECT_NEAR(first[0], h[0], 1e-15);
    fa_fir_filter_uninit(f);
  }
}

TEST(FirFilter, IdentityAndImpulseTail) {
  const double one = 1.0;
  tagFIR_FILTER* id = fa_fir_filter_coff_init(4, 1, &one);
  const double in[4] = {1, 2, 3, 4};
  double out[4] = {};
  fa_fir_filter(id, in, out, 4);
  EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>(in, in + 4));
  double tail[1] = {7};
  EXPECT_EQ(fa_fir_filter_flush(id, tail), 0);
  EXPECT_EQ(tail[0], 7.0);
  fa_fir_filter_uninit(id);

  const std::vector<double> ones(5, 1.0);
  // The pulse is the last of 6 samples, so only h[0] has met it when the block ends; the flush
  // then gives h[1] .. h[4]. All other products are zero, so exact comparison holds.
  tagFIR_FILTER* lp = fa_fir_filter_lpf_init(6, 5, 0.4, ones.data());
  ASSERT_NE(lp, nullptr);
  double h[5];
  // Copied because uninit frees the filter's own array.
  std::copy(lp->pCoef, lp->pCoef + 5, h);
  const double pulse[6] = {0, 0, 0, 0, 0, 1};
  double y[6], t[4];
  fa_fir_filter(lp, pulse, y, 6);
  EXPECT_EQ(y[5], h[0]);
  fa_fir_filter_flush(lp, t);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], h[i + 1]);
  fa_fir_filter_uninit(lp);
}

TEST(FirFilter, CreationChecksAndEveryDesignMakesAFilter) {
  const std::vector<double> ones(9, 1.0);
  EXPECT_EQ(fa_fir_filter_coff_init(0, 3, ones.data()), nullptr);
  EXPECT_EQ(fa_fir_filter_coff_init(4, 0, ones.data()), nullptr);
  // The design returns 0 taps, which Create turns into null.
  EXPECT_EQ(fa_fir_filter_lpf_init(4, 0, 0.3, ones.data()), nullptr);
  struct Case {
    tagFIR_FILTER* f;
    int taps;
  };
  // Even requests grow by one (4 to 5, 6 to 7) and the odd 7 stays. The first filter's work buffer
  // is then 4 + 5 - 1 = 8 slots.
  for (Case c : {Case{fa_fir_filter_hpf_init(4, 4, 0.3, ones.data()), 5},
                 Case{fa_fir_filter_bandpass_init(4, 6, 0.2, 0.5, ones.data()), 7},
                 Case{fa_fir_filter_bandstop_init(4, 7, 0.2, 0.5, ones.data()), 7}}) {
    ASSERT_NE(c.f, nullptr);
    EXPECT_EQ(c.f->nTaps, c.taps);
    EXPECT_EQ(c.f->nWorkSize, 4 + c.taps - 1);
    fa_fir_filter_uninit(c.f);
  }
  fa_fir_filter_uninit(nullptr);
  // Without a filter the count comes back unchanged and the null arrays are not touched.
  EXPECT_EQ(fa_fir_filter(nullptr, nullptr, nullptr, 3), 3);
  EXPECT_EQ(fa_fir_filter_flush(nullptr, nullptr), 0);
}

}  // namespace
