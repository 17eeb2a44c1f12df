// Test waves and phase unwrapping (exported under plain names).
#pragma once

#include "procyra/ProcyraExport.h"

// Fills height rows of width 16-bit samples; every sample of row i holds the
// wave's value at index i: type 0 sine, 1 cosine, 2 triangle, 3 square,
// 4 rising sawtooth, 5 falling sawtooth. Only the low 16 bits of low and high
// count, read as signed values (0xC000 is -16384); the wave swings about
// their mean by half their distance. Writes nothing for another type, for a
// period below 1 (below 2 for the sawtooth types), for a null array or for
// width or height of 0 or less. Stateless; re-entrant.
VRX_C_EXPORT void MakeWaveData(int type, int period, int low, int high, short* out, int width, int height);

// Removes the 2 pi jumps (differences of more than pi between neighbouring
// raw inputs) from n phases, walking forward or, with reverse, backward;
// src and dst may be the same array. Returns the largest number of 2 pi
// corrections in force at any point; n < 2 returns 0 and writes nothing.
VRX_C_EXPORT int PhaseUnwrap(const double* src, double* dst, int n, bool reverse);
