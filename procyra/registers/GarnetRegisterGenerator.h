// Register generators of the Garnet family: Garnet D (8-bit addresses,
// 16-bit values, 200 MHz chirp clock) and Garnet E / EH (25 MHz).
//
// A generator holds a private deep copy of the record, clamped at
// construction to what the registers can hold; the caller's record is
// never changed. GenerateChip appends one chip's writes to the three lists
// it is given (stop, configuration, start) in the order the chip needs
// them. Both run on the caller's thread and keep nothing after destruction.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>

// The chirp as a Garnet chip's timing and frequency registers hold it.
struct tagGARNET_CHIRP_TIMING {
  uint8_t TxPattern = 0;   // transmit slots of the chip among eight chirps, MSB first
  int64_t ChirpCount = 0;  // chirps per frame, a multiple of the chip count
  int SegmentCode[4] = {};  // start, up, down, stop
  int64_t TotalTicks = 0, StartTicks = 0, UpTicks = 0, DownTicks = 0, StopTicks = 0;
  uint32_t IdleWord = 0;   // synthesiser word of the idle frequency
  int32_t UpStep = 0;      // word increment per tick of the up ramp
  int32_t DownStep = 0;    // word increment per tick of the down ramp (negative)
  int64_t PreTicks = 0, NopTicks = 0, PowerDownCount = 0;
  double IdleFreqHz = 0;   // realised idle frequency
  double TopFreqHz = 0;    // realised top frequency (configured for CW)
};

class CGarnetDRegisterGenerator {
public:
  explicit CGarnetDRegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~CGarnetDRegisterGenerator() = default;
  CGarnetDRegisterGenerator(const CGarnetDRegisterGenerator&) = delete;
  CGarnetDRegisterGenerator& operator=(const CGarnetDRegisterGenerator&) = delete;

  // Appends chip (0..3) to the three lists; the out values (either may be
  // null) receive the realised idle and top frequency in Hz.
  void GenerateChip(int chip, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start, double* idleFreqHz,
                    double* topFreqHz);

  // The clamped copy the registers are generated from.
  const tagRADARPARAMETER& Param() const { return m_param; }

private:
  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;          // chirp clock, 200 MHz
};

class CGarnetERegisterGenerator {
public:
  explicit CGarnetERegisterGenerator(const tagRADARPARAMETER* record);
  virtual ~CGarnetERegisterGenerator() = default;
  CGarnetERegisterGenerator(const CGarnetERegisterGenerator&) = delete;
  CGarnetERegisterGenerator& operator=(const CGarnetERegisterGenerator&) = delete;

  void GenerateChip(int chip, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start, double* idleFreqHz,
                    double* topFreqHz);

  const tagRADARPARAMETER& Param() const { return m_param; }

private:
  void AppendGainBlockE(int chip, CPtrCtrl* config) const;
  void AppendGainBlockEH(int chip, CPtrCtrl* config) const;
  void AppendDataPath(int chip, CPtrCtrl* config);

  tagRADARPARAMETER m_param;  // private copy, clamped at construction
  double m_clockMHz;          // chirp clock, 25 MHz
};

// The chirp timing of chip of a clamped Garnet record; garnetE selects the
// 300 MHz frequency unit and Garnet E's two-chip transmit rule.
tagGARNET_CHIRP_TIMING GarnetRegGen_PrepareChirp(const tagRADARPARAMETER& param, int chip, double clockMHz,
                                                 bool garnetE);
