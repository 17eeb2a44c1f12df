/*
 * Widens to 64 bits first, so |INT_MIN| and products up to 2^62 fit before the result saturates.
 */
#include "commora/IntMath.h"

#include <climits>
#include <cstdlib>
#include <numeric>

int calc_lcm(int a, int b) {
  long long x = std::llabs(static_cast<long long>(a));
  long long y = std::llabs(static_cast<long long>(b));
  if (x == 0 || y == 0) return 0;
  long long lcm = x / std::gcd(x, y) * y;
  return lcm > INT_MAX ? INT_MAX : static_cast<int>(lcm);
}
