// Targets from the range-Doppler maps of one frame.
//
// CObjectDetect forms power maps of the enabled virtual channels, can
// suppress cells below a per-gate noise floor, builds dB maps and a
// per-range-bin energy profile, estimates a horizontal and a vertical
// angle per range bin, groups the strong bins into energy areas and then
// reports either the strongest cell (strongest-cell mode, ObjectDetectType
// 0) or the targets of its track lines (track-line mode, ObjectDetectType
// 1) to the object-detect listeners, and feeds the gesture recogniser.
//
// Settings are read from gRadarParameter: the geometry and sizes at
// Setup, the per-frame switches (detect type, noise removal, angle
// method, gate, threshold, track mode) at every frame.
//
// Threads: Setup and Reset run on the thread that starts and stops the
// pipeline, DetectFrame on the processing thread; the owner keeps them
// apart (the MOD filter holds its filter lock around all three). Listener
// registration may come from any thread (each dispatcher has its lock,
// held during its calls). Records and lists handed to listeners belong to
// the detector and are valid only during the call.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/dsp/AngleEstimators.h"
#include "procyra/dsp/ComplexMat.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/processing/DetectionMaps.h"
#include "procyra/processing/GestureRecognize.h"
#include "procyra/processing/LineManager.h"
#include "procyra/processing/RadarEnergyArea.h"
#include "procyra/processing/RadarGateNoise.h"

#include <cstdint>
#include <vector>

// Transmit and receive channel slots of the host processing (each 1..16),
// from the chip type, chip count and front-end settings of a record.
void RadarProcess_GetChannelSlots(const tagRADARPARAMETER* param, int* txMax, int* rxMax);

class CObjectDetect {
public:
  CObjectDetect();
  virtual ~CObjectDetect();
  CObjectDetect(const CObjectDetect&) = delete;
  CObjectDetect& operator=(const CObjectDetect&) = delete;

  // Resolutions of the working wave (metres per range bin, m/s per Doppler
  // bin); the range resolution is also the range scale of the energy areas
  // and the track lines.
  void SetResolutions(double rangeResolution, double velocityResolution);
  // Per run. Pairs with a channel outside 0 .. V-1 are still kept (the
  // methods map such channels as their rules say). horzBounds and
  // vertBounds hold polygons (see RadarProcess_PackBoundPoint) or are null;
  // polygons of fewer than 3 points are skipped.
  void Setup(const std::vector<tagMOD_ANGLE_PAIR>& horzPairs, const std::vector<tagMOD_ANGLE_PAIR>& vertPairs,
             const CPtrCtrl* horzBounds, const CPtrCtrl* vertBounds);
  // One frame: count maps of D x K, zero Doppler in row D/2. Nothing
  // happens unless count is V (and above 0) and every map has the size of
  // the run. The maps may be changed (noise suppression).
  void DetectFrame(uint64_t frame, CComplexMat* maps, int count);
  // Frees the per-run state; clears the track lines, display ids and
  // gesture history.
  void Reset();

  CRadarListenerDispatcher<IRadarObjectDetectListener>& ObjectDetectListeners() { return m_objectListeners; }
  CRadarListenerDispatcher<IRadarDataProcessListener>& DataProcessListeners() { return m_processListeners; }
  CGestureRecognize& Gesture() { return m_gesture; }

  // Read access for tests and the processing filter.
  // The largest dB value of the paired channels per cell (0 dB below power
  // 1), computed on request from the last frame.
  const CComplexMat& GetMaxDbMap() const;
  const CComplexMat& GetEnergyProfile() const { return m_profile; }
  const CComplexMat& GetHorzAngleMap() const { return m_horzAngle; }
  const CComplexMat& GetVertAngleMap() const { return m_vertAngle; }
  const CRadarEnergyAreaInfo& GetEnergyAreas() const { return m_areas; }
  const CRadarGateNoise& GetGateNoise() const { return m_gateNoise; }
  const CLineManager& GetLineManager() const { return m_lines; }
  // Mask cell of the top-view grid: forward bin row, lateral bin col (-K .. K-1).
  int GetHorzMask(int row, int col) const;
  int GetVirtualChannelCount() const { return m_txMax * m_rxMax; }

private:
  using Gate = tagDETECT_COLUMNS;  // first > last: empty
  Gate GetGate() const;
  void SuppressNoise(CComplexMat* maps, const Gate& g);
  void AngleByAverage(const std::vector<tagMOD_ANGLE_PAIR>& pairs, CComplexMat* maps, const Gate& g,
                      double linearThreshold, CComplexMat* out) const;
  void AngleByBeamForming(CCalcDbfPhase* estimator, const std::vector<int>& channels, CComplexMat* maps,
                          const Gate& g, double linearThreshold, CComplexMat* out);
  void ReportStrongestCell(uint64_t frame, const Gate& g, double threshold);
  void ReportTracks(uint64_t frame);
  const tagRADAR_WAVE_INFO& WorkingWave() const;

  int m_txMax = 1;
  int m_rxMax = 1;
  double m_rangeResolution = 0.0;
  double m_velocityResolution = 0.0;
  std::vector<uint8_t> m_enabled;  // per virtual channel
  std::vector<tagMOD_ANGLE_PAIR> m_horzPairs;
  std::vector<tagMOD_ANGLE_PAIR> m_vertPairs;
  CCalcDbfPhase m_horzDbf;
  std::vector<int> m_horzDbfChannels;
  CCalcDbfPhase m_vertDbf;
  std::vector<int> m_vertDbfChannels;
  CRadarListenerDispatcher<IRadarObjectDetectListener> m_objectListeners;
  CRadarListenerDispatcher<IRadarDataProcessListener> m_processListeners;
  tagRADAR_WAVE_INFO m_refWave;
  int m_rows = 0;  // D
  int m_bins = 0;  // K
  std::vector<CRealMap> m_power;     // V x (D x K)
  CComplexMat m_meanPower;
  std::vector<CComplexMat> m_db;     // V x (D x K)
  CRealMap m_maxPower;               // D x K, paired channels, cells of power 1 or more
  mutable CComplexMat m_maxDb;       // D x K, made from m_maxPower by GetMaxDbMap
  CComplexMat m_profile;             // 1 x K
  CComplexMat m_horzAngle;           // 1 x K
  CComplexMat m_vertAngle;           // 1 x K
  tagDETECT_ANGLE_SCRATCH m_angleScratch;
  std::vector<uint8_t> m_horzMask;   // K x 2K
  std::vector<uint8_t> m_vertMask;   // K x 2K
  CRadarEnergyAreaInfo m_areas;
  std::vector<uint8_t> m_noiseMask;  // D x K
  CRadarGateNoise m_gateNoise;
  CLineManager m_lines;
  int64_t m_gestureLineId = -1;  // kept for the life of the detector
  CGestureRecognize m_gesture;
  struct DisplayEntry {
    int64_t displayId;
    int64_t lineId;
  };
  std::vector<DisplayEntry> m_displayIds;
  int64_t m_nextDisplayId = 0;
  std::vector<uint8_t> m_pairedChannel;  // per virtual channel: named by a pair and enabled
  // Reused every frame, so that a frame step allocates nothing.
  std::vector<double> m_profileSums;
  std::vector<tagRADAR_TRACK_TARGET> m_reportTargets;
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> m_reportRecords;
  CPtrCtrl m_reportList;  // the records of the frame's report
};
