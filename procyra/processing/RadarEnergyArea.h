// Energy points and energy areas of one frame.
//
// CRadarEnergyAreaInfo turns a per-range-bin energy profile and the two
// angle maps of a frame into points of a top view measured in range bins
// (x forward, y lateral, z vertical), keeps the points that lie inside the
// detection masks, and groups the strongest ones into at most 11 areas of
// at most 20 points each.
//
// Ownership: the extractor owns its point array and its area list; the
// list (GetAreaList) and the points its areas refer to stay valid until the
// next Update, Init or destruction. Used by one thread at a time (the
// detector's); no locks.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/dsp/ComplexMat.h"

#include <array>
#include <cstdint>
#include <vector>

struct tagRADAR_ENERGY_POINT {
  double x;           // forward, range bins (0 .. K-1)
  double y;           // lateral, range bins (-K .. K-1)
  double z;           // vertical, range bins (-K .. K-1)
  double rangeIndex;  // sqrt(x^2 + y^2 + z^2)
  double range;       // metres: rangeIndex x range scale
  double energy;      // dB, the profile value of the point's bin
  double flag;        // always 0
};

struct tagRADAR_ENERGY_AREA {
  // Copied from the area's first (strongest) point.
  double x;
  double y;
  double z;
  double rangeIndex;
  double range;
  double energy;
  double energySum;   // sum of the squared energies of the points added
  uint64_t assigned;  // 0 when made; set to 1 by the track lines once used or suppressed
  CPtrArrayCtrl points;  // tagRADAR_ENERGY_POINT* into the extractor's array, not owned
};

class CRadarEnergyAreaInfo {
public:
  static constexpr int kAreaLimit = 10;   // a new area is refused once more than this many exist
  static constexpr int kPointLimit = 20;  // points per area

  CRadarEnergyAreaInfo() = default;
  virtual ~CRadarEnergyAreaInfo();
  CRadarEnergyAreaInfo(const CRadarEnergyAreaInfo&) = delete;
  CRadarEnergyAreaInfo& operator=(const CRadarEnergyAreaInfo&) = delete;

  // Per run: K range bins, the first and last bin used (each clamped into
  // 0 .. K-1) and the area radius in metres. Room for D x (bins used)
  // points and for the most areas and points per area a frame may have,
  // so that no frame allocates; the area list is emptied.
  void Init(int rows, int bins, int firstBin, int lastBin, double radius);
  // Metres per range bin (the processing filter's range resolution).
  void SetRangeScale(double metresPerBin) { m_rangeScale = metresPerBin; }
  double GetRangeScale() const { return m_rangeScale; }

  // Rebuilds the area list from one frame. horz, vert and profile are 1 x K
  // maps (values in the real parts, angles in radians); a bin whose energy
  // is at least threshold becomes a point. A mask is K rows x 2K columns of
  // bytes (row = forward bin, column = lateral bin + K), null for none; a
  // point survives only inside every mask given. Maps shorter than K are
  // read only as far as they go.
  void Update(const CComplexMat& horz, const CComplexMat& profile, double threshold, const CComplexMat& vert,
              const uint8_t* horzMask, const uint8_t* vertMask);

  // tagRADAR_ENERGY_AREA*, strongest first.
  CPtrCtrl* GetAreaList() { return &m_areas; }
  int GetAreaCount() const { return m_areas.GetCount(); }
  const tagRADAR_ENERGY_AREA* GetArea(int index) const {
    return static_cast<const tagRADAR_ENERGY_AREA*>(m_areas.GetAt(index));
  }

private:
  void ClearAreas();
  int ExtractPoints(const CComplexMat& horz, const CComplexMat& profile, double threshold, const CComplexMat& vert,
                    const uint8_t* horzMask, const uint8_t* vertMask);
  void ClusterPoints(int count);

  int m_bins = 32;
  int m_firstBin = 0;
  int m_lastBin = 31;
  double m_radius = 0.5;
  double m_rangeScale = 0.299;
  CPtrArrayCtrl m_areas;  // this frame's areas: the first of m_pool, then sorted
  // Every area a frame may make (a new one is refused once more than
  // kAreaLimit exist); reused from frame to frame.
  std::array<tagRADAR_ENERGY_AREA, kAreaLimit + 1> m_pool;
  std::vector<tagRADAR_ENERGY_POINT> m_points;  // sized at Init, reused per frame
  std::vector<tagRADAR_ENERGY_POINT> m_sorted;  // m_points strongest first, then swapped in
  std::vector<int> m_order;                     // sort scratch
};
