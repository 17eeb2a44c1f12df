// Arrival-angle estimators by digital beam forming across receive channels.
//
// Both place the channel values of one range-Doppler cell at the start of a
// zero-filled row, take its forward FFT, find the strongest bin and turn its
// position into an angle (radians) by an arcsine. Each estimator owns its
// plan and matrices and is used by the one thread of its owner; no locks.
#pragma once

#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"

// Any channel count up to 256, 256-point FFT, caller-given scale and limits.
class CCalcDbfPhase {
public:
  CCalcDbfPhase();
  virtual ~CCalcDbfPhase();
  CCalcDbfPhase(const CCalcDbfPhase&) = delete;
  CCalcDbfPhase& operator=(const CCalcDbfPhase&) = delete;

  // Stores the settings (limits exchanged when the lower exceeds the upper),
  // sizes both rows to 1 x 256 of zeros and makes a measured forward plan.
  // A channel count outside 1 .. 256 makes every CalcAngle answer 0.
  void Init(int channelCount, double scale, double minAngle, double maxAngle);
  // The same; the second argument is not used.
  void Init(int channelCount, double unused, double scale, double minAngle, double maxAngle);
  // 0.0 when count differs from the channel count (or samples is null);
  // otherwise asin(v * scale / 256) for the signed peak bin v (bin 0 -> 0,
  // bins 1..127 -> -1..-127, bins 128..255 -> 128..1), limited to
  // [min, max]; a not-a-number angle (|v * scale / 256| > 1) gives min.
  double CalcAngle(const tagComplex* samples, int count);

private:
  CFFTW3Matrix m_plan;   // owner thread only
  CComplexMat m_input;   // 1 x 256; elements from the channel count on stay zero
  CComplexMat m_output;  // 1 x 256
  int m_channelCount = 4;
  int m_fftSize = 256;
  double m_scale = 1.0;
  double m_minAngle = -1.5707963267948966;
  double m_maxAngle = 1.5707963267948966;
};

// Exactly eight channels, 64-point FFT, spectrum centred before the peak
// search, fixed scale -1/0.55. The owner prepares it (Prepare, or by hand:
// both rows 1 x 64 of zeros and a measured forward row plan from m_input to
// m_output with a zero input afterwards). Members are public for the owner;
// m_window, when set, is released with FreeWin by the destructor (no window
// is applied to the samples).
class CCalc8ChannelPhase {
public:
  CCalc8ChannelPhase();
  virtual ~CCalc8ChannelPhase();
  CCalc8ChannelPhase(const CCalc8ChannelPhase&) = delete;
  CCalc8ChannelPhase& operator=(const CCalc8ChannelPhase&) = delete;

  // The standard preparation described above.
  void Prepare();
  // asin((p - N/2) / N * -1.8181818181818181) for the first column p of the
  // largest |X|^2 after centring, N = 64; 0.0 when not prepared.
  double CalcAngle(const tagComplex samples[8]);

  CFFTW3Matrix m_plan;          // owner thread only
  CComplexMat m_input;          // 1 x 64
  CComplexMat m_output;         // 1 x 64
  double* m_window = nullptr;   // owned (FreeWin); not applied

private:
  CComplexMat m_power;  // scratch |X|^2, kept between calls
};
