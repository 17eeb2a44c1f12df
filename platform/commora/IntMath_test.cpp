/*
 * Checks signs, zeros and the int extremes: INT_MIN with 3 has the true result 6442450944, which
 * must come back as INT_MAX.
 */
#include "commora/IntMath.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(IntMath, LeastCommonMultiple) {
  const struct {
    int a, b, lcm;
  } cases[] = {
      {2, 3, 6},   {1, 4, 4},   {4, 6, 12},  {7, 1, 7},        {6, 6, 6},
      {-4, 6, 12}, {0, 5, 0},   {5, 0, 0},   {INT_MAX, 2, INT_MAX}, {INT_MIN, 3, INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(calc_lcm(c.a, c.b), c.lcm) << c.a << ", " << c.b;
}

}  // namespace
