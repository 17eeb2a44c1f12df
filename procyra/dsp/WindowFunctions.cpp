// Window generators.
#include "procyra/dsp/WindowFunctions.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Allocates n doubles (n = 0: an empty, non-null array); null on failure.
double* Allocate(int n) {
  // A negative count ends here, which makes the generators built on this fail for it. At least one
  // element is requested because malloc(0) may return null, which would look like a failure.
  if (n < 0) return nullptr;
  return static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n > 0 ? n : 1)));
}

// Fills a new array with f(i, N) for i = 0 .. n-1, N = n - 1, and hands it
// to *out. A single point is 1.0 unless the formula is defined for it
// (formulaForOnePoint), which the denominator n - 1 = 0 rules out.
template <typename F>
bool Generate(int n, double** out, F f, bool formulaForOnePoint = false) {
  // On failure *out keeps its old value. On success the caller owns the array and releases it with
  // FreeWin.
  if (!out) return false;
  double* w = Allocate(n);
  if (!w) return false;
  if (n == 1 && !formulaForOnePoint) {
    w[0] = 1.0;
  } else {
    const double N = n - 1;
    for (int i = 0; i < n; ++i) w[i] = f(i, N);
  }
  *out = w;
  return true;
}

// Sum of cosine terms a0 - a1 cos(x) + a2 cos(2x) - a3 cos(3x) + ...
double CosineSum(const std::vector<double>& a, double x) {
  double w = 0.0;
  // Odd terms are subtracted: for {0.5, 0.5} the sum is 0 at x = 0 and 1 at x = pi, the edge and
  // the middle of the window.
  for (size_t k = 0; k < a.size(); ++k) w += (k % 2 ? -1.0 : 1.0) * a[k] * std::cos(k * x);
  return w;
}

bool CosineWindow(int n, double** out, const std::vector<double>& a) {
  return Generate(n, out, [&a](int i, double N) { return CosineSum(a, 2.0 * M_PI * i / N); });
}

// The modified Bessel function I0 by its series, ten terms after the 1.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k <= 10; ++k) {
    // term is (x/2)^k / k!, built from the previous one, and its square is the k-th term of the
    // series. The terms left out are positive, so the result falls short of the true value more
    // and more as x grows.
    term *= (x / 2.0) / k;
    sum += term * term;
  }
  return sum;
}

}  // namespace

bool rectangularWin(int n, double** out) {
  return Generate(n, out, [](int, double) { return 1.0; });
}

// The ends stay above zero: n = 4 gives 0.25, 0.75, 0.75, 0.25 and n = 5 gives 1/3, 2/3, 1, 2/3,
// 1/3.
bool triangularWin(int n, double** out) {
  return Generate(n, out, [n](int i, double) {
    if (n % 2) return i < (n - 1) / 2 ? 2.0 * (i + 1) / (n + 1) : 2.0 * (n - i) / (n + 1);
    const int k = i < n / 2 ? i : n - 1 - i;
    return (2.0 * k + 1) / n;
  });
}

// Unlike triangularWin this reaches zero at both ends: n = 5 gives 0, 0.5, 1, 0.5, 0.
bool bartLettWin(int n, double** out) {
  return Generate(n, out, [](int i, double N) { return 1.0 - std::fabs(2.0 * i / N - 1.0); });
}

bool bartLettHanningWin(int n, double** out) {
  if (!Generate(n, out, [](int i, double N) {
        const double x = i / N - 0.5;
        return 0.62 - 0.48 * std::fabs(x) + 0.38 * std::cos(2.0 * M_PI * x);
      }))
    return false;
  // The lower half is replaced by its mirror so the result is exactly symmetric.
  double* w = *out;
  // For an odd n the middle sample is its own mirror and is left out.
  const int half = n % 2 ? (n - 1) / 2 : n / 2;
  for (int i = 0; i < half; ++i) w[i] = w[n - 1 - i];
  return true;
}

bool hammingWin(int n, double** out) { return CosineWindow(n, out, {0.54, 0.46}); }
bool hanningWin(int n, double** out) { return CosineWindow(n, out, {0.5, 0.5}); }
bool blackManWin(int n, double** out) { return CosineWindow(n, out, {0.42, 0.5, 0.08}); }

bool blackManHarrisWin(int n, double** out) {
  const std::vector<double> a = {0.35875, 0.48829, 0.14128, 0.01168};
  // Divides by n instead of n - 1, so the formula also holds for one point, where it gives about
  // 0.00006 rather than 1.0.
  return Generate(n, out, [&a, n](int i, double) { return CosineSum(a, 2.0 * M_PI * i / n); }, true);
}

bool nuttalWin(int n, double** out) { return CosineWindow(n, out, {0.3635819, 0.4891775, 0.1365995, 0.0106411}); }

bool flatTopWin(int n, double** out) {
  return CosineWindow(n, out, {0.215578995, 0.41663158, 0.277263158, 0.083578947, 0.006947368});
}

bool bohmanWin(int n, double** out) {
  return Generate(n, out, [](int i, double N) {
    const double x = std::fabs(2.0 * i / N - 1.0);
    return (1.0 - x) * std::cos(M_PI * x) + std::sin(M_PI * x) / M_PI;
  });
}

bool parzenWin(int n, double** out) {
  const int first = -((n - 1) / 2);
  return Generate(n, out, [n, first](int i, double) {
    // Distance from the middle sample: for n = 5 it runs 2, 1, 0, 1, 2. The outer cubic gives
    // 0.016 at distance 2, the inner one 0.424 at distance 1.
    const double k = std::abs(first + i);
    const double s = 2.0 * k / n;
    return k > (n - 1) / 4.0 ? 2.0 * std::pow(1.0 - s, 3) : 1.0 - 6.0 * s * s + 6.0 * s * s * s;
  });
}

bool gaussianWin(int n, double alpha, double** out) {
  const int m = n % 2 ? (n - 1) / 2 : n / 2;
  return Generate(n, out, [alpha, m](int i, double N) {
    // Grows with the distance from sample m, where the window is 1. For n = 5 and alpha 2.5 the
    // first sample has t = -2.5 and a value of about 0.044.
    const double t = 2.0 * alpha * (i - m) / N;
    return std::exp(-t * t / 2.0);
  });
}

bool kaiserWin(int n, double beta, double** out) {
  const double denominator = BesselI0(beta);
  return Generate(n, out, [beta, denominator](int i, double N) {
    const double t = 2.0 * i / N - 1.0;
    // fmax keeps a rounding error near the ends from putting a negative number under the root. The
    // ends come to 1 / I0(beta), the middle to 1.
    return BesselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - t * t))) / denominator;
  });
}

bool tukeyWin(int n, double ratio, double** out) {
  if (n < 1) return false;
  // Written as a negation so that a NaN ratio also gives the rectangular window.
  if (!(ratio > 0.0)) return rectangularWin(n, out);
  if (ratio >= 1.0) return hanningWin(n, out);
  const double h = ratio / 2.0;
  return Generate(n, out, [ratio, h](int i, double N) {
    const double x = i / N;
    // Rising cosine edge of width h: with ratio 0.5 the value is 0 at x = 0, 0.5 at x = 0.125 and
    // reaches 1 at x = 0.25. The next line mirrors it.
    if (x < h) return 0.5 * (1.0 + std::cos(2.0 * M_PI * (x - h) / ratio));
    if (x >= 1.0 - h) return 0.5 * (1.0 + std::cos(2.0 * M_PI * (x + h - 1.0) / ratio));
    return 1.0;
  });
}

bool chebyshevWin(int n, double attenuation, double** out) {
  if (n < 3) return rectangularWin(n, out);
  if (!out) return false;
  double* w = Allocate(n);
  if (!w) return false;
  const double N = n - 1;
  // Turns decibels into an amplitude ratio, 60 into 1000; the sign of attenuation does not matter.
  const double r = std::pow(10.0, std::fabs(attenuation) * 0.05);
  const double x0 = std::cosh(std::acosh(r) / N);
  const double u = 1.0 - 1.0 / (x0 * x0);
  // Only the first half, with the middle sample of an odd n, is computed; the rest is mirrored
  // after scaling.
  const int half = (n + 1) / 2;
  w[0] = 1.0;
  for (int m = 1; m < half; ++m) {
    double e = 1.0;
    for (int j = 1; j < m; ++j)
      e = 1.0 + e * u * j * (n - 2.0 * m + j - 1) / (static_cast<double>(m - j) * (m - j + 1));
    w[m] = N * u * e;
  }
  // Kept in a variable because the scaling loop overwrites this very element with 1.
  const double centre = w[half - 1];
  for (int i = 0; i < half; ++i) w[i] /= centre;
  for (int i = half; i < n; ++i) w[i] = w[n - 1 - i];
  *out = w;
  return true;
}

bool taylorWin(int n, int nbar, double sidelobeLevel, double** out) {
  if (n < 0 || nbar < 1 || !out) return false;
  const double a = std::acosh(std::pow(10.0, std::fabs(sidelobeLevel) / 20.0)) / M_PI;
  const double sp2 = nbar * nbar / (a * a + (nbar - 0.5) * (nbar - 0.5));
  std::vector<double> f(nbar, 0.0);  // f[m], m = 1 .. nbar-1
  for (int m = 1; m < nbar; ++m) {
    double numerator = (m % 2) ? 1.0 : -1.0;
    double denominator = 2.0;
    for (int i = 1; i < nbar; ++i) {
      numerator *= 1.0 - (m * m / sp2) / (a * a + (i - 0.5) * (i - 0.5));
      // The factor for i = m would be zero and make the quotient below divide by zero.
      if (i != m) denominator *= 1.0 - static_cast<double>(m * m) / (i * i);
    }
    f[m] = numerator / denominator;
  }
  auto shape = [&f, nbar, n](double x) {
    double w = 1.0;
    for (int m = 1; m < nbar; ++m) w += 2.0 * f[m] * std::cos(2.0 * M_PI * m * (x - n / 2.0 + 0.5) / n);
    return w;
  };
  // All cosines are 1 at this point. An odd n has a sample there, which becomes 1.0; for an even n
  // it lies between two samples. With nbar = 1 the window is flat.
  const double centre = shape((n - 1) / 2.0);
  return Generate(n, out, [&shape, centre](int i, double) { return shape(i) / centre; });
}

// Reports nothing: for n below 4, another kind or a failed allocation *out stays as it was. A
// caller has to set it to null beforehand to notice.
void CreateWinByType(int kind, int n, double** out) {
  if (n < 4) return;
  switch (kind) {
    case 1: hammingWin(n, out); break;
    case 2: hanningWin(n, out); break;
    case 3: blackManWin(n, out); break;
    default: break;
  }
}

// Matches the malloc in Allocate, so the arrays must not be released with delete. Null is
// accepted.
void FreeWin(double* window) { std::free(window); }
