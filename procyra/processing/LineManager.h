// Track lines: targets followed over frames from the energy areas.
//
// CLineManager keeps a set of CObjectLine tracks. Every frame it extends
// the tracks with the best-matching energy areas, starts new tracks from
// unclaimed areas, weighs the tracks by the quality of their recent
// associations, drops stale and duplicate tracks and reports at most nine
// targets, the heaviest track first. Each line smooths its position with
// three scalar Kalman filters and keeps an exponential velocity estimate.
//
// Units: positions in range bins (x forward, y lateral, z vertical);
// distances compared with the association distance are range bins times
// the range scale (metres).
//
// Used by one thread at a time (the detector's); no locks. Lines belong
// to the manager. A line that ends is kept for a later birth, and Setup
// makes kTypicalLines of them with room for their histories, so that a
// frame allocates nothing unless more lines live at once than ever before
// (and more than kTypicalLines).
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/dsp/KalmanFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

struct tagRADAR_TRACK_POINT {
  uint64_t frame;
  double score;   // association score
  double energy;  // dB
  double rawX, rawY, rawZ;                    // as measured (the area's position)
  double filteredX, filteredY, filteredZ;     // after the Kalman filters
  double predictedX, predictedY, predictedZ;  // raw position plus the velocity before this point
};

class CObjectLine;

struct tagRADAR_TRACK_TARGET {
  int64_t lineId;
  double weight;
  double energy;      // of the newest point, dB
  double azimuth;     // atan2(y, x), radians
  double elevation;   // atan2(z, x), radians
  double speed;       // m/s, never negative
  double rangeIndex;  // sqrt(x^2 + y^2 + z^2), range bins
  const CObjectLine* line;  // valid until the next Update
};

class CObjectLine {
public:
  CObjectLine() = default;
  virtual ~CObjectLine() = default;

  // Adds one measured point at frame (see the manager's header for units).
  void AddPoint(uint64_t frame, double energy, double energyThreshold, double x, double y, double z, double score);
  // Both lines hold at least n points and their last n raw positions
  // (newest with newest) differ by at most 1 in x and in y.
  bool IsSimilar(const CObjectLine& other, int n) const;

  int64_t id = 0;
  double weight = 0.0;
  int64_t expiry = 100;        // frames without a point before the line empties
  int history = 16;            // points kept, and the gap that still counts as recent
  int confirmed = 0;           // 1 once a strong point was recent; cleared only on expiry
  int64_t lastStrongFrame = -1;
  // Oldest first, at most `history`; a vector, so that a line that keeps
  // its length reuses its storage every frame.
  std::vector<tagRADAR_TRACK_POINT> points;
  CKalmanFilter filterX, filterY, filterZ;
  double vx = 0.0, vy = 0.0, vz = 0.0;      // range bins per frame
};

class CLineManager {
public:
  static constexpr int kMaxTargets = 9;
  // Lines made at Setup, ready for births.
  static constexpr int kTypicalLines = 64;

  CLineManager() = default;
  virtual ~CLineManager() = default;
  CLineManager(const CLineManager&) = delete;
  CLineManager& operator=(const CLineManager&) = delete;

  // Per run, from the frame time in microseconds: gap limit max(8,
  // round(500000 / F)) frames, expiry round(5000000 / F) frames, frame
  // time F / 1000 ms. A frame time of 0 or less keeps the values of a new
  // manager (16 frames, 100 frames, 32 ms). Also sets the track mode and
  // the association distance (metres), clears every line and makes the
  // lines of a run. The birth threshold is kept.
  void Setup(double frameTimeUS, int multiObjectTrack, double maxDistance);
  void SetRangeScale(double metresPerBin) { m_rangeScale = metresPerBin; }

  // One frame: areas holds tagRADAR_ENERGY_AREA* (their assigned flags are
  // set here); appends the targets of this frame to out.
  void Update(uint64_t frame, CPtrCtrl* areas, double energyThreshold, std::vector<tagRADAR_TRACK_TARGET>* out);
  // Next line id 0, every line deleted.
  void Clear();

  bool HasLine(int64_t id) const;
  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  const CObjectLine* GetLine(int index) const { return m_lines[static_cast<size_t>(index)].get(); }
  int GetGapLimit() const { return m_gapLimit; }
  int64_t GetExpiry() const { return m_expiry; }
  double GetFrameTimeMs() const { return m_frameTimeMs; }
  double GetBirthThreshold() const { return m_birthThreshold; }

private:
  double Score(const CObjectLine& line, const struct tagRADAR_ENERGY_AREA& area) const;
  void Associate(uint64_t frame, CPtrCtrl* areas, double threshold, bool recentOnly);
  void Suppress(uint64_t frame, CPtrCtrl* areas);
  void Births(uint64_t frame, CPtrCtrl* areas, double threshold);
  void ExpireAndWeigh(uint64_t frame);
  void RemoveDuplicates();
  void Output(uint64_t frame, std::vector<tagRADAR_TRACK_TARGET>* out) const;
  // A line as a new one (a kept one when there is one), with room for its history.
  std::unique_ptr<CObjectLine> NewLine();

  int64_t m_nextId = 0;
  std::vector<std::unique_ptr<CObjectLine>> m_lines;
  std::vector<std::unique_ptr<CObjectLine>> m_spare;  // ended lines, kept for births
  size_t m_made = 0;  // lines in m_lines and m_spare; both have room for all
  mutable std::vector<const CObjectLine*> m_emitted;  // Output's, reused every frame
  int m_gapLimit = 16;
  double m_rangeScale = 1.0;
  double m_frameTimeMs = 32.0;
  int m_multiObjectTrack = 1;
  double m_maxDistance = 1.5;
  int64_t m_expiry = 100;
  int m_averageCount = 4;
  double m_birthThreshold = 1.0;  // adapts for the life of the manager
};
