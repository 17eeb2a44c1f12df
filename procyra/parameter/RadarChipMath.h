// Small numeric rules of the chips: chirp-time limits of the Garnet family,
// the on-chip FFT and DMA durations, temperature compensation, output power
// from a power-detector reading and the Garnet IVCM calibration words.
// Pure functions: no state, no failure, callable from any thread.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"

#include <cstdint>

// The smallest chirp rise and stop times (us) of a Garnet chip for a swept
// bandwidth in Hz: the first row whose limit is not below the bandwidth
// (250 MHz: 64/100, 1 GHz: 256/200, 2 GHz: 80/125, 4 GHz and above: 100/125).
VRX_EXPORT void GetChirpTimeLimitInfo_Garnet(double bandwidthHz, double& minRiseTimeUS, double& minStopTimeUS);
// Microseconds for one on-chip range FFT of fftSize points (64..1024,
// powers of two) and for moving its result; any other size gives 0.0.
VRX_EXPORT double GetDSPFFTCalcTime(eRADAR_CHIP_TYPE chip, int fftSize);
VRX_EXPORT double GetDSPFFTDMATime(eRADAR_CHIP_TYPE chip, int fftSize);
// value + (temperature - refTemperature) x k(temperature); chip is not used.
VRX_EXPORT double TemperatureCompensation(eRADAR_CHIP_TYPE chip, double value, double temperature,
                                          double refTemperature);
// Output power in dBm estimated from a power-detector reading.
VRX_EXPORT double GetTxPoutByPDCoef(double refTemperature, double pdValue, double temperature, double refPOutdBm,
                                    double refPdValue, double slope);
// Packs two 5-bit values per word (bits 9-5 and 4-0), each clamped to 0..31:
// reg1/reg2 from offsetsA - delta, reg3/reg4 from offsetsB + delta.
VRX_EXPORT void GenerateIVCMRegister_Garnet(const int offsetsA[4], const int offsetsB[4], const int delta[4],
                                            uint32_t& reg1, uint32_t& reg2, uint32_t& reg3, uint32_t& reg4);
// Unpacks the eight 5-bit values; bits above bit 9 are ignored.
VRX_EXPORT void GetIVCMOffset_Garnet(uint32_t reg1, uint32_t reg2, uint32_t reg3, uint32_t reg4, int offsetsA[4],
                                     int offsetsB[4]);
