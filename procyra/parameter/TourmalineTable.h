// Gain and phase tables of the phase-shifter front-end and the register
// words derived from them.
//
// A front-end drives four TX channels. Each channel is programmed with a
// block of 18 16-bit words (enable words at gEnableRegisterIndex, gain
// words at gGainRegisterIndex, phase words at gPhaseRegisterIndex), and
// each front-end with four global words. The tables are constant data of
// the library; returned pointers are only read. No function keeps state,
// allocates or reports failure; none checks its pointers.
#pragma once

#include "procyra/ProcyraExport.h"

#include <cstdint>

constexpr int TOURMALINE_GAIN_STEP_COUNT = 16;
constexpr int TOURMALINE_PHASE_STEP_COUNT = 64;
constexpr int TOURMALINE_BLOCK_WORD_COUNT = 18;

VRX_EXPORT extern const int gEnableRegisterIndex[5];  // {0, 1, 2, 3, 9}
VRX_EXPORT extern const int gGainRegisterIndex[4];    // {6, 8, 10, 11}
VRX_EXPORT extern const int gPhaseRegisterIndex[4];   // {4, 5, 7, 13}

// The 16 gain values (dB, falling) and the 64 phase values (degrees,
// falling with one wrap from step 22 to 23); count receives the length.
VRX_EXPORT const double* TourmalineTable_GetGainValueTable(int& count);
VRX_EXPORT const double* TourmalineTable_GetPhaseValueTable(int& count);
// Index of the nearest entry (plain difference, no wrap at 360 degrees);
// the lower index wins ties; 0 without reading when count is below 2.
VRX_EXPORT int TourmalineTable_GetGainIndex(const double* table, int count, double value);
VRX_EXPORT int TourmalineTable_GetPhaseIndex(const double* table, int count, double value);
// The four words of a step; the index is clamped into the table.
VRX_EXPORT void TourmalineTable_GetGainRegisterInfo(int index, uint16_t words[4]);
VRX_EXPORT void TourmalineTable_GetPhaseRegisterInfo(int index, uint16_t words[4]);
// The step whose four words equal words, -1 when none does.
VRX_EXPORT int TourmalineTable_GetGainIndexByRegisterInfo(const uint16_t words[4]);
VRX_EXPORT int TourmalineTable_GetPhaseIndexByRegisterInfo(const uint16_t words[4]);
// The five enable words (positions 0, 1, 2, 3, 9) of an enabled (nonzero)
// or disabled channel.
VRX_EXPORT void TourmalineTable_GetEnableRegisterInfo(int enable, uint16_t words[5]);
// 1 when the block's enable words are the enabled set, else 0.
VRX_EXPORT int TourmalineTable_IsChannelEnable(const uint16_t block[18]);
// Fills one channel block from the nearest gain and phase steps; channel
// is not used.
VRX_EXPORT void TourmalineTable_GetChannelRegisterInfo(int channel, int enable, double gain, double phase,
                                                       uint16_t block[18]);
// Fills the four channel blocks and the global words of one front-end.
VRX_EXPORT void TourmalineTable_GetRegisterInfo(int frontEndCount, int frontEndIndex, int txRotation,
                                                const int enable[4], const double gain[4], const double phase[4],
                                                uint16_t blocks[4][18], uint16_t global[4]);
