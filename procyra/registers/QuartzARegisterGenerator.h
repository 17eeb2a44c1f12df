// Register generators of Quartz A (0x102: one transmitter, four receivers)
// and Onyx IV (0x203: one transmitter, three receivers, sequencer at a third
// of the radiated frequency), both with the V1 chirp sequencer and a
// 100 MHz clock. Each works on a private deep copy of the record clamped at
// construction, on the caller's thread.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/parameter/RadarParameter.h"

class CQuartzARegisterGenerator {
public:
  explicit CQuartzARegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~CQuartzARegisterGenerator() = default;
  CQuartzARegisterGenerator(const CQuartzARegisterGenerator&) = delete;
  CQuartzARegisterGenerator& operator=(const CQuartzARegisterGenerator&) = delete;

  // Appends chip (0..3) to its four lists (MODCALIBRATION emptied first).
  void GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                    double* idleFreqHz, double* topFreqHz);

  void GenerateModCalibration(int chip, CPtrCtrl* list);
  void GenerateStop(CPtrCtrl* list) const;
  void GenerateDataOutput(int chip, CPtrCtrl* list) const;
  void GenerateRawOutput(int chip, CPtrCtrl* list) const;
  int GenerateChirpProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz);
  void GenerateRfGain(int chip, CPtrCtrl* list) const;

  const tagRADARPARAMETER& Param() const { return m_param; }
  // The calibration start (MHz) and its word.
  double CalibrationStartMHz() const;
  uint32_t CalibrationWord() const;

private:
  void AppendSequencerBlock(CPtrCtrl* list, uint32_t reg44) const;

  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;
  double m_settleUS = 600;
  int m_calibrationSteps = 240;
  double m_holdUS = 1000, m_sweepUS = 144000, m_returnUS = 200, m_parkUS = 100;
};

class COnyxIVRegisterGenerator {
public:
  explicit COnyxIVRegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~COnyxIVRegisterGenerator() = default;
  COnyxIVRegisterGenerator(const COnyxIVRegisterGenerator&) = delete;
  COnyxIVRegisterGenerator& operator=(const COnyxIVRegisterGenerator&) = delete;

  void GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                    double* idleFreqHz, double* topFreqHz);

  void GenerateModCalibration(int chip, CPtrCtrl* list);
  void GenerateStop(CPtrCtrl* list) const;
  void GenerateDataOutput(int chip, CPtrCtrl* list) const;
  int GenerateChirpProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz);
  void GenerateStart(int chip, CPtrCtrl* list) const;

  const tagRADARPARAMETER& Param() const { return m_param; }
  double CalibrationStartMHz() const;
  uint32_t CalibrationWord() const;

private:
  void AppendSequencerBlock(CPtrCtrl* list, uint32_t reg08, uint32_t reg44) const;

  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;
  double m_settleUS = 600;
  int m_calibrationSteps = 240;
  double m_holdUS = 1000, m_sweepUS = 144000, m_returnUS = 200;
};

// The FPGA list of an Onyx IV record (from the caller's record, not a
// clamped copy): empty unless SourceType is 3 or 4; then the adc_io sample
// window and the dsp_spi switch. A RawSampleRate below 1 counts as 1.
void OnyxIVRegGen_GenerateFPGA(const tagRADARPARAMETER* record, CPtrCtrl* list);
