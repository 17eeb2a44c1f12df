/*
 * Checks the exported vector helpers against hand-worked values and compares the vector and scalar
 * paths behind them directly. The de-interleaver tests share one table that turns routines with
 * two, four or eight outputs into calls of one shape, and write into lane buffers padded with
 * guard bytes. The loader and arithmetic tests use small fixed inputs for meaning and random
 * inputs for agreement between paths. Comparisons between paths are bit for bit, so a differing
 * sign of zero counts as a failure. Random tests that call a vector path directly ask the matching
 * processor probe first.
 */
#include "procyra/dsp/SimdHelpers.h"

#include "commora/CpuId.h"
#include "procyra/dsp/SimdPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Random tests print their seed and accept one through VRX_TEST_SEED.
unsigned Seed() {
  // The seed is printed before it is used, so the log of a failed run holds what is needed to
  // repeat it. Text that is not a number parses as seed 0.
  const char* env = std::getenv("VRX_TEST_SEED");
  const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device{}();
  std::printf("simd test seed %u (set VRX_TEST_SEED to repeat)\n", seed);
  return seed;
}

// The probe has to run before the flags are read, because they answer 0 until then. The expected
// answers come from a separate CPUID object, not from the flags themselves.
TEST(SimdProbe, FlagsFollowTheProcessorAfterTheProbe) {
  sse_envinit();
  CPUID cpu;
  EXPECT_EQ(sse_sse2support(), cpu.IsSSE2() ? 1 : 0);
  EXPECT_EQ(sse_avx2support(), cpu.IsAVX2() ? 1 : 0);
  EXPECT_EQ(sse_avx512support(), cpu.IsAVX512() ? 1 : 0);
  sse_envinit();  // probing again rewrites the same answers
  EXPECT_EQ(sse_avx2support(), cpu.IsAVX2() ? 1 : 0);
  // The probe that guards the vector paths is a different function from the exported flag. Both
  // must agree, or a caller choosing by the flag would expect another path than the one that runs.
  EXPECT_EQ(simd_paths::HasAVX2(), cpu.IsAVX2());
}

// ---------------------------------------------------------------- de-interleavers

struct UnpackCase {
  // Names the routine in failure messages, since one loop runs the whole table.
  const char* name;
  int bytes, lanes;
  // Takes the outputs as an array of pointers, so routines with different numbers of lanes fit one
  // signature.
  void (*call)(const void* src, void* const* outs, int n);
};

// The byte and lane numbers of a row also select the path in UnpackVector and UnpackScalar. A new
// row therefore needs a pair that both of them support.
const std::vector<UnpackCase> kUnpackers = {
    {"2b", 1, 2, [](const void* s, void* const* o, int n) { sse_unpack_2b(s, o[0], o[1], n); }},
    {"4b", 1, 4, [](const void* s, void* const* o, int n) { sse_unpack_4b(s, o[0], o[1], o[2], o[3], n); }},
    {"2w", 2, 2, [](const void* s, void* const* o, int n) { sse_unpack_2w(s, o[0], o[1], n); }},
    {"4w", 2, 4, [](const void* s, void* const* o, int n) { sse_unpack_4w(s, o[0], o[1], o[2], o[3], n); }},
    {"2i", 4, 2, [](const void* s, void* const* o, int n) { sse_unpack_2i(s, o[0], o[1], n); }},
    {"4i", 4, 4, [](const void* s, void* const* o, int n) { sse_unpack_4i(s, o[0], o[1], o[2], o[3], n); }},
    {"8i", 4, 8,
     [](const void* s, void* const* o, int n) { sse_unpack_8i(s, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], n); }},
};

// Lane buffers with a guard byte pattern behind the n written elements.
struct Lanes {
  std::vector<std::vector<uint8_t>> buffers;
  // Points into the storage of buffers. A copied Lanes would still point at the buffers of the
  // original, so pass it by reference.
  std::vector<void*> ptrs;
  // Four spare elements follow the n written ones: with 2-byte elements and n = 3 a buffer has 14
  // bytes, 6 for data and 8 for the guard. The spare part also keeps the pointers usable at n = 0.
  Lanes(int lanes, int bytes, int n) : buffers(lanes, std::vector<uint8_t>(static_cast<size_t>(bytes) * (n + 4), 0xEE)) {
    for (auto& b : buffers) ptrs.push_back(b.data());
  }
};

// Reads one element as a number; index counts elements, not bytes. Starting from 0 keeps the bytes
// a narrow element does not fill equal on both sides of a comparison, and memcpy avoids any
// alignment demand on p.
uint32_t Element(const uint8_t* p, int bytes, size_t index) {
  uint32_t v = 0;
  std::memcpy(&v, p + index * bytes, bytes);
  return v;
}

// The lengths lie on and around multiples of 4, 8, 16 and 32, so both whole blocks and leftovers
// of different sizes are met, as well as the empty input.
TEST(SimdUnpack, EveryLaneGetsItsSamplesForAllLengths) {
  for (const auto& u : kUnpackers) {
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100}) {
      // The extra byte keeps the vector non-empty at n = 0, so data() still points at real
      // storage.
      std::vector<uint8_t> src(static_cast<size_t>(u.bytes) * u.lanes * n + 1);
      // Since 7 is odd, the pattern runs through 256 different byte values before repeating;
      // swapped lanes or samples close together therefore show up.
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
      Lanes out(u.lanes, u.bytes, n);
      u.call(src.data(), out.ptrs.data(), n);
      for (int j = 0; j < u.lanes; ++j) {
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(Element(out.buffers[j].data(), u.bytes, i),
                    Element(src.data(), u.bytes, static_cast<size_t>(u.lanes) * i + j))
              << u.name << " n=" << n << " lane " << j << " sample " << i;
        // The guard starts right behind the last written element and must still hold its fill
        // value up to the end of the buffer.
        for (size_t g = static_cast<size_t>(u.bytes) * n; g < out.buffers[j].size(); ++g)
          ASSERT_EQ(out.buffers[j][g], 0xEE) << u.name << " wrote past n=" << n;
      }
    }
  }
}

// Inputs that count upwards make the expected lanes readable: in the 8-lane case sample 4 of lane
// 7 is element 8 * 4 + 7 = 39. The 17 byte pairs leave one pair over after a block of 16.
TEST(SimdUnpack, KnownLayouts) {
  std::vector<uint8_t> bytes(34);
  for (int i = 0; i < 34; ++i) bytes[i] = static_cast<uint8_t>(i);
  uint8_t o0[17], o1[17];
  sse_unpack_2b(bytes.data(), o0, o1, 17);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(o0[i], 2 * i);
    EXPECT_EQ(o1[i], 2 * i + 1);
  }
  std::vector<uint32_t> words(40);
  for (int i = 0; i < 40; ++i) words[i] = static_cast<uint32_t>(i);
  std::vector<std::vector<uint32_t>> lanes(8, std::vector<uint32_t>(5));
  sse_unpack_8i(words.data(), lanes[0].data(), lanes[1].data(), lanes[2].data(), lanes[3].data(), lanes[4].data(),
                lanes[5].data(), lanes[6].data(), lanes[7].data(), 5);
  EXPECT_EQ(lanes[0], (std::vector<uint32_t>{0, 8, 16, 24, 32}));
  EXPECT_EQ(lanes[7], (std::vector<uint32_t>{7, 15, 23, 31, 39}));
}

TEST(SimdUnpack, VectorAndScalarPathsAgreeOnRandomInput) {
  // A vector path may not be called without its instructions, so the test is skipped rather than
  // failed on such a processor.
  if (!simd_paths::HasSSSE3()) GTEST_SKIP() << "no SSSE3 on this processor";
  std::mt19937 rng(Seed());
  for (const auto& u : kUnpackers) {
    for (int round = 0; round < 20; ++round) {
      const int n = static_cast<int>(rng() % 300);
      std::vector<uint8_t> src(static_cast<size_t>(u.bytes) * u.lanes * n + 1);
      for (auto& b : src) b = static_cast<uint8_t>(rng());
      Lanes a(u.lanes, u.bytes, n), b(u.lanes, u.bytes, n);
      simd_paths::UnpackVector(u.bytes, u.lanes, src.data(), a.ptrs.data(), n);
      simd_paths::UnpackScalar(u.bytes, u.lanes, src.data(), b.ptrs.data(), n);
      // Whole buffers are compared, guard bytes included, so an overrun by just one of the paths
      // also fails here.
      EXPECT_EQ(a.buffers, b.buffers) << u.name << " n=" << n;
    }
  }
}

// ---------------------------------------------------------------- loaders

TEST(SimdLoad, ShortsBecomeComplexValues) {
  std::vector<short> re(13), im(13);
  for (int i = 0; i < 13; ++i) {
    re[i] = static_cast<short>(i * 1000 - 6000);
    im[i] = static_cast<short>(-i);
  }
  // The most negative short shows that the sign survives the widening to double; read as unsigned
  // it would become 32768.
  re[12] = -32768;
  // One element more than is loaded, prefilled with 9, shows whether the loader writes past n.
  std::vector<tagComplex> out(14, tagComplex{9, 9});
  sse_load_short_to_complex(re.data(), nullptr, out.data(), 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(out[i].re, static_cast<double>(re[i]));
    EXPECT_EQ(out[i].im, 0.0);
  }
  EXPECT_EQ(out[12].re, -32768.0);
  EXPECT_EQ(out[13].re, 9.0);  // nothing past n
  sse_load_short_to_complex(re.data(), im.data(), out.data(), 13);
  EXPECT_EQ(out[5].im, -5.0);
}

TEST(SimdLoad, WindowedCopyAndPlainCopy) {
  std::vector<short> re(9), im(9);
  for (int i = 0; i < 9; ++i) {
    re[i] = static_cast<short>(100 * i + 1);
    im[i] = static_cast<short>(-50 * i);
  }
  // A factor of 0.5 is exact in binary, so the windowed values can be compared for equality
  // without a tolerance.
  const std::vector<double> half(9, 0.5);
  std::vector<tagComplex> out(9), win(9);
  sse_load_short_to_complex_win(re.data(), im.data(), out.data(), win.data(), half.data(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(win[i].re, out[i].re * 0.5);
    EXPECT_EQ(win[i].im, out[i].im * 0.5);
  }
  // The prefill differs from the loaded samples, so a copy that was never written cannot pass.
  std::vector<tagComplex> copy(9, tagComplex{7, 7});
  sse_load_short_to_complex_win(re.data(), im.data(), out.data(), copy.data(), nullptr, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(copy[i].re, out[i].re);
    EXPECT_EQ(copy[i].im, out[i].im);
  }
  std::vector<tagComplex> untouched(2, tagComplex{7, 7});
  sse_load_short_to_complex_win(re.data(), im.data(), out.data(), untouched.data(), nullptr, 0);
  EXPECT_EQ(untouched[0].re, 7.0);
  // Windowed in place: the same values as the windowed copy.
  std::vector<tagComplex> inPlace(9);
  // Passing one array as both outputs must leave the windowed samples, not the plain ones.
  sse_load_short_to_complex_win(re.data(), im.data(), inPlace.data(), inPlace.data(), half.data(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(inPlace[i].re, win[i].re);
    EXPECT_EQ(inPlace[i].im, win[i].im);
  }
  // A window without a place for the windowed copy loads the plain values only.
  sse_load_short_to_complex_win(re.data(), nullptr, out.data(), nullptr, half.data(), 9);
  // Sample 8 is 100 * 8 + 1 = 801; a window applied by mistake would give 400.5.
  EXPECT_EQ(out[8].re, 801.0);
  EXPECT_EQ(out[8].im, 0.0);
}

TEST(SimdLoad, VectorAndScalarPathsAgreeOnRandomInput) {
  if (!simd_paths::HasAVX2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(Seed());
  for (int round = 0; round < 40; ++round) {
    const int n = static_cast<int>(rng() % 70);
    // One element more than n keeps the arrays non-empty when n is 0.
    std::vector<short> re(n + 1), im(n + 1);
    std::vector<double> w(n + 1);
    for (int i = 0; i <= n; ++i) {
      re[i] = static_cast<short>(rng());
      im[i] = static_cast<short>(rng());
      // Scales a 32-bit random number to the range from 0 up to but not including 1, then to -1 up
      // to but not including 1, so the window has both signs.
      w[i] = std::ldexp(static_cast<double>(rng()), -32) * 2.0 - 1.0;
    }
    // The periods 2 and 3 here and 4 in the alignment choice below bring up each mix of imaginary
    // part, window and alignment within twelve rounds.
    const bool withIm = round % 2, withWin = round % 3 != 0;
    // The plain copy on a 32-byte boundary and off it: the two store paths.
    std::vector<tagComplex> space(n + 3), aw(n + 1), b(n + 1), bw(n + 1);
    tagComplex* a = space.data();
    // Moves on by one element when the alignment is not the one wanted: of four rounds, the first
    // two ask for a 32-byte boundary and the last two for none. The n + 3 elements of space leave
    // room for the shift.
    if ((reinterpret_cast<uintptr_t>(a) % 32 == 0) != (round % 4 < 2)) ++a;
    simd_paths::LoadVector(re.data(), withIm ? im.data() : nullptr, a, aw.data(), withWin ? w.data() : nullptr, n);
    simd_paths::LoadScalar(re.data(), withIm ? im.data() : nullptr, b.data(), bw.data(), withWin ? w.data() : nullptr, n);
    ASSERT_EQ(std::memcmp(a, b.data(), sizeof(tagComplex) * n), 0) << "n=" << n;
    // Without a window the second output must be a copy of the first, so this comparison has a
    // meaning in both cases.
    ASSERT_EQ(std::memcmp(aw.data(), bw.data(), sizeof(tagComplex) * n), 0) << "n=" << n;
  }
}

// Takes the windowed scalar load with a constant window as the reference and holds the three
// scaled loaders to it. The reference itself is loaded in place, with one array as both outputs.
TEST(SimdLoad, ScaledLoadIsTheWindowedLoadWithAnEvenWindow) {
  std::mt19937 rng(Seed());
  for (int round = 0; round < 40; ++round) {
    const int n = static_cast<int>(rng() % 70);
    // Round 0 has no imaginary part, and 0 times -1.0 is -0.0. The bitwise comparison then catches
    // a loader that stores a plain 0.0 there instead of multiplying.
    const double scale = round == 0 ? -1.0 : std::ldexp(static_cast<double>(rng()), -32) * 4.0 - 2.0;
    std::vector<short> re(n + 1), im(n + 1);
    for (int i = 0; i <= n; ++i) {
      re[i] = static_cast<short>(rng());
      im[i] = static_cast<short>(rng());
    }
    const short* imPart = round % 2 ? im.data() : nullptr;
    const std::vector<double> window(n + 1, scale);
    std::vector<tagComplex> expected(n + 1, tagComplex{7, 7});
    simd_paths::LoadScalar(re.data(), imPart, expected.data(), expected.data(), window.data(), n);
    std::vector<std::vector<tagComplex>> got(3, std::vector<tagComplex>(n + 1, tagComplex{7, 7}));
    simd_paths::LoadScaled(re.data(), imPart, got[0].data(), scale, n);
    simd_paths::LoadScaledScalar(re.data(), imPart, got[1].data(), scale, n);
    // Without AVX2 the scalar result stands in for the third one, so the checks below need no
    // special case.
    if (simd_paths::HasAVX2()) simd_paths::LoadScaledVector(re.data(), imPart, got[2].data(), scale, n);
    else got[2] = got[1];
    for (const auto& out : got) {
      ASSERT_EQ(std::memcmp(out.data(), expected.data(), sizeof(tagComplex) * (n + 1)), 0) << "n=" << n;
      EXPECT_EQ(out[size_t(n)].re, 7.0) << "nothing past n";
    }
  }
}

// ---------------------------------------------------------------- arithmetic

TEST(SimdArith, ArrayFamilyKeepsTheOperandOrder) {
  // No b[i] is zero and no a[i] equals its b[i], so quotients stay finite and swapped operands
  // change both differences and quotients. The odd length leaves a remainder after pairs or fours.
  std::vector<double> a(37), b(37), out(37);
  for (int i = 0; i < 37; ++i) {
    a[i] = i + 1;
    b[i] = 2 * i + 3;
  }
  struct Case {
    const char* name;
    std::function<void()> call;
    // Computes the expected value from a and b when it is called, so the inputs must stay
    // unchanged until the loop over the cases is done.
    std::function<double(int)> expected;
  };
  const std::vector<Case> cases = {
      {"add_value", [&] { sse_array_add_value(out.data(), a.data(), 2.5, 37); }, [&](int i) { return a[i] + 2.5; }},
      {"sub_value", [&] { sse_array_sub_value(out.data(), a.data(), 2.5, 37); }, [&](int i) { return a[i] - 2.5; }},
      {"mul_value", [&] { sse_array_mul_value(out.data(), a.data(), 2.5, 37); }, [&](int i) { return a[i] * 2.5; }},
      {"div_value", [&] { sse_array_div_value(out.data(), a.data(), 3.0, 37); }, [&](int i) { return a[i] / 3.0; }},
      {"add_array", [&] { sse_array_add_array(out.data(), a.data(), b.data(), 37); }, [&](int i) { return a[i] + b[i]; }},
      {"sub_array", [&] { sse_array_sub_array(out.data(), a.data(), b.data(), 37); }, [&](int i) { return a[i] - b[i]; }},
      {"mul_array", [&] { sse_array_mul_array(out.data(), a.data(), b.data(), 37); }, [&](int i) { return a[i] * b[i]; }},
      {"div_array", [&] { sse_array_div_array(out.data(), a.data(), b.data(), 37); }, [&](int i) { return a[i] / b[i]; }},
      {"set_value", [&] { sse_array_set_value(out.data(), -4.0, 37); }, [](int) { return -4.0; }},
  };
  for (const auto& c : cases) {
    // Clears the results of the previous case, so a routine that writes nothing cannot pass on old
    // values.
    std::fill(out.begin(), out.end(), 0.0);
    c.call();
    for (int i = 0; i < 37; ++i) ASSERT_EQ(out[i], c.expected(i)) << c.name << " at " << i;
  }
  sse_array_sub_value(a.data(), a.data(), 1.0, 37);  // out may be the input itself
  EXPECT_EQ(a[36], 36.0);
}

// The divisor is a positive zero, so each infinity takes the sign of its numerator, and 0 / 0
// gives a NaN.
TEST(SimdArith, DivisionByZeroGivesInfinitiesSilently) {
  const double in[5] = {1, -1, 0, 2, 3};
  double out[5];
  sse_array_div_value(out, in, 0.0, 5);
  EXPECT_TRUE(std::isinf(out[0]) && out[0] > 0);
  EXPECT_TRUE(std::isinf(out[1]) && out[1] < 0);
  EXPECT_TRUE(std::isnan(out[2]));
}

TEST(SimdArith, ComplexFamilyWorksPartByPart) {
  std::vector<tagComplex> in(20), out(20);
  for (int i = 0; i < 20; ++i) in[i] = tagComplex{static_cast<double>(i), static_cast<double>(-i)};
  sse_complex_add_value(out.data(), in.data(), 1.0, 2.0, 20);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(out[i].re, i + 1.0);
    ASSERT_EQ(out[i].im, -i + 2.0);
  }
  const tagComplex x{1, 2}, y{3, 4};
  tagComplex r{};
  // Part by part this is 1 * 3 and 2 * 4; a true complex product would give -5 + 10i.
  sse_complex_mul_array(&r, &x, &y, 1);
  EXPECT_EQ(r.re, 3.0);
  EXPECT_EQ(r.im, 8.0);
  sse_complex_div_value(&r, &y, 2.0, 8.0, 1);
  EXPECT_EQ(r.re, 1.5);
  EXPECT_EQ(r.im, 0.5);
  sse_complex_sub_array(out.data(), in.data(), in.data(), 20);
  EXPECT_EQ(out[19].re, 0.0);
  // One even and one odd count; the 17 elements leave an untouched one at s[n] in both cases.
  for (int n : {16, 3}) {
    std::vector<tagComplex> s(17, tagComplex{0, 0});
    sse_complex_set_value(s.data(), 5.0, -6.0, n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(s[i].im, -6.0);
    EXPECT_EQ(s[n].re, 0.0);
  }
}

TEST(SimdArith, VectorAndScalarPathsAgreeOnRandomInput) {
  if (!simd_paths::HasAVX()) GTEST_SKIP() << "no AVX on this processor";
  std::mt19937 rng(Seed());
  std::uniform_real_distribution<double> dist(-1e3, 1e3);
  const simd_paths::ArithOp ops[] = {simd_paths::ArithOp::Add, simd_paths::ArithOp::Sub, simd_paths::ArithOp::Mul,
                                     simd_paths::ArithOp::Div};
  for (int round = 0; round < 40; ++round) {
    // n counts doubles here, not complex values. It is kept even so that period 2 covers whole
    // pairs of real and imaginary parts.
    const int n = 2 * static_cast<int>(rng() % 50);
    // Two spare elements keep b[0] and b[1] present for period 2 even when n is 0.
    std::vector<double> a(n + 2), b(n + 2), x(n + 2), y(n + 2);
    for (int i = 0; i < n + 2; ++i) {
      a[i] = dist(rng);
      b[i] = dist(rng);
    }
    for (auto op : ops)
      for (int period : {0, 1, 2}) {
        simd_paths::ArithVector(op, x.data(), a.data(), b.data(), period, n);
        simd_paths::ArithScalar(op, y.data(), a.data(), b.data(), period, n);
        ASSERT_EQ(std::memcmp(x.data(), y.data(), sizeof(double) * n), 0) << "n=" << n << " period " << period;
      }
  }
}

// The values 7 must survive all calls; a single element written by any of them would change to
// something else.
TEST(SimdArith, NonPositiveCountsWriteNothing) {
  double out[2] = {7, 7};
  const double in[2] = {1, 1};
  sse_array_add_value(out, in, 1.0, 0);
  sse_array_add_array(out, in, in, -3);
  sse_array_set_value(out, 0.0, -1);
  tagComplex c{7, 7};
  sse_complex_set_value(&c, 0, 0, 0);
  sse_complex_add_value(&c, &c, 1, 1, -2);
  EXPECT_EQ(out[0], 7.0);
  EXPECT_EQ(c.re, 7.0);
}

}  // namespace
