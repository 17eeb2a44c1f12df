// Register generator of the Onyx V chip (three transmitters, two
// receivers, 32-bit registers at 0x6000xxxx, 50 MHz clock). No modulation
// calibration and no always-on copy: per chip the stop writes, the data
// output, the chirp program (V2 layout on a ninth of the radiated
// frequency), the RF gain and the start writes.
//
// Works on a private deep copy of the record clamped at construction, on
// the caller's thread.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/parameter/RadarParameter.h"

class COnyxVRegisterGenerator {
public:
  explicit COnyxVRegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~COnyxVRegisterGenerator() = default;
  COnyxVRegisterGenerator(const COnyxVRegisterGenerator&) = delete;
  COnyxVRegisterGenerator& operator=(const COnyxVRegisterGenerator&) = delete;

  // Appends chip (0..3); modCalibration stays as it is (emptied by the
  // entry). Out values in Hz of the radiated signal, 0 without a ramp.
  void GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                    double* idleFreqHz, double* topFreqHz);

  void GenerateDataOutput(int chip, CPtrCtrl* list) const;
  int GenerateChirpProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz);
  void GenerateRfGain(int chip, CPtrCtrl* list) const;
  void GenerateStart(int chip, CPtrCtrl* list) const;

  const tagRADARPARAMETER& Param() const { return m_param; }

private:
  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;
  double m_suspendUS = 0;     // sleeping part of the frame tail
};
