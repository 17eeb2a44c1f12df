// The "over" blend: exact against the formula in real numbers, and the
// eight-at-a-time rows equal to one pixel at a time.
#include "scoutra/ObjectSectorBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The formula as written, in long double, truncated.
uint32_t Reference(uint32_t dst, uint32_t src, uint32_t k) {
  const long double sa = k / 255.0L, da = (dst >> 24) / 255.0L;
  const long double oa = 1 - (1 - da) * (1 - sa);
  if (oa == 0) return dst;
  uint32_t out = static_cast<uint32_t>(std::floor(oa * 255 + 1e-12L)) << 24;
  for (int shift : {16, 8, 0}) {
    const long double v = ((dst >> shift) & 0xFF) * (1 - sa) * da / oa + ((src >> shift) & 0xFF) * sa / oa;
    out |= static_cast<uint32_t>(std::floor(v + 1e-12L)) << shift;
  }
  return out;
}

}  // namespace

TEST(SectorBlend, FollowsTheOverFormula) {
  struct Case {
    uint32_t dst, src, k, expected;
  } cases[] = {
      {0xA0456174, 0xFFFFFFFF, 222, 0xF2EFF1F3},  // a fresh white marker over the gate shading
      {0xA0456174, 0xFFFFFFFF, 110, 0xC8AAB7C0},  // the same marker 1000 ms later
      {0xFF2A323C, 0xFFFCB0FD, 255, 0xFFFCB0FD},  // full coverage replaces
      {0xFF2A323C, 0xFFFCB0FD, 0, 0xFF2A323C},    // none leaves it
      {0x00000000, 0xFFFFFFFF, 0, 0x00000000},    // both transparent
      {0x00123456, 0x80ABCDEF, 51, 0x33ABCDEF},   // over nothing: the source colour
      {0x7FFFFFFF, 0xFFFFFFFF, 77, 0xA5FFFFFF},   // a colour over itself stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SectorBlendOver(c.dst, c.src, c.k), c.expected) << std::hex << c.dst << " " << c.src << " " << c.k;
    EXPECT_EQ(Reference(c.dst, c.src, c.k), c.expected) << std::hex << c.dst << " " << c.src << " " << c.k;
  }
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t dst = random(), src = random(), k = random() & 0xFF;
    ASSERT_EQ(SectorBlendOver(dst, src, k), Reference(dst, src, k)) << std::hex << dst << " " << src << " " << k;
  }
}

TEST(SectorBlend, EightAtATimeEqualsOneAtATime) {
  if (!sector_blend_paths::HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  // Every source alpha with every destination alpha, then random rows of
  // every length up to 37 (the last pixels of a row go their own way).
  std::vector<uint32_t> dst, src;
  std::vector<uint8_t> coverage, gate;
  for (uint32_t k = 0; k < 256; ++k)
    for (uint32_t d = 0; d < 256; ++d) {
      dst.push_back(d << 24 | (random() & 0xFFFFFF));
      src.push_back(k << 24 | (random() & 0xFFFFFF));
      coverage.push_back(static_cast<uint8_t>(k));
      gate.push_back(random() % 8 ? 1 : 0);
    }
  auto check = [&](int count, int alpha) {
    std::vector<uint32_t> a(dst.begin(), dst.begin() + count), b = a, c = a, e = a;
    sector_blend_paths::CoverageRowScalar(a.data(), src[0], coverage.data(), gate.data(), count);
    sector_blend_paths::CoverageRowAvx2(b.data(), src[0], coverage.data(), gate.data(), count);
    ASSERT_EQ(a, b) << "coverage, count " << count << " seed " << seed;
    sector_blend_paths::ImageRowScalar(c.data(), src.data(), alpha, gate.data(), count);
    sector_blend_paths::ImageRowAvx2(e.data(), src.data(), alpha, gate.data(), count);
    ASSERT_EQ(c, e) << "image, count " << count << " alpha " << alpha << " seed " << seed;
  };
  check(int(dst.size()), 223);
  check(int(dst.size()), 255);
  for (int count = 1; count <= 37; ++count) {
    for (size_t i = 0; i < size_t(count); ++i) {
      dst[i] = random();
      src[i] = random();
      coverage[i] = static_cast<uint8_t>(random());
    }
    check(count, static_cast<int>(random() & 0xFF));
  }
}
