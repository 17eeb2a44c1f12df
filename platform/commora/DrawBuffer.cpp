#include "commora/DrawBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
  double half, edge, reach;

  static uint8_t Byte(double value) { return static_cast<uint8_t>(Clamp01(value) * 255.0 + 0.5); }

  void Put(uint8_t* cell, double value, double d2) const {
    const double side = d2 <= half * half ? 1.0 : (reach - std::sqrt(d2)) / edge;
    const uint8_t c = Byte(value * side);
    if (c > *cell) *cell = c;
  }

  // Rows from - reach to + reach of the buffer; false when none.
  bool Rows(double low, double high, int* first, int* last) const {
    const double y0 = std::max(std::ceil(low - reach - 1e-6), 0.0);
    const double y1 = std::min(std::floor(high + reach + 1e-6), double(height - 1));
    *first = int(y0);
    *last = int(y1);
    return y0 <= y1;
  }

  // Point p with value, between the sides from previous and to next (null
  // where there is none): the pixels within reach whose projection onto
  // one of those sides is clamped to p (a side of one point always is).
  void Disc(const tagPOLYGON_POINT& p, double value, const tagPOLYGON_POINT* previous,
            const tagPOLYGON_POINT* next) const {
    const uint8_t most = Byte(value);
    const double cx = p.x, cy = p.y, reach2 = reach * reach;
    int first, last;
    if (!most || !Rows(cy, cy, &first, &last)) return;
    // Directions away from p along each side; a pixel is clamped to p by a
    // side when it lies on p's side of the side's perpendicular through p.
    const double bx = previous ? double(previous->x) - cx : 0.0, by = previous ? double(previous->y) - cy : 0.0;
    const double fx = next ? double(next->x) - cx : 0.0, fy = next ? double(next->y) - cy : 0.0;
    const bool always =
        (!previous && !next) || (previous && bx == 0.0 && by == 0.0) || (next && fx == 0.0 && fy == 0.0);
    for (int y = first; y <= last; ++y) {
      const double py = y - cy;
      if (py * py > reach2) continue;
      const double w = std::sqrt(reach2 - py * py);
      const double from = std::max(std::ceil(cx - w - 1e-6), 0.0);
      const double to = std::min(std::floor(cx + w + 1e-6), double(width - 1));
      if (from > to) continue;
      uint8_t* row = coverage + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = int(from); x <= int(to); ++x) {
        if (row[x] >= most) continue;
        const double px = x - cx, d2 = px * px + py * py;
        if (d2 > reach2) continue;
        if (always || (previous && px * bx + py * by <= 0.0) || (next && px * fx + py * fy <= 0.0))
          Put(row + x, value, d2);
      }
    }
  }

  // The band beside the side from a to b; a pixel projected to t (0..1)
  // gets base + slope t.
  void Band(const tagPOLYGON_POINT& a, const tagPOLYGON_POINT& b, double base, double slope) const {
    const double ax = a.x, ay = a.y, dx = double(b.x) - ax, dy = double(b.y) - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const uint8_t most = Byte(std::max(base, base + slope));
    int first, last;
    if (lengthSquared == 0.0 || !most || !Rows(std::min(ay, ay + dy), std::max(ay, ay + dy), &first, &last)) return;
    const double length = std::sqrt(lengthSquared), inverse = 1.0 / lengthSquared, reach2 = reach * reach;
    const double inverseDx = dx != 0.0 ? 1.0 / dx : 0.0, inverseDy = dy != 0.0 ? 1.0 / dy : 0.0;
    for (int y = first; y <= last; ++y) {
      const double py = y - ay;
      double low = std::min(ax, ax + dx) - reach, high = std::max(ax, ax + dx) + reach;
      // Within reach of the line through a and b...
      if (dy != 0.0) {
        const double l = ax + (py * dx - reach * length) * inverseDy, r = ax + (py * dx + reach * length) * inverseDy;
        low = std::max(low, std::min(l, r));
        high = std::min(high, std::max(l, r));
      } else if (py * py > reach2) {
        continue;
      }
      // ...and projected between them.
      if (dx != 0.0) {
        const double l = ax - py * dy * inverseDx, r = ax + (lengthSquared - py * dy) * inverseDx;
        low = std::max(low, std::min(l, r));
        high = std::min(high, std::max(l, r));
      } else if (py * dy < 0.0 || py * dy > lengthSquared) {
        continue;
      }
      const double from = std::max(std::ceil(low - 1e-6), 0.0);
      const double to = std::min(std::floor(high + 1e-6), double(width - 1));
      if (from > to) continue;
      uint8_t* row = coverage + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = int(from); x <= int(to); ++x) {
        if (row[x] >= most) continue;
        const double px = x - ax;
        const double t = (px * dx + py * dy) * inverse;
        if (t < 0.0 || t > 1.0) continue;
        const double cross = px * dy - py * dx, d2 = cross * cross * inverse;
        if (d2 <= reach2) Put(row + x, base + slope * t, d2);
      }
    }
  }
};

}  // namespace

void DrawGradualMultiLine(int width, int height, const tagPOLYGON_POINT* points, int count, double lineWidth,
                          double tailValue, double headValue, double edgeWidth, uint8_t* coverage) {
  if (!coverage || !points || count < 1 || width < 1 || height < 1) return;
  double half = lineWidth * 0.5;
  if (!(half >= 0.5)) half = 0.5;  // also catches NaN
  const double edge = edgeWidth > 0.0 ? edgeWidth : 0.0;
  const LineCanvas canvas{width, height, coverage, half, edge, half + edge};
  const double head = Clamp01(headValue);
  const double tail = Clamp01(tailValue);

  // Length walked from the first point to each point.
  std::vector<double> walked(static_cast<size_t>(count), 0.0);
  for (int i = 1; i < count; ++i)
    walked[i] =
        walked[i - 1] + std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
  const double total = walked[static_cast<size_t>(count) - 1];
  auto valueAt = [&](int i) { return total > 0.0 ? head + (tail - head) * walked[i] / total : head; };

  canvas.Disc(points[0], head, nullptr, count > 1 ? &points[1] : nullptr);
  for (int i = 0; i + 1 < count; ++i) {
    const double base = valueAt(i);
    canvas.Band(points[i], points[i + 1], base, valueAt(i + 1) - base);
    canvas.Disc(points[i + 1], valueAt(i + 1), &points[i], i + 2 < count ? &points[i + 2] : nullptr);
  }
}
