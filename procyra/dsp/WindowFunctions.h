// Window generators (exported under plain names).
//
// Each generator fills a newly allocated array of n doubles and hands it to
// the caller through *out: 1 (true) on success, 0 (false) on failure with
// *out left as it was (negative n, no memory). n = 0 succeeds with an empty
// array. The array comes from malloc; release it with FreeWin (or free).
// Windows are symmetric over i = 0 .. n-1 with the denominator n - 1, except
// blackManHarrisWin (periodic, denominator n, so also defined for n = 1);
// every other one-point window is {1.0}.
// The generators keep no state and may run on any thread.
#pragma once

#include "procyra/ProcyraExport.h"

VRX_C_EXPORT bool rectangularWin(int n, double** out);
VRX_C_EXPORT bool triangularWin(int n, double** out);
VRX_C_EXPORT bool bartLettWin(int n, double** out);
VRX_C_EXPORT bool bartLettHanningWin(int n, double** out);
VRX_C_EXPORT bool hammingWin(int n, double** out);
VRX_C_EXPORT bool hanningWin(int n, double** out);
VRX_C_EXPORT bool blackManWin(int n, double** out);
VRX_C_EXPORT bool blackManHarrisWin(int n, double** out);
VRX_C_EXPORT bool nuttalWin(int n, double** out);
VRX_C_EXPORT bool flatTopWin(int n, double** out);
VRX_C_EXPORT bool bohmanWin(int n, double** out);
VRX_C_EXPORT bool parzenWin(int n, double** out);
// ratio: the fraction of the window inside the two cosine tapers; <= 0 (or
// not a number) gives ones, >= 1 the Hanning window. Fails for n < 1.
VRX_C_EXPORT bool tukeyWin(int n, double ratio, double** out);
// alpha: width factor (larger is narrower).
VRX_C_EXPORT bool gaussianWin(int n, double alpha, double** out);
// beta: shape factor; I0 is its series truncated after ten terms.
VRX_C_EXPORT bool kaiserWin(int n, double beta, double** out);
// Dolph-Chebyshev window with all side lobes `attenuation` dB (sign ignored)
// below the main lobe, centre 1. Lengths 1 and 2 give ones.
VRX_C_EXPORT bool chebyshevWin(int n, double attenuation, double** out);
// Taylor window with nbar nearly constant side lobes `sidelobeLevel` dB
// (sign ignored) below the main lobe, scaled so that its centre is 1.
// nbar = 1 gives ones. Fails for n < 0 or nbar < 1.
VRX_C_EXPORT bool taylorWin(int n, int nbar, double sidelobeLevel, double** out);

// Window kinds: 1 Hamming, 2 Hanning, 3 Blackman. For n < 4 or any other
// kind nothing is made and *out keeps what the caller put there (callers set
// it to null first and read null as "no window").
VRX_C_EXPORT void CreateWinByType(int kind, int n, double** out);
// Releases a window; null is ignored.
VRX_C_EXPORT void FreeWin(double* window);
