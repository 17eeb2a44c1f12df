/*
 * Computes power, energy profile, dB values, angles and a polygon mask from the range-Doppler maps
 * of a frame. The power maps come first: the profile, dB and angle steps read them instead of
 * squaring the samples again, and the angle step returns to the complex maps only for the cells it
 * has selected. Row helpers take the number of cells a four-wide routine has finished and complete
 * the row in a scalar loop. The matrices belong to the caller and must already have their shapes,
 * since nothing here resizes or bounds-checks them.
 */
#include "procyra/processing/DetectionMaps.h"

#include "commora/PolygonUtil.h"
#include "procyra/dsp/SimdPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// No bounds check: r and c must lie inside the matrix. Callers also take the address of the first
// cell of a row and step along it, which relies on dense row-major storage.
inline tagComplex& At(CComplexMat& m, int r, int c) { return m.GetData()[size_t(r) * m.GetCols() + c]; }
inline const tagComplex& At(const CComplexMat& m, int r, int c) { return m.GetData()[size_t(r) * m.GetCols() + c]; }

void ZeroColumns(CComplexMat* m, tagDETECT_COLUMNS cols) {
  for (int r = 0; r < m->GetRows(); ++r)
    for (int c = cols.first; c <= cols.last; ++c) At(*m, r, c) = tagComplex{0.0, 0.0};
}

// Phase of a cross product. Any product that is not (numerically) zero has
// a phase, including a purely real or purely imaginary one.
double PhaseOf(tagComplex q) {
  // NaN in both parts fails both comparisons and gives phase 0.
  if (std::fabs(q.re) > 1e-16 || std::fabs(q.im) > 1e-16) return std::atan2(q.im, q.re);
  return 0.0;
}

// zA times the pair's reference sample of channel B.
tagComplex CrossProduct(tagComplex a, tagComplex b, int invert) {
  tagComplex conjB{b.re, -b.im};
  // Negating both parts turns the product by half a circle: a = b = 1 gives -1 instead of 1.
  if (invert) conjB = tagComplex{-conjB.re, -conjB.im};
  return tagComplex{a.re * conjB.re - a.im * conjB.im, a.re * conjB.im + a.im * conjB.re};
}

}  // namespace

void CRealMap::Init(int rows, int cols, double value) {
  // Negative sizes become 0 before the product, since converted to size_t they would ask for a
  // huge allocation.
  m_rows = std::max(rows, 0);
  m_cols = std::max(cols, 0);
  m_cells.assign(size_t(m_rows) * size_t(m_cols), value);
}

double DetectMaps_AngleOfPhase(double phase, double k) {
  if (k == 0.0) return 0.0;
  // The limits are -1/|k| and 1/|k|; min and max put them in order for a negative k too, as
  // std::clamp requires. With k = 0.5 a phase of 3 is limited to 2, and asin(1) gives pi/2 where
  // asin(1.5) would be NaN.
  const double lo = std::min(std::sin(-kHalfPi) / k, std::sin(kHalfPi) / k);
  const double hi = std::max(std::sin(-kHalfPi) / k, std::sin(kHalfPi) / k);
  return std::asin(std::clamp(phase, lo, hi) * k);
}

double DetectMaps_PairPhase(tagComplex a, tagComplex b, int invert) { return PhaseOf(CrossProduct(a, b, invert)); }

namespace {

#if VRX_SIMD_X86
// The cell loops run four cells per step where the processor has AVX2 and
// leave the rest to the scalar loops after them. Every lane does the
// scalar loop's operations in its order, so both give the same bits.

VRX_TARGET_AVX2 int PowerBulk(const tagComplex* z, double* p, int n) {
  // Returns how many cells were done, a multiple of four, so that the caller's scalar loop can go
  // on from there. Each 256-bit load holds two complex cells.
  int c = 0;
  for (; c + 4 <= n; c += 4) {
    const __m256d a = _mm256_loadu_pd(&z[c].re), b = _mm256_loadu_pd(&z[c + 2].re);
    const __m256d power = _mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));  // cells 0 2 1 3
    // The horizontal add works within 128-bit halves and leaves the cells in the order 0 2 1 3;
    // selector 0xD8 swaps the middle two back.
    _mm256_storeu_pd(p + c, _mm256_permute4x64_pd(power, 0xD8));
  }
  return c;
}

VRX_TARGET_AVX2 int ProfileBulk(const double* p, double* m, double* sum, int n, bool firstChannel) {
  const __m256d one = _mm256_set1_pd(1.0);
  int c = 0;
  for (; c + 4 <= n; c += 4) {
    const __m256d power = _mm256_loadu_pd(p + c);
    // The comparison yields all ones or all zeros per lane, so the AND keeps the power or gives 0.
    // It is an ordered comparison: NaN fails it, as it does in the scalar loop.
    const __m256d v = _mm256_and_pd(_mm256_cmp_pd(power, one, _CMP_GE_OQ), power);
    _mm256_storeu_pd(m + c, firstChannel ? v : _mm256_max_pd(v, _mm256_loadu_pd(m + c)));
    _mm256_storeu_pd(sum + c, _mm256_add_pd(_mm256_loadu_pd(sum + c), v));
  }
  return c;
}

VRX_TARGET_AVX2 int StrongestBulk(const double* pa, const double* pb, double threshold, double r, double* best,
                                  double* row, int n) {
  const __m256d limit = _mm256_set1_pd(threshold), two = _mm256_set1_pd(2.0), at = _mm256_set1_pd(r);
  int c = 0;
  for (; c + 4 <= n; c += 4) {
    const __m256d mean = _mm256_div_pd(_mm256_add_pd(_mm256_loadu_pd(pa + c), _mm256_loadu_pd(pb + c)), two);
    const __m256d old = _mm256_loadu_pd(best + c);
    // Strictly greater than the old best, so a tie keeps the earlier row; NaN fails both tests.
    // The row number is stored as a double so that this one mask of 64-bit lanes can select both
    // best and row.
    const __m256d take = _mm256_and_pd(_mm256_cmp_pd(mean, limit, _CMP_GE_OQ), _mm256_cmp_pd(mean, old, _CMP_GT_OQ));
    _mm256_storeu_pd(best + c, _mm256_blendv_pd(old, mean, take));
    _mm256_storeu_pd(row + c, _mm256_blendv_pd(_mm256_loadu_pd(row + c), at, take));
  }
  return c;
}

VRX_TARGET_AVX2 size_t MagnitudeBulk(const tagComplex* z, tagComplex* sum, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = _mm256_loadu_pd(&z[i].re), b = _mm256_loadu_pd(&z[i + 2].re);
    // Both in the cell order 0 2 1 3: no shuffle back is needed.
    const __m256d magnitude = _mm256_sqrt_pd(_mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)));
    const __m256d lo = _mm256_loadu_pd(&sum[i].re), hi = _mm256_loadu_pd(&sum[i + 2].re);
    // Unpacking the low halves gathers the four real parts in the order 0 2 1 3, the same order
    // the magnitudes are in, so the lanes match.
    const __m256d total = _mm256_add_pd(_mm256_unpacklo_pd(lo, hi), magnitude);
    // Into the real parts; the imaginary parts are written back as read.
    _mm256_storeu_pd(&sum[i].re, _mm256_blend_pd(lo, _mm256_unpacklo_pd(total, total), 0x5));
    // Blend mask 0x5 takes lanes 0 and 2, the real parts, from the totals and leaves lanes 1 and 3
    // as loaded.
    _mm256_storeu_pd(&sum[i + 2].re, _mm256_blend_pd(hi, _mm256_unpackhi_pd(total, total), 0x5));
  }
  return i;
}
#endif

void PowerRow(const tagComplex* z, double* p, int n, bool vector) {
  int c = 0;
#if VRX_SIMD_X86
  if (vector) c = PowerBulk(z, p, n);
#endif
  // Goes on where the vector step stopped: of 11 cells it does the last 3, or all 11 when c is
  // still 0.
  for (; c < n; ++c) p[c] = z[c].re * z[c].re + z[c].im * z[c].im;
}

// One row of one channel of the profile. Cells below power 1 add nothing
// (adding 0 changes no sum). The first channel writes the maxima outright:
// the maximum of 0 and a value that is 0 or at least 1 is that value.
void ProfileRow(const double* p, double* m, double* sum, int n, bool firstChannel, bool vector) {
  int c = 0;
#if VRX_SIMD_X86
  if (vector) c = ProfileBulk(p, m, sum, n, firstChannel);
#endif
  for (; c < n; ++c) {
    const double v = p[c] >= 1.0 ? p[c] : 0.0;
    // For the first channel the old content of m is not read, so callers need not clear the maxima
    // beforehand.
    m[c] = firstChannel ? v : std::max(m[c], v);
    sum[c] += v;
  }
}

// One row of the strongest-cell search of a pair: best and row keep, per
// column, the largest two-channel mean power of at least the threshold and
// the first row that has it.
void StrongestRow(const double* pa, const double* pb, double threshold, double r, double* best, double* row, int n,
                  bool vector) {
  int c = 0;
#if VRX_SIMD_X86
  if (vector) c = StrongestBulk(pa, pb, threshold, r, best, row, n);
#endif
  for (; c < n; ++c) {
    const double mean = (pa[c] + pb[c]) / 2.0;
    // best starts at 0, so a column of zero power selects no row even with a threshold of 0.
    if (mean >= threshold && mean > best[c]) {
      best[c] = mean;
      row[c] = r;
    }
  }
}

// The sums run in a dense row: the interleaved profile row would cost a
// load and a store of every sum per row.
void FinishProfile(const std::vector<double>& sum, int channels, tagDETECT_COLUMNS cols, CRealMap* maxPower,
                   CComplexMat* profile) {
  ZeroColumns(profile, cols);
  // Without a paired channel no ProfileRow has run, so the maxima still hold old values and are
  // cleared here; returning also avoids a division by zero.
  if (channels < 1) {
    for (int r = 0; r < maxPower->GetRows(); ++r)
      for (int c = cols.first; c <= cols.last; ++c) maxPower->At(r, c) = 0.0;
    return;
  }
  tagComplex* out = &At(*profile, 0, 0);
  for (int c = cols.first; c <= cols.last; ++c) {
    // sum counts from the first column of the range while out is indexed by the absolute column.
    // The divisor is the number of channels, not of cells: a sum of 200 over 2 channels gives 100,
    // or 20 dB. A sum of 2 over 4 channels gives 0.5, which is written as 0 rather than a negative
    // dB value.
    const double ratio = sum[size_t(c - cols.first)] / channels;
    out[c].re = ratio >= 1.0 ? 10.0 * std::log10(ratio) : 0.0;
  }
}

}  // namespace

void DetectMaps_Power(const CComplexMat* maps, const uint8_t* use, int count, tagDETECT_COLUMNS cols,
                      CRealMap* power, CComplexMat* mean) {
  int used = 0;
  for (int ch = 0; ch < count; ++ch) used += !use || use[ch];
  const int first = cols.first, n = cols.last - cols.first + 1;
  // Returns before mean is touched, so its old content stays.
  if (n <= 0 || count <= 0) return;
  // The row count of the first power map serves for the other channels as well, so they must share
  // its shape.
  const int rows = power[0].GetRows();
  const bool vector = simd_paths::HasAVX2();
  for (int ch = 0; ch < count; ++ch) {
    if (use && !use[ch]) continue;
    for (int r = 0; r < rows; ++r) PowerRow(&At(maps[ch], r, first), power[ch].Row(r) + first, n, vector);
  }
  if (!mean) return;
  // Two used channels with powers 4 and 8 give 12 x 0.5 = 6. With no used channel the scale is 1
  // and the mean stays 0.
  const double scale = used > 1 ? 1.0 / used : 1.0;
  for (int r = 0; r < mean->GetRows(); ++r) {
    tagComplex* m = &At(*mean, r, first);
    for (int c = 0; c < n; ++c) m[c] = tagComplex{0.0, 0.0};
    for (int ch = 0; ch < count; ++ch) {
      if (use && !use[ch]) continue;
      const double* p = power[ch].Row(r) + first;
      for (int c = 0; c < n; ++c) m[c].re += p[c];
    }
    for (int c = 0; c < n; ++c) m[c].re *= scale;
  }
}

void DetectMaps_Profile(const CRealMap* power, const uint8_t* paired, int count, tagDETECT_COLUMNS cols,
                        CRealMap* maxPower, CComplexMat* profile, std::vector<double>* sums) {
  const int rows = maxPower->GetRows(), first = cols.first, width = cols.last - cols.first + 1;
  std::vector<double> own;
  std::vector<double>& sum = sums ? *sums : own;
  // Sets the sums to 0 while keeping the capacity of a buffer passed in by the caller.
  sum.assign(size_t(std::max(width, 0)), 0.0);
  const bool vector = simd_paths::HasAVX2();
  int n = 0;
  for (int ch = 0; ch < count && width > 0; ++ch) {
    if (!paired[ch]) continue;
    ++n;
    // Channel after channel and row after row: floating-point sums depend on their order, and
    // DetectMaps_PowerAndProfile adds in the same order to reach identical results.
    for (int r = 0; r < rows; ++r)
      ProfileRow(power[ch].Row(r) + first, maxPower->Row(r) + first, sum.data(), width, n == 1, vector);
  }
  FinishProfile(sum, n, cols, maxPower, profile);
}

void DetectMaps_PowerAndProfile(const CComplexMat* maps, const uint8_t* use, const uint8_t* paired, int count,
                                tagDETECT_COLUMNS cols, CRealMap* power, CRealMap* maxPower, CComplexMat* profile,
                                std::vector<double>* sums) {
  const int rows = maxPower->GetRows(), first = cols.first, width = cols.last - cols.first + 1;
  std::vector<double> own;
  std::vector<double>& sum = sums ? *sums : own;
  sum.assign(size_t(std::max(width, 0)), 0.0);
  const bool vector = simd_paths::HasAVX2();
  int n = 0;
  // Row by row, so the profile reads each power row while it is in cache.
  for (int ch = 0; ch < count && width > 0; ++ch) {
    const bool powered = !use || use[ch];
    // A paired channel that is not powered still enters the profile, with whatever its power map
    // already holds.
    if (!powered && !paired[ch]) continue;
    // Counted before the rows run, so n == 1 marks the first paired channel, which overwrites the
    // maxima. Channels that are only powered do not count.
    n += paired[ch] ? 1 : 0;
    for (int r = 0; r < rows; ++r) {
      double* p = power[ch].Row(r) + first;
      if (powered) PowerRow(&At(maps[ch], r, first), p, width, vector);
      if (paired[ch]) ProfileRow(p, maxPower->Row(r) + first, sum.data(), width, n == 1, vector);
    }
  }
  FinishProfile(sum, n, cols, maxPower, profile);
}

void DetectMaps_AddMagnitudes(const tagComplex* z, tagComplex* sum, size_t n) {
  size_t i = 0;
#if VRX_SIMD_X86
  if (simd_paths::HasAVX2()) i = MagnitudeBulk(z, sum, n);
#endif
  for (; i < n; ++i) sum[i].re += std::sqrt(z[i].re * z[i].re + z[i].im * z[i].im);
}

void DetectMaps_Db(const CRealMap* power, const uint8_t* paired, int count, tagDETECT_COLUMNS cols, CComplexMat* db) {
  for (int ch = 0; ch < count; ++ch) {
    if (!paired[ch]) continue;
    for (int r = 0; r < power[ch].GetRows(); ++r) {
      const double* p = power[ch].Row(r);
      tagComplex* d = &At(db[ch], r, 0);
      // Power 100 becomes 20 dB; below 1, or for NaN, the cell becomes 0, so no logarithm is
      // negative or undefined.
      for (int c = cols.first; c <= cols.last; ++c) d[c] = tagComplex{p[c] >= 1.0 ? 10.0 * std::log10(p[c]) : 0.0, 0.0};
    }
  }
}

void DetectMaps_AngleByStrongestCell(const std::vector<tagMOD_ANGLE_PAIR>& pairs, const CRealMap* power,
                                     const CComplexMat* maps, int count, tagDETECT_COLUMNS cols,
                                     double linearThreshold, CComplexMat* out, tagDETECT_ANGLE_SCRATCH* scratch) {
  // Done before the early return and the pair loop, so an empty pair list leaves angles of 0
  // rather than those of the last frame.
  ZeroColumns(out, cols);
  if (count <= 0 || cols.first > cols.last) return;
  const int rows = power[0].GetRows(), n = cols.last - cols.first + 1;
  std::vector<double>& best = scratch->best;
  std::vector<double>& bestRow = scratch->row;
  best.resize(static_cast<size_t>(n));
  bestRow.resize(static_cast<size_t>(n));
  const bool vector = simd_paths::HasAVX2();
  bool havePair = false;
  // Lives outside the pair loop on purpose: a pair whose first column has no strong cell falls
  // back on the product left by the pair before it.
  tagComplex q{0.0, 0.0};  // the cross product of the sample pair selected last
  for (const tagMOD_ANGLE_PAIR& pair : pairs) {
    const int a = pair.channelA >= 0 && pair.channelA < count ? pair.channelA : 0;
    // An invalid channel B falls back to A, which compares the channel with itself: the phase
    // difference is 0, or half a circle when inverted.
    const int b = pair.channelB >= 0 && pair.channelB < count ? pair.channelB : a;
    // The strongest qualifying row of every column, rows in ascending order
    // (scanned row by row for the cache).
    std::fill(best.begin(), best.end(), 0.0);
    std::fill(bestRow.begin(), bestRow.end(), -1.0);
    for (int r = 0; r < rows; ++r)
      StrongestRow(power[a].Row(r) + cols.first, power[b].Row(r) + cols.first, linearThreshold, r, best.data(),
                   bestRow.data(), n, vector);
    double angle = 0.0;
    for (int c = 0; c < n; ++c) {
      const int row = int(bestRow[size_t(c)]), col = cols.first + c;
      if (row >= 0) {
        // The inversion is already part of the stored product, so a later pair that reuses q
        // applies only its own coefficient.
        q = CrossProduct(At(maps[a], row, col), At(maps[b], row, col), pair.invert);
        angle = DetectMaps_AngleOfPhase(PhaseOf(q), pair.coefficient);
        havePair = true;
      } else if (c == 0) {
        // The pair selected last may come from an earlier pair.
        angle = havePair ? DetectMaps_AngleOfPhase(PhaseOf(q), pair.coefficient) : 0.0;
      }
      // A column without a row repeats the angle of the column to its left, because angle keeps
      // its value through the loop.
      At(*out, 0, col).re = angle;
    }
  }
}

uint64_t RadarProcess_PackBoundPoint(int32_t x, int32_t y) {
  // Both values go through uint32_t before widening; otherwise the sign extension of a negative x
  // would overwrite y. For x = -1 and y = 2 the result is 0x00000002FFFFFFFF.
  return (uint64_t{static_cast<uint32_t>(y)} << 32) | static_cast<uint32_t>(x);
}

CPtrListCtrl* DetectMaps_NewBoundPolygon(const void* points, int count) {
  if (!points || count < 3) return nullptr;
  auto* polygon = new CPtrListCtrl();
  const auto* words = static_cast<const unsigned char*>(points);
  for (int i = 0; i < count; ++i) {
    int32_t xy[2];
    // Copied byte by byte because the caller's array need not be aligned for int32_t. It must hold
    // 8 bytes per point.
    std::memcpy(xy, words + size_t(i) * 8, sizeof(xy));
    polygon->AddU64(RadarProcess_PackBoundPoint(xy[0], xy[1]));
  }
  return polygon;
}

void DetectMaps_ClearBounds(CPtrListCtrl* bounds) {
  // Polygons are deleted while the list still holds their pointers; pointers to them kept
  // elsewhere are invalid afterwards.
  for (int i = 0; i < bounds->GetCount(); ++i) delete static_cast<CPtrListCtrl*>(bounds->GetAt(i));
  bounds->DeleteAll();
}

void DetectMaps_BuildBoundMask(const CPtrCtrl* bounds, int rows, int cols, int lateralOffset, int scale,
                               std::vector<uint8_t>* mask) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  scale = std::max(scale, 1);
  int polygons = 0;
  for (int i = 0; bounds && i < bounds->GetCount(); ++i) {
    auto* polygon = static_cast<const CPtrCtrl*>(bounds->GetAt(i));
    // Counted in a pass of its own because the starting value of the mask depends on whether there
    // is a usable polygon at all.
    if (polygon && polygon->GetCount() >= 3) ++polygons;
  }
  mask->assign(size_t(rows) * cols, polygons == 0 ? 1 : 0);
  if (polygons == 0) return;
  std::vector<tagPOLYGON_POINT> points;
  for (int i = 0; i < bounds->GetCount(); ++i) {
    auto* polygon = static_cast<const CPtrCtrl*>(bounds->GetAt(i));
    if (!polygon || polygon->GetCount() < 3) continue;
    points.clear();
    for (int p = 0; p < polygon->GetCount(); ++p) {
      const uint64_t packed = polygon->GetU64(p);
      const int64_t forward = static_cast<int32_t>(packed & 0xFFFFFFFFu) / scale;
      // Division truncates towards zero, and the sum is formed in 64 bits so that a large offset
      // cannot overflow. Lateral -25 with scale 10 and offset 8 gives -2 + 8 = 6.
      const int64_t lateral = static_cast<int32_t>(packed >> 32) / scale + int64_t{lateralOffset};
      // The upper limits are rows and cols, one past the last cell, so a polygon that reaches
      // beyond the map still takes in its last row and column.
      points.push_back(tagPOLYGON_POINT{static_cast<int32_t>(std::clamp<int64_t>(forward, 0, rows)),
                                        static_cast<int32_t>(std::clamp<int64_t>(lateral, 0, cols))});
    }
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        uint8_t& cell = (*mask)[size_t(row) * cols + col];
        // The mask is the union of the polygons: a cell set by an earlier one skips the costlier
        // test.
        if (!cell && IsPointInPolygonSides(row, col, points.data(), static_cast<int>(points.size())) >= 0) cell = 1;
      }
  }
}
