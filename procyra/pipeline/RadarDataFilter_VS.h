// The on-board vital-sign result filters: the board's firmware measures a
// person's distance, breathing and heart rate and sends one small packet
// per frame; these filters hand the values to the vital-sign listeners.
//
// Packets (little-endian, starting AA 55):
//   VS10, 18 bytes: i16 distance in cm, i32 phase in 1e-4, i16 breath
//     rate, i16 heart rate, i16 range gate, u32 extra information.
//   VS0A and VS0B, 12 bytes: i16 distance in cm, i32 phase (VS0A, in
//     0.001) or phase difference (VS0B), i16 breath rate, i16 heart rate.
//
// VS10 reports the firmware's values as they are, with its phase history
// as both waves. VS0A and VS0B rebuild breathing and heart waves by
// band-pass filtering a 300-sample history of the phase, and estimate
// the angle of the person from an accumulated phase, which moves only
// while listeners are registered.
//
// Listener calls per packet, each group under the vital-sign dispatcher's
// lock: VS10 TargetInfo (gate, distance in m, angle in degrees),
// UpdateWave (300, history, history), UpdateValue (distance, breath,
// heart, extra information, 100). VS0A and VS0B: TargetInfo (mean gate,
// distance, angle), UpdateWave (300, breathing wave, heart wave); then
// UpdateValue (distance, breath, heart, 0xF0000000, progress 0 to 100):
// VS0A on every packet, its progress counting packets up to 600; VS0B
// once a second, counting seconds up to 15. Arrays are valid only during
// the call.
//
// Once a second means every F packets, F = the frame rate of wave 0
// rounded to a whole number; a frame time of 2 s or more (or 0) gives
// F = 1.
//
// Values that outlive a run: the VS10 and VS0B histories, and two values
// held once per process: the running maximum of VS0A phase magnitudes
// (the phase is normalised by it) and the accumulated phase of VS0B. Each
// is touched only by the one filter instance that owns it in the library.
//
// Threads: OnStart while the pipeline starts; ProcessData on the thread
// that pushes into the filter (the source's write thread). Listener
// registration from any thread at any time; a removal waits for a running
// call.
#pragma once

#include "procyra/pipeline/RadarResultFilter.h"
#include "procyra/pipeline/RadarVitalSignFilter.h"

#include <cstdint>

// What every vital-sign filter (on-board and host) reports the same way.
// Extra information of values the host computed.
constexpr int kVitalSignExtraInfoHost = static_cast<int>(0xF0000000u);
// Degrees per radian of the person's angle from a phase: the boards turn it
// the other way and spread it by 1.5.
constexpr double kVitalSignPhaseAngleDegrees = -85.94366926962348;
// asin in degrees (times scale) of a sine that may lie beyond +-1: the
// nearest angle, never a number that is not one.
double VitalSign_AsinDegrees(double sine, double scale);
// Weighted mean of count rates; false for a zero or non-finite sum (an
// empty spectrum has no centroid).
bool VitalSign_Centroid(const double* weights, const double* rates, int count, double* out);
// Drops the oldest of N values and appends value.
template <int N>
void VitalSign_ShiftIn(double (&values)[N], double value) {
  for (int i = 0; i + 1 < N; ++i) values[i] = values[i + 1];
  values[N - 1] = value;
}

// A 300-sample phase history (newest last) and the breathing and heart
// waves band-passed from it.
class CVitalSignWaves {
public:
  static constexpr int kSamples = 300;
  // Band-pass denominators; the numerators are fixed.
  struct tagBAND_PASS {
    double breathA[5];
    double breathScale;
  };

  // The bands of the two vital-sign versions (also the host filters').
  static const tagBAND_PASS kBandVS0A;
  static const tagBAND_PASS kBandVS0B;
  // The breathing and heart band-passes of count samples x, each from a
  // zero state and scaled by its band's factor.
  static void FilterBands(const double* x, int count, const tagBAND_PASS& band, double* breath, double* heart);

  void ClearHistory();
  // Drops the oldest sample and appends value.
  void Append(double value);
  // Both waves from the history, each filtered from a zero state.
  void Filter(const tagBAND_PASS& band);
  double* History() { return m_history; }
  double* Breath() { return m_breath; }
  double* Heart() { return m_heart; }

private:
  double m_history[kSamples] = {};
  double m_breath[kSamples] = {};
  double m_heart[kSamples] = {};
};

class CRadarDataFilter_VS10 : public CRadarResultFilter<IRadarVitalSignFilter> {
public:
  static constexpr int kPacketSize = 18;
  CRadarDataFilter_VS10();
  ~CRadarDataFilter_VS10() override;

private:
  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override;

  CVitalSignWaves m_waves;  // only the history is used; pushing thread, kept across runs
};

// What VS0A and VS0B share: the phase history and its waves, the
// once-a-second count and the angle from an accumulated phase.
class CRadarVitalSignPhaseFilter : public CRadarResultFilter<IRadarVitalSignFilter> {
public:
  // Per run: frame rate, range resolution and angle coefficient from the
  // record; the sample counter 0.
  void OnStart() override;

protected:
  explicit CRadarVitalSignPhaseFilter(const IResultPacketFormat& format) : CRadarResultFilter(format) {}

  // Counts the packet; true when it completes a second.
  bool CountSample() { return ++m_sampleCounter % m_framesPerSecond == 0; }
  // When listeners exist: the waves of the history, phase step added to
  // accumulated, and TargetInfo (gate, distance, angle) and UpdateWave to
  // every listener, all under the dispatcher's lock.
  void DeliverTargetAndWaves(double gate, double distance, double step, double& accumulated,
                             const CVitalSignWaves::tagBAND_PASS& band);

  // Pushing thread; set by OnStart.
  int m_framesPerSecond = 1;
  int m_sampleCounter = 0;
  double m_rangeResolution = 0;
  double m_angleCoefficient = 0;
  CVitalSignWaves m_waves;
};

class CRadarDataFilter_VS0A : public CRadarVitalSignPhaseFilter {
public:
  static constexpr int kPacketSize = 12;
  static constexpr int kGates = 5;
  CRadarDataFilter_VS0A();
  ~CRadarDataFilter_VS0A() override;

  // Per run also: accumulated phase and both histories cleared.
  void OnStart() override;

private:
  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override;

  double m_accumulatedPhase = 0;  // pushing thread
  double m_gates[kGates] = {};    // once a second, newest last; pushing thread
};

class CRadarDataFilter_VS0B : public CRadarVitalSignPhaseFilter {
public:
  static constexpr int kPacketSize = 12;
  static constexpr int kGates = 100;
  static constexpr int kSecondsToFull = 15;
  CRadarDataFilter_VS0B();
  ~CRadarDataFilter_VS0B() override;

  // Per run also: gate history and seconds counter cleared (the phase
  // history is kept).
  void OnStart() override;

private:
  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override;

  int m_secondsCounter = 0;     // pushing thread
  double m_gates[kGates] = {};  // every packet, newest last; pushing thread
};
