// FIR design and block filtering.
#include "procyra/dsp/FirFilter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Ideal response of one design at offset k != 0 from the centre.
enum class Kind { LowPass, HighPass, BandPass, BandStop };

// The band kinds are differences of two low-pass sincs and the high-pass is a negated one. k may
// be a half-integer: 4 low-pass taps with f1 = 0.5 have k = -0.5 next to the middle, giving
// 0.70711 / 1.57080 = 0.45016. k = 0 would divide zero by zero, so Design takes that tap from
// CentreTap.
double Ideal(Kind kind, double k, double f1, double f2) {
  const double pk = M_PI * k;
  switch (kind) {
    case Kind::LowPass: return std::sin(M_PI * f1 * k) / pk;
    case Kind::HighPass: return -std::sin(M_PI * f1 * k) / pk;
    case Kind::BandPass: return (std::sin(M_PI * f2 * k) - std::sin(M_PI * f1 * k)) / pk;
    case Kind::BandStop: return (std::sin(M_PI * f1 * k) - std::sin(M_PI * f2 * k)) / pk;
  }
  return 0.0;
}

// Limit of the ideal response at k = 0. High-pass and band-stop are a unit impulse minus the
// low-pass or band-pass, hence the 1.0 here and only a swapped sign in Ideal.
double CentreTap(Kind kind, double f1, double f2) {
  switch (kind) {
    case Kind::LowPass: return f1;
    case Kind::HighPass: return 1.0 - f1;
    case Kind::BandPass: return f2 - f1;
    case Kind::BandStop: return 1.0 - (f2 - f1);
  }
  return 0.0;
}

int Design(Kind kind, double** coef, int n, double f1, double f2, const double* window) {
  if (!coef || !window || n < 1) return 0;
  // An even count has no tap at k = 0, where the impulse of the high-pass and band-stop sits, so
  // all kinds but the low-pass go up to the next odd count: n = 4 makes m = 5.
  const int m = (kind == Kind::LowPass || n % 2) ? n : n + 1;
  double* taps = static_cast<double*>(std::malloc(sizeof(double) * m));
  if (!taps) return 0;
  const double z = (m - 1) / 2.0;
  // Fills from both ends towards the middle: m = 4 gives k = -1.5, -0.5; m = 5 gives k = -2, -1,
  // 0, the last step writing the centre slot twice with one value.
  for (int i = 0; i <= (m - 1) / 2; ++i) {
    const double k = i - z;
    // k is a multiple of 0.5, so the test against 0.0 is exact. The centre tap is not windowed.
    taps[i] = k == 0.0 ? CentreTap(kind, f1, f2) : Ideal(kind, k, f1, f2) * window[i];
    taps[m - 1 - i] = taps[i];
  }
  *coef = taps;
  return m;
}

// Owns coef from the call on: every failure path frees it, so callers have nothing to release.
tagFIR_FILTER* Create(int block, int taps, double* coef) {
  if (block < 1 || taps < 1 || !coef) {
    std::free(coef);
    return nullptr;
  }
  auto* f = static_cast<tagFIR_FILTER*>(std::calloc(1, sizeof(tagFIR_FILTER)));
  double* work = static_cast<double*>(std::calloc(static_cast<size_t>(block) + taps - 1, sizeof(double)));
  if (!f || !work) {
    std::free(f);
    std::free(work);
    std::free(coef);
    return nullptr;
  }
  f->nTaps = taps;
  f->nBlockSize = block;
  f->nWorkSize = block + taps - 1;
  f->pCoef = coef;
  f->pWork = work;
  // Lets the first MoveHistory copy the last L - 1 slots, still zero from calloc, as the starting
  // history.
  f->nLastCount = block;
  return f;
}

template <typename DesignFn>
tagFIR_FILTER* DesignAndCreate(int block, DesignFn design) {
  double* coef = nullptr;
  const int taps = design(&coef);
  return Create(block, taps, taps > 0 ? coef : nullptr);
}

// Moves the newest L - 1 inputs (those just before and in the last block)
// to the front of the work buffer.
void MoveHistory(tagFIR_FILTER* f) {
  const int keep = f->nTaps - 1;
  // The ranges overlap when the last block was shorter than the history: with L = 5 and 3 samples,
  // slots 3 .. 6 go to 0 .. 3. A count of 0 means the history is already in front, so nothing
  // moves.
  if (keep > 0 && f->nLastCount > 0)
    std::memmove(f->pWork, f->pWork + f->nLastCount, sizeof(double) * keep);
  f->nLastCount = 0;
}

}  // namespace

int fa_fir_lpf_cof(double** coef, int n, double fc, const double* window) {
  // The single-edge kinds ignore f2, so 0.0 only fills the slot.
  return Design(Kind::LowPass, coef, n, fc, 0.0, window);
}

int fa_fir_hpf_cof(double** coef, int n, double fc, const double* window) {
  return Design(Kind::HighPass, coef, n, fc, 0.0, window);
}

int fa_fir_bandpass_cof(double** coef, int n, double f1, double f2, const double* window) {
  return Design(Kind::BandPass, coef, n, f1, f2, window);
}

int fa_fir_bandstop_cof(double** coef, int n, double f1, double f2, const double* window) {
  return Design(Kind::BandStop, coef, n, f1, f2, window);
}

double fa_conv(const double* x, const double* h, int L) {
  double sum = 0.0;
  for (int i = 0; i < L; ++i) sum += h[i] * x[-i];
  return sum;
}

tagFIR_FILTER* fa_fir_filter_lpf_init(int block, int n, double fc, const double* window) {
  return DesignAndCreate(block, [&](double** c) { return fa_fir_lpf_cof(c, n, fc, window); });
}

tagFIR_FILTER* fa_fir_filter_hpf_init(int block, int n, double fc, const double* window) {
  return DesignAndCreate(block, [&](double** c) { return fa_fir_hpf_cof(c, n, fc, window); });
}

tagFIR_FILTER* fa_fir_filter_bandpass_init(int block, int n, double f1, double f2, const double* window) {
  return DesignAndCreate(block, [&](double** c) { return fa_fir_bandpass_cof(c, n, f1, f2, window); });
}

tagFIR_FILTER* fa_fir_filter_bandstop_init(int block, int n, double f1, double f2, const double* window) {
  return DesignAndCreate(block, [&](double** c) { return fa_fir_bandstop_cof(c, n, f1, f2, window); });
}

tagFIR_FILTER* fa_fir_filter_coff_init(int block, int n, const double* coef) {
  if (n < 1 || !coef) return nullptr;
  double* copy = static_cast<double*>(std::malloc(sizeof(double) * n));
  if (!copy) return nullptr;
  std::memcpy(copy, coef, sizeof(double) * n);
  return Create(block, n, copy);
}

int fa_fir_filter(tagFIR_FILTER* filter, const double* in, double* out, int count) {
  if (!filter || count <= 0 || !in || !out) return count;
  const int L = filter->nTaps;
  for (int done = 0; done < count;) {
    const int chunk = count - done < filter->nBlockSize ? count - done : filter->nBlockSize;
    // Must come before the copy, which overwrites the previous block.
    MoveHistory(filter);
    double* block = filter->pWork + (L - 1);
    std::memcpy(block, in + done, sizeof(double) * chunk);
    for (int j = 0; j < chunk; ++j) out[done + j] = fa_conv(block + j, filter->pCoef, L);
    filter->nLastCount = chunk;
    done += chunk;
  }
  return count;
}

int fa_fir_filter_flush(tagFIR_FILTER* filter, double* out) {
  if (!filter) return 0;
  const int L = filter->nTaps;
  MoveHistory(filter);
  const double* history = filter->pWork;  // L - 1 newest inputs, then zeros follow
  for (int i = 0; i < L - 1; ++i) {
    // fa_conv over the history followed by L - 1 zero inputs, without
    // reading past the work buffer when the block is shorter than L - 1.
    double sum = 0.0;
    // Index at counts from the oldest history sample; L - 1 and above are the zero inputs. With L
    // = 3, output 0 is coef[1] * history[1] + coef[2] * history[0], and output 1 is coef[2] *
    // history[1].
    for (int j = 0; j < L; ++j) {
      const int at = L - 1 + i - j;
      sum += filter->pCoef[j] * (at < L - 1 ? history[at] : 0.0);
    }
    // A null out still resets the filter and returns L - 1.
    if (out) out[i] = sum;
  }
  std::memset(filter->pWork, 0, sizeof(double) * filter->nWorkSize);
  // Same state as after Create: the next call copies zeros to the front.
  filter->nLastCount = filter->nBlockSize;
  return L - 1;
}

void fa_fir_filter_uninit(tagFIR_FILTER* filter) {
  if (!filter) return;
  std::free(filter->pCoef);
  std::free(filter->pWork);
  std::free(filter);
}
