// Vector helpers of the data path: feature probe, de-interleavers, loaders
// and element-wise arithmetic, each with a vector path compiled for its own
// instruction set and a scalar path with identical results.
#include "procyra/dsp/SimdHelpers.h"

#include "commora/CpuId.h"
#include "procyra/dsp/SimdPaths.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// The flags sse_envinit writes; 0 until it runs.
std::atomic<int> g_sse2{0};
// These flags answer only the sse_*support queries; the routines pick their paths through
// GetProbe, so a flag still at 0 does not hold back a vector path.
std::atomic<int> g_avx2{0};
std::atomic<int> g_avx512{0};

// What the vector paths need, probed once (independent of the flags above,
// so a routine is safe to call before or without sse_envinit).
struct Probe {
  // ssse3 selects the de-interleavers, avx the arithmetic and avx2 the loaders. Without
  // VRX_SIMD_X86 all three are false, so the dispatchers take the scalar side.
  bool ssse3, avx, avx2;
  Probe() {
    CPUID cpu;
    ssse3 = VRX_SIMD_X86 && cpu.IsSSSE3();
    avx = VRX_SIMD_X86 && cpu.IsAVX();
    avx2 = VRX_SIMD_X86 && cpu.IsAVX2();
  }
};

const Probe& GetProbe() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together; afterwards the probe is only read and needs no lock.
  static const Probe probe;
  return probe;
}

// Lane j of sample i sits at element lanes * i + j: with four lanes, sample 2 of lane 1 is element
// 9. Starting at from lets the same loop do a whole block or just the tail a vector path left.
// memcpy is used because neither source nor outputs need be aligned for T.
template <typename T>
void UnpackScalarT(const void* source, void* const* outs, int lanes, int from, int n) {
  const unsigned char* s = static_cast<const unsigned char*>(source);
  for (int i = from; i < n; ++i)
    for (int j = 0; j < lanes; ++j)
      std::memcpy(static_cast<unsigned char*>(outs[j]) + sizeof(T) * i, s + sizeof(T) * (static_cast<size_t>(lanes) * i + j),
                  sizeof(T));
}

// Only the element width matters, since the bytes are moved unchanged; signed or floating-point
// data of the same width works as well. A width other than 1, 2 or 4 writes nothing.
void UnpackScalarFrom(int bytes, int lanes, const void* source, void* const* outs, int from, int n) {
  switch (bytes) {
    case 1: UnpackScalarT<uint8_t>(source, outs, lanes, from, n); break;
    case 2: UnpackScalarT<uint16_t>(source, outs, lanes, from, n); break;
    case 4: UnpackScalarT<uint32_t>(source, outs, lanes, from, n); break;
    default: break;
  }
}

inline void LoadOneScalar(const short* re, const short* im, tagComplex* out, tagComplex* outWin, const double* window,
                          int i) {
  // Both parts are read into z before any store. A null im stands for samples without an imaginary
  // part and gives 0.
  const tagComplex z{static_cast<double>(re[i]), im ? static_cast<double>(im[i]) : 0.0};
  out[i] = z;
  // When outWin is the same array as out, this second store replaces the plain cell, so the
  // windowed value is what remains.
  if (window) outWin[i] = tagComplex{z.re * window[i], z.im * window[i]};
}

template <simd_paths::ArithOp Op>
inline double Apply(double x, double y) {
  // Op is a template constant, so the choice falls away at compile time and the loops carry no
  // test per element. Div is what is left after the three tests.
  if constexpr (Op == simd_paths::ArithOp::Add) return x + y;
  if constexpr (Op == simd_paths::ArithOp::Sub) return x - y;
  if constexpr (Op == simd_paths::ArithOp::Mul) return x * y;
  return x / y;
}

// period says how b repeats: 0 takes one b per element, 1 uses b[0] throughout, and any other
// value alternates b[0] and b[1]. In the alternating case from must be even, because element from
// is always paired with b[0].
template <simd_paths::ArithOp Op>
void ArithScalarT(double* out, const double* a, const double* b, int period, int from, int n) {
  if (period == 0) {
    for (int i = from; i < n; ++i) out[i] = Apply<Op>(a[i], b[i]);
  } else if (period == 1) {
    const double v = b[0];
    for (int i = from; i < n; ++i) out[i] = Apply<Op>(a[i], v);
  } else {
    const double v0 = b[0], v1 = b[1];
    for (int i = from; i < n; i += 2) {
      out[i] = Apply<Op>(a[i], v0);
      // An odd count ends on a lone first half: with from 4 and n 5 only out[4] is written.
      if (i + 1 < n) out[i + 1] = Apply<Op>(a[i + 1], v1);
    }
  }
}

void ArithScalarFrom(simd_paths::ArithOp op, double* out, const double* a, const double* b, int period, int from,
                     int n) {
  // The switch runs once per call, outside the loops; each case enters a loop built for that one
  // operation.
  switch (op) {
    case simd_paths::ArithOp::Add: ArithScalarT<simd_paths::ArithOp::Add>(out, a, b, period, from, n); break;
    case simd_paths::ArithOp::Sub: ArithScalarT<simd_paths::ArithOp::Sub>(out, a, b, period, from, n); break;
    case simd_paths::ArithOp::Mul: ArithScalarT<simd_paths::ArithOp::Mul>(out, a, b, period, from, n); break;
    case simd_paths::ArithOp::Div: ArithScalarT<simd_paths::ArithOp::Div>(out, a, b, period, from, n); break;
  }
}

#if VRX_SIMD_X86

// Unaligned access, as callers may pass buffers at any address.
inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four vectors of four 32-bit groups, one vector per sample block, become
// four vectors of one lane each.
inline void Transpose4(__m128i v0, __m128i v1, __m128i v2, __m128i v3, void* o0, void* o1, void* o2, void* o3) {
  // With v0 = a0 a1 a2 a3 and v1 to v3 likewise b, c and d, t0 becomes a0 b0 a1 b1 and t2 becomes
  // c0 d0 c1 d1. Joining their low halves gives o0 = a0 b0 c0 d0, their high halves o1 = a1 b1 c1
  // d1; t1 and t3 give lanes 2 and 3 the same way.
  const __m128i t0 = _mm_unpacklo_epi32(v0, v1);
  const __m128i t1 = _mm_unpackhi_epi32(v0, v1);
  const __m128i t2 = _mm_unpacklo_epi32(v2, v3);
  const __m128i t3 = _mm_unpackhi_epi32(v2, v3);
  Store128(o0, _mm_unpacklo_epi64(t0, t2));
  Store128(o1, _mm_unpackhi_epi64(t0, t2));
  Store128(o2, _mm_unpacklo_epi64(t1, t3));
  Store128(o3, _mm_unpackhi_epi64(t1, t3));
}

// Two lanes: shuffle each 16-byte block so that lane 0 fills its low half and
// lane 1 its high half, then join the halves of two blocks.
VRX_TARGET_SSSE3 int Unpack2(const unsigned char* s, unsigned char* o0, unsigned char* o1, int n, int bytes) {
  // For 2-byte elements a block x0 y0 x1 y1 x2 y2 x3 y3 turns into x0 x1 x2 x3 y0 y1 y2 y3. Any
  // width other than 1 or 2 is handled as 4.
  const __m128i shuffle = bytes == 1   ? _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15)
                          : bytes == 2 ? _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15)
                                       : _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  const int step = 16 / bytes;  // samples per lane per vector step
  int i = 0;
  // A step reads exactly 32 source bytes and writes 16 to each lane, so the bound keeps it inside
  // all the buffers. With bytes 1 and n 20, one step runs, 16 is returned and the caller finishes
  // the last 4 samples.
  for (; i + step <= n; i += step) {
    const unsigned char* p = s + static_cast<size_t>(2) * bytes * i;
    const __m128i a = _mm_shuffle_epi8(Load128(p), shuffle);
    const __m128i b = _mm_shuffle_epi8(Load128(p + 16), shuffle);
    Store128(o0 + static_cast<size_t>(bytes) * i, _mm_unpacklo_epi64(a, b));
    Store128(o1 + static_cast<size_t>(bytes) * i, _mm_unpackhi_epi64(a, b));
  }
  return i;
}

// Four lanes: shuffle each block so that every 32-bit group holds one lane's
// samples, then transpose four blocks.
VRX_TARGET_SSSE3 int Unpack4(const unsigned char* s, void* const* outs, int n, int bytes) {
  // For 2-byte elements a block holds two samples, a0 b0 c0 d0 a1 b1 c1 d1, and becomes a0 a1 b0
  // b1 c0 c1 d0 d1. With 4-byte elements every group already belongs to one lane, so the order
  // stays as it is.
  const __m128i shuffle = bytes == 1   ? _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)
                          : bytes == 2 ? _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15)
                                       : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const int step = 16 / bytes;
  int i = 0;
  // One step takes 64 source bytes, four blocks, and fills 16 bytes in each of the four outputs.
  for (; i + step <= n; i += step) {
    const unsigned char* p = s + static_cast<size_t>(4) * bytes * i;
    const size_t at = static_cast<size_t>(bytes) * i;
    Transpose4(_mm_shuffle_epi8(Load128(p), shuffle), _mm_shuffle_epi8(Load128(p + 16), shuffle),
               _mm_shuffle_epi8(Load128(p + 32), shuffle), _mm_shuffle_epi8(Load128(p + 48), shuffle),
               static_cast<unsigned char*>(outs[0]) + at, static_cast<unsigned char*>(outs[1]) + at,
               static_cast<unsigned char*>(outs[2]) + at, static_cast<unsigned char*>(outs[3]) + at);
  }
  return i;
}

// Eight lanes of 32-bit elements: each sample is two blocks (lanes 0-3 and
// 4-7); four samples make two 4 x 4 transposes.
VRX_TARGET_SSSE3 int Unpack8i(const unsigned char* s, void* const* outs, int n) {
  int i = 0;
  // Four samples are 128 source bytes. For n 10 the loop returns 8 and leaves two samples to the
  // scalar tail.
  for (; i + 4 <= n; i += 4) {
    const unsigned char* p = s + static_cast<size_t>(32) * i;
    const size_t at = static_cast<size_t>(4) * i;
    auto out = [outs, at](int j) { return static_cast<unsigned char*>(outs[j]) + at; };
    Transpose4(Load128(p), Load128(p + 32), Load128(p + 64), Load128(p + 96), out(0), out(1), out(2), out(3));
    Transpose4(Load128(p + 16), Load128(p + 48), Load128(p + 80), Load128(p + 112), out(4), out(5), out(6), out(7));
  }
  return i;
}

// The window weights of two cells, each twice: (w0, w0, w1, w1). Loads
// only, no shuffle: the conversions below already keep the shuffle port busy.
VRX_TARGET_AVX2 inline __m256d PairWeights(const double* w) {
  // Each load reads a single double, so just w[0] and w[1] are touched and the last pair does not
  // read past the window. The cast leaves the upper half undefined until the insert fills it.
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loaddup_pd(w)), _mm_loaddup_pd(w + 1), 1);
}

// Two finished cells into out and/or, weighted, into outWin; a null
// window weights every cell by scale. kStream writes out past the cache
// (out 32-byte aligned): see LoadBulk.
template <bool kPlain, bool kWindowed, bool kStream = false>
VRX_TARGET_AVX2 inline void StoreTwoCells(__m256d cells, tagComplex* out, tagComplex* outWin, const double* window,
                                          __m256d scale, int at) {
  // The aligned store faults on a misaligned address. One step of two cells is 32 bytes, so if out
  // itself is aligned, every even at is aligned too.
  if constexpr (kPlain && kStream) _mm256_stream_pd(&out[at].re, cells);
  if constexpr (kPlain && !kStream) _mm256_storeu_pd(&out[at].re, cells);
  if constexpr (kWindowed)
    _mm256_storeu_pd(&outWin[at].re, _mm256_mul_pd(cells, window ? PairWeights(window + at) : scale));
}

// The 16-bit parts are interleaved first, so each conversion to double
// yields two finished (re, im) cells. Straight-line code per step: vector
// arrays or mode tests in the loop cost more than the conversions.
template <bool kPlain, bool kWindowed, bool kStream = false>
VRX_TARGET_AVX2 int LoadBulkAs(const short* re, const short* im, tagComplex* out, tagComplex* outWin,
                               const double* window, double weight, int n) {
  // Used only when window is null; LoadScaledVector passes its factor this way.
  const __m256d scale = _mm256_set1_pd(weight);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i r = Load128(re + i);
    // Zeros in place of a missing im keep the rest of the step the same for real and complex
    // input.
    const __m128i m = im ? Load128(im + i) : _mm_setzero_si128();
    // Interleaving yields r0 m0 r1 m1 r2 m2 r3 m3, then each part is sign-extended to 32 bits.
    // Every 16-bit value is exact as a double, so the conversion matches the scalar cast.
    const __m256i lo = _mm256_cvtepi16_epi32(_mm_unpacklo_epi16(r, m));  // cells 0-3, 32-bit parts
    const __m256i hi = _mm256_cvtepi16_epi32(_mm_unpackhi_epi16(r, m));  // cells 4-7
    StoreTwoCells<kPlain, kWindowed, kStream>(_mm256_cvtepi32_pd(_mm256_castsi256_si128(lo)), out, outWin, window, scale, i);
    StoreTwoCells<kPlain, kWindowed, kStream>(_mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1)), out, outWin, window, scale, i + 2);
    StoreTwoCells<kPlain, kWindowed, kStream>(_mm256_cvtepi32_pd(_mm256_castsi256_si128(hi)), out, outWin, window, scale, i + 4);
    StoreTwoCells<kPlain, kWindowed, kStream>(_mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1)), out, outWin, window, scale, i + 6);
  }
  // Streaming stores are weakly ordered. The fence puts them ahead of later stores, such as a flag
  // telling another thread that the buffer is ready.
  if constexpr (kStream) _mm_sfence();
  return i;
}

// With both copies wanted, the plain one is the samples kept as they came
// for a listener, while the windowed one goes on to the transform: the
// plain copy goes past the cache, which saves reading in every line it
// overwrites and keeps the transform's rows cached.
int LoadBulk(const short* re, const short* im, tagComplex* out, tagComplex* outWin, const double* window, int n) {
  // Tested first, because outWin may be null without a window. Only out is written here;
  // LoadVector makes the second copy when one is wanted.
  if (!window) return LoadBulkAs<true, false>(re, im, out, outWin, nullptr, 1.0, n);
  // One array for both results can keep only the windowed cells, so the plain store is left out.
  if (outWin == out) return LoadBulkAs<false, true>(re, im, out, outWin, window, 1.0, n);
  // Streaming needs out on a 32-byte boundary; any other address takes the ordinary stores below.
  if (reinterpret_cast<uintptr_t>(out) % 32 == 0) return LoadBulkAs<true, true, true>(re, im, out, outWin, window, 1.0, n);
  return LoadBulkAs<true, true>(re, im, out, outWin, window, 1.0, n);
}

template <simd_paths::ArithOp Op>
VRX_TARGET_AVX inline __m256d ApplyVec(__m256d x, __m256d y) {
  // These are the same IEEE operations as in Apply, four at a time, so each element rounds as it
  // does in the scalar loop.
  if constexpr (Op == simd_paths::ArithOp::Add) return _mm256_add_pd(x, y);
  if constexpr (Op == simd_paths::ArithOp::Sub) return _mm256_sub_pd(x, y);
  if constexpr (Op == simd_paths::ArithOp::Mul) return _mm256_mul_pd(x, y);
  return _mm256_div_pd(x, y);
}

template <simd_paths::ArithOp Op>
VRX_TARGET_AVX int ArithBulk(double* out, const double* a, const double* b, int period, int n) {
  // b[1] is read for period 2 alone: with period 1, b may point to a single double, as in
  // sse_array_add_value. For period 0 the vector is unused.
  const __m256d v = period == 1 ? _mm256_set1_pd(b[0])
                    : period == 2 ? _mm256_setr_pd(b[0], b[1], b[0], b[1])
                                  : _mm256_setzero_pd();
  int i = 0;
  if (period == 0) {
    // Both operands are loaded before the store, so out may be the same array as a or b.
    for (; i + 4 <= n; i += 4)
      _mm256_storeu_pd(out + i, ApplyVec<Op>(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
  } else {
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, ApplyVec<Op>(_mm256_loadu_pd(a + i), v));
  }
  return i;
}

#endif  // VRX_SIMD_X86

}  // namespace

namespace simd_paths {

// The vector functions below do not check the processor themselves. A direct caller has to ask
// here first: SSSE3 for UnpackVector, AVX for ArithVector, AVX2 for LoadVector and
// LoadScaledVector.
bool HasSSSE3() { return GetProbe().ssse3; }
bool HasAVX() { return GetProbe().avx; }
bool HasAVX2() { return GetProbe().avx2; }

void UnpackScalar(int bytes, int lanes, const void* source, void* const* outs, int n) {
  if (n > 0) UnpackScalarFrom(bytes, lanes, source, outs, 0, n);
}

// A combination without a vector routine, such as eight lanes of 2-byte elements, leaves done at
// 0, and the scalar loop then does the whole job.
void UnpackVector(int bytes, int lanes, const void* source, void* const* outs, int n) {
  if (n <= 0) return;
  int done = 0;
#if VRX_SIMD_X86
  const unsigned char* s = static_cast<const unsigned char*>(source);
  if (lanes == 2)
    done = Unpack2(s, static_cast<unsigned char*>(outs[0]), static_cast<unsigned char*>(outs[1]), n, bytes);
  else if (lanes == 4)
    done = Unpack4(s, outs, n, bytes);
  else if (lanes == 8 && bytes == 4)
    done = Unpack8i(s, outs, n);
#endif
  UnpackScalarFrom(bytes, lanes, source, outs, done, n);
}

void LoadScalar(const short* re, const short* im, tagComplex* out, tagComplex* outWin, const double* window, int n) {
  for (int i = 0; i < n; ++i) LoadOneScalar(re, im, out, outWin, window, i);
  // Without a window a separate outWin receives an unweighted copy. The n > 0 test matters because
  // a negative n would turn into a huge size.
  if (!window && outWin && outWin != out && n > 0)
    std::memcpy(static_cast<void*>(outWin), out, sizeof(tagComplex) * n);
}

// A non-null window requires a non-null outWin; sse_load_short_to_complex_win makes sure of that
// before calling.
void LoadVector(const short* re, const short* im, tagComplex* out, tagComplex* outWin, const double* window, int n) {
  if (n <= 0) return;
  int done = 0;
#if VRX_SIMD_X86
  done = LoadBulk(re, im, out, outWin, window, n);
#endif
  // The index stays absolute, so window[i] still belongs to cell i in the tail.
  for (int i = done; i < n; ++i) LoadOneScalar(re, im, out, outWin, window, i);
  if (!window && outWin && outWin != out) std::memcpy(static_cast<void*>(outWin), out, sizeof(tagComplex) * n);
}

void LoadScaledScalar(const short* re, const short* im, tagComplex* out, double scale, int n) {
  // The missing imaginary part is multiplied too: a negative scale gives -0.0 here just as it does
  // in the vector path.
  for (int i = 0; i < n; ++i)
    out[i] = tagComplex{static_cast<double>(re[i]) * scale, (im ? static_cast<double>(im[i]) : 0.0) * scale};
}

void LoadScaledVector(const short* re, const short* im, tagComplex* out, double scale, int n) {
  if (n <= 0) return;
  int done = 0;
#if VRX_SIMD_X86
  // Only the windowed store is switched on, with out passed as its target; the null window makes
  // scale the weight of every cell.
  done = LoadBulkAs<false, true>(re, im, out, out, nullptr, scale, n);
#endif
  // im is tested before the offset is added. Adding done to a null pointer would give a non-null
  // one, and the tail would read from it.
  LoadScaledScalar(re + done, im ? im + done : nullptr, out + done, scale, n - done);
}

void LoadScaled(const short* re, const short* im, tagComplex* out, double scale, int n) {
  if (GetProbe().avx2)
    LoadScaledVector(re, im, out, scale, n);
  else
    LoadScaledScalar(re, im, out, scale, n);
}

void ArithScalar(ArithOp op, double* out, const double* a, const double* b, int period, int n) {
  if (n > 0) ArithScalarFrom(op, out, a, b, period, 0, n);
}

void ArithVector(ArithOp op, double* out, const double* a, const double* b, int period, int n) {
  if (n <= 0) return;
  int done = 0;
#if VRX_SIMD_X86
  switch (op) {
    case ArithOp::Add: done = ArithBulk<ArithOp::Add>(out, a, b, period, n); break;
    case ArithOp::Sub: done = ArithBulk<ArithOp::Sub>(out, a, b, period, n); break;
    case ArithOp::Mul: done = ArithBulk<ArithOp::Mul>(out, a, b, period, n); break;
    case ArithOp::Div: done = ArithBulk<ArithOp::Div>(out, a, b, period, n); break;
  }
#endif
  // A complex value's period of 2 stays aligned: the bulk ends on a multiple of 4.
  ArithScalarFrom(op, out, a, b, period, done, n);
}

}  // namespace simd_paths

namespace {

// All the sse_unpack functions meet here, differing only in element width and lane count. n counts
// samples per lane, not elements in source.
void Unpack(int bytes, int lanes, const void* source, void* const* outs, int n) {
  if (GetProbe().ssse3)
    simd_paths::UnpackVector(bytes, lanes, source, outs, n);
  else
    simd_paths::UnpackScalar(bytes, lanes, source, outs, n);
}

void Arith(simd_paths::ArithOp op, double* out, const double* a, const double* b, int period, int n) {
  if (GetProbe().avx)
    simd_paths::ArithVector(op, out, a, b, period, n);
  else
    simd_paths::ArithScalar(op, out, a, b, period, n);
}

// Viewing cells as doubles relies on tagComplex being exactly two adjacent doubles, re first.
inline double* D(tagComplex* p) { return reinterpret_cast<double*>(p); }
inline const double* D(const tagComplex* p) { return reinterpret_cast<const double*>(p); }

}  // namespace

void sse_envinit() {
  CPUID cpu;
  // Relaxed order is enough: each flag stands alone and no other data is published through it.
  g_sse2.store(cpu.IsSSE2() ? 1 : 0, std::memory_order_relaxed);
  g_avx2.store(cpu.IsAVX2() ? 1 : 0, std::memory_order_relaxed);
  g_avx512.store(cpu.IsAVX512() ? 1 : 0, std::memory_order_relaxed);
}

int sse_sse2support() { return g_sse2.load(std::memory_order_relaxed); }
int sse_avx2support() { return g_avx2.load(std::memory_order_relaxed); }
int sse_avx512support() { return g_avx512.load(std::memory_order_relaxed); }

// For n 20 this reads 40 bytes and writes 20 to each output.
void sse_unpack_2b(const void* source, void* out0, void* out1, int n) {
  void* const outs[2] = {out0, out1};
  Unpack(1, 2, source, outs, n);
}

void sse_unpack_4b(const void* source, void* out0, void* out1, void* out2, void* out3, int n) {
  void* const outs[4] = {out0, out1, out2, out3};
  Unpack(1, 4, source, outs, n);
}

void sse_unpack_2w(const void* source, void* out0, void* out1, int n) {
  void* const outs[2] = {out0, out1};
  Unpack(2, 2, source, outs, n);
}

void sse_unpack_4w(const void* source, void* out0, void* out1, void* out2, void* out3, int n) {
  void* const outs[4] = {out0, out1, out2, out3};
  Unpack(2, 4, source, outs, n);
}

void sse_unpack_2i(const void* source, void* out0, void* out1, int n) {
  void* const outs[2] = {out0, out1};
  Unpack(4, 2, source, outs, n);
}

void sse_unpack_4i(const void* source, void* out0, void* out1, void* out2, void* out3, int n) {
  void* const outs[4] = {out0, out1, out2, out3};
  Unpack(4, 4, source, outs, n);
}

// Reads 32 * n bytes and writes 4 * n to each of the eight outputs.
void sse_unpack_8i(const void* source, void* out0, void* out1, void* out2, void* out3, void* out4, void* out5,
                   void* out6, void* out7, int n) {
  void* const outs[8] = {out0, out1, out2, out3, out4, out5, out6, out7};
  Unpack(4, 8, source, outs, n);
}

void sse_load_short_to_complex(const short* re, const short* im, tagComplex* out, int n) {
  sse_load_short_to_complex_win(re, im, out, nullptr, nullptr, n);
}

void sse_load_short_to_complex_win(const short* re, const short* im, tagComplex* out, tagComplex* outWin,
                                   const double* window, int n) {
  // Both loaders write outWin whenever a window is set, so the window is dropped here and out
  // simply receives the plain samples.
  if (window && !outWin) window = nullptr;  // nowhere to put the windowed copy
  if (GetProbe().avx2)
    simd_paths::LoadVector(re, im, out, outWin, window, n);
  else
    simd_paths::LoadScalar(re, im, out, outWin, window, n);
}

void sse_array_set_value(double* out, double v, int n) {
  for (int i = 0; i < n; ++i) out[i] = v;
}

// v is this function's own copy, so passing its address with period 1 is enough and writes to out
// cannot change it.
void sse_array_add_value(double* out, const double* in, double v, int n) {
  Arith(simd_paths::ArithOp::Add, out, in, &v, 1, n);
}
void sse_array_sub_value(double* out, const double* in, double v, int n) {
  Arith(simd_paths::ArithOp::Sub, out, in, &v, 1, n);
}
void sse_array_mul_value(double* out, const double* in, double v, int n) {
  Arith(simd_paths::ArithOp::Mul, out, in, &v, 1, n);
}
// Dividing by 0 follows the IEEE rules: infinity for a nonzero element, NaN for 0 / 0.
void sse_array_div_value(double* out, const double* in, double v, int n) {
  Arith(simd_paths::ArithOp::Div, out, in, &v, 1, n);
}
// Period 0 pairs a[i] with b[i], so both inputs must hold n values.
void sse_array_add_array(double* out, const double* a, const double* b, int n) {
  Arith(simd_paths::ArithOp::Add, out, a, b, 0, n);
}
void sse_array_sub_array(double* out, const double* a, const double* b, int n) {
  Arith(simd_paths::ArithOp::Sub, out, a, b, 0, n);
}
void sse_array_mul_array(double* out, const double* a, const double* b, int n) {
  Arith(simd_paths::ArithOp::Mul, out, a, b, 0, n);
}
void sse_array_div_array(double* out, const double* a, const double* b, int n) {
  Arith(simd_paths::ArithOp::Div, out, a, b, 0, n);
}

void sse_complex_set_value(tagComplex* out, double re, double im, int n) {
  for (int i = 0; i < n; ++i) out[i] = tagComplex{re, im};
}

// The complex family is the array family over the 2n interleaved doubles,
// with (re, im) as a value of period 2.
void sse_complex_add_value(tagComplex* out, const tagComplex* in, double re, double im, int n) {
  const double v[2] = {re, im};
  // The count doubles because each cell is two doubles, so 2 * n has to fit an int.
  if (n > 0) Arith(simd_paths::ArithOp::Add, D(out), D(in), v, 2, 2 * n);
}
void sse_complex_sub_value(tagComplex* out, const tagComplex* in, double re, double im, int n) {
  const double v[2] = {re, im};
  if (n > 0) Arith(simd_paths::ArithOp::Sub, D(out), D(in), v, 2, 2 * n);
}
// The parts are multiplied separately, not as a complex product: (3, 4) with (2, 5) gives (6, 20),
// where the complex product would be (-14, 23).
void sse_complex_mul_value(tagComplex* out, const tagComplex* in, double re, double im, int n) {
  const double v[2] = {re, im};
  if (n > 0) Arith(simd_paths::ArithOp::Mul, D(out), D(in), v, 2, 2 * n);
}
// Divides part by part, the counterpart of sse_complex_mul_value: (6, 20) by (2, 5) gives (3, 4).
void sse_complex_div_value(tagComplex* out, const tagComplex* in, double re, double im, int n) {
  const double v[2] = {re, im};
  if (n > 0) Arith(simd_paths::ArithOp::Div, D(out), D(in), v, 2, 2 * n);
}
void sse_complex_add_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n) {
  if (n > 0) Arith(simd_paths::ArithOp::Add, D(out), D(a), D(b), 0, 2 * n);
}
void sse_complex_sub_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n) {
  if (n > 0) Arith(simd_paths::ArithOp::Sub, D(out), D(a), D(b), 0, 2 * n);
}
// Also part by part: (1, 2) and (3, 4) give (3, 8).
void sse_complex_mul_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n) {
  if (n > 0) Arith(simd_paths::ArithOp::Mul, D(out), D(a), D(b), 0, 2 * n);
}
// A zero in one part of b affects that part of the result alone; the other is divided as usual.
void sse_complex_div_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n) {
  if (n > 0) Arith(simd_paths::ArithOp::Div, D(out), D(a), D(b), 0, 2 * n);
}
