// Host presence detection ("ABD") in seven near range gates.
//
// CRadarProcessFilter_ABD takes receive channel 0 of transmit row 0 of
// every frame (the I element in channel 0, the Q element in channel 1; the
// two are paired by frame id, so a lost element costs only its own frame),
// forms the range spectrum of every chirp (raw samples: windowed, the real
// part from the Q element and the imaginary part from the I element,
// transformed and scaled per chip family; range spectra from the chip: the
// first 64 bins as they come) and every fourth frame evaluates the gates
// with CABDGateProcessor. Data kinds 3, 4 and 6 are only counted.
//
// Listener call (IRadarABDResultListener, under the ABD dispatcher's lock,
// on the process thread), every fourth frame: OnRadarABDProcessResult_250M
// (frame, the seven instant levels, the seven long-term levels of the
// evaluation, status bits, gate 1, level 1, gate 2, level 2); the arrays
// are valid during the call.
//
// Threads and locks: as the other process filters (CQueuedProcessFilter).
#pragma once

#include "commora/BaseLock.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/processing/ABDGateProcessor.h"
#include "procyra/processing/ProcessFrameQueue.h"
#include "procyra/processing/RangeDopplerFrontEnd.h"

#include <atomic>
#include <cstdint>

class CRadarProcessFilter_ABD : public CQueuedProcessFilter<CBaseDataFollowPushOutput> {
public:
  // Frames per evaluation.
  static constexpr int kPeriod = 4;

  CRadarProcessFilter_ABD();
  ~CRadarProcessFilter_ABD() override;

  void OnStart() override;
  void OnStop() override;

  CRadarListenerDispatcher<IRadarABDResultListener>& ABDListeners() { return m_listeners; }


private:
  int ExpectedElementBytes() const override;
  int LaneOf(const tagDATA_FOLLOW_BUFFER* item) override;
  int FrameLanes() const override { return m_ready ? 2 : 0; }
  void ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int count) override;
  void ProcessFrame(tagDATA_FOLLOW_BUFFER** items);
  void LoadRawSamples(const short* i, const short* q, int64_t available);
  void FreeRun();

  // Run state (filter lock).
  bool m_ready = false;
  int m_chirps = 1;  // Nc
  // Nc rows of max(RawSampleSize, 1DFFTCalcSize) samples, their 1DFFTCalcSize-point spectra.
  CRangeProfile m_range;
  CABDGateProcessor m_gates;
  CRadarListenerDispatcher<IRadarABDResultListener> m_listeners;
};
