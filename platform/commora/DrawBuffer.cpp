#include "commora/DrawBuffer.h"

#include "commora/CpuId.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

void DrawColorOnBuffer(void* buffer, int width, int height, int bytesPerPixel, uint32_t colour) {
  if (!buffer || width < 1 || height < 1 || bytesPerPixel < 1 || bytesPerPixel > 4) return;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (bytesPerPixel == 4) {
    std::fill_n(static_cast<uint32_t*>(buffer), pixels, colour);
    return;
  }
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(colour >> (8 * i));
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t p = 0; p < pixels; ++p, out += bytesPerPixel)
    std::memcpy(out, bytes, static_cast<size_t>(bytesPerPixel));
}

void DrawBufferOnBuffer(void* dst, int dstWidth, int dstHeight, int x, int y, const void* src, int srcWidth,
                        int srcHeight, int bytesPerPixel) {
  if (!dst || !src || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1 || bytesPerPixel < 1 ||
      bytesPerPixel > 4)
    return;
  // The part of the source that lands inside dst, in source pixels (64-bit:
  // an offset near the int limits must not wrap).
  const int64_t left = std::max<int64_t>(0, -int64_t{x});
  const int64_t top = std::max<int64_t>(0, -int64_t{y});
  const int64_t right = std::min<int64_t>(srcWidth, int64_t{dstWidth} - x);
  const int64_t bottom = std::min<int64_t>(srcHeight, int64_t{dstHeight} - y);
  if (left >= right || top >= bottom) return;
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  const size_t rowBytes = static_cast<size_t>(right - left) * bpp;
  const auto* in = static_cast<const uint8_t*>(src);
  auto* out = static_cast<uint8_t*>(dst);
  if (x == 0 && y == 0 && srcWidth == dstWidth && bottom - top == srcHeight) {
    std::memcpy(out, in, rowBytes * static_cast<size_t>(srcHeight));
    return;
  }
  for (int64_t row = top; row < bottom; ++row) {
    const uint8_t* from =
        in + (static_cast<size_t>(row) * static_cast<size_t>(srcWidth) + static_cast<size_t>(left)) * bpp;
    uint8_t* to =
        out + (static_cast<size_t>(row + y) * static_cast<size_t>(dstWidth) + static_cast<size_t>(left + x)) * bpp;
    std::memcpy(to, from, rowBytes);
  }
}

namespace {

double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// One row of a side's band: what stays the same along it.
struct BandRow {
  double ax, pyDy, pyDx, dx, dy, inverse, base, slope;
  uint8_t most;
};

// One row of a point's disc.
struct DiscRow {
  double cx, pyPy, pyBy, pyFy, bx, fx, value;
  bool always, previous, next;
  uint8_t most;
};

// Byte coverage of value times the soft-edge factor at squared distance d2.
struct Pen {
  double half, edge, reach;

  static uint8_t Byte(double value) { return static_cast<uint8_t>(Clamp01(value) * 255.0 + 0.5); }

  void Put(uint8_t* cell, double value, double d2) const {
    const double side = d2 <= half * half ? 1.0 : (reach - std::sqrt(d2)) / edge;
    const uint8_t c = Byte(value * side);
    if (c > *cell) *cell = c;
  }

  void BandPixel(uint8_t* row, int x, const BandRow& r) const {
    if (row[x] >= r.most) return;
    const double px = x - r.ax;
    const double t = (px * r.dx + r.pyDy) * r.inverse;
    if (t < 0.0 || t > 1.0) return;
    const double cross = px * r.dy - r.pyDx, d2 = cross * cross * r.inverse;
    if (d2 <= reach * reach) Put(row + x, r.base + r.slope * t, d2);
  }

  void DiscPixel(uint8_t* row, int x, const DiscRow& r) const {
    if (row[x] >= r.most) return;
    const double px = x - r.cx, d2 = px * px + r.pyPy;
    if (d2 > reach * reach) return;
    if (r.always || (r.previous && px * r.bx + r.pyBy <= 0.0) || (r.next && px * r.fx + r.pyFy <= 0.0))
      Put(row + x, r.value, d2);
  }
};

#if defined(__x86_64__) || defined(__i386__)

bool HasAvx2() {
  static const bool avx2 = CPUID().IsAVX2();
  return avx2;
}

#define VRX_TARGET_AVX2 __attribute__((target("avx2")))

// Sixteen pixels at a time with the very operations of Pen, lane by lane,
// so each byte equals the one-pixel result (no fused multiply-add: plain
// AVX2). Four lanes of doubles: keep says which of them the piece covers,
// value is their value before the edge factor; the result is their bytes.
[[gnu::always_inline]] VRX_TARGET_AVX2 inline __m128i FourBytes(const Pen& pen, __m256d keep, __m256d value,
                                                                __m256d d2) {
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  if (pen.edge > 0.0) {
    const __m256d soft =
        _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(pen.reach), _mm256_sqrt_pd(d2)), _mm256_set1_pd(pen.edge));
    const __m256d inside = _mm256_cmp_pd(d2, _mm256_set1_pd(pen.half * pen.half), _CMP_LE_OQ);
    value = _mm256_mul_pd(value, _mm256_blendv_pd(soft, one, inside));
  }
  // Clamp01, then 0 where the piece does not reach.
  __m256d v = _mm256_blendv_pd(one, value, _mm256_cmp_pd(value, one, _CMP_LT_OQ));
  v = _mm256_and_pd(v, _mm256_and_pd(_mm256_cmp_pd(value, zero, _CMP_GT_OQ), keep));
  return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(255.0)), _mm256_set1_pd(0.5)));
}

// The cells x to x + 15 that lie in x..to; open gets a bit for each of
// them that holds less than most.
[[gnu::always_inline]] VRX_TARGET_AVX2 inline __m128i Lanes(const uint8_t* cells, int x, int to, uint8_t most,
                                                            int* open) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i in = _mm_cmpgt_epi8(_mm_set1_epi8(char(std::min(to - x, 15) + 1)),
                                    _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m128i low = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_max_epu8(c, _mm_set1_epi8(char(most))), c), in);
  *open = _mm_movemask_epi8(low);
  return in;
}

// Keeps the larger of each cell and its new byte, only where in.
[[gnu::always_inline]] VRX_TARGET_AVX2 inline void Store(uint8_t* cells, __m128i in, __m128i b0, __m128i b1, __m128i b2,
                                                         __m128i b3) {
  const __m128i bytes = _mm_and_si128(_mm_packus_epi16(_mm_packus_epi32(b0, b1), _mm_packus_epi32(b2, b3)), in);
  auto* p = reinterpret_cast<__m128i*>(cells);
  _mm_storeu_si128(p, _mm_max_epu8(_mm_loadu_si128(p), bytes));
}

// Four pixels of a side's band from column x on.
struct BandFour {
  __m256d ax, dx, dy, inverse, pyDy, pyDx, base, slope, reach2;

  VRX_TARGET_AVX2 BandFour(const Pen& pen, const BandRow& r)
      : ax(_mm256_set1_pd(r.ax)),
        dx(_mm256_set1_pd(r.dx)),
        dy(_mm256_set1_pd(r.dy)),
        inverse(_mm256_set1_pd(r.inverse)),
        pyDy(_mm256_set1_pd(r.pyDy)),
        pyDx(_mm256_set1_pd(r.pyDx)),
        base(_mm256_set1_pd(r.base)),
        slope(_mm256_set1_pd(r.slope)),
        reach2(_mm256_set1_pd(pen.reach * pen.reach)) {}

  [[gnu::always_inline]] VRX_TARGET_AVX2 __m128i operator()(const Pen& pen, __m256d columns) const {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d px = _mm256_sub_pd(columns, ax);
    const __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(px, dx), pyDy), inverse);
    const __m256d cross = _mm256_sub_pd(_mm256_mul_pd(px, dy), pyDx);
    const __m256d d2 = _mm256_mul_pd(_mm256_mul_pd(cross, cross), inverse);
    const __m256d keep =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(t, zero, _CMP_GE_OQ), _mm256_cmp_pd(t, one, _CMP_LE_OQ)),
                      _mm256_cmp_pd(d2, reach2, _CMP_LE_OQ));
    return FourBytes(pen, keep, _mm256_add_pd(base, _mm256_mul_pd(slope, t)), d2);
  }
};

// Four pixels of a point's disc from column x on.
struct DiscFour {
  __m256d cx, pyPy, bx, pyBy, fx, pyFy, value, reach2;
  const DiscRow& r;

  VRX_TARGET_AVX2 DiscFour(const Pen& pen, const DiscRow& row)
      : cx(_mm256_set1_pd(row.cx)),
        pyPy(_mm256_set1_pd(row.pyPy)),
        bx(_mm256_set1_pd(row.bx)),
        pyBy(_mm256_set1_pd(row.pyBy)),
        fx(_mm256_set1_pd(row.fx)),
        pyFy(_mm256_set1_pd(row.pyFy)),
        value(_mm256_set1_pd(row.value)),
        reach2(_mm256_set1_pd(pen.reach * pen.reach)),
        r(row) {}

  [[gnu::always_inline]] VRX_TARGET_AVX2 __m128i operator()(const Pen& pen, __m256d columns) const {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d px = _mm256_sub_pd(columns, cx);
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(px, px), pyPy);
    __m256d keep = _mm256_cmp_pd(d2, reach2, _CMP_LE_OQ);
    if (!r.always) {
      __m256d side = zero;
      if (r.previous) side = _mm256_cmp_pd(_mm256_add_pd(_mm256_mul_pd(px, bx), pyBy), zero, _CMP_LE_OQ);
      if (r.next)
        side = _mm256_or_pd(side, _mm256_cmp_pd(_mm256_add_pd(_mm256_mul_pd(px, fx), pyFy), zero, _CMP_LE_OQ));
      keep = _mm256_and_pd(keep, side);
    }
    return FourBytes(pen, keep, value, d2);
  }
};

// Pixels x to to of a row of width pixels, sixteen at a time; returns the
// first column left for one-pixel work (only near the row's end).
template <class Four>
VRX_TARGET_AVX2 inline int Sixteen(const Pen& pen, uint8_t* row, int x, int to, int width, uint8_t most,
                                   const Four& four) {
  for (; x <= to && x + 15 < width; x += 16) {
    int open;
    const __m128i in = Lanes(row + x, x, to, most, &open);
    if (!open) continue;
    // Four cells that need no work keep their bytes (0 leaves them).
    __m128i b[4] = {};
    for (int k = 0; k < 4; ++k)
      if ((open >> (4 * k)) & 0xF)
        b[k] = four(pen, _mm256_add_pd(_mm256_set1_pd(double(x + 4 * k)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0)));
    Store(row + x, in, b[0], b[1], b[2], b[3]);
  }
  return x;
}

VRX_TARGET_AVX2 inline int BandSixteen(const Pen& pen, uint8_t* row, int x, int to, int width, const BandRow& r) {
  return Sixteen(pen, row, x, to, width, r.most, BandFour(pen, r));
}

VRX_TARGET_AVX2 inline int DiscSixteen(const Pen& pen, uint8_t* row, int x, int to, int width, const DiscRow& r) {
  return Sixteen(pen, row, x, to, width, r.most, DiscFour(pen, r));
}

#else

bool HasAvx2() { return false; }
[[maybe_unused]] int BandSixteen(const Pen&, uint8_t*, int x, int, int, const BandRow&) { return x; }
[[maybe_unused]] int DiscSixteen(const Pen&, uint8_t*, int x, int, int, const DiscRow&) { return x; }

#endif

// A line is the union over its sides of the pixels within reach of a side;
// such a pixel takes the value at its projection onto the side, clamped to
// the side's ends, and keeps the most of what the sides give. Each side is
// drawn as a band (projection inside it) and each point as the part of a
// disc around it where a side's projection is clamped to the point. Pieces
// are drawn from the head on, so a pixel that an earlier piece gave at
// least a piece's most needs no work.
struct LineCanvas {
  int width, height;
  uint8_t* coverage;
  Pen pen;

  // Rows from - reach to + reach of the buffer; false when none.
  bool Rows(double low, double high, int* first, int* last) const {
    const double y0 = std::max(std::ceil(low - pen.reach - 1e-6), 0.0);
    const double y1 = std::min(std::floor(high + pen.reach + 1e-6), double(height - 1));
    *first = int(y0);
    *last = int(y1);
    return y0 <= y1;
  }

  uint8_t* Row(int y) const { return coverage + static_cast<size_t>(y) * static_cast<size_t>(width); }

  // Point p with value, between the sides from previous and to next (null
  // where there is none): the pixels within reach whose projection onto
  // one of those sides is clamped to p (a side of one point always is).
  template <bool Sixteen>
  void Disc(const tagPOLYGON_POINT& p, double value, const tagPOLYGON_POINT* previous,
            const tagPOLYGON_POINT* next) const {
    DiscRow r{};
    r.most = Pen::Byte(value);
    r.value = value;
    r.cx = p.x;
    const double cy = p.y, reach2 = pen.reach * pen.reach;
    int first, last;
    if (!r.most || !Rows(cy, cy, &first, &last)) return;
    // Directions away from p along each side; a pixel is clamped to p by a
    // side when it lies on p's side of the side's perpendicular through p.
    r.previous = previous != nullptr;
    r.next = next != nullptr;
    r.bx = previous ? double(previous->x) - r.cx : 0.0;
    r.fx = next ? double(next->x) - r.cx : 0.0;
    const double by = previous ? double(previous->y) - cy : 0.0, fy = next ? double(next->y) - cy : 0.0;
    r.always = (!previous && !next) || (previous && r.bx == 0.0 && by == 0.0) || (next && r.fx == 0.0 && fy == 0.0);
    for (int y = first; y <= last; ++y) {
      const double py = y - cy;
      if (py * py > reach2) continue;
      const double w = std::sqrt(reach2 - py * py);
      const double from = std::max(std::ceil(r.cx - w - 1e-6), 0.0);
      const double to = std::min(std::floor(r.cx + w + 1e-6), double(width - 1));
      if (from > to) continue;
      r.pyPy = py * py;
      r.pyBy = py * by;
      r.pyFy = py * fy;
      uint8_t* row = Row(y);
      int x = int(from);
      if constexpr (Sixteen) x = DiscSixteen(pen, row, x, int(to), width, r);
      for (; x <= int(to); ++x) pen.DiscPixel(row, x, r);
    }
  }

  // The band beside the side from a to b; a pixel projected to t (0..1)
  // gets base + slope t.
  template <bool Sixteen>
  void Band(const tagPOLYGON_POINT& a, const tagPOLYGON_POINT& b, double base, double slope) const {
    BandRow r{};
    r.ax = a.x;
    r.dx = double(b.x) - r.ax;
    r.base = base;
    r.slope = slope;
    r.most = Pen::Byte(std::max(base, base + slope));
    const double ax = r.ax, ay = a.y, dx = r.dx, dy = double(b.y) - ay;
    r.dy = dy;
    const double lengthSquared = dx * dx + dy * dy, reach = pen.reach;
    int first, last;
    if (lengthSquared == 0.0 || !r.most || !Rows(std::min(ay, ay + dy), std::max(ay, ay + dy), &first, &last)) return;
    const double length = std::sqrt(lengthSquared), reach2 = reach * reach;
    r.inverse = 1.0 / lengthSquared;
    const double inverseDx = dx != 0.0 ? 1.0 / dx : 0.0, inverseDy = dy != 0.0 ? 1.0 / dy : 0.0;
    for (int y = first; y <= last; ++y) {
      const double py = y - ay;
      double low = std::min(ax, ax + dx) - reach, high = std::max(ax, ax + dx) + reach;
      // Within reach of the line through a and b...
      if (dy != 0.0) {
        const double l = ax + (py * dx - reach * length) * inverseDy, h = ax + (py * dx + reach * length) * inverseDy;
        low = std::max(low, std::min(l, h));
        high = std::min(high, std::max(l, h));
      } else if (py * py > reach2) {
        continue;
      }
      // ...and projected between them.
      if (dx != 0.0) {
        const double l = ax - py * dy * inverseDx, h = ax + (lengthSquared - py * dy) * inverseDx;
        low = std::max(low, std::min(l, h));
        high = std::min(high, std::max(l, h));
      } else if (py * dy < 0.0 || py * dy > lengthSquared) {
        continue;
      }
      const double from = std::max(std::ceil(low - 1e-6), 0.0);
      const double to = std::min(std::floor(high + 1e-6), double(width - 1));
      if (from > to) continue;
      r.pyDy = py * dy;
      r.pyDx = py * dx;
      uint8_t* row = Row(y);
      int x = int(from);
      if constexpr (Sixteen) x = BandSixteen(pen, row, x, int(to), width, r);
      for (; x <= int(to); ++x) pen.BandPixel(row, x, r);
    }
  }
};

// Pieces from the head on; values[i] is the value at points[i].
template <bool Sixteen>
void DrawPieces(const LineCanvas& canvas, const tagPOLYGON_POINT* points, int count, const double* values) {
  canvas.Disc<Sixteen>(points[0], values[0], nullptr, count > 1 ? &points[1] : nullptr);
  for (int i = 0; i + 1 < count; ++i) {
    canvas.Band<Sixteen>(points[i], points[i + 1], values[i], values[i + 1] - values[i]);
    canvas.Disc<Sixteen>(points[i + 1], values[i + 1], &points[i], i + 2 < count ? &points[i + 2] : nullptr);
  }
}

void DrawPiecesOne(const LineCanvas& canvas, const tagPOLYGON_POINT* points, int count, const double* values) {
  DrawPieces<false>(canvas, points, count, values);
}

#if defined(__x86_64__) || defined(__i386__)
// The whole loop built for AVX2 and flattened into one function, so that
// the row work is inlined and rounding is one instruction.
[[gnu::flatten]] VRX_TARGET_AVX2 void DrawPiecesSixteen(const LineCanvas& canvas, const tagPOLYGON_POINT* points,
                                                        int count, const double* values) {
  DrawPieces<true>(canvas, points, count, values);
}
#else
void DrawPiecesSixteen(const LineCanvas& canvas, const tagPOLYGON_POINT* points, int count, const double* values) {
  DrawPieces<false>(canvas, points, count, values);
}
#endif

}  // namespace

void DrawGradualMultiLine(int width, int height, const tagPOLYGON_POINT* points, int count, double lineWidth,
                          double tailValue, double headValue, double edgeWidth, uint8_t* coverage) {
  if (!coverage || !points || count < 1 || width < 1 || height < 1) return;
  double half = lineWidth * 0.5;
  if (!(half >= 0.5)) half = 0.5;  // also catches NaN
  const double edge = edgeWidth > 0.0 ? edgeWidth : 0.0;
  const LineCanvas canvas{width, height, coverage, Pen{half, edge, half + edge}};
  const double head = Clamp01(headValue);
  const double tail = Clamp01(tailValue);

  // Length walked from the first point to each point.
  std::vector<double> walked(static_cast<size_t>(count), 0.0);
  for (int i = 1; i < count; ++i)
    walked[i] =
        walked[i - 1] + std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
  const double total = walked[static_cast<size_t>(count) - 1];
  // Each point's value (the head's as given, not a sum that might round).
  std::vector<double>& values = walked;
  for (int i = count - 1; i >= 0; --i)
    values[i] = i > 0 && total > 0.0 ? head + (tail - head) * walked[i] / total : head;
  if (HasAvx2())
    DrawPiecesSixteen(canvas, points, count, values.data());
  else
    DrawPiecesOne(canvas, points, count, values.data());
}
