// Host multi-target tracking on a top-view grid, for eight virtual channels.
//
// CRadarProcessFilter_ZMR collects the raw-sample frame elements a data
// filter emits (one per transmit row and I/Q lane, see the MOD filter) and
// accepts data only when the channel layout has exactly eight virtual
// channels (TX x RX = 8). Per frame, on its "<name>_Process" thread: range
// and Doppler transforms, clutter removal, a cell-averaging CFAR on the mean
// range-Doppler map, the angle of each hit from the eight channels and its
// projection onto the top-view grid; the smoothed grid is summed over
// ZMR_DetectFrameRate frames, then a second CFAR and clustering feed the
// tracker (CZmrTracker), whose tracks go to the object-detect listeners.
// Data-process listeners see the raw matrices, the maps, and per detection
// cycle the energy areas.
//
// Per frame, in this order: OnRadarDataRawInfo (the samples as unpacked,
// before any window), OnRadarDataFFTInfo; in a frame that closes a
// detection cycle then OnRadarObjectDisplayInfoList and
// OnRadarDataEnergyInfo.
//
// Run: AddOutput it to the data filter and start the chain (OnStart sizes
// everything from gRadarParameter, wave 0, and starts the thread); stop the
// chain (PrepareStop ends a wait of the upstream thread for room, OnStop
// ends the thread and frees the run). Queueing and back-pressure are those
// of CProcessFrameQueue. Detection bounds (AddDetectBound, cells of the
// grid: forward row, lateral cells from the centre column) apply from the
// next start and are deleted at every stop.
//
// Threads and locks. ProcessData runs on the upstream delivery thread and
// takes only the queue lock. The frame step and every listener call run
// on the process thread under the filter lock, as do OnStart, OnStop and
// RunFrameStep; lock order: filter lock, then queue lock; the listener
// dispatchers' locks nest inside the filter lock. The bound operations are
// meant for a stopped chain (they take the filter lock). Listener
// registration may come from any thread. Matrices and lists handed to
// listeners belong to the filter and are valid only during the call.
#pragma once

#include "commora/BaseLock.h"
#include "commora/PtrCtrl.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/dsp/AngleEstimators.h"
#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/processing/DetectionMaps.h"
#include "procyra/processing/ProcessFrameQueue.h"
#include "procyra/processing/RadarEnergyArea.h"
#include "procyra/processing/RangeDopplerFrontEnd.h"
#include "procyra/processing/ZmrGrid.h"
#include "procyra/processing/ZmrTracker.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CRadarProcessFilter_ZMR : public CQueuedProcessFilter<CBaseDataFollowPushOutput> {
public:
  // The angle estimator and the clutter filter work on this many channels.
  static constexpr int kChannels = 8;

  CRadarProcessFilter_ZMR();
  // Ends a running process thread and frees the run and the bounds.
  ~CRadarProcessFilter_ZMR() override;

  void OnStart() override;
  void OnStop() override;

  // One detection polygon of count points {forward row, lateral cells} (two
  // 32-bit words each); fewer than 3 points add nothing.
  void AddDetectBound(const void* points, int count);
  void ClearDetectBound();
  int GetDetectBoundCount();

  CRadarListenerDispatcher<IRadarObjectDetectListener>& ObjectDetectListeners() { return m_objectListeners; }
  CRadarListenerDispatcher<IRadarDataProcessListener>& DataProcessListeners() { return m_processListeners; }

  // Seconds the frame steps of this run spent in each stage (for benchmarks).
  enum eStage { kTransforms, kCfar, kGrid, kCycle, kListeners, kStageCount };
  double GetStageSeconds(int stage);
  // Run geometry (valid after OnStart).
  tagZMR_GRID_BOUNDS GetGridBounds() const { return m_bounds; }
  double GetGridResolution() const { return m_gridResolution; }
  // The grid mask of the run: H x W bytes, 1 where a detection may lie.
  const std::vector<uint8_t>& GetDetectMask() const { return m_detectMask; }
  const CZmrTracker& Tracker() const { return m_tracker; }

private:
  int ExpectedElementBytes() const override;
  int LaneOf(const tagDATA_FOLLOW_BUFFER* item) override;
  int FrameLanes() const override { return m_ready ? 2 * kChannels : 0; }
  void ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int count) override;
  void ProcessFrame(tagDATA_FOLLOW_BUFFER** items);
  // The transforms of one channel, start to end while its data is in the
  // cache: unpacking (into the raw matrix too when keepRaw), the windowed
  // range transform, its block, the clutter filter, both Doppler maps and
  // their share of the mean map.
  void ProcessChannel(int k, tagDATA_FOLLOW_BUFFER** items, bool keepRaw);
  // Rows first .. first + count - 1 of channel k into the raw matrix (when
  // keepRaw) and, for rows of the block, windowed into rows 0 .. of m_windowed.
  void Unpack(int k, tagDATA_FOLLOW_BUFFER** items, int first, int count, bool keepRaw);
  // Block row r of channel k from row s of m_spectrum (phase-calibrated).
  void CopyBlockRow(int k, int r, int s);
  // The plain and the clutter-filtered rows of block row r (rows in order).
  void FilterBlockRow(int k, int r);
  void DopplerTransforms(int k);
  // Adds the frame's smoothed grid; true when this frame closes a detection cycle.
  bool AccumulateGrid();
  void ReportTargets();
  void EnergyOutput();
  void FreeRun();
  const tagRADAR_WAVE_INFO& Wave0() const;

  double m_stageSeconds[kStageCount] = {};  // filter lock
  std::atomic<int> m_txCount{1};  // run layout, written by OnStart
  std::atomic<int> m_rxCount{1};

  // Run set-up (filter lock).
  bool m_ready = false;  // sized for a run of eight channels
  int m_rate = 1;        // ZMR_InterpolationRate, at least 1
  double m_gridResolution = 0.0;
  double m_velocityResolution = 0.0;
  std::vector<tagMOD_ANGLE_PAIR> m_horzPairs;
  std::vector<tagMOD_ANGLE_PAIR> m_vertPairs;
  std::vector<uint8_t> m_pairedChannel;  // per channel: named by an angle pair
  tagComplex m_calibration[kChannels]{};
  int m_chirps = 0;       // ChirpsPerFrame of wave 0
  int m_stride = 0;       // SamplesPerChirp
  int m_rawCols = 0;      // max(RawSampleSize, 1DFFTCalcSize)
  int m_fftSize = 0;      // 1DFFTCalcSize
  int m_blockRows = 0;    // 1DFFTOutputRows
  int m_cols = 0;         // 1DFFTOutputCols
  int m_dopplerRows = 0;  // 2DFFTCalcSize
  int m_unpackRows = 0;   // chirps unpacked per frame
  int m_copyRows = 0;     // block rows filled from the range spectra per frame
  int m_copyCols = 0;
  int m_dopplerInRows = 0;      // rows the Doppler window weights and the plans transform
  bool m_shiftByWindow = false;  // the fftshift folded into the Doppler window
  std::vector<tagComplex> m_blockTailSum;  // per column: sum of the block rows no frame changes
  std::vector<tagComplex> m_blockSum;      // per column: this frame's block sum of one channel
  // One channel, a few chirps at a time: windowed samples and their range
  // spectra; the Doppler weights (window, times (-1)^row when the shift is
  // folded) and the plans of the plain (0) and filtered (1) maps.
  CRangeDopplerFrontEnd m_frontEnd;
  std::vector<CComplexMat> m_raw, m_block, m_doppler, m_mtiDoppler;
  // The Doppler input and spectra of the channel in hand, one row per range
  // column (cols x m_dopplerInRows): transforms over contiguous rows need no
  // scratch memory and run faster than down columns.
  CComplexMat m_plainT, m_mtiT, m_dopplerT, m_mtiDopplerT;
  CComplexMat m_meanMap;
  CComplexMat m_clutterMean, m_clutterBg1, m_clutterBg2;  // 8 x cols
  tagZMR_GRID_BOUNDS m_bounds{0, 1, 0, 0};
  std::vector<uint8_t> m_detectMask;  // H x W
  std::vector<uint8_t> m_energyMask;  // cols x 2 cols, the extractor's geometry
  CComplexMat m_grid, m_accumGrid;    // H x W
  std::vector<int> m_gridCells;       // cells of m_grid set by this frame
  int m_accumCount = 1;
  CZmrTracker m_tracker;
  CCalc8ChannelPhase m_angle8;
  std::vector<uint64_t> m_keys, m_clusters;  // reused per frame
  std::vector<tagZMR_CFAR_HIT> m_cfarHits;
  std::vector<uint8_t> m_hitMap, m_clusterScratch;
  std::vector<int> m_clusterStack;
  std::vector<double> m_sumScratch;
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> m_records;  // the targets of a cycle's report
  CPtrCtrl m_reportList;
  // Energy output.
  std::vector<CRealMap> m_power;
  std::vector<CComplexMat> m_db;
  CRealMap m_maxPower;
  CComplexMat m_energyRow, m_angleRow, m_energyAux;
  std::vector<double> m_profileSums;  // reused per cycle
  tagDETECT_ANGLE_SCRATCH m_angleScratch;
  CRadarEnergyAreaInfo m_energyAreas;

  CPtrListCtrl m_detectBounds;  // CPtrListCtrl* polygons, owned; filter lock
  CRadarListenerDispatcher<IRadarObjectDetectListener> m_objectListeners;
  CRadarListenerDispatcher<IRadarDataProcessListener> m_processListeners;
};
