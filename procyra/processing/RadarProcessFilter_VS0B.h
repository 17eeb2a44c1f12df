// Breathing and heart rate of one person, host version "0.B".
//
// CRadarProcessFilter_VS0B takes receive channels 0 (channel A, lanes 0
// and 1) and 1 (channel B, lanes 2 and 3) of transmit row 0 of every frame
// and, per frame on its "<name>_Process" thread: forms every chirp's range
// spectrum of both channels, follows the gate of the strongest reflector
// (smoothed cross magnitude of A and B, optionally against an averaged
// background), keeps per gate a 300-frame phase-rate history of each
// channel, filters the sum of the three histories around the gate into
// breathing, heart and low-pass signals and reports them; every 20 frames,
// from the 15th such period of a measurement on, it estimates the rates
// (EstimateVitalRates). A movement (a gate jump of 0.3 m against the last
// second, or a breathing amplitude above 8) reports 0, 0 and restarts the
// measurement. Data kinds 3, 4 and 6 are only counted.
//
// Listener calls (IRadarVitalSignListener, under the vital-sign
// dispatcher's lock), per frame: TargetInfo (gate, distance in m, angle in
// degrees), UpdateWave (300, breathing wave, heart wave of channel A:
// double arrays valid during the call); every 20 frames UpdateValue
// (distance, breathing rate, heart rate, 0xF0000000, progress 0 .. 100 of
// the first 15 periods).
//
// Limits of the record: gates lie within the bins of the run (RangeGateMin
// clamped into 0 .. bins - 1, RangeGateMax into RangeGateMin .. bins - 1,
// bins the smaller of RangeGateCount and 1DFFTOutputCols), a larger wave
// is read only as far as the matrices go, an angle's sine is limited to
// -1 .. 1. An estimate of an empty spectrum (a still scene) has no
// centroid: it is skipped and the previous values stay.
//
// Threads and locks: as the other process filters (CQueuedProcessFilter).
#pragma once

#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"
#include "procyra/processing/RangeDopplerFrontEnd.h"
#include "procyra/processing/VitalProcessFilter.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Mean of count integers, summed as doubles.
double CalcIntMean(const int* values, int count);

class CRadarProcessFilter_VS0B : public CVitalProcessFilter {
public:
  static constexpr int kSamples = 300;  // frames of history: 15 s at 20 frames per second
  static constexpr int kGateFrames = 100;
  static constexpr int kEstimates = 60;
  static constexpr int kBins = kSamples / 2;
  static constexpr int kPeriod = 20;           // frames per estimate
  static constexpr int kPeriodsToRates = 15;   // periods before the first estimate
  static constexpr int kPeriodsToMeans = 20;   // periods before reported means

  CRadarProcessFilter_VS0B();
  ~CRadarProcessFilter_VS0B() override;

  void OnStart() override;

  // The smoothed gate of the strongest reflector (-1 before the first frame).
  double GetTrackedGate();

private:
  void ProcessVitalFrame(tagDATA_FOLLOW_BUFFER** items) override;
  void AccumulateChirp(int chirp, int lastChirp);
  void TrackGate();
  void UpdateVitalSigns();
  void EstimateVitalRates();
  // The 300-point magnitude spectrum of a signal (Hanning window).
  void CalcMagnitudeSpectrum(const double* signal, double* out);
  void FreeRun() override;

  // One receive channel.
  struct Channel {
    CRangeProfile range;         // one chirp: samples (Hanning-windowed), range spectrum
    CComplexMat chirps;          // n x bins: range spectra of the frame's chirps
    CComplexMat background;      // 1 x bins
    bool backgroundReady = false;
    std::vector<tagComplex> prevMean;  // per gate, the previous frame's chirp mean; empty: none yet
    std::vector<double> history;       // kSamples x m_historyCols ring of phase rates
    double sum[kSamples], low[kSamples], breath[kSamples], heart[kSamples];
    double specLow[kSamples], specBreath[kSamples];
  };

  // Run state (filter lock).
  double* m_specWindow = nullptr;   // FreeWin
  CFFTW3Matrix m_specPlan;
  CComplexMat m_specIn, m_specOut;
  int m_chirps = 1;       // n
  int m_gateBins = 0;     // bins of the chirp matrices (RangeGateCount)
  int m_historyCols = 0;  // 1DFFTOutputCols
  int m_first = 0, m_last = -1;  // gates
  Channel m_a, m_b;
  CComplexMat m_crossMag;  // 1 x bins
  CComplexMat m_gatePhase;  // 1 x 1: the phase of the reported gate, made once per run
  double m_gate = -1.0;
  int m_rangeIndex[kGateFrames] = {};
  int m_historyHead = 0;  // oldest row of the rings
  int m_detectSeconds = 0;
  double m_breathRaw[kEstimates] = {}, m_breathOut[kEstimates] = {};
  double m_heartRaw[kEstimates] = {}, m_heartOut[kEstimates] = {};
};
