#include "commora/DrawBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

TEST(DrawColorOnBuffer, StoresTheLowBytesOfTheColourInEveryPixel) {
  std::vector<uint32_t> argb(6, 0);
  DrawColorOnBuffer(argb.data(), 3, 2, 4, 0xFF2A323C);
  EXPECT_EQ(argb, std::vector<uint32_t>(6, 0xFF2A323C));

  std::vector<uint8_t> bgr(2 * 2 * 3, 0);
  DrawColorOnBuffer(bgr.data(), 2, 2, 3, 0xFF2A323C);
  EXPECT_EQ(bgr, (std::vector<uint8_t>{0x3C, 0x32, 0x2A, 0x3C, 0x32, 0x2A, 0x3C, 0x32, 0x2A, 0x3C, 0x32, 0x2A}));

  std::vector<uint8_t> bytes(5, 7);
  DrawColorOnBuffer(bytes.data(), 4, 1, 1, 0x1234);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x34, 0x34, 0x34, 0x34, 7})) << "only width x height pixels";

  DrawColorOnBuffer(bytes.data(), 4, 1, 5, 0);
  DrawColorOnBuffer(bytes.data(), 0, 1, 1, 0);
  DrawColorOnBuffer(nullptr, 4, 1, 1, 0);
  EXPECT_EQ(bytes[0], 0x34) << "a refused call leaves the buffer alone";
}

TEST(DrawBufferOnBuffer, CopiesTheSourceAtItsPlaceAndLeavesOutWhatFallsOutside) {
  // A 2 x 2 source on a 4 x 3 destination; each pixel its own value.
  const uint32_t src[] = {1, 2, 3, 4};
  struct Case {
    int x, y;
    std::vector<uint32_t> expected;
  } cases[] = {
      {0, 0, {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0}},
      {1, 1, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}},
      {3, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {-1, -1, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-2, 0, std::vector<uint32_t>(12, 0)},
      {4, 0, std::vector<uint32_t>(12, 0)},
      {0, 3, std::vector<uint32_t>(12, 0)},
      {-2147483647, 0, std::vector<uint32_t>(12, 0)},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> dst(12, 0);
    DrawBufferOnBuffer(dst.data(), 4, 3, c.x, c.y, src, 2, 2, 4);
    EXPECT_EQ(dst, c.expected) << "at " << c.x << ", " << c.y;
  }
}

TEST(DrawBufferOnBuffer, WholeFrameCopyAndSmallPixels) {
  std::vector<uint32_t> from(12), to(12, 0);
  for (size_t i = 0; i < from.size(); ++i)
    from[i] = 0xFF000000u + static_cast<uint32_t>(i);
  DrawBufferOnBuffer(to.data(), 4, 3, 0, 0, from.data(), 4, 3, 4);
  EXPECT_EQ(to, from);

  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};  // two 3-byte pixels
  std::vector<uint8_t> row(9, 0);
  DrawBufferOnBuffer(row.data(), 3, 1, 1, 0, rgb, 2, 1, 3);
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 4, 5, 6}));
}

namespace {

struct Coverage {
  int width, height;
  std::vector<uint8_t> bytes;
  Coverage(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w * h), 0) {}
  int at(int x, int y) const { return bytes[static_cast<size_t>(y * width + x)]; }
  int covered() const {
    int n = 0;
    for (uint8_t b : bytes) n += b != 0;
    return n;
  }
};

}  // namespace

TEST(DrawGradualMultiLine, FadesFromTheHeadToTheTailAlongTheLine) {
  Coverage c(16, 10);
  const tagPOLYGON_POINT line[] = {{2, 5}, {12, 5}};
  DrawGradualMultiLine(c.width, c.height, line, 2, 1.0, 0.0, 1.0, 0.0, c.bytes.data());
  EXPECT_EQ(c.at(2, 5), 255) << "head";
  EXPECT_EQ(c.at(7, 5), 128) << "half way";
  EXPECT_EQ(c.at(10, 5), 51);
  EXPECT_EQ(c.at(12, 5), 0) << "tail";
  EXPECT_EQ(c.at(7, 4), 0) << "one pixel wide";
  EXPECT_EQ(c.at(7, 6), 0);
  EXPECT_EQ(c.at(1, 5), 0) << "no caps beyond the ends";
  EXPECT_EQ(c.covered(), 10);
}

TEST(DrawGradualMultiLine, FadeFollowsTheLengthWalkedAroundCorners) {
  Coverage c(16, 16);
  const tagPOLYGON_POINT path[] = {{0, 0}, {10, 0}, {10, 10}};
  DrawGradualMultiLine(c.width, c.height, path, 3, 1.0, 0.2, 1.0, 0.0, c.bytes.data());
  EXPECT_EQ(c.at(0, 0), 255);
  EXPECT_EQ(c.at(10, 0), 153) << "half the length: (1.0 + 0.2) / 2";
  EXPECT_EQ(c.at(10, 10), 51);
}

TEST(DrawGradualMultiLine, WidthEdgeAndDots) {
  {
    Coverage wide(20, 20);
    const tagPOLYGON_POINT line[] = {{3, 10}, {16, 10}};
    DrawGradualMultiLine(wide.width, wide.height, line, 2, 5.0, 1.0, 1.0, 0.0, wide.bytes.data());
    for (int y = 8; y <= 12; ++y) EXPECT_EQ(wide.at(9, y), 255) << "row " << y;
    EXPECT_EQ(wide.at(9, 7), 0);
    EXPECT_EQ(wide.at(9, 13), 0);
  }
  {
    Coverage soft(20, 20);
    const tagPOLYGON_POINT line[] = {{3, 10}, {16, 10}};
    DrawGradualMultiLine(soft.width, soft.height, line, 2, 1.0, 1.0, 1.0, 2.0, soft.bytes.data());
    EXPECT_EQ(soft.at(9, 10), 255);
    EXPECT_EQ(soft.at(9, 11), 191) << "half a pixel into a 2-pixel edge";
    EXPECT_EQ(soft.at(9, 12), 64);
    EXPECT_EQ(soft.at(9, 13), 0);
  }
  {
    // One point, or points that coincide: a dot of the head value.
    Coverage dot(9, 9);
    const tagPOLYGON_POINT same[] = {{4, 4}, {4, 4}, {4, 4}};
    DrawGradualMultiLine(dot.width, dot.height, same, 3, 5.0, 0.0, 0.5, 0.0, dot.bytes.data());
    EXPECT_EQ(dot.at(4, 4), 128);
    EXPECT_EQ(dot.at(6, 4), 128);
    EXPECT_EQ(dot.at(5, 6), 128) << "distance 2.24 is inside the radius 2.5";
    EXPECT_EQ(dot.at(6, 6), 0) << "distance 2.83 is outside";
    EXPECT_EQ(dot.covered(), 21);
  }
}

TEST(DrawGradualMultiLine, KeepsTheStrongerCoverageAndStaysInsideTheBuffer) {
  Coverage c(8, 8);
  c.bytes.assign(c.bytes.size(), 200);
  const tagPOLYGON_POINT line[] = {{-5, 3}, {20, 3}};
  DrawGradualMultiLine(c.width, c.height, line, 2, 1.0, 0.0, 1.0, 0.0, c.bytes.data());
  EXPECT_EQ(c.at(0, 3), 204) << "stronger than what was there";
  EXPECT_EQ(c.at(7, 3), 200) << "weaker: the buffer keeps its value";
  EXPECT_EQ(c.at(0, 2), 200);

  Coverage far(8, 8);
  const tagPOLYGON_POINT away[] = {{-2000000000, -2000000000}, {-1999999990, -2000000000}};
  DrawGradualMultiLine(far.width, far.height, away, 2, 3.0, 1.0, 1.0, 0.0, far.bytes.data());
  DrawGradualMultiLine(far.width, far.height, away, 0, 3.0, 1.0, 1.0, 0.0, far.bytes.data());
  DrawGradualMultiLine(far.width, far.height, nullptr, 2, 3.0, 1.0, 1.0, 0.0, far.bytes.data());
  EXPECT_EQ(far.covered(), 0);
}

// Against the plain definition, pixel by pixel: the most over the sides of
// the value at the nearest point of the side, times the edge factor.
TEST(DrawGradualMultiLine, EqualsTheDistanceToTheNearestSideEverywhere) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> coordinate(-6, 45), count(1, 7);
  const int width = 40, height = 32;
  for (int round = 0; round < 30; ++round) {
    std::vector<tagPOLYGON_POINT> points(static_cast<size_t>(count(random)));
    for (auto& p : points) p = {coordinate(random), coordinate(random)};
    const double lineWidth = round % 3 == 0 ? 0.7 : 5.3 + round % 4, edge = round % 2 ? 1.7 : 0.0;
    const double head = 0.9, tail = round % 5 == 0 ? 1.0 : 0.1;
    Coverage c(width, height);
    DrawGradualMultiLine(width, height, points.data(), int(points.size()), lineWidth, tail, head, edge, c.bytes.data());

    const double half = std::max(lineWidth / 2, 0.5), reach = half + edge;
    std::vector<double> walked(points.size(), 0.0);
    for (size_t i = 1; i < points.size(); ++i)
      walked[i] = walked[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double best = 0;
        // Sides from each point to the next; one point is a side of its own.
        for (size_t i = 0; i + 1 < points.size() || i == 0; ++i) {
          const auto& a = points[i];
          const auto& b = points[i + 1 < points.size() ? i + 1 : i];
          const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
          const double t = l2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
          const double d = std::hypot(x - a.x - t * dx, y - a.y - t * dy);
          if (d > reach) continue;
          const double along = walked.back() > 0 ? (walked[i] + t * std::sqrt(l2)) / walked.back() : 0.0;
          const double side = d <= half ? 1.0 : (reach - d) / edge;
          best = std::max(best, (head + (tail - head) * along) * side);
        }
        ASSERT_NEAR(c.at(x, y), std::lround(best * 255), 1) << "seed " << seed << " round " << round << " at " << x
                                                            << ", " << y;
      }
  }
}

// The rasteriser as it was before it worked sixteen pixels at a time: each
// pixel of a piece on its own. The faster one must give the very same bytes.
namespace one_pixel_at_a_time {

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

void DrawOnePixelAtATime(int width, int height, const tagPOLYGON_POINT* points, int count, double lineWidth,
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

}  // namespace one_pixel_at_a_time

TEST(DrawGradualMultiLine, SixteenAtATimeGivesTheBytesOfOneAtATime) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<tagPOLYGON_POINT> points;
    double lineWidth, tail, head, edge;
  } cases[] = {
      {"steep", 64, 48, {{30, 2}, {33, 45}, {31, 20}}, 12.0, 0.0, 0.9, 0.0},
      {"flat", 64, 48, {{2, 20}, {61, 21}, {3, 23}}, 12.0, 0.0, 0.9, 0.0},
      {"very short sides", 64, 48, {{30, 20}, {31, 20}, {31, 21}, {32, 23}, {32, 23}, {36, 24}}, 12.0, 0.1, 1.0, 0.0},
      {"overlapping", 64, 48, {{10, 10}, {50, 38}, {10, 38}, {50, 10}, {12, 12}}, 9.0, 0.0, 0.8, 0.0},
      {"clipped on every side", 40, 30, {{-20, 15}, {60, 14}, {20, -30}, {21, 70}}, 12.0, 0.0, 1.0, 0.0},
      {"at the right edge", 37, 30, {{36, 2}, {36, 27}, {30, 27}}, 7.0, 0.2, 1.0, 0.0},
      {"wider than sixteen", 80, 60, {{5, 5}, {70, 50}}, 41.0, 0.0, 1.0, 0.0},
      {"soft edge", 64, 48, {{5, 40}, {30, 5}, {60, 30}}, 6.0, 0.0, 0.9, 2.5},
      {"thin", 64, 48, {{3, 3}, {60, 44}, {8, 40}}, 0.3, 0.0, 1.0, 0.0},
      {"dot", 64, 48, {{31, 24}}, 13.0, 0.0, 0.7, 1.0},
      {"values out of range", 64, 48, {{4, 4}, {60, 40}}, 10.0, -0.5, 1.5, 0.0},
  };
  for (const Case& c : cases) {
    // Over a buffer that already holds values, so that keeping the larger
    // one counts too.
    Coverage fast(c.width, c.height), slow(c.width, c.height);
    for (size_t i = 0; i < fast.bytes.size(); ++i)
      fast.bytes[i] = slow.bytes[i] = static_cast<uint8_t>(i % 11 == 0 ? i * 7 : 0);
    const std::vector<uint8_t> before = fast.bytes;
    const int count = static_cast<int>(c.points.size());
    DrawGradualMultiLine(c.width, c.height, c.points.data(), count, c.lineWidth, c.tail, c.head, c.edge,
                         fast.bytes.data());
    one_pixel_at_a_time::DrawOnePixelAtATime(c.width, c.height, c.points.data(), count, c.lineWidth, c.tail, c.head,
                                             c.edge, slow.bytes.data());
    EXPECT_NE(fast.bytes, before) << c.name << ": draws something";
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(fast.at(x, y), slow.at(x, y)) << c.name << " at " << x << ", " << y;
  }
}
