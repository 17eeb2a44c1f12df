// FIR design and block filtering (exported under plain names).
//
// Frequencies are fractions of the Nyquist frequency (0 .. 1). The designs
// are windowed sinc filters: each allocates the coefficient array with
// malloc (release it with free), hands it out through *coef and returns the
// tap count: n for the low-pass, n or n + 1 (always odd) for the others. A
// design of m taps reads window[0 .. (m-1)/2] and mirrors the result, so a
// full symmetric window of the requested length serves. n < 1 or a null
// argument returns 0 and leaves *coef alone. Designs keep no state.
//
// The block filter keeps the input history between calls, so feeding a
// stream block by block gives the same outputs as one convolution of the
// whole stream (inputs before the first sample count as 0). A filter object
// has no lock: one thread at a time per object.
#pragma once

#include "procyra/ProcyraExport.h"

struct tagFIR_FILTER {
  int nTaps;       // L
  int nBlockSize;  // B: the most samples one fa_fir_filter call handles at once
  int nWorkSize;   // B + L - 1
  double* pCoef;   // L coefficients, owned
  double* pWork;   // B + L - 1 slots, owned: L - 1 history (oldest first), then the block
  int nLastCount;  // samples the last call wrote behind the history
};

VRX_C_EXPORT int fa_fir_lpf_cof(double** coef, int n, double fc, const double* window);
VRX_C_EXPORT int fa_fir_hpf_cof(double** coef, int n, double fc, const double* window);
// f1 lower, f2 upper band edge.
VRX_C_EXPORT int fa_fir_bandpass_cof(double** coef, int n, double f1, double f2, const double* window);
VRX_C_EXPORT int fa_fir_bandstop_cof(double** coef, int n, double f1, double f2, const double* window);

// sum of h[i] * x[-i], i = 0 .. L-1 (x points at the newest sample, the
// older ones before it); 0.0 for L <= 0, reading nothing.
VRX_C_EXPORT double fa_conv(const double* x, const double* h, int L);

// New filter objects with a zero history, or null for block < 1, a design
// of no taps or no memory. Release with fa_fir_filter_uninit.
VRX_C_EXPORT tagFIR_FILTER* fa_fir_filter_lpf_init(int block, int n, double fc, const double* window);
VRX_C_EXPORT tagFIR_FILTER* fa_fir_filter_hpf_init(int block, int n, double fc, const double* window);
VRX_C_EXPORT tagFIR_FILTER* fa_fir_filter_bandpass_init(int block, int n, double f1, double f2, const double* window);
VRX_C_EXPORT tagFIR_FILTER* fa_fir_filter_bandstop_init(int block, int n, double f1, double f2, const double* window);
// Copies n given coefficients.
VRX_C_EXPORT tagFIR_FILTER* fa_fir_filter_coff_init(int block, int n, const double* coef);

// Filters count input samples into count outputs and returns count. A block
// shorter than B keeps the newest L - 1 inputs as history; a block longer
// than B is filtered in chunks of B. count <= 0 writes nothing.
VRX_C_EXPORT int fa_fir_filter(tagFIR_FILTER* filter, const double* in, double* out, int count);
// Writes the L - 1 outputs that L - 1 further zero inputs would produce and
// returns L - 1; the history is zero afterwards (a new stream may start).
// Safe for any block size.
VRX_C_EXPORT int fa_fir_filter_flush(tagFIR_FILTER* filter, double* out);
// Releases the coefficients, the work buffer and the object; null ignored.
VRX_C_EXPORT void fa_fir_filter_uninit(tagFIR_FILTER* filter);
