/*
 * Checks the three answers, inside, on a side and outside, on a convex square, a triangle and a
 * concave outline, plus two kinds of input that form no polygon.
 */
#include "commora/PolygonUtil.h"

#include <gtest/gtest.h>

TEST(PolygonUtil, InsideOnSideOutside) {
  const tagPOLYGON_POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const tagPOLYGON_POINT triangle[] = {{0, 0}, {8, 0}, {0, 8}};
  struct Case {
    const char* name;
    const tagPOLYGON_POINT* poly;
    int count;
    double x, y;
    int expected;
  } cases[] = {
      {"square centre", square, 4, 5, 5, 1},
      {"square left side", square, 4, 0, 5, 0},
      {"square corner", square, 4, 10, 10, 0},
      {"square outside right", square, 4, 11, 5, -1},
      {"square outside below", square, 4, 5, -0.5, -1},
      {"triangle inside", triangle, 3, 2, 2, 1},
      {"triangle hypotenuse", triangle, 3, 4, 4, 0},
      {"triangle beyond hypotenuse", triangle, 3, 5, 4, -1},
      {"two points are no polygon", square, 2, 0, 0, -1},
      {"null array", nullptr, 4, 0, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPointInPolygonSides(c.x, c.y, c.poly, c.count), c.expected) << c.name;
}

TEST(PolygonUtil, ConcaveShape) {
  // A "U": the notch between the arms is outside.
  const tagPOLYGON_POINT u[] = {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}};
  EXPECT_EQ(IsPointInPolygonSides(1, 8, u, 8), 1);
  // At y = 6 a ray towards +x crosses the sides at x = 6 and x = 9; two crossings cancel out, so
  // the notch counts as outside.
  EXPECT_EQ(IsPointInPolygonSides(4.5, 6, u, 8), -1);
  EXPECT_EQ(IsPointInPolygonSides(4.5, 3, u, 8), 0);
  // At y = 1, below the notch, the ray meets just the side at x = 9; one crossing means inside.
  EXPECT_EQ(IsPointInPolygonSides(4.5, 1, u, 8), 1);
}
