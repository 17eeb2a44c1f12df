/*
 * Runs the clipping over a table of rectangles against one fixed bounds, then checks edge-by-edge
 * equality, with null arguments tried for both functions.
 */
#include "commora/RectUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(RectUtil, BoundRectClipsToTheIntersection) {
  const RECT bounds{0, 0, 3, 2};
  const struct {
    RECT in;
    RECT out;
    int result;
  } cases[] = {
      {{0, 0, 3, 2}, {0, 0, 3, 2}, 1},    // inside
      {{1, 1, 10, 10}, {1, 1, 3, 2}, 1},  // past the right and bottom edges
      {{-5, -5, 1, 1}, {0, 0, 1, 1}, 1},  // before the left and top edges
      {{3, 0, 5, 2}, {3, 0, 3, 0}, 0},    // touching the right edge only
      {{5, 5, 9, 9}, {5, 5, 5, 5}, 0},    // outside
      {{2, 1, 1, 2}, {2, 1, 2, 1}, 0},    // inverted
  };
  for (const auto& c : cases) {
    // BoundRect edits its argument, so each case works on a copy and the table stays intact for
    // the failure message. For the inverted case {2, 1, 1, 2}, the right edge 1 is not beyond the
    // left edge 2, so right and bottom collapse to 2 and 1.
    RECT r = c.in;
    EXPECT_EQ(BoundRect(&r, &bounds), c.result) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(BoundRect(&r, nullptr), 0);
  EXPECT_EQ(BoundRect(nullptr, &bounds), 0);
}

TEST(RectUtil, IsRectEqualComparesEveryEdge) {
  const RECT r{1, 2, 3, 4};
  const RECT same{1, 2, 3, 4};
  EXPECT_EQ(IsRectEqual(&r, &same), 1);
  // Each rectangle differs from r in exactly one edge, so a comparison that skipped an edge would
  // fail here.
  for (const RECT& other : {RECT{0, 2, 3, 4}, RECT{1, 0, 3, 4}, RECT{1, 2, 0, 4}, RECT{1, 2, 3, 0}})
    EXPECT_EQ(IsRectEqual(&r, &other), 0) << other.left << "," << other.top << "," << other.right << "," << other.bottom;
  EXPECT_EQ(IsRectEqual(&r, nullptr), 0);
  EXPECT_EQ(IsRectEqual(nullptr, &r), 0);
}

}  // namespace
