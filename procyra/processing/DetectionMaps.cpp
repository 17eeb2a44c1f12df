#include "procyra/processing/DetectionMaps.h"

#include "commora/PolygonUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

inline tagComplex& At(CComplexMat& m, int r, int c) { return m.GetData()[size_t(r) * m.GetCols() + c]; }
inline const tagComplex& At(const CComplexMat& m, int r, int c) { return m.GetData()[size_t(r) * m.GetCols() + c]; }

void ZeroColumns(CComplexMat* m, tagDETECT_COLUMNS cols) {
  for (int r = 0; r < m->GetRows(); ++r)
    for (int c = cols.first; c <= cols.last; ++c) At(*m, r, c) = tagComplex{0.0, 0.0};
}

// Phase of a cross product. Any product that is not (numerically) zero has
// a phase, including a purely real or purely imaginary one.
double PhaseOf(tagComplex q) {
  if (std::fabs(q.re) > 1e-16 || std::fabs(q.im) > 1e-16) return std::atan2(q.im, q.re);
  return 0.0;
}

// zA times the pair's reference sample of channel B.
tagComplex CrossProduct(tagComplex a, tagComplex b, int invert) {
  tagComplex conjB{b.re, -b.im};
  if (invert) conjB = tagComplex{-conjB.re, -conjB.im};
  return tagComplex{a.re * conjB.re - a.im * conjB.im, a.re * conjB.im + a.im * conjB.re};
}

}  // namespace

double DetectMaps_AngleOfPhase(double phase, double k) {
  if (k == 0.0) return 0.0;
  const double lo = std::min(std::sin(-kHalfPi) / k, std::sin(kHalfPi) / k);
  const double hi = std::max(std::sin(-kHalfPi) / k, std::sin(kHalfPi) / k);
  return std::asin(std::clamp(phase, lo, hi) * k);
}

double DetectMaps_PairPhase(tagComplex a, tagComplex b, int invert) { return PhaseOf(CrossProduct(a, b, invert)); }

namespace {

void PowerRow(const tagComplex* z, tagComplex* p, int n) {
  for (int c = 0; c < n; ++c) p[c] = tagComplex{z[c].re * z[c].re + z[c].im * z[c].im, 0.0};
}

// One row of one channel of the profile. Cells below power 1 add nothing
// (branch-free: adding 0 changes no sum). The first channel writes the
// maxima outright: the maximum of 0 and a value that is 0 or at least 1 is
// that value. Imaginary parts are left alone.
void ProfileRow(const tagComplex* p, tagComplex* m, double* sum, int n, bool firstChannel) {
  if (firstChannel)
    for (int c = 0; c < n; ++c) {
      const double v = p[c].re >= 1.0 ? p[c].re : 0.0;
      m[c].re = v;
      sum[c] += v;
    }
  else
    for (int c = 0; c < n; ++c) {
      const double v = p[c].re >= 1.0 ? p[c].re : 0.0;
      m[c].re = std::max(m[c].re, v);
      sum[c] += v;
    }
}

// The sums run in a dense row: the interleaved profile row would cost a
// load and a store of every sum per row.
void FinishProfile(const std::vector<double>& sum, int channels, tagDETECT_COLUMNS cols, CComplexMat* maxPower,
                   CComplexMat* profile) {
  ZeroColumns(profile, cols);
  if (channels < 1) {
    ZeroColumns(maxPower, cols);
    return;
  }
  tagComplex* out = &At(*profile, 0, 0);
  for (int c = cols.first; c <= cols.last; ++c) {
    const double ratio = sum[size_t(c - cols.first)] / channels;
    out[c].re = ratio >= 1.0 ? 10.0 * std::log10(ratio) : 0.0;
  }
}

}  // namespace

void DetectMaps_Power(const CComplexMat* maps, const uint8_t* use, int count, tagDETECT_COLUMNS cols,
                      CComplexMat* power, CComplexMat* mean) {
  int used = 0;
  for (int ch = 0; ch < count; ++ch) used += !use || use[ch];
  const int first = cols.first, n = cols.last - cols.first + 1;
  if (n <= 0 || count <= 0) return;
  const int rows = power[0].GetRows();
  for (int ch = 0; ch < count; ++ch) {
    if (use && !use[ch]) continue;
    for (int r = 0; r < rows; ++r) PowerRow(&At(maps[ch], r, first), &At(power[ch], r, first), n);
  }
  if (!mean) return;
  const double scale = used > 1 ? 1.0 / used : 1.0;
  for (int r = 0; r < mean->GetRows(); ++r) {
    tagComplex* m = &At(*mean, r, first);
    for (int c = 0; c < n; ++c) m[c] = tagComplex{0.0, 0.0};
    for (int ch = 0; ch < count; ++ch) {
      if (use && !use[ch]) continue;
      const tagComplex* p = &At(power[ch], r, first);
      for (int c = 0; c < n; ++c) m[c].re += p[c].re;
    }
    for (int c = 0; c < n; ++c) m[c].re *= scale;
  }
}

void DetectMaps_Profile(const CComplexMat* power, const uint8_t* paired, int count, tagDETECT_COLUMNS cols,
                        CComplexMat* maxPower, CComplexMat* profile) {
  const int rows = maxPower->GetRows(), first = cols.first, width = cols.last - cols.first + 1;
  std::vector<double> sum(size_t(std::max(width, 0)), 0.0);
  int n = 0;
  for (int ch = 0; ch < count && width > 0; ++ch) {
    if (!paired[ch]) continue;
    ++n;
    for (int r = 0; r < rows; ++r)
      ProfileRow(&At(power[ch], r, first), &At(*maxPower, r, first), sum.data(), width, n == 1);
  }
  FinishProfile(sum, n, cols, maxPower, profile);
}

void DetectMaps_PowerAndProfile(const CComplexMat* maps, const uint8_t* use, const uint8_t* paired, int count,
                                tagDETECT_COLUMNS cols, CComplexMat* power, CComplexMat* maxPower,
                                CComplexMat* profile) {
  const int rows = maxPower->GetRows(), first = cols.first, width = cols.last - cols.first + 1;
  std::vector<double> sum(size_t(std::max(width, 0)), 0.0);
  int n = 0;
  // Row by row, so the profile reads each power row while it is in cache.
  for (int ch = 0; ch < count && width > 0; ++ch) {
    const bool powered = !use || use[ch];
    if (!powered && !paired[ch]) continue;
    n += paired[ch] ? 1 : 0;
    for (int r = 0; r < rows; ++r) {
      tagComplex* p = &At(power[ch], r, first);
      if (powered) PowerRow(&At(maps[ch], r, first), p, width);
      if (paired[ch]) ProfileRow(p, &At(*maxPower, r, first), sum.data(), width, n == 1);
    }
  }
  FinishProfile(sum, n, cols, maxPower, profile);
}

void DetectMaps_Db(const CComplexMat* power, const uint8_t* paired, int count, tagDETECT_COLUMNS cols,
                   CComplexMat* db) {
  for (int ch = 0; ch < count; ++ch) {
    if (!paired[ch]) continue;
    for (int r = 0; r < power[ch].GetRows(); ++r) {
      const tagComplex* p = &At(power[ch], r, 0);
      tagComplex* d = &At(db[ch], r, 0);
      for (int c = cols.first; c <= cols.last; ++c)
        d[c] = tagComplex{p[c].re >= 1.0 ? 10.0 * std::log10(p[c].re) : 0.0, 0.0};
    }
  }
}

void DetectMaps_AngleByStrongestCell(const std::vector<tagMOD_ANGLE_PAIR>& pairs, const CComplexMat* power,
                                     const CComplexMat* maps, int count, tagDETECT_COLUMNS cols,
                                     double linearThreshold, CComplexMat* out, tagDETECT_ANGLE_SCRATCH* scratch) {
  ZeroColumns(out, cols);
  if (count <= 0 || cols.first > cols.last) return;
  const int rows = power[0].GetRows(), n = cols.last - cols.first + 1;
  std::vector<double>& best = scratch->best;
  std::vector<int>& bestRow = scratch->row;
  best.resize(static_cast<size_t>(n));
  bestRow.resize(static_cast<size_t>(n));
  bool havePair = false;
  tagComplex q{0.0, 0.0};  // the cross product of the sample pair selected last
  for (const tagMOD_ANGLE_PAIR& pair : pairs) {
    const int a = pair.channelA >= 0 && pair.channelA < count ? pair.channelA : 0;
    const int b = pair.channelB >= 0 && pair.channelB < count ? pair.channelB : a;
    // The strongest qualifying row of every column, rows in ascending order
    // (scanned row by row for the cache).
    std::fill(best.begin(), best.end(), 0.0);
    std::fill(bestRow.begin(), bestRow.end(), -1);
    for (int r = 0; r < rows; ++r) {
      const tagComplex* pa = &At(power[a], r, cols.first);
      const tagComplex* pb = &At(power[b], r, cols.first);
      for (int c = 0; c < n; ++c) {
        const double mean = (pa[c].re + pb[c].re) / 2.0;
        if (mean >= linearThreshold && mean > best[size_t(c)]) {
          best[size_t(c)] = mean;
          bestRow[size_t(c)] = r;
        }
      }
    }
    double angle = 0.0;
    for (int c = 0; c < n; ++c) {
      const int row = bestRow[size_t(c)], col = cols.first + c;
      if (row >= 0) {
        q = CrossProduct(At(maps[a], row, col), At(maps[b], row, col), pair.invert);
        angle = DetectMaps_AngleOfPhase(PhaseOf(q), pair.coefficient);
        havePair = true;
      } else if (c == 0) {
        // The pair selected last may come from an earlier pair.
        angle = havePair ? DetectMaps_AngleOfPhase(PhaseOf(q), pair.coefficient) : 0.0;
      }
      At(*out, 0, col).re = angle;
    }
  }
}

uint64_t RadarProcess_PackBoundPoint(int32_t x, int32_t y) {
  return (uint64_t{static_cast<uint32_t>(y)} << 32) | static_cast<uint32_t>(x);
}

CPtrListCtrl* DetectMaps_NewBoundPolygon(const void* points, int count) {
  if (!points || count < 3) return nullptr;
  auto* polygon = new CPtrListCtrl();
  const auto* words = static_cast<const unsigned char*>(points);
  for (int i = 0; i < count; ++i) {
    int32_t xy[2];
    std::memcpy(xy, words + size_t(i) * 8, sizeof(xy));
    polygon->AddU64(RadarProcess_PackBoundPoint(xy[0], xy[1]));
  }
  return polygon;
}

void DetectMaps_ClearBounds(CPtrListCtrl* bounds) {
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
      const int64_t lateral = static_cast<int32_t>(packed >> 32) / scale + int64_t{lateralOffset};
      points.push_back(tagPOLYGON_POINT{static_cast<int32_t>(std::clamp<int64_t>(forward, 0, rows)),
                                        static_cast<int32_t>(std::clamp<int64_t>(lateral, 0, cols))});
    }
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        uint8_t& cell = (*mask)[size_t(row) * cols + col];
        if (!cell && IsPointInPolygonSides(row, col, points.data(), static_cast<int>(points.size())) >= 0) cell = 1;
      }
  }
}
