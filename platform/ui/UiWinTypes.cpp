/*
 * Multiplies in 64 bits, so a product beyond the int range survives until the division.
 */
#include "ui/UiWinTypes.h"

#include <cstdlib>

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long product = static_cast<long long>(a) * b;
  // Rounds on magnitudes: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
  long long half = std::llabs(static_cast<long long>(c)) / 2;
  bool negative = (product < 0) != (c < 0);
  long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}
