/*
 * Blends one pixel, a run of coverage bytes or a row of image pixels over a destination row in
 * plain integer arithmetic, with an AVX2 form that handles eight pixels per step. The two public
 * row functions at the end pick a path by HasAvx2 for each call and pass their arguments on
 * unchanged. SectorBlendOver is the reference the vector code has to match bit for bit, so a
 * change to its rounding or its early return needs the same change in Over8 and Channel. Beyond
 * the cached processor check there is no shared state.
 */
#include "scoutra/ObjectSectorBlend.h"

#include "commora/CpuId.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VRX_SECTOR_X86 1
#else
#define VRX_SECTOR_X86 0
#endif

uint32_t SectorBlendOver(uint32_t dst, uint32_t src, uint32_t k) {
  // The clamp keeps 255 - k from wrapping and n at 255 x 255 = 65025 or less, so a channel sum
  // stays below 2^24 and fits 32 bits.
  k = std::min(k, 255u);
  const uint32_t d = dst >> 24;
  // Example: dst 0xA0456174 under white with k = 222 gives keep = 33 x 160 = 5280, take = 56610
  // and n = 61890. The alpha is 61890 / 255 = 242 and the red channel (69 x 5280 + 255 x 56610) /
  // 61890 = 239, both truncated.
  const uint32_t keep = (255 - k) * d, take = 255 * k, n = keep + take;
  if (k == 0 || n == 0) return dst;  // what the formula gives for k = 0
  auto channel = [&](int shift) {
    return (((dst >> shift) & 0xFFu) * keep + ((src >> shift) & 0xFFu) * take) / n << shift;
  };
  return (n / 255) << 24 | channel(16) | channel(8) | channel(0);
}

namespace sector_blend_paths {

// The gate is a plain yes or no: its value does not scale the coverage.
void CoverageRowScalar(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate, int count) {
  for (int i = 0; i < count; ++i)
    if (coverage[i] && gate[i]) dst[i] = SectorBlendOver(dst[i], colour, coverage[i]);
}

void ImageRowScalar(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate, int count) {
  // With both alphas at 255 the shift by 8 gives k = 65025 >> 8 = 254, not 255, and a source alpha
  // of 1 gives 0, which leaves the pixel alone. ImageEight has to keep this same rounding.
  alpha = std::min(alpha, 255u);
  for (int i = 0; i < count; ++i)
    if ((src[i] >> 24) && gate[i]) dst[i] = SectorBlendOver(dst[i], src[i], ((src[i] >> 24) * alpha) >> 8);
}

#if VRX_SECTOR_X86

bool HasAvx2() {
  // A function-local static, so the processor is asked once and first calls from several threads
  // are serialised by the language.
  static const bool avx2 = CPUID().IsAVX2();
  return avx2;
}

namespace {

// Lets single functions use AVX2 while the rest of the program is built for the baseline
// processor; such a function may run only after HasAvx2 returned true.
#define VRX_TARGET_AVX2 __attribute__((target("avx2")))

// One colour channel of eight pixels, shifted into place: x / n, with x =
// dst keep + src take, all in floats. Each product and x stay below 2^24
// and are exact; x / n lies at least 1 / n below the next integer, more
// than a float's step there, so the rounded quotient truncates to the
// exact one.
template <int Shift>
[[gnu::always_inline]] VRX_TARGET_AVX2 inline __m256i Channel(__m256i dst, __m256i src, __m256 keep, __m256 take,
                                                              __m256 n) {
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256 dc = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dst, Shift), c255));
  const __m256 sc = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(src, Shift), c255));
  const __m256 x = _mm256_add_ps(_mm256_mul_ps(dc, keep), _mm256_mul_ps(sc, take));
  return _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_div_ps(x, n)), Shift);
}

// Eight pixels at once.
[[gnu::always_inline]] VRX_TARGET_AVX2 inline __m256i Over8(__m256i dst, __m256i src, __m256i k, __m256i gate) {
  const __m256i c255 = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
  const __m256 keep =
      _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(c255, k)), _mm256_cvtepi32_ps(_mm256_srli_epi32(dst, 24)));
  // k x 256 - k is 255 k, without a multiplication.
  const __m256 take = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_slli_epi32(k, 8), k));
  const __m256 nf = _mm256_add_ps(keep, take);
  // nf is a whole number of at most 65025, so this conversion is exact. The product with 32897
  // below then stays under 2^32, and for 65025 the shift by 23 gives 255.
  const __m256i n = _mm256_cvttps_epi32(nf);
  // Lanes with n = 0 divide by zero; they keep dst below.
  // n / 255 for n up to 255^2.
  __m256i out = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(n, _mm256_set1_epi32(32897)), 23), 24);
  // Each channel comes back as 0..255 already in its own byte, so OR joins them without carries.
  out = _mm256_or_si256(out, Channel<16>(dst, src, keep, take, nf));
  out = _mm256_or_si256(out, Channel<8>(dst, src, keep, take, nf));
  out = _mm256_or_si256(out, Channel<0>(dst, src, keep, take, nf));
  // Each compare fills a lane with all ones or all zeros, so the byte-wise blend below takes whole
  // pixels from dst or from out.
  const __m256i drop = _mm256_or_si256(_mm256_cmpeq_epi32(gate, zero),
                                       _mm256_or_si256(_mm256_cmpeq_epi32(n, zero), _mm256_cmpeq_epi32(k, zero)));
  return _mm256_blendv_epi8(out, dst, drop);
}

[[gnu::always_inline]] VRX_TARGET_AVX2 inline __m256i Bytes8(const uint8_t* p) {
  // Reads exactly eight bytes, whatever the row's length, which is why short remainders are copied
  // into padded arrays first.
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

VRX_TARGET_AVX2 void CoverageEight(uint32_t* dst, __m256i colour, const uint8_t* coverage, const uint8_t* gate) {
  uint64_t any;
  std::memcpy(&any, coverage, 8);
  if (!any) return;  // most of a trail's row is empty
  auto* p = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(p, Over8(_mm256_loadu_si256(p), colour, Bytes8(coverage), Bytes8(gate)));
}

VRX_TARGET_AVX2 void ImageEight(uint32_t* dst, const uint32_t* src, __m256i alpha, const uint8_t* gate) {
  auto* p = reinterpret_cast<__m256i*>(dst);
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(s, 24), alpha), 8);
  // Also taken when alpha is 0, since k is then 0 in all eight lanes.
  if (_mm256_testz_si256(k, k)) return;  // a round image's corners
  _mm256_storeu_si256(p, Over8(_mm256_loadu_si256(p), s, k, Bytes8(gate)));
}

}  // namespace

// A row's last pixels (fewer than eight) go through a padded copy.
VRX_TARGET_AVX2 void CoverageRowAvx2(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate,
                                     int count) {
  const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
  int i = 0;
  for (; i + 8 <= count; i += 8)
    CoverageEight(dst + i, c, coverage + i, gate + i);
  // For count = 37 the loop does 32 pixels and 5 remain. The padding has coverage 0, so its lanes
  // change nothing, and only the 5 real pixels are copied back: memory past the row's end is
  // neither read nor written.
  if (i < count) {
    uint32_t d[8] = {};
    uint8_t v[8] = {}, g[8] = {};
    const size_t rest = static_cast<size_t>(count - i);
    std::memcpy(d, dst + i, rest * 4);
    std::memcpy(v, coverage + i, rest);
    std::memcpy(g, gate + i, rest);
    CoverageEight(d, c, v, g);
    std::memcpy(dst + i, d, rest * 4);
  }
}

VRX_TARGET_AVX2 void ImageRowAvx2(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate,
                                  int count) {
  const __m256i a = _mm256_set1_epi32(static_cast<int>(std::min(alpha, 255u)));
  int i = 0;
  for (; i + 8 <= count; i += 8)
    ImageEight(dst + i, src + i, a, gate + i);
  if (i < count) {
    // Zeroed source pixels have alpha 0, so the padding lanes get k = 0 and stay as they are.
    uint32_t d[8] = {}, s[8] = {};
    uint8_t g[8] = {};
    const size_t rest = static_cast<size_t>(count - i);
    std::memcpy(d, dst + i, rest * 4);
    std::memcpy(s, src + i, rest * 4);
    std::memcpy(g, gate + i, rest);
    ImageEight(d, s, a, g);
    std::memcpy(dst + i, d, rest * 4);
  }
}

#else

// On other processors the same names exist and forward to the scalar rows, so callers need no
// conditional code.
bool HasAvx2() { return false; }
void CoverageRowAvx2(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate, int count) {
  CoverageRowScalar(dst, colour, coverage, gate, count);
}
void ImageRowAvx2(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate, int count) {
  ImageRowScalar(dst, src, alpha, gate, count);
}

#endif

}  // namespace sector_blend_paths

void SectorBlendCoverageRow(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate, int count) {
  if (sector_blend_paths::HasAvx2())
    sector_blend_paths::CoverageRowAvx2(dst, colour, coverage, gate, count);
  else
    sector_blend_paths::CoverageRowScalar(dst, colour, coverage, gate, count);
}

void SectorBlendImageRow(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate, int count) {
  if (sector_blend_paths::HasAvx2())
    sector_blend_paths::ImageRowAvx2(dst, src, alpha, gate, count);
  else
    sector_blend_paths::ImageRowScalar(dst, src, alpha, gate, count);
}
