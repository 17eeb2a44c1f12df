// Vector helpers of the data path (exported under plain names).
//
// Feature probe: sse_envinit asks the processor (CPUID) for SSE2, AVX2 and
// AVX-512 and keeps each answer as a 0/1 flag; the flags are 0 until it runs
// (the library entry runs it once at load) and are only read afterwards.
// Callers choose the vector helpers when sse_avx2support() answers 1.
//
// Every routine below also runs correctly on a processor without the
// instruction set its vector path needs: each one checks, once, that the
// processor offers those instructions (SSSE3 for the de-interleavers, AVX2
// for the loaders, AVX for the arithmetic) and otherwise runs a scalar loop
// with identical results.
//
// No routine allocates, keeps a pointer, takes a lock or needs any alignment.
// Counts are element counts; a count of 0 or less writes nothing. out may be
// the very same array as an input; partly overlapping arrays are not
// supported. All routines are re-entrant; the flags are process-wide.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/dsp/ComplexMat.h"

VRX_C_EXPORT void sse_envinit();
VRX_C_EXPORT int sse_sse2support();
VRX_C_EXPORT int sse_avx2support();
VRX_C_EXPORT int sse_avx512support();

// De-interleavers: the source holds n samples of k lanes, sample after
// sample; out_j[i] = source[k * i + j], elements copied bit for bit
// (b 8-bit, w 16-bit, i 32-bit).
VRX_C_EXPORT void sse_unpack_2b(const void* source, void* out0, void* out1, int n);
VRX_C_EXPORT void sse_unpack_4b(const void* source, void* out0, void* out1, void* out2, void* out3, int n);
VRX_C_EXPORT void sse_unpack_2w(const void* source, void* out0, void* out1, int n);
VRX_C_EXPORT void sse_unpack_4w(const void* source, void* out0, void* out1, void* out2, void* out3, int n);
VRX_C_EXPORT void sse_unpack_2i(const void* source, void* out0, void* out1, int n);
VRX_C_EXPORT void sse_unpack_4i(const void* source, void* out0, void* out1, void* out2, void* out3, int n);
VRX_C_EXPORT void sse_unpack_8i(const void* source, void* out0, void* out1, void* out2, void* out3, void* out4,
                                void* out5, void* out6, void* out7, int n);

// Loaders: out[i] = (re[i], im[i]) as doubles (im null: imaginary 0).
VRX_C_EXPORT void sse_load_short_to_complex(const short* re, const short* im, tagComplex* out, int n);
// With a window also outWin[i] = out[i] * window[i] (both parts); without a
// window (null) outWin, when given, receives a copy of out. outWin may be
// null only when window is null. outWin may be out itself: it then holds
// the windowed samples only (one pass where a load and a weighting take two).
VRX_C_EXPORT void sse_load_short_to_complex_win(const short* re, const short* im, tagComplex* out,
                                                tagComplex* outWin, const double* window, int n);

// Arithmetic; the value operand stands on the right (in[i] - v, a[i] / b[i]).
// No check for division by zero: IEEE infinities and NaNs result.
VRX_C_EXPORT void sse_array_set_value(double* out, double v, int n);
VRX_C_EXPORT void sse_array_add_value(double* out, const double* in, double v, int n);
VRX_C_EXPORT void sse_array_sub_value(double* out, const double* in, double v, int n);
VRX_C_EXPORT void sse_array_mul_value(double* out, const double* in, double v, int n);
VRX_C_EXPORT void sse_array_div_value(double* out, const double* in, double v, int n);
VRX_C_EXPORT void sse_array_add_array(double* out, const double* a, const double* b, int n);
VRX_C_EXPORT void sse_array_sub_array(double* out, const double* a, const double* b, int n);
VRX_C_EXPORT void sse_array_mul_array(double* out, const double* a, const double* b, int n);
VRX_C_EXPORT void sse_array_div_array(double* out, const double* a, const double* b, int n);
// The complex family works part by part (mul and div are not complex
// products or quotients: (1+2i) mul (3+4i) gives 3+8i).
VRX_C_EXPORT void sse_complex_set_value(tagComplex* out, double re, double im, int n);
VRX_C_EXPORT void sse_complex_add_value(tagComplex* out, const tagComplex* in, double re, double im, int n);
VRX_C_EXPORT void sse_complex_sub_value(tagComplex* out, const tagComplex* in, double re, double im, int n);
VRX_C_EXPORT void sse_complex_mul_value(tagComplex* out, const tagComplex* in, double re, double im, int n);
VRX_C_EXPORT void sse_complex_div_value(tagComplex* out, const tagComplex* in, double re, double im, int n);
VRX_C_EXPORT void sse_complex_add_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n);
VRX_C_EXPORT void sse_complex_sub_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n);
VRX_C_EXPORT void sse_complex_mul_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n);
VRX_C_EXPORT void sse_complex_div_array(tagComplex* out, const tagComplex* a, const tagComplex* b, int n);
