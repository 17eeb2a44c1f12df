// TX output-power and RX gain steps of each chip type.
//
// Each chip family offers fixed TX power steps and RX gain steps; each step
// is a set of register codes that the register generation reads by
// position. The tables are constant data of the library: returned rows
// stay valid for the life of the library and are only read. No function
// keeps state, allocates or reports failure.
//
// Row indexes: an index at or beyond a table's row count, and a negative
// index, give row 0. Nearest-step lookups take the first row with the
// strictly smallest distance, so ties go to the lower index (the higher
// power or gain).
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"

#include <cstdint>

constexpr int TX_GAIN_CONFIG_CODE_COUNT = 8;
constexpr int RX_GAIN_CONFIG_CODE_COUNT = 16;

// One TX step. The chip type fixes how many codes are meaningful: 2 for
// Garnet D and Quartz A, 4 for Garnet E and EH, 6 for Quartz B, Quartz C
// and Onyx IV (the sixth always 0), 8 for Onyx V; the rest are 0.
struct tagTXGAINCONFIG {
  double POutdBm;
  uint32_t RegCode[TX_GAIN_CONFIG_CODE_COUNT];
};

// One RX step: 6 codes for Garnet D, 4 for Garnet E and EH, 2 for Quartz A
// and Onyx IV, 16 for Quartz B and C (four equal groups of four), 10 for
// Onyx V (two equal groups of five). RxAuxdB is informational;
// IsolationRefdBm feeds GetAntennaIsolation (Garnet tables only).
struct tagRXGAINCONFIG {
  double GaindB;
  double RxAuxdB;
  double IsolationRefdBm;
  uint32_t RegCode[RX_GAIN_CONFIG_CODE_COUNT];
};

// TX table rows of a chip type (and package, for Garnet EH); 1 for a chip
// code outside the tables.
VRX_EXPORT int GetTxGainConfigCount(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package);
VRX_EXPORT const tagTXGAINCONFIG* GetTxGainConfig(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index);
VRX_EXPORT int GetMatchTxGainConfigIndexByPOut(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, double dBm);
VRX_EXPORT double GetDefaultTxGainPOutdBm(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package);
VRX_EXPORT int GetRxGainConfigCount(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package);
VRX_EXPORT const tagRXGAINCONFIG* GetRxGainConfig(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index);
VRX_EXPORT int GetMatchRxGainConfigIndexByGain(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, double dB);
VRX_EXPORT double GetDefaultRxGainGaindB(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package);
// Suggested minimum TX/RX isolation in dB for the Garnet family
// (matched TX power - matched RX isolation reference + 2.0); 0.0 otherwise.
VRX_EXPORT double GetAntennaIsolation(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, double txPOutdBm,
                                      double rxGaindB);

// Whether a TX row carries register codes measured for that power step.
// Rows without measured codes borrow the codes of the nearest lower-power
// row that has them (or, below the last measured row, of the lowest-power
// measured row), so such a row never programs more power than it names,
// except the rows below a table's lowest measured row. Internal.
bool IsTxGainConfigCalibrated(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index);
// The TX row as GetTxGainConfig gives it when its codes were measured for
// it, else null: codes read from registers decode to the step they were
// measured for, never to a row that shares them. Internal.
const tagTXGAINCONFIG* GetMeasuredTxGainConfig(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index);

// Helpers for int-valued record fields.
inline eRADAR_CHIP_TYPE RadarChipType(int value) { return static_cast<eRADAR_CHIP_TYPE>(value); }
inline eRADAR_PACKAGE_TYPE RadarPackageType(int value) { return static_cast<eRADAR_PACKAGE_TYPE>(value); }
