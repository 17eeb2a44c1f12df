// Difference-equation filter and averages.
#include "procyra/dsp/IIRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void IIRFilter(const double* x, double* y, int count, double* a, double* b, int n) {
  if (count <= 0 || !x || !y) return;
  if (n <= 0 || !a || !b) {
    std::fill(y, y + count, 0.0);
    return;
  }
  // Kept in a local because the first pass of the loop overwrites a[0].
  const double a0 = a[0];
  // NaN fails both comparisons, so it needs its own test to reach the division.
  if (a0 > 1.0 || a0 < 1.0 - 1e-16 || std::isnan(a0)) {
    for (int j = 0; j < n; ++j) {
      a[j] /= a0;
      b[j] /= a0;
    }
  }
  for (int i = 0; i < count; ++i) {
    // Stops the sums at sample 0, which is the zero state: with n = 3, output 1 uses only j = 0
    // and 1.
    const int terms = std::min(i, n - 1);
    double forward = 0.0;
    for (int j = 0; j <= terms; ++j) forward += b[j] * x[i - j];
    double feedback = 0.0;
    for (int j = 1; j <= terms; ++j) feedback += a[j] * y[i - j];
    y[i] = forward - feedback;
  }
  a[0] = 1.0;
}

double CalcAverageValue(const double* values, int count) {
  if (count <= 0 || !values) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += values[i];
  return sum / count;
}

namespace {

// Negative when a < b, positive when a > b, 0 when equal or unordered.
int CompareDoubles(const void* pa, const void* pb) {
  const double a = *static_cast<const double*>(pa);
  const double b = *static_cast<const double*>(pb);
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

}  // namespace

double CalcTrimmedAverageValue(double* values, int count, int first, int last) {
  if (count <= 0 || !values) return 0.0;
  first = std::clamp(first, 0, count - 1);
  last = std::clamp(last, 0, count - 1);
  // A single value always clamps to first = last = 0, so it is exempt here and returned by the
  // next line.
  if (count > 1 && last - first <= 0) return 0.0;
  if (count == 1) return values[0];
  // After clamping, this holds only for last = count - 1; values then keep their order.
  if (count - last < 2) return CalcAverageValue(values, count);
  std::qsort(values, static_cast<size_t>(count), sizeof(double), CompareDoubles);
  return CalcAverageValue(values + first, last - first);
}
