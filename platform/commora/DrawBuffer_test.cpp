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
