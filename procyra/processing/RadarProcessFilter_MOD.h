// Host range-Doppler processing behind a chip data filter.
//
// CRadarProcessFilter_MOD collects the frame elements a data filter emits
// (one item per transmit row and I/Q lane: row r, channel 2x for the I or
// real part and 2x + 1 for the Q or imaginary part of receive channel x,
// signed 16-bit little-endian samples chirp after chirp, all items of one
// frame with the frame's id), waits until every lane of a frame is there,
// turns each virtual channel (one transmit row and one receive channel)
// into a range spectrum and a range-Doppler map and hands the maps to its
// CObjectDetect, which reports targets, gestures and energy areas. Data
// process listeners see the intermediate matrices.
//
// It works as an output of any push filter: AddOutput it to the data
// filter, Start the chain (OnStart sizes everything from gRadarParameter
// and starts the "<name>_Process" thread), push frames, then PrepareStop
// and FinishStop (OnStop ends the thread and frees the run). Items pushed
// in are also passed on unchanged to this filter's own outputs, if any.
//
// Detection bounds: polygons given with AddHorzDetectBound apply from the
// next start and are deleted at every stop, so they are given again before
// each start.
//
// Queueing and back-pressure are those of CProcessFrameQueue (live data
// drops its backlog, replay waits for room).
//
// Threads and locks. ProcessData runs on the upstream delivery thread and
// takes only the queue lock. The frame step, detection and every listener
// call run on the process thread under the filter lock. OnStart, OnStop,
// the bound operations and OnSelectWaveIndexChanged run on the controlling
// thread under the filter lock, so they never overlap a frame step. Lock
// order: filter lock, then queue lock; listener dispatcher locks nest
// inside the filter lock. Listener registration may come from any thread.
#pragma once

#include "commora/BaseLock.h"
#include "commora/PtrCtrl.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/processing/ObjectDetect.h"
#include "procyra/processing/ProcessFrameQueue.h"
#include "procyra/processing/RangeDopplerFrontEnd.h"

#include <atomic>
#include <memory>
#include <vector>

// Two-stage clutter removal of rows 0 .. lastRow and columns lastCol .. 0
// of in, on complex values, per column k:
//   A[k] = (1 - alpha) x + alpha A[k];  y = x - A[k];
//   B[k] = (1 - beta) y + beta B[k];    out = y - B[k].
// memA and memB are 1 x (columns) and keep their contents between calls.
// Rows and columns are clipped to all four matrices.
void RemoveClutterTwoStage(const CComplexMat& in, int lastRow, int lastCol, CComplexMat& memA, CComplexMat& memB,
                           double alpha, double beta, CComplexMat& out);

class CRadarProcessFilter_MOD : public CQueuedProcessFilter<CBaseDataFollowPushOutput> {
public:
  static constexpr int kQueueCount = CProcessFrameQueue::kMaxLanes;
  static constexpr int kCalibrationFactors = 16;

  CRadarProcessFilter_MOD();
  // Ends a running process thread and frees the run and the bounds.
  ~CRadarProcessFilter_MOD() override;

  void OnStart() override;
  void OnStop() override;
  // "Process: Frames=<n>, Time=<s>s".
  void GetStatusText(CBaseStringA* out) override;

  // One detection polygon: count points of two 32-bit words each (forward
  // and lateral range bins, in memory order). Fewer than 3 points add nothing.
  void AddHorzDetectBound(const void* points, int count);
  void ClearHorzDetectBound();
  void ClearVertDetectBound();
  int GetHorzDetectBoundCount();

  // Re-targets the filter to wave `index` (-1: the wave with the most
  // samples); the caller stores the index in the record first. Safe while
  // running: it never overlaps a frame step; clutter memories carry over.
  void OnSelectWaveIndexChanged(int index);

  CRadarListenerDispatcher<IRadarDataProcessListener>& DataProcessListeners() { return m_processListeners; }
  CObjectDetect& Detector() { return m_detector; }

  double GetRangeResolution();
  double GetVelocityResolution();

private:
  int ExpectedElementBytes() const override;
  int LaneOf(const tagDATA_FOLLOW_BUFFER* item) override;
  int FrameLanes() const override { return 2 * m_virtualChannels; }
  void ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int count) override;

  // Filter lock held.
  void UpdateParameters();
  // The front end of the working wave: range stage, Doppler window,
  // weights and plans.
  void BuildPlans();
  void UpdateDetectorResolutions();
  void ProcessFrame(tagDATA_FOLLOW_BUFFER** items);
  // Per virtual channel, a chunk of chirps at a time: the windowed range
  // transform, its scaling and calibration, and each spectrum row into the
  // selected matrix or (weighted: nobody reads the selected matrix this
  // frame) straight into the weighted Doppler input; with keepRaw the
  // samples as they come into the raw matrices.
  void TransformRange(int v, tagDATA_FOLLOW_BUFFER** items, bool keepRaw, bool weighted);
  // Row r of the range spectrum (in row s of spectrum) taken on.
  void TakeSpectrumRow(int v, int r, CComplexMat& spectrum, int s, bool weighted);
  // weighted: the spectra go straight into the weighted Doppler input
  // (the selected matrices are left alone: nobody reads them this frame).
  void LoadRangeSpectra(tagDATA_FOLLOW_BUFFER** items, bool weighted);
  void LoadMaps(tagDATA_FOLLOW_BUFFER** items);
  // The range bins of a raw frame's spectrum that are kept: rows, first
  // column and columns of the spectrum that become the selected matrix.
  struct tagBINS {
    int rows, first, cols;
  };
  tagBINS SelectedBins() const;
  void RemoveClutter(int v);
  // weighted: the Doppler input holds the weighted rows already.
  void DopplerTransform(int v, bool weighted);
  const tagRADAR_WAVE_INFO& WorkingWave() const;
  const tagRADAR_WAVE_INFO& FirstWave() const;

  // Run geometry, written under the filter lock by OnStart; read by the
  // process thread and (m_rxMax, m_txMax) by ProcessData while running.
  std::atomic<int> m_txMax{1};
  int m_txEnabled = 1;
  std::atomic<int> m_rxMax{1};
  double m_rangeResolution = 0.0;     // filter lock
  double m_velocityResolution = 0.0;  // filter lock
  std::vector<tagMOD_ANGLE_PAIR> m_horzPairs;  // filter lock
  std::vector<tagMOD_ANGLE_PAIR> m_vertPairs;  // filter lock
  tagComplex m_calibration[kCalibrationFactors]{};  // filter lock
  CRadarListenerDispatcher<IRadarDataProcessListener> m_processListeners;
  CObjectDetect m_detector;  // filter lock (its dispatchers have their own)
  CPtrListCtrl m_horzBounds;  // CPtrListCtrl* polygons, owned; filter lock
  CPtrListCtrl m_vertBounds;  // nothing fills it; filter lock
  tagRADAR_WAVE_INFO m_refWave;  // filter lock
  int m_waveIndex = -1;          // filter lock

  // Run sizes (filter lock).
  int m_virtualChannels = 0;
  int m_chirps = 1;          // Nc
  int m_fftSize = 0;         // N
  int m_bins = 0;            // K
  int m_dopplerRows = 0;     // D
  int m_selectedRows = 0;    // Rs
  int m_startRow = 0;        // S
  int m_transformRows = 0;   // R
  bool m_dopplerFromFiltered = false;  // the Doppler input is the weighted copy
  // The front end's Doppler weights per selected row: the Doppler window,
  // the 2-D scale divisor and, when the transform covers every map row of
  // an even map, (-1)^(row - S) in place of the fftshift.
  bool m_shiftFolded = false;
  int m_rangeRows = 0;  // spectrum rows the range transform writes: R clipped to the chirps
  CRangeDopplerFrontEnd m_frontEnd;  // filter lock
  CComplexMat m_zeroRow;  // a spectrum row the range transform does not write
  // One matrix per virtual channel of each kind (arrays handed to listeners).
  std::vector<CComplexMat> m_clutterA, m_clutterB, m_raw, m_selected, m_filtered, m_doppler, m_detect;
};
