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
    const uint8_t* from = in + (static_cast<size_t>(row) * static_cast<size_t>(srcWidth) + static_cast<size_t>(left)) * bpp;
    uint8_t* to = out + (static_cast<size_t>(row + y) * static_cast<size_t>(dstWidth) + static_cast<size_t>(left + x)) * bpp;
    std::memcpy(to, from, rowBytes);
  }
}

namespace {

double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

}  // namespace

void DrawGradualMultiLine(int width, int height, const tagPOLYGON_POINT* points, int count, double lineWidth,
                          double tailValue, double headValue, double edgeWidth, uint8_t* coverage) {
  if (!coverage || !points || count < 1 || width < 1 || height < 1) return;
  double half = lineWidth * 0.5;
  if (!(half >= 0.5)) half = 0.5;  // also catches NaN
  const double edge = edgeWidth > 0.0 ? edgeWidth : 0.0;
  const double reach = half + edge;
  const double head = Clamp01(headValue);
  const double tail = Clamp01(tailValue);

  // Length walked from the first point to each point.
  std::vector<double> walked(static_cast<size_t>(count), 0.0);
  for (int i = 1; i < count; ++i)
    walked[i] = walked[i - 1] + std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
  const double total = walked[static_cast<size_t>(count) - 1];

  // One point is a segment of length 0: a dot.
  const int segments = count > 1 ? count - 1 : 1;
  for (int i = 0; i < segments; ++i) {
    const tagPOLYGON_POINT& a = points[i];
    const tagPOLYGON_POINT& b = points[count > 1 ? i + 1 : i];
    const double ax = a.x, ay = a.y;
    const double dx = double(b.x) - ax, dy = double(b.y) - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const double length = std::sqrt(lengthSquared);
    const double x0 = std::max(std::floor(std::min(ax, double(b.x)) - reach), 0.0);
    const double x1 = std::min(std::ceil(std::max(ax, double(b.x)) + reach), double(width - 1));
    const double y0 = std::max(std::floor(std::min(ay, double(b.y)) - reach), 0.0);
    const double y1 = std::min(std::ceil(std::max(ay, double(b.y)) + reach), double(height - 1));
    if (x0 > x1 || y0 > y1) continue;
    for (int y = int(y0); y <= int(y1); ++y) {
      uint8_t* row = coverage + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = int(x0); x <= int(x1); ++x) {
        const double px = x - ax, py = y - ay;
        double t = lengthSquared > 0.0 ? (px * dx + py * dy) / lengthSquared : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double ex = px - t * dx, ey = py - t * dy;
        const double distance = std::sqrt(ex * ex + ey * ey);
        if (distance > reach) continue;
        const double side = distance <= half ? 1.0 : (reach - distance) / edge;
        const double along = total > 0.0 ? (walked[i] + t * length) / total : 0.0;
        const double value = (head + (tail - head) * along) * side;
        const auto c = static_cast<uint8_t>(std::lround(Clamp01(value) * 255.0));
        if (c > row[x]) row[x] = c;
      }
    }
  }
}
