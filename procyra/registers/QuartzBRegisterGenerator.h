// Register generator of the Quartz B chip (32-bit registers at 0x6000xxxx,
// 100 MHz clock): per chip the synthesiser and sequencer calibration
// (MODCALIBRATION), the stop writes, the configuration with the chirp
// sequencer program (V2 layout) and the start writes.
//
// Like every generator of this folder it works on a private deep copy of
// the record, clamped at construction, and appends to the caller's lists
// on the caller's thread. The shared blocks below are also used by the
// Quartz C generator.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/parameter/RadarParameter.h"

class CQuartzBRegisterGenerator {
public:
  explicit CQuartzBRegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~CQuartzBRegisterGenerator() = default;
  CQuartzBRegisterGenerator(const CQuartzBRegisterGenerator&) = delete;
  CQuartzBRegisterGenerator& operator=(const CQuartzBRegisterGenerator&) = delete;

  // Appends chip (0..3) to its four lists (MODCALIBRATION is emptied
  // first). The out values (either may be null) receive the realised idle
  // and top frequency in Hz of the program's first chirp, 0 when that chirp
  // has no ramp.
  void GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                    double* idleFreqHz, double* topFreqHz);

  void GenerateModCalibration(int chip, CPtrCtrl* list);
  void GenerateSequencerTiming(int chip, CPtrCtrl* list) const;
  void GenerateDataOutput(int chip, CPtrCtrl* list) const;
  // Returns 1, or 0 when the program did not fit the sequencer.
  int GenerateChirpProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz);

  const tagRADARPARAMETER& Param() const { return m_param; }
  double SuspendTimeUS() const { return m_suspendUS; }
  // The calibration word: the lowest idle frequency (at most 24 GHz) less
  // 100 MHz, on the clock / 8 MHz grid, in frequency-step units.
  uint32_t CalibrationWord() const;

private:
  bool IsSecondary(int chip) const;
  uint32_t SettleWord() const;

  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;
  double m_suspendUS = 0;     // sleeping part of the frame tail
  double m_settleUS = 600;
  int m_calibrationSteps = 240;
  double m_holdUS = 1000, m_sweepUS = 144000, m_returnUS = 200, m_parkUS = 100;
};

// RF-gain block (TX and RX gain codes and enables) of a Quartz B or C chip.
void SocGen_GenerateRfGain(const tagRADARPARAMETER* param, int chip, CPtrCtrl* list);
// RX-chain block (filters, bias) of a Quartz B or C chip.
void SocGen_GenerateRxChain(const tagRADARPARAMETER* param, CPtrCtrl* list);
// The chirp phases (bit 0 start, 1 up, 2 down, 3 stop) that the ADC
// sampling window of the wave touches; 0 when the window starts or ends at
// or after the chirp's end.
int GetAdcWindowChirpPhases(int chipType, const tagRADAR_WAVE_INFO* wave);
// Construction rules of the sequencer-based generators for the waves in
// use: sample rate 1..255, output cut bits 0..cutbitMax, window
// coefficients within 1024, CW and triangle shapes, and every wave's frame
// tail equal to wave 0's, shortened at low-power levels 3 and 4 to the link
// time + 2000 us. Returns the suspend time (the sleeping rest of the tail,
// 0 when the level falls to 2, in which case the tails keep their
// configured length).
double SocGen_AdjustWaves(tagRADARPARAMETER* param, int cutbitMax);
// The modulation-calibration word of the lowest idle frequency.
uint32_t SocGen_CalibrationWord(const tagRADARPARAMETER* param, double clockMHz);
// Sequencer timing block (18 writes) of a Quartz B or C chip.
void SocGen_GenerateSequencerTiming(const tagRADARPARAMETER* param, double clockMHz, int chip, CPtrCtrl* list);
// Register 0x60001108 for an LVDS clock.
uint32_t SocGen_LvdsDivider(double lvdsClockMHz);
// The SPI clock divider (20..1024) and its three 0x60002018 writes.
uint32_t SocGen_SpiDivider(double spiClockMHz);
void SocGen_AppendSpiDivider(double spiClockMHz, CPtrCtrl* list);
// The chirp program of a Quartz B (onyxV false) or Onyx V chip, built from
// the waves by WaveCombineMode with the V2 sequencer. Out values in Hz of
// the radiated signal, 0 when the first chirp has no ramp. Returns 1, 0
// when the program did not fit the sequencer.
int SocGen_GenerateV2ChirpProgram(const tagRADARPARAMETER* param, int chip, double clockMHz, bool onyxV,
                                  CPtrCtrl* list, double* idleFreqHz, double* topFreqHz);
// Data-output rows shared by Quartz B and Onyx V: 0x60005058 .. 0x600050E8
// (sample window, range FFT size and window, cut bits, output columns and
// rows), 0x600050C8 .. 0x600050F8 (Doppler FFT sizes and output), and the
// decimation word of 0x60005040.
void SocGen_AppendRangeRows(const tagRADARPARAMETER* param, CPtrCtrl* list);
void SocGen_AppendDopplerRows(const tagRADARPARAMETER* param, CPtrCtrl* list);
uint32_t SocGen_DecimationWord(const tagRADARPARAMETER* param);
// The 0x6000F160 settle word for a clock and a settle time.
uint32_t SocGen_SettleWord(double clockMHz, double settleUS);
