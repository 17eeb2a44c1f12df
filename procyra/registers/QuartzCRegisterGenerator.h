// Register generator of the Quartz C chip (32-bit registers at 0x6000xxxx,
// 100 MHz clock, up to four chips in a cascade): modulation calibration,
// stop writes, data path with the on-chip FFTs, the transmit assignment of
// the on-chip 2D FFT, the chirp sequencer program (V3 layout), the start
// writes and, at low-power level 4, the always-on RAM copy of the lists.
//
// Works on a private deep copy of the record, clamped at construction; the
// copy's low-power level (which may fall from 3 or 4 to 2) decides the
// calibration program, the chirp calibration and the always-on copy.
// Runs on the caller's thread.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/parameter/RadarParameter.h"

class CQuartzCRegisterGenerator {
public:
  explicit CQuartzCRegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~CQuartzCRegisterGenerator() = default;
  CQuartzCRegisterGenerator(const CQuartzCRegisterGenerator&) = delete;
  CQuartzCRegisterGenerator& operator=(const CQuartzCRegisterGenerator&) = delete;

  // Appends chip (0..3) to its five lists in the order MODCALIBRATION,
  // CHIPSTOP, CHIPCONFIG, CHIPSTART, AONRAM (level 4 only).
  void GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                    CPtrCtrl* aonRam, double* idleFreqHz, double* topFreqHz);

  void AppendModCalibration(int chip, CPtrCtrl* list);
  void AppendDataPath(int chip, CPtrCtrl* list) const;
  void AppendWaveSelect(int chip, CPtrCtrl* list) const;
  // Out values (may be null): realised idle and top of the first chirp in
  // Hz, 0 when it has no ramp. Returns 1, 0 when the program was cut.
  int AppendSequencerProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz);
  void AppendChipStart(int chip, CPtrCtrl* list) const;
  void AppendAonRam(CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                    CPtrCtrl* aonRam) const;

  const tagRADARPARAMETER& Param() const { return m_param; }
  double NopReductionUS() const { return m_nopReductionUS; }

private:
  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;
  double m_nopReductionUS = 0;  // sleeping part of the frame tail
  double m_settleFactor = 600;
  int m_calibrationSteps = 240;
  double m_holdUS = 1000, m_sweepUS = 144000, m_returnUS = 200, m_parkUS = 100;
};
