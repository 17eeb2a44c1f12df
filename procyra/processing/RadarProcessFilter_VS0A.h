// Breathing and heart rate of one person, host version "0.A".
//
// CRadarProcessFilter_VS0A takes receive channel 0 of transmit row 0 of
// every frame (the I element in channel 0, the Q element in channel 1; see
// the MOD filter for the element convention) and, per frame on its
// "<name>_Process" thread: averages the chirps into one range spectrum
// (raw samples: windowed and transformed; range spectra from the chip: as
// they come), removes static clutter, keeps a 100-frame magnitude history
// and a 300-frame phase history per range gate and reports the person's
// gate, distance and angle. From the 300th frame of a measurement it
// reports breathing and heart waves (299 samples) of the phase rate around
// the gate; every 20 frames it chooses the gate again (a jump of more than
// 4 gates restarts the measurement) and estimates the rates; from the
// 600th frame it reports trimmed means of the last 60 estimates. Data kinds
// 3, 4 and 6 are only counted.
//
// Listener calls (IRadarVitalSignListener, under the vital-sign
// dispatcher's lock, only while listeners are registered), per frame:
// TargetInfo (gate, distance in m, angle in degrees); from the 300th frame
// UpdateWave (299, breathing wave, heart wave: double arrays, valid during
// the call); then UpdateValue (distance, breathing rate, heart rate,
// 0xF0000000, progress 0 .. 100 of the first 600 frames).
//
// Limits of the record: the gates are kept within the range bins of the
// run (RangeGateMin first clamped into 0 .. bins - 1, RangeGateMax into
// RangeGateMin .. bins - 1), a wave larger than the one the run was sized
// for is read only as far as the matrices go, and an angle's sine is
// limited to -1 .. 1.
//
// Threads and locks: as the other process filters (CQueuedProcessFilter):
// the frame step and every listener call on the process thread under the
// filter lock, OnStart/OnStop on the controlling thread under it.
#pragma once

#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"
#include "procyra/processing/RangeDopplerFrontEnd.h"
#include "procyra/processing/VitalProcessFilter.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CRadarProcessFilter_VS0A : public CVitalProcessFilter {
public:
  static constexpr int kMagnitudeFrames = 100;
  static constexpr int kPhaseFrames = 300;
  static constexpr int kWaveSamples = kPhaseFrames - 1;
  static constexpr int kEstimates = 60;
  static constexpr int kFramesToRates = 600;

  CRadarProcessFilter_VS0A();
  ~CRadarProcessFilter_VS0A() override;

  void OnStart() override;

  // The measurement's frame count (0 after a restart) and the chosen gate (-1 none).
  int GetVitalFrames();
  int GetGate();

private:
  void ProcessVitalFrame(tagDATA_FOLLOW_BUFFER** items) override;
  // Histories, reports and (every 20 frames) the gate and the rates.
  void UpdateVitalSigns(int bins);
  // The first and last gate within bins.
  void GateRange(int bins, int* first, int* last) const;
  int CurrentGate(int bins) const;
  // The 299 phase differences of one gate's 300-frame history.
  void GetGatePhaseRate(int gate, int bins, double* out);
  // 0 when a jump of the gate restarts the measurement.
  int ReselectGate(int bins);
  void EstimateRates(const double* signal);
  void FreeRun() override;

  // Run state (filter lock).
  // One row: the chirps' mean (raw samples, Hanning-windowed) and its range spectrum.
  CRangeProfile m_range;
  double* m_specWindow = nullptr;   // FreeWin
  CFFTW3Matrix m_specPlan;
  CComplexMat m_filteredSpectrum, m_clutterA, m_clutterB, m_phaseRow;
  CComplexMat m_specIn, m_specOut;
  int m_historyCols = 0;
  // Ring buffers, one row per frame: row m_*Head is the oldest.
  std::vector<double> m_magnitudes;  // kMagnitudeFrames x m_historyCols
  int m_magnitudeHead = 0;
  std::vector<double> m_phases;      // kPhaseFrames x m_historyCols
  int m_phaseHead = 0;
  int m_prevGate = -1;
  int m_gate = -1;
  double m_breathHistory[kEstimates] = {};
  double m_heartHistory[kEstimates] = {};
  double m_breathRate = 0.0;
  double m_heartRate = 0.0;
  // Per frame.
  double m_signal[kWaveSamples] = {};
  double m_breathWave[kWaveSamples] = {};
  double m_heartWave[kWaveSamples] = {};
};
