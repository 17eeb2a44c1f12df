// Test waves and phase unwrapping.
#include "procyra/dsp/TestWave.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Value at index a, which the caller has reduced to 0 .. period - 1.
double WaveValue(int type, int period, int a, double mid, double amp) {
  const double P = period;
  const double H = P / 2.0;
  // For an odd period this whole half is smaller than the exact H, and the sawtooths divide by it.
  // With period 3 the rising wave starts at mid - 1.5 * amp, beyond the low level.
  const int h = period / 2;
  switch (type) {
    case 0: return mid + amp * std::sin(2.0 * M_PI * a / P);
    case 1: return mid + amp * std::cos(2.0 * M_PI * a / P);
    case 2: {
      // Rise per index as a share of amp: period 8 gives 0.5, so the peak is reached at index 2.
      const double s = 4.0 / P;
      const int q = period / 4, t = 3 * period / 4;
      if (a < q) return mid + a * amp * s;
      if (a < h) return mid + (H - a) * amp * s;
      if (a < t) return mid - (a - H) * amp * s;
      return mid - (P - a) * amp * s;
    }
    case 3: return a < h ? mid - amp : mid + amp;
    case 4: return mid + (a - H) * amp / h;
    default: return mid + (H - 1 - a) * amp / h;  // 5
  }
}

}  // namespace

void MakeWaveData(int type, int period, int low, int high, short* out, int width, int height) {
  if (type < 0 || type > 5 || !out || width <= 0 || height <= 0) return;
  if (period < 1 || ((type == 4 || type == 5) && period < 2)) return;  // the period (or its half) divides
  const double lo = static_cast<int16_t>(static_cast<uint16_t>(low));
  const double hi = static_cast<int16_t>(static_cast<uint16_t>(high));
  const double mid = (lo + hi) / 2.0;
  // The absolute distance makes swapped levels give the same wave.
  const double amp = std::fabs(hi - lo) / 2.0;
  for (int i = 0; i < height; ++i) {
    const long v = std::lround(WaveValue(type, period, i % period, mid, amp));
    // Overshoot beyond 16 bits wraps instead of clamping: -49152 is stored as 16384.
    const short sample = static_cast<short>(static_cast<uint16_t>(static_cast<unsigned long>(v) & 0xFFFF));
    short* row = out + static_cast<size_t>(i) * width;
    for (int j = 0; j < width; ++j) row[j] = sample;
  }
}

int PhaseUnwrap(const double* src, double* dst, int n, bool reverse) {
  if (n < 2 || !src || !dst) return 0;
  int k = 0, largest = 0;
  // Walk from `first` towards `last`; each input is read before its output
  // is written, so src and dst may be one array.
  const int first = reverse ? n - 1 : 0;
  const int dir = reverse ? -1 : 1;
  for (int s = 0; s < n - 1; ++s) {
    const int i = first + dir * s;
    const double here = src[i];
    const double next = src[i + dir];
    dst[i] = here + kTwoPi * k;
    if (std::fabs(next - here) > M_PI) {
      // k is the number of turns added to later outputs. A step from 3.0 to -3.0 drops by 6, so k
      // becomes 1 and -3.0 is stored as about 3.283.
      k += here > next ? 1 : -1;
      if (std::abs(k) > largest) largest = std::abs(k);
    }
  }
  const int lastIndex = first + dir * (n - 1);
  // The last phase has no neighbour to compare with and just takes the turns reached so far.
  dst[lastIndex] = src[lastIndex] + kTwoPi * k;
  return largest;
}
