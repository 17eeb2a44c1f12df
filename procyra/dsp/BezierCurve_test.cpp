/*
 * Compares the curve rasteriser's output with exact pixel lists, in the order the pixels are
 * produced. Points are packed into a list, run through the rasteriser and unpacked again, so the
 * packing of signed coordinates is exercised too. The cases cover segment joins, degenerate input,
 * the end point, the mask and clipping to the raster.
 */
#include "procyra/dsp/BezierCurve.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pixels = std::vector<std::pair<int, int>>;

CPtrListCtrl Points(const Pixels& p) {
  CPtrListCtrl list;
  for (auto [x, y] : p) list.AddU64(BezierPackPoint(x, y));
  return list;
}

Pixels Read(const CPtrCtrl& out) {
  Pixels p;
  for (int i = 0; i < out.GetCount(); ++i) p.emplace_back(BezierPointX(out.GetU64(i)), BezierPointY(out.GetU64(i)));
  return p;
}

Pixels Curve(const Pixels& points, int width, int height, unsigned char* mask = nullptr) {
  CPtrListCtrl in = Points(points), out;
  GetBezierPoint(&in, &out, width, height, mask);
  return Read(out);
}

TEST(BezierCurve, RasterisesSegments) {
  struct Case {
    const char* name;
    Pixels points;
    Pixels expected;
  };
  // Two segments share their joint and without a mask both emit it, so the corner case expects (4,
  // 0) twice. A zero-length segment is skipped.
  const std::vector<Case> cases = {
      {"straight", {{0, 0}, {4, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"corner", {{0, 0}, {4, 0}, {4, 4}},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}},
      {"repeated points add nothing", {{0, 0}, {0, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      {"one point", {{3, 3}}, {}},
      {"none", {}, {}},
      {"vertical", {{5, 5}, {5, 2}}, {{5, 5}, {5, 4}, {5, 3}, {5, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Curve(c.points, 10, 10), c.expected) << c.name;
}

// Distance 3 gives steps 0 to 3, thus four samples, and the last must land exactly on the end
// point.
TEST(BezierCurve, EveryStepOfAThirdKeepsTheEndPoint) {
  const Pixels p = Curve({{0, 0}, {3, 0}}, 10, 10);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), std::make_pair(3, 0));
  EXPECT_EQ(p.size(), 4u);
}

TEST(BezierCurve, MaskSuppressesPixelsAlreadyProduced) {
  std::vector<unsigned char> mask(100, 0);
  const Pixels first = Curve({{0, 0}, {4, 0}, {4, 4}}, 10, 10, mask.data());
  EXPECT_EQ(first, (Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}));
  EXPECT_EQ(mask[4 + 0 * 10], 1);
  EXPECT_EQ(mask[4 + 4 * 10], 1);
  EXPECT_EQ(mask[5 + 5 * 10], 0);
  // The mask keeps its marks between calls, so the same curve yields nothing the second time.
  EXPECT_TRUE(Curve({{0, 0}, {4, 0}, {4, 4}}, 10, 10, mask.data()).empty());
}

TEST(BezierCurve, PixelsOutsideTheRasterAreDropped) {
  // The samples round to x = -2, -2, 0, 1, 2, 3, and width 2 keeps just 0 and 1.
  const Pixels p = Curve({{-2, 1}, {3, 1}}, 2, 5);
  EXPECT_EQ(p, (Pixels{{0, 1}, {1, 1}}));
  EXPECT_TRUE(Curve({{0, 0}, {4, 0}}, 0, 0).empty());
  std::vector<unsigned char> mask(4, 0);
  EXPECT_EQ(Curve({{0, 0}, {9, 9}}, 2, 2, mask.data()).size(), 2u);  // (0,0) and (1,1) fit
  CPtrListCtrl out;
  GetBezierPoint(nullptr, &out, 10, 10, nullptr);
  EXPECT_EQ(out.GetCount(), 0);
}

}  // namespace
