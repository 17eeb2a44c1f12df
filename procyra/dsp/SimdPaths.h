// The two paths behind the vector helpers (internal; tests and benchmarks
// compare them). A vector path may be called only when its Has* probe
// answers true; the scalar paths run anywhere. Both give identical results.
#pragma once

#include "procyra/dsp/ComplexMat.h"

// Vector paths are compiled for their own instruction set per function
// (the library itself targets the baseline) and called only after the
// matching Has* probe answers true.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VRX_SIMD_X86 1
#define VRX_TARGET_SSSE3 __attribute__((target("ssse3")))
#define VRX_TARGET_AVX __attribute__((target("avx")))
#define VRX_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define VRX_SIMD_X86 0
#endif

namespace simd_paths {

// Instruction sets the vector paths need, probed once per process.
bool HasSSSE3();
bool HasAVX();
bool HasAVX2();

enum class ArithOp { Add, Sub, Mul, Div };

// De-interleave n samples of `lanes` lanes of `bytes`-byte elements.
// Supported: (bytes, lanes) = (1, 2), (1, 4), (2, 2), (2, 4), (4, 2), (4, 4), (4, 8).
void UnpackScalar(int bytes, int lanes, const void* source, void* const* outs, int n);
void UnpackVector(int bytes, int lanes, const void* source, void* const* outs, int n);

void LoadScalar(const short* re, const short* im, tagComplex* out, tagComplex* outWin, const double* window, int n);
void LoadVector(const short* re, const short* im, tagComplex* out, tagComplex* outWin, const double* window, int n);

// out[i] = (re[i], im[i]) times scale, both parts (im null: imaginary 0
// times scale): the windowed load with a window of equal values, without
// the window. LoadScaled takes the vector path where the processor can.
void LoadScaledScalar(const short* re, const short* im, tagComplex* out, double scale, int n);
void LoadScaledVector(const short* re, const short* im, tagComplex* out, double scale, int n);
void LoadScaled(const short* re, const short* im, tagComplex* out, double scale, int n);

// out[i] = a[i] op b[i % period] over n doubles, period 1 (a value) or 2
// (a complex value, part by part) or 0 (b is a whole array).
void ArithScalar(ArithOp op, double* out, const double* a, const double* b, int period, int n);
void ArithVector(ArithOp op, double* out, const double* a, const double* b, int period, int n);

}  // namespace simd_paths
