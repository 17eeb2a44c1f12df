// Smooth curve through a polyline, rasterised into pixels.
#include "procyra/dsp/BezierCurve.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Point {
  double x, y;
};

Point Mid(const Point& a, const Point& b) { return Point{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

// Control point towards neighbour midpoint `towards`: P + 0.6 (towards + offset - P).
Point Control(const Point& p, const Point& towards, const Point& offset) {
  return Point{p.x + 0.6 * (towards.x + offset.x - p.x), p.y + 0.6 * (towards.y + offset.y - p.y)};
}

}  // namespace

void GetBezierPoint(CPtrCtrl* points, CPtrCtrl* out, int width, int height, unsigned char* mask) {
  if (!points || !out) return;
  const int n = points->GetCount();
  if (n < 2) return;
  std::vector<Point> p(n), m(n), in(n), outgoing(n);
  for (int k = 0; k < n; ++k) {
    const uint64_t item = points->GetU64(k);
    p[k] = Point{static_cast<double>(BezierPointX(item)), static_cast<double>(BezierPointY(item))};
  }
  for (int k = 0; k + 1 < n; ++k) m[k] = Mid(p[k], p[k + 1]);
  m[n - 1] = p[n - 1];  // the last point pairs with itself: the curve is open
  for (int k = 0; k < n; ++k) {
    const Point& a = m[k > 0 ? k - 1 : 0];
    const Point& b = m[k];
    const Point centre = Mid(a, b);
    const Point offset{p[k].x - centre.x, p[k].y - centre.y};
    in[k] = Control(p[k], a, offset);
    outgoing[k] = Control(p[k], b, offset);
  }
  for (int k = 0; k + 1 < n; ++k) {
    const Point& s = p[k];
    const Point& e = p[k + 1];
    if (s.x == e.x && s.y == e.y) continue;
    const long long steps = static_cast<long long>(std::fabs(e.x - s.x) + std::fabs(e.y - s.y));
    const double d = 1.0 / steps;
    // o runs from 1 (the start point) down to 0 (the end point), one step
    // per pixel of Manhattan distance; computing it from the step count
    // keeps the end point that repeated subtraction could miss.
    for (long long step = 0; step <= steps; ++step) {
      double o = 1.0 - step * d;
      if (o < 0.0) o = 0.0;
      const double u = 1.0 - o;
      const double bx = u * u * u * e.x + 3 * u * u * o * in[k + 1].x + 3 * u * o * o * outgoing[k].x + o * o * o * s.x;
      const double by = u * u * u * e.y + 3 * u * u * o * in[k + 1].y + 3 * u * o * o * outgoing[k].y + o * o * o * s.y;
      const long x = std::lround(bx), y = std::lround(by);
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      if (mask) {
        unsigned char& cell = mask[static_cast<size_t>(y) * width + x];
        if (cell) continue;
        cell = 1;
      }
      out->AddU64(BezierPackPoint(static_cast<int>(x), static_cast<int>(y)));
    }
  }
}
