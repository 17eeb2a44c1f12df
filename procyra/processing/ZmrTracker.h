// Tracks of the ZMR filter on its top-view grid.
//
// Each closed detection cycle hands its cluster positions to UpdateTracks.
// Clusters at the edges of the field of view (the +-60 and +-50 degree
// sectors, the first rows, the far rows) start candidates; clusters inside
// it are detections. A detection within 15 cells of a candidate of the
// previous cycle becomes a track with the next id (ids count from 0 per
// run); a track takes the nearest detection within 10 cells of its
// filtered position; a track without one coasts and dies at the field's
// edges or after more than DisappearCount cycles. Candidates live one
// cycle. Every track's position is smoothed by its own constant-
// acceleration Kalman filter (one per id; a filter whose track has died
// serves the next new track, since ids never come back).
//
// Coordinates are grid cells: row y forward (0 at the sensor, H rows),
// column x lateral (W columns, W / 2 straight ahead). Some limits are
// absolute cells whatever the grid size: rows 5, 6, 58, 59 and columns 5,
// 6, 106, 107 (the field of a 64-bin grid).
//
// Used by the one thread of its owner; no locks.
#pragma once

#include "procyra/dsp/KalmanFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

// A track, candidate or detection.
struct tagZMR_TRACK {
  int32_t id;        // -1 for a candidate or a detection not given to a track
  double measRow;    // measured row (for a coasting track its last filtered row)
  double measCol;
  int32_t missCount;  // cycles in a row without a detection
  double row;         // filtered position (Kalman state 1 and 2)
  double col;
  double rowVel;  // Kalman states 3 .. 6
  double colVel;
  double rowAcc;
  double colAcc;
};

class CZmrTracker {
public:
  // Records a cycle's lists have room for from Reset on (a scene busier
  // than any before grows them).
  static constexpr size_t kTypicalRecords = 64;

  // A new run on a grid of width x height cells: no tracks, ids from 0.
  void Reset(int width, int height);
  // One closed detection cycle; clusters are keys (column << 32 | row).
  void UpdateTracks(const std::vector<uint64_t>& clusters, int disappearCount);

  const std::vector<tagZMR_TRACK>& Tracks() const { return m_tracks; }
  const std::vector<tagZMR_TRACK>& Candidates() const { return m_candidates; }
  int GetCycleCount() const { return m_cycle; }

private:
  struct Geometry;
  Geometry Field() const;
  void ClassifyClusters(const std::vector<uint64_t>& clusters, std::vector<tagZMR_TRACK>* candidates,
                        std::vector<tagZMR_TRACK>* detections) const;
  void ConfirmCandidates(const std::vector<tagZMR_TRACK>& detections, std::vector<tagZMR_TRACK>* candidates,
                         std::vector<tagZMR_TRACK>* tracks);
  void AssociateTracks(int disappearCount, std::vector<tagZMR_TRACK>* detections,
                       std::vector<tagZMR_TRACK>* candidates);
  // Removes the tracks that die this cycle.
  void CoastTracks(int disappearCount, std::vector<tagZMR_TRACK>* tracks) const;
  bool CoastTrack(int disappearCount, tagZMR_TRACK* track) const;
  void UpdateKalman();

  int m_width = 0;
  int m_height = 0;
  int m_cycle = 0;
  int m_nextId = 0;
  std::vector<tagZMR_TRACK> m_tracks;
  std::vector<tagZMR_TRACK> m_candidates;
  // Id -1: free. Reset makes kTypicalRecords filters, sized, so that a
  // new track allocates nothing unless more tracks live at once.
  struct KalmanSlot {
    int id;
    std::unique_ptr<CKalmanPositionFilter> filter;
  };
  std::vector<KalmanSlot> m_kalman;
  CKalmanPositionFilter* KalmanFor(int id);
  // A filter for a new track id: a free one, or one whose track has died.
  CKalmanPositionFilter* FreeKalman(int id);
  std::vector<int> m_currentIds;
  std::vector<int> m_previousIds;
  // Lists of one cycle, kept so that cycles do not allocate.
  std::vector<tagZMR_TRACK> m_newCandidates, m_detections, m_next, m_unmatched, m_coasting;
  std::vector<uint8_t> m_detectionTaken, m_trackTaken;
  std::vector<int> m_ids, m_newIds;
};
