/*
 * Builds the energy areas of a frame in three steps: range bins become points, the points are
 * sorted strongest first, and each then joins the nearest area or starts a new one. Init must run
 * first, because its buffer size caps the number of points. Areas come from a fixed pool and point
 * into m_points, so the area list is emptied before the points are rewritten.
 */
#include "procyra/processing/RadarEnergyArea.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A column past the end of the map, or an empty map, reads as 0; for an angle that means straight
// ahead.
double RealAt(const CComplexMat& m, int col) {
  return col < m.GetCols() && m.GetRows() > 0 ? m.GetData()[col].re : 0.0;
}

}  // namespace

CRadarEnergyAreaInfo::~CRadarEnergyAreaInfo() { ClearAreas(); }

void CRadarEnergyAreaInfo::ClearAreas() { m_areas.DeleteAll(); }

void CRadarEnergyAreaInfo::Init(int rows, int bins, int firstBin, int lastBin, double radius) {
  ClearAreas();
  m_bins = std::max(bins, 0);
  // Stays at 0 when there are no bins, so the clamps below never get an upper bound under the
  // lower one.
  const int last = std::max(m_bins - 1, 0);
  m_firstBin = std::clamp(firstBin, 0, last);
  m_lastBin = std::clamp(lastBin, 0, last);
  m_radius = radius;
  // Bins 5 to 31 with 32 rows give 32 x 27 = 864 points. A first bin above the last gives 0, not a
  // negative size.
  const int64_t capacity = int64_t{std::max(rows, 0)} * std::max(m_lastBin - m_firstBin + 1, 0);
  m_points.assign(static_cast<size_t>(capacity), tagRADAR_ENERGY_POINT{});
  // Room for every point a frame may hold: the sorting never allocates.
  m_sorted.assign(m_points.size(), tagRADAR_ENERGY_POINT{});
  m_order.reserve(m_points.size());
  m_areas.Reserve(static_cast<int>(m_pool.size()));
  for (tagRADAR_ENERGY_AREA& area : m_pool) area.points.Reserve(kPointLimit);
}

void CRadarEnergyAreaInfo::Update(const CComplexMat& horz, const CComplexMat& profile, double threshold,
                                  const CComplexMat& vert, const uint8_t* horzMask, const uint8_t* vertMask) {
  ClearAreas();
  const int n = ExtractPoints(horz, profile, threshold, vert, horzMask, vertMask);
  // Strongest first, equal energies in bin order: a stable sort, through
  // an index so that no frame allocates.
  m_order.resize(static_cast<size_t>(n));
  std::iota(m_order.begin(), m_order.end(), 0);
  std::sort(m_order.begin(), m_order.end(), [this](int a, int b) {
    const double ea = m_points[static_cast<size_t>(a)].energy, eb = m_points[static_cast<size_t>(b)].energy;
    return ea > eb || (ea == eb && a < b);
  });
  m_sorted.resize(m_points.size());
  for (size_t i = 0; i < m_order.size(); ++i) m_sorted[i] = m_points[static_cast<size_t>(m_order[i])];
  // Swapped before clustering, because the areas keep pointers into m_points. Only the first n
  // entries belong to this frame.
  m_points.swap(m_sorted);
  ClusterPoints(n);
}

int CRadarEnergyAreaInfo::ExtractPoints(const CComplexMat& horz, const CComplexMat& profile, double threshold,
                                        const CComplexMat& vert, const uint8_t* horzMask, const uint8_t* vertMask) {
  const int capacity = static_cast<int>(m_points.size());
  const int k = m_bins;
  int n = 0;
  if (k <= 0) return 0;
  for (int bin = m_firstBin; bin <= m_lastBin && n < capacity; ++bin) {
    const double e = RealAt(profile, bin);
    // Written as a negation so that a NaN energy is skipped too; the sort's comparison could not
    // order one.
    if (!(e >= threshold)) continue;
    const double h = RealAt(horz, bin), v = RealAt(vert, bin);
    // With K = 32, bin 10 at 30 degrees sideways and level gives x = 8.66 and y = 5.0, so the cell
    // is 8 x 64 + (5 + 32) = 549. The clamps keep the cell within the K x 2K mask.
    const double x = std::clamp(bin * std::cos(v) * std::cos(h), 0.0, double(k - 1));
    const double y = std::clamp(bin * std::cos(v) * std::sin(h), double(-k), double(k - 1));
    const double z = std::clamp(bin * std::sin(v), double(-k), double(k - 1));
    const size_t cell = static_cast<size_t>(std::trunc(x)) * (2 * static_cast<size_t>(k)) +
                        static_cast<size_t>(static_cast<int>(std::trunc(y)) + k);
    if (horzMask && !horzMask[cell]) continue;
    if (vertMask && !vertMask[cell]) continue;
    tagRADAR_ENERGY_POINT& p = m_points[static_cast<size_t>(n++)];
    p.x = x;
    p.y = y;
    p.z = z;
    // Taken from the clamped coordinates, so it can be smaller than the bin number.
    p.rangeIndex = std::sqrt(x * x + y * y + z * z);
    p.range = p.rangeIndex * m_rangeScale;
    p.energy = e;
    p.flag = 0.0;
  }
  return n;
}

void CRadarEnergyAreaInfo::ClusterPoints(int count) {
  if (count <= 0) return;
  const double strongest = m_points[0].energy;
  for (int i = 0; i < count; ++i) {
    tagRADAR_ENERGY_POINT* p = &m_points[static_cast<size_t>(i)];
    // Sorted order makes point 0 the reference: with 42 dB there, 32 dB still counts and 31.9 dB
    // does not.
    if (p->energy < strongest - 10.0) continue;
    tagRADAR_ENERGY_AREA* nearest = nullptr;
    // Starting at the radius means that only a strictly nearer area is found. With a radius of 0.5
    // and 0.299 metres per bin, a point one bin away joins and one two bins away (0.598) starts
    // its own area. Distances are to an area's first point, which never moves.
    double best = m_radius;
    for (int a = 0; a < m_areas.GetCount(); ++a) {
      auto* area = static_cast<tagRADAR_ENERGY_AREA*>(m_areas.GetAt(a));
      const double dx = p->x - area->x, dy = p->y - area->y, dz = p->z - area->z;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz) * m_rangeScale;
      if (d < best) {
        best = d;
        nearest = area;
      }
    }
    if (!nearest) {
      // Ten areas still allow an eleventh, the last in the pool. After that the break ends the
      // whole pass, so weaker points join no area either.
      if (m_areas.GetCount() > kAreaLimit) break;
      // Areas are made in pool order within a frame (the list is sorted after).
      nearest = &m_pool[static_cast<size_t>(m_areas.GetCount())];
      nearest->points.DeleteAll();
      nearest->x = p->x;
      nearest->y = p->y;
      nearest->z = p->z;
      nearest->rangeIndex = p->rangeIndex;
      nearest->range = p->range;
      nearest->energy = p->energy;
      nearest->energySum = 0.0;
      nearest->assigned = 0;
      m_areas.AddData(nearest);
    }
    // A point whose nearest area is full is left out, not given to the next nearest.
    if (nearest->points.GetCount() < kPointLimit) {
      nearest->points.AddData(p);
      nearest->energySum += p->energy * p->energy;
    }
  }
  // Compares instead of subtracting, since a difference of 0.4 dB would become 0 as an int.
  m_areas.QuickSort(-1, -1, [](const void* a, const void* b) {
    const double ea = static_cast<const tagRADAR_ENERGY_AREA*>(a)->energy;
    const double eb = static_cast<const tagRADAR_ENERGY_AREA*>(b)->energy;
    return ea > eb ? -1 : (ea < eb ? 1 : 0);
  });
}
