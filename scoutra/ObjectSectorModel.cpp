/*
 * Turns lists of radar objects, given as range in gates and angle in degrees, into tracks with
 * smoothed trails, and tests them against polygon areas and monitor points. UpdateLayout derives
 * the geometry from the client size and the settings, and everything in pixels follows from it:
 * masks, marker images and trail positions. SetObjectList then looks up each object's pixel in the
 * hit masks, where every area slot has one bit. Edits of areas and gates only mark masks as due,
 * and RebuildMarkedMasks builds them later. The target lock guards tracks, geometry and hit masks
 * against a list arriving meanwhile; where both locks are held, the monitor-point lock is taken
 * second.
 */
#include "scoutra/ObjectSectorModel.h"

#include "commora/BaseTime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// Stored area points stay within this, so the mask's products fit 64 bits.
constexpr int64_t kPointLimit = int64_t{1} << 30;

// Clamping both ends to 2^30 keeps the difference of two points within 2^31, so a product of two
// such differences still fits in 64 bits.
int32_t ClampPoint(int64_t value) { return static_cast<int32_t>(std::clamp(value, -kPointLimit, kPointLimit)); }

// C++ division truncates toward zero, which is wrong for columns left of the client area. -7 / 2
// gives -3 with a remainder, so the result is corrected to -4.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Rounding up is rounding down of the negated value: for 7 / 2, FloorDiv(-7, 2) is -4 and the
// result is 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }  // b > 0

// A column where an edge crosses a row: numerator / denominator, denominator > 0.
struct Crossing {
  int64_t numerator;
  int64_t denominator;
  bool operator<(const Crossing& other) const {
    // Compares the two fractions by cross-multiplying, which keeps the order only because both
    // denominators are positive. A numerator can take nearly 63 bits and a denominator 32, so the
    // products need 128 bits.
    return static_cast<__int128>(numerator) * other.denominator <
           static_cast<__int128>(other.numerator) * denominator;
  }
};

// The columns of row inside the polygon (odd-even), crossings included, as
// spans [from, to] within 0..width - 1.
template <class Span>
void RowInside(const std::vector<tagPOLYGON_POINT>& polygon, int row, int width, std::vector<Crossing>* crossings,
               Span span) {
  crossings->clear();
  const size_t n = polygon.size();
  // j trails i by one vertex and starts at the last, so the closing side is included. In polygon
  // points x is the row and y the column.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const int64_t ui = polygon[i].x, vi = polygon[i].y;
    const int64_t uj = polygon[j].x, vj = polygon[j].y;
    // Half-open in the row direction, as the point test counts crossings.
    if ((ui > row) == (uj > row)) continue;
    // The crossing column is vj + (row - uj) * (vi - vj) / (ui - uj), kept as an exact fraction.
    // For a side from row 0, column 0 (i) to row 4, column 10 (j), row 1 gives den -4 and num -40
    // + 30 = -10, that is 2.5.
    int64_t den = ui - uj;
    int64_t num = vj * den + (row - uj) * (vi - vj);
    // Crossing's comparison and both rounding divisions rely on a positive denominator.
    if (den < 0) {
      den = -den;
      num = -num;
    }
    crossings->push_back({num, den});
  }
  std::sort(crossings->begin(), crossings->end());
  // A closed outline crosses a row an even number of times, so sorted neighbours pair up as entry
  // and exit. A concave polygon gives several spans in one row.
  for (size_t k = 0; k + 1 < crossings->size(); k += 2) {
    // The left end rounds up and the right end down, so only whole columns between the crossings
    // count: 2.5 and 6.5 give 3..6. A pair with no whole column between gives no span.
    const int64_t from = std::max<int64_t>(CeilDiv((*crossings)[k].numerator, (*crossings)[k].denominator), 0);
    const int64_t to =
        std::min<int64_t>(FloorDiv((*crossings)[k + 1].numerator, (*crossings)[k + 1].denominator), width - 1);
    if (from <= to) span(static_cast<int>(from), static_cast<int>(to));
  }
}

// Rows of the polygon within 0..height - 1.
void PolygonRows(const std::vector<tagPOLYGON_POINT>& polygon, int height, int64_t* first, int64_t* last) {
  // Reads the first point unchecked, so the polygon must not be empty; the callers turn away those
  // with fewer than three points. A polygon wholly above or below the client area leaves first
  // greater than last.
  int64_t top = polygon[0].x, bottom = polygon[0].x;
  for (const tagPOLYGON_POINT& p : polygon) {
    top = std::min<int64_t>(top, p.x);
    bottom = std::max<int64_t>(bottom, p.x);
  }
  *first = std::max<int64_t>(top, 0);
  *last = std::min<int64_t>(bottom, height - 1);
}

// Every lattice point of the side from a to b that lies in the mask.
void MarkSide(const tagPOLYGON_POINT& a, const tagPOLYGON_POINT& b, int width, int height, uint32_t bit,
              uint32_t* mask) {
  // The greatest common divisor splits the side into the smallest whole steps, so exactly its
  // lattice points are visited. A side from (0, 0) to (4, 6) has 2 steps of (2, 3) and touches (0,
  // 0), (2, 3) and (4, 6).
  const int64_t du = int64_t{b.x} - a.x, dv = int64_t{b.y} - a.y;
  const int64_t steps = std::gcd(du, dv);  // 0 for a side of one point
  const int64_t su = steps ? du / steps : 0, sv = steps ? dv / steps : 0;
  int64_t first = 0, last = steps;
  // Narrow [first, last] to the steps whose point lies in [lo, hi] on one axis.
  auto narrow = [&](int64_t start, int64_t step, int64_t lo, int64_t hi) {
    // With no movement on this axis the side is either wholly inside the limits or wholly outside.
    // A last of -1 empties the range for good, as later narrowing can only lower last and raise
    // first.
    if (step == 0) {
      if (start < lo || start > hi) last = -1;
    } else if (step > 0) {
      // From start -5 with step 2 and lo 0, the first step inside is CeilDiv(5, 2) = 3, at
      // position 1.
      first = std::max(first, CeilDiv(lo - start, step));
      last = std::min(last, FloorDiv(hi - start, step));
    } else {
      // Moving downward, the side enters through hi and leaves through lo. From 10 with step -3
      // and limits 0..4, steps 2 and 3 remain, at positions 4 and 1.
      first = std::max(first, CeilDiv(start - hi, -step));
      last = std::min(last, FloorDiv(start - lo, -step));
    }
  };
  narrow(a.x, su, 0, height - 1);
  narrow(a.y, sv, 0, width - 1);
  // After both axes are narrowed, every index lies in the mask, so the loop needs no bounds check
  // and a side reaching far outside costs nothing extra.
  for (int64_t k = first; k <= last; ++k)
    mask[static_cast<size_t>(a.x + k * su) * static_cast<size_t>(width) + static_cast<size_t>(a.y + k * sv)] |= bit;
}

}  // namespace

// With topViewMode 0 the angles -180..0 point up from an origin at the bottom. Otherwise -360 -
// angle flips the sine but not the cosine, so the sector hangs down from an origin at the top: -90
// becomes -270, straight down. fx and fy may be null, x and y may not.
void tagSECTOR_GEOMETRY::Position(double range, double angle, int* x, int* y, double* fx, double* fy) const {
  const double phi = (topViewMode == 0 ? angle : -360.0 - angle) * kDegreesToRadians;
  const double px = std::cos(phi) * pixelsPerGate * range + originX;
  const double py = std::sin(phi) * pixelsPerGate * range + originY;
  if (fx) *fx = px;
  if (fy) *fy = py;
  *x = Round(px);
  *y = Round(py);
}

// Far outside any client area stays far outside; keeps the conversion defined.
int tagSECTOR_GEOMETRY::Round(double v) { return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9)); }

// Undoes Position's mapping for a pixel. On the sector's side of the origin the result runs from
// -180 at the far left to 0 at the far right; a positive angle is shifted down a full turn.
double tagSECTOR_GEOMETRY::PixelAngle(int x, int y) const {
  double theta = std::atan2(double(y - originY), double(x - originX)) * kRadiansToDegrees;
  if (topViewMode != 0) theta = -theta;
  return theta > 0.0 ? theta - 360.0 : theta;
}

// On a row of the sector the angle rises from left to right, so two bisections replace an
// arctangent per pixel. This holds only for rows on the sector's side of the origin. If no column
// qualifies, from ends up greater than to.
void tagSECTOR_GEOMETRY::AngleSpan(int y, double angleStart, double angleStop, int* from, int* to) const {
  // Below the start is a prefix of the row and above the stop a suffix
  // (a NaN bound excludes nothing, as the pixel test does).
  int lo = *from, hi = *to + 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (PixelAngle(mid, y) < angleStart) lo = mid + 1;
    else hi = mid;
  }
  // Columns before this one are already below the start, so the search for the stop begins here.
  // That also bounds an empty result to exactly one less than from.
  const int first = lo;
  lo = first;
  hi = *to + 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (PixelAngle(mid, y) > angleStop) hi = mid;
    else lo = mid + 1;
  }
  *from = first;
  *to = lo - 1;
}

// At scale 1 a marker is as wide as one ring: radius 400 with 8 rings gives a half size of 25, an
// image of 51 pixels a side. A scale of 100 would give 2500 and is held to 400.
int tagSECTOR_GEOMETRY::HalfSize(double sizeScale) const {
  const double half = radius / (2.0 * rings) * sizeScale;
  // Scales come from the settings file: a marker never outgrows the sector
  // (a side of 20001 pixels took 1.6 GB per image).
  return half > 0.0 ? static_cast<int>(std::min(half, std::max(radius, 1.0))) : 0;  // also 0 for NaN
}

// Swaps the red and blue bytes and leaves green and the top byte in place: 0x00332211 becomes
// 0x00112233. The top byte is no usable alpha yet; RenderSectorDisc replaces it with 0xFF.
uint32_t SectorColourFromCOLORREF(COLORREF colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// Pixels outside the disc stay 0, which is transparent. A side below 1 returns an image without
// pixels, and an empty label or painter gives a plain disc.
tagSECTOR_IMAGE RenderSectorDisc(int side, uint32_t colour, const std::wstring& label,
                                 const SectorLabelPainter& painter) {
  tagSECTOR_IMAGE image;
  if (side < 1) return image;
  image.side = side;
  image.pixels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0u);
  const int centre = side / 2;
  // The extra 0.2 takes in the pixels exactly at the radius without squaring off the disc. With
  // side 5 the limit is 2.2: the middle of an edge at distance 2 is in, its neighbour at 2.24 is
  // out.
  const double limit = centre + 0.2;  // w / 2 in integers, as the centre pixel
  const uint32_t opaque = 0xFF000000u | (colour & 0x00FFFFFFu);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::hypot(double(x - centre), double(y - centre)) < limit)
        image.pixels[static_cast<size_t>(y * side + x)] = opaque;
  if (!label.empty() && painter) painter(image.pixels.data(), side, label);
  // A painter may write colour without setting alpha, and such pixels would vanish when blended.
  // They are made opaque, while partial alpha and the untouched zeros around the disc stay.
  for (uint32_t& p : image.pixels)
    if ((p & 0x00FFFFFFu) != 0 && (p >> 24) == 0) p |= 0xFF000000u;
  return image;
}

// The mask is row-major with bit j for slot j, so overlapping areas share a pixel without hiding
// each other. A client area without size gives an empty mask, which HitBits answers with 0.
void BuildSectorHitMask(const tagSECTOR_AREA* areas, int width, int height, CLargeBuffer<uint32_t>* mask) {
  mask->assign(width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0, 0u);
  if (mask->empty()) return;
  std::vector<Crossing> crossings;
  for (int j = 0; j < kSectorAreaSlots; ++j) {
    const std::vector<tagPOLYGON_POINT>& polygon = areas[j].hitPolygon;
    if (!areas[j].used || polygon.size() < 3) continue;
    const uint32_t bit = 1u << j;
    int64_t first, last;
    PolygonRows(polygon, height, &first, &last);
    for (int64_t row = first; row <= last; ++row) {
      uint32_t* line = mask->data() + row * width;
      RowInside(polygon, static_cast<int>(row), width, &crossings, [&](int from, int to) {
        for (int v = from; v <= to; ++v)
          line[v] |= bit;
      });
    }
    // The crossing test is half-open, so the bottom row gets no span: in a polygon over rows
    // 10..20 no vertex lies below row 20. Marking the sides makes the whole border, that row
    // included, count as a hit.
    for (size_t i = 0, k = polygon.size() - 1; i < polygon.size(); k = i++)
      MarkSide(polygon[k], polygon[i], width, height, bit, mask->data());
  }
}

// Uses the same row spans as the hit mask but does not add the sides, so the lowest row of a
// polygon yields no span. The callback may be called several times for one row.
void SectorPolygonSpans(const std::vector<tagPOLYGON_POINT>& polygon, int width, int height,
                        const std::function<void(int row, int from, int to)>& span) {
  if (polygon.size() < 3 || width < 1 || height < 1) return;
  std::vector<Crossing> crossings;
  int64_t first, last;
  PolygonRows(polygon, height, &first, &last);
  for (int64_t row = first; row <= last; ++row)
    RowInside(polygon, static_cast<int>(row), width, &crossings,
              [&](int from, int to) { span(static_cast<int>(row), from, to); });
}

CObjectSectorModel::CObjectSectorModel() : m_clock(&MS_GetTime) {}

CObjectSectorModel::~CObjectSectorModel() {
  ClearObjects();
  ClearMonitorPoints();
}

// An empty function brings back MS_GetTime, as SetObjectList calls the clock without checking it.
void CObjectSectorModel::SetClock(std::function<uint32_t()> clock) { m_clock = clock ? std::move(clock) : &MS_GetTime; }

void CObjectSectorModel::SetRepaintHook(std::function<void()> hook) { m_repaintHook = std::move(hook); }

// Images already rendered keep their old labels. Monitor points added later, and all of them at
// the next UpdateLayout, use the new painter.
void CObjectSectorModel::SetLabelPainter(SectorLabelPainter painter) { m_labelPainter = std::move(painter); }

tagSECTOR_SETTINGS CObjectSectorModel::GetSettings() const { return m_settings; }

// Stores the settings without applying them to the layout: view mode, ring count, marker size and
// angle limits reach the geometry and the gate mask only when those are next computed. The lock is
// needed because a list reads the settings throughout.
void CObjectSectorModel::SetSettings(const tagSECTOR_SETTINGS& settings) {
  CAutoBaseLock lock(m_targetLock);
  m_settings = settings;
  ++m_lookVersion;
}

void CObjectSectorModel::SetClientSize(int width, int height) {
  m_clientWidth = std::max(width, 0);
  m_clientHeight = std::max(height, 0);
}

// Needs the radius set beforehand, and sets rings before HalfSize reads it. With radius 400, 20
// gates and no ring count there are 20 pixels per gate and 20 rings, and scale 1 gives a
// markerHalf of 10.
void CObjectSectorModel::SetGateScale(tagSECTOR_GEOMETRY* geometry) const {
  geometry->pixelsPerGate = geometry->radius / m_gateCount;
  geometry->rings = m_settings.ringCount >= 1 ? m_settings.ringCount : m_gateCount;
  geometry->markerHalf = geometry->HalfSize(m_settings.radiusScale);
}

// Call after SetClientSize or SetSettings, on which the whole layout depends.
void CObjectSectorModel::UpdateLayout() {
  tagSECTOR_GEOMETRY geometry;
  geometry.width = m_clientWidth;
  geometry.height = m_clientHeight;
  geometry.topViewMode = m_settings.topViewMode;
  // The sector is a half disc, twice as wide as high, so it is limited by half the width or the
  // full height. A client of 800 x 300 gives radius 300 and a rectangle of 600 x 300 with left at
  // 100.
  geometry.radius = std::min(m_clientWidth * 0.5, double(m_clientHeight));
  const int sectorWidth = static_cast<int>(std::round(2.0 * geometry.radius));
  const int sectorHeight = static_cast<int>(std::round(geometry.radius));
  geometry.sector.left = (m_clientWidth - sectorWidth) / 2;
  geometry.sector.top = m_settings.topViewMode != 0 ? 0 : m_clientHeight - sectorHeight;
  geometry.sector.right = geometry.sector.left + sectorWidth;
  geometry.sector.bottom = geometry.sector.top + sectorHeight;
  geometry.originX = (geometry.sector.left + geometry.sector.right) / 2;
  // bottom is exclusive, so the origin lies on the last row of the rectangle, not one below it.
  geometry.originY = m_settings.topViewMode != 0 ? geometry.sector.top : geometry.sector.bottom - 1;
  SetGateScale(&geometry);

  // Masks are built before the lock is taken; the swap is all a list waits for.
  CLargeBuffer<uint8_t> gateMask;
  BuildGateMask(geometry, &gateMask);
  CLargeBuffer<uint32_t> hitMasks[2];
  for (int table = 0; table < 2; ++table)
    BuildSectorHitMask(m_areas[table], geometry.width, geometry.height, &hitMasks[table]);
  // Swapped without the lock because SetObjectList filters by the gate limits themselves and does
  // not read this mask.
  m_gateMask.swap(gateMask);
  m_rebuildGateMask = false;
  {
    // Geometry and hit masks must change together: HitBits computes its index with the geometry's
    // width, and a mask of another width would answer for the wrong pixel.
    CAutoBaseLock lock(m_targetLock);
    m_geometry = geometry;
    for (int table = 0; table < 2; ++table) {
      m_hitMask[table].swap(hitMasks[table]);
      m_rebuildHitMask[table] = false;
    }
    const int side = 2 * m_geometry.markerHalf + 1;
    // Rendering a disc is the costly part, so a marker is drawn anew only if its size changed, in
    // the colour the track was created with.
    for (auto& track : m_tracks)
      if (track->marker.side != side) track->marker = RenderSectorDisc(side, track->colour);
    PlaceTrailPoints();
  }
  {
    CAutoBaseLock lock(m_monitorPointLock);
    for (auto& point : m_monitorPoints)
      RenderMonitorPointImages(point.get());
  }
  m_rebuildBackground = true;
  ++m_lookVersion;
}

// Reports whether the size changed but does not lay out again; that is left to the caller. Before
// a first width is set through SetClientSize it ignores the event.
bool CObjectSectorModel::OnSize(int width, int height) {
  if (m_clientWidth == 0 || (width == m_clientWidth && height == m_clientHeight)) return false;
  SetClientSize(width, height);
  return true;
}

bool CObjectSectorModel::SetGateRange(double gateMin, double gateMax, int gateCount) {
  if (gateCount < 1) return false;
  // A maximum of 0 or less stands for the last gate. With 20 gates, a request for 25..0 becomes
  // 18..19.
  if (gateMax <= 0.0) gateMax = gateCount - 1;
  // Lower bounds last: a count of 1 still gives 0..1.
  gateMin = std::max(std::min(gateMin, double(gateCount - 2)), 0.0);
  gateMax = std::max(std::min(gateMax, double(gateCount - 1)), 1.0);
  {
    // Limits, scale and trail positions change under one lock, so a list cannot filter by the new
    // gates and place by the old scale.
    CAutoBaseLock lock(m_targetLock);
    m_gateMin = gateMin;
    m_gateMax = gateMax;
    m_gateCount = gateCount;
    SetGateScale(&m_geometry);
    PlaceTrailPoints();
  }
  m_rebuildBackground = true;
  // Only the gate mask depends on the gates; the area masks are built from pixel polygons and stay
  // valid.
  m_rebuildGateMask = true;
  ++m_lookVersion;
  Invalidate();
  return true;
}

// Marks with 1 the pixels inside both the gate band and the angle limits. It works row by row,
// finding the ends of the band by bisection and filling the columns between.
void CObjectSectorModel::BuildGateMask(const tagSECTOR_GEOMETRY& geometry, CLargeBuffer<uint8_t>* mask) const {
  mask->assign(geometry.Valid() ? static_cast<size_t>(geometry.width) * static_cast<size_t>(geometry.height) : 0, 0);
  const RECT& r = geometry.sector;
  // The band is open at both ends and includes the whole last gate. With 10 pixels per gate and
  // gates 2..5 it covers distances above 20 and below 60, never beyond the radius.
  const double inner = geometry.pixelsPerGate * m_gateMin;
  const double outer = (m_gateMax + 1.0) * geometry.pixelsPerGate;
  // Every pixel of the sector rectangle lies at -180..0 degrees: a span
  // that covers it all needs no angle.
  const bool wholeSpan = m_settings.angleStart <= -180.0 && m_settings.angleStop >= 0.0;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, geometry.height); ++y) {
    uint8_t* line = mask->data() + static_cast<size_t>(y) * static_cast<size_t>(geometry.width);
    const double dy = y - geometry.originY;
    int from = std::max<int>(r.left, 0), to = std::min<int>(r.right, geometry.width) - 1;
    if (!wholeSpan) geometry.AngleSpan(y, m_settings.angleStart, m_settings.angleStop, &from, &to);
    if (from > to) continue;
    // The distance never decreases with |x - originX|, so the band's
    // columns are |x - originX| in first..last: both found by bisection
    // with the distance as a pixel test computes it.
    auto distance = [&](int64_t column) {
      const double dx = double(column);
      return std::sqrt(dx * dx + dy * dy);
    };
    // The farthest column offset in this row, so the bisection covers both sides of the origin
    // even if the angle limits cut them unevenly.
    const int64_t reach = std::max(std::abs(int64_t{from} - geometry.originX), std::abs(int64_t{to} - geometry.originX));
    auto firstNot = [&](const auto& holds) {  // the first column in 0..reach + 1 where holds is false
      int64_t low = 0, high = reach + 1;
      while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (holds(mid)) low = mid + 1;
        else high = mid;
      }
      return low;
    };
    // For a row 12 above the origin and a band of 20..60, offset 16 is exactly at 20 and still
    // out, so first is 17; last is 58. A row that misses the band gives first greater than last.
    const int64_t first = firstNot([&](int64_t c) { return !(distance(c) > inner); });
    const int64_t last =
        firstNot([&](int64_t c) { const double d = distance(c); return d < outer && !(d > geometry.radius); }) - 1;
    if (first > last) continue;
    auto fill = [&](int64_t left, int64_t right) {
      left = std::max<int64_t>(left, from);
      right = std::min<int64_t>(right, to);
      if (left <= right) std::memset(line + left, 1, static_cast<size_t>(right - left + 1));
    };
    fill(geometry.originX - last, geometry.originX - first);
    // Offset 0 belongs to the left run, so the right run starts at 1 at the earliest.
    fill(geometry.originX + std::max<int64_t>(first, 1), geometry.originX + last);
  }
}

// Does the work that SetGateRange, AddArea and ClearAreas only marked. The areas are read here
// without the lock, so no area may be edited at the same time; only the swap has to keep a list
// waiting.
void CObjectSectorModel::RebuildMarkedMasks() {
  if (m_rebuildGateMask) {
    BuildGateMask(m_geometry, &m_gateMask);
    m_rebuildGateMask = false;
    ++m_lookVersion;
  }
  for (int table = 0; table < 2; ++table) {
    if (!m_rebuildHitMask[table]) continue;
    CLargeBuffer<uint32_t> mask;
    BuildSectorHitMask(m_areas[table], m_geometry.width, m_geometry.height, &mask);
    CAutoBaseLock lock(m_targetLock);
    m_hitMask[table].swap(mask);
    m_rebuildHitMask[table] = false;
  }
}

// Reading the mark also clears it, so a caller that gets true has to rebuild the background
// itself.
bool CObjectSectorModel::TakeBackgroundMark() {
  const bool marked = m_rebuildBackground;
  m_rebuildBackground = false;
  return marked;
}

// The exchange lets only the first request through to the hook; further ones are merged into it
// until the pending flag is cleared.
void CObjectSectorModel::Invalidate() {
  if (!m_repaintPending.exchange(true) && m_repaintHook) m_repaintHook();
}

const tagSECTOR_AREA* CObjectSectorModel::Area(eSECTOR_AREA_TABLE table, int slot) const {
  return slot >= 0 && slot < kSectorAreaSlots ? &m_areas[table][slot] : nullptr;
}

// Takes the lowest free slot and returns its number, or -1 if there are fewer than three hit
// points, no free slot or not enough memory. A missing or too short display polygon is replaced by
// the hit polygon.
int CObjectSectorModel::AddArea(eSECTOR_AREA_TABLE table, const tagPOLYGON_POINT* hitPoints, int hitCount,
                                const tagPOLYGON_POINT* displayPoints, int displayCount, COLORREF inactiveColour,
                                COLORREF activeColour) {
  if (!hitPoints || hitCount < 3) return -1;
  int slot = 0;
  while (slot < kSectorAreaSlots && m_areas[table][slot].used)
    ++slot;
  if (slot == kSectorAreaSlots) return -1;
  if (!displayPoints || displayCount < 3) {
    displayPoints = hitPoints;
    displayCount = hitCount;
  }
  // Points arrive relative to the sector rectangle and are stored as client pixels of the current
  // layout, so a layout has to exist before areas are added.
  const RECT& sector = m_geometry.sector;
  auto toClient = [&](const tagPOLYGON_POINT* points, int count) {
    std::vector<tagPOLYGON_POINT> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      out[i] = {ClampPoint(int64_t{points[i].x} + sector.top), ClampPoint(int64_t{points[i].y} + sector.left)};
    return out;
  };
  tagSECTOR_AREA area;
  // Both polygons are built in a local area before the table is touched, so running out of memory
  // leaves the slot free and unchanged.
  try {
    area.hitPolygon = toClient(hitPoints, hitCount);
    area.displayPolygon = toClient(displayPoints, displayCount);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  area.used = true;
  area.inactiveColour = SectorColourFromCOLORREF(inactiveColour);
  area.activeColour = SectorColourFromCOLORREF(activeColour);
  {
    CAutoBaseLock lock(m_targetLock);
    m_areas[table][slot] = std::move(area);
    // The slot's bit is set together with the area, but its pixels enter the hit mask only when
    // RebuildMarkedMasks runs.
    m_usedSlots[table] |= 1u << slot;
  }
  ++m_areaVersion;
  m_rebuildHitMask[table] = true;
  Invalidate();
  return slot;
}

int CObjectSectorModel::AddAlgorithmArea(const tagPOLYGON_POINT* points, int count, COLORREF inactiveColour,
                                         COLORREF activeColour) {
  return AddArea(SECTOR_DETECTION_AREAS, points, count, points, count, inactiveColour, activeColour);
}

int CObjectSectorModel::AddMonitorArea(const tagPOLYGON_POINT* hitPoints, int hitCount,
                                       const tagPOLYGON_POINT* displayPoints, int displayCount,
                                       COLORREF inactiveColour, COLORREF activeColour) {
  return AddArea(SECTOR_MONITOR_AREAS, hitPoints, hitCount, displayPoints, displayCount, inactiveColour,
                 activeColour);
}

void CObjectSectorModel::ClearAreas(eSECTOR_AREA_TABLE table) {
  {
    CAutoBaseLock lock(m_targetLock);
    for (tagSECTOR_AREA& area : m_areas[table])
      area = tagSECTOR_AREA();
    // HitBits masks its answer with this word, so the cleared areas stop counting at once,
    // although their bits remain in the mask until it is rebuilt.
    m_usedSlots[table] = 0;
  }
  ++m_areaVersion;
  m_rebuildHitMask[table] = true;
  Invalidate();
}

void CObjectSectorModel::ClearAlgorithmAreas() { ClearAreas(SECTOR_DETECTION_AREAS); }

void CObjectSectorModel::ClearMonitorAreas() { ClearAreas(SECTOR_MONITOR_AREAS); }

// Each point has its own size scale, so its images differ in size from the track markers. Only the
// normal image carries the label; the one shown on a hit is a plain disc.
void CObjectSectorModel::RenderMonitorPointImages(tagSECTOR_MONITOR_POINT* point) const {
  const int side = 2 * m_geometry.HalfSize(point->sizeScale) + 1;
  point->normalImage = RenderSectorDisc(side, point->inactiveColour, point->label, m_labelPainter);
  point->hitImage = RenderSectorDisc(side, point->activeColour);
}

void CObjectSectorModel::AddMonitorPoint(std::unique_ptr<tagSECTOR_MONITOR_POINT> point, std::wstring label,
                                         COLORREF inactiveColour, COLORREF activeColour) {
  if (!point) return;
  point->label = std::move(label);
  point->inactiveColour = SectorColourFromCOLORREF(inactiveColour);
  point->activeColour = SectorColourFromCOLORREF(activeColour);
  // The point is not in the list yet, so its images can be rendered without holding the lock.
  RenderMonitorPointImages(point.get());
  CAutoBaseLock lock(m_monitorPointLock);
  m_monitorPoints.push_back(std::move(point));
  ++m_lookVersion;
}

void CObjectSectorModel::ClearMonitorPoints() {
  CAutoBaseLock lock(m_monitorPointLock);
  m_monitorPoints.clear();
  ++m_lookVersion;
}

// Recomputes cached pixel positions from the smoothed range and angle after a change of scale or
// origin. The rounded x and y are discarded, since the trail keeps fractions. The caller holds the
// target lock, except where no other thread can reach the tracks.
void CObjectSectorModel::PlaceTrailPoints() {
  int x, y;
  for (auto& track : m_tracks)
    for (tagSECTOR_TRAIL_POINT& p : track->points)
      m_geometry.Position(p.smoothRange, p.smoothAngle, &x, &y, &p.x, &p.y);
}

void CObjectSectorModel::ClearObjects() {
  CAutoBaseLock lock(m_targetLock);
  m_tracks.clear();
}

uint32_t CObjectSectorModel::HitBits(eSECTOR_AREA_TABLE table, int x, int y) const {
  const CLargeBuffer<uint32_t>& mask = m_hitMask[table];
  // A negative coordinate wraps to a huge index here, which does no harm because Contains is
  // checked before the index is used. The size check covers a mask that is still empty.
  const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_geometry.width) + static_cast<size_t>(x);
  if (!m_geometry.Contains(x, y) || index >= mask.size()) return 0;
  return mask[index] & m_usedSlots[table];
}

// Keeps a track in its current area for as long as it is inside, so overlapping areas do not make
// it flip. With bits 0b0110 a current slot 2 stays 2, a current slot 0 changes to 1, the lowest
// set; no bits give -1.
int CObjectSectorModel::AssignArea(eSECTOR_AREA_TABLE table, int current, int x, int y) const {
  const uint32_t bits = HitBits(table, x, y);
  if (current >= 0 && current < kSectorAreaSlots && (bits >> current) & 1u) return current;
  return bits ? std::countr_zero(bits) : -1;
}

// Ages out old points first, then files each accepted object under its id. Expiry happens here and
// not by a timer, so an empty list is useful too: it clears what has grown old.
void CObjectSectorModel::SetObjectList(std::span<const tagSECTOR_OBJECT_INFO> list) {
  // Read once, so all points of one list carry the same time and expire together.
  const uint32_t now = m_clock();
  {
    CAutoBaseLock points(m_monitorPointLock);
    for (auto& point : m_monitorPoints)
      point->hit = 0;
  }
  {
    CAutoBaseLock lock(m_targetLock);
    const tagSECTOR_SETTINGS& s = m_settings;
    for (auto& track : m_tracks) {
      auto& trail = track->points;
      // A point goes as soon as its age reaches the display time: with 1000, an age of 999 stays
      // and 1000 is removed.
      trail.erase(std::remove_if(trail.begin(), trail.end(),
                                 [&](const tagSECTOR_TRAIL_POINT& p) { return now - p.timeStamp >= s.displayTime; }),
                  trail.end());
    }
    m_tracks.erase(std::remove_if(m_tracks.begin(), m_tracks.end(), [](const auto& t) { return t->points.empty(); }),
                   m_tracks.end());

    for (const tagSECTOR_OBJECT_INFO& entry : list) {
      const tagSECTOR_OBJECT_INFO* record = &entry;
      // Both limits are inclusive. Written as a negated conjunction, the test also rejects a range
      // or angle that is NaN.
      if (!(m_gateMin <= record->range && record->range <= m_gateMax && s.angleStart <= record->angle &&
            record->angle <= s.angleStop))
        continue;
      // Without detection areas every object in range is accepted; with them it must lie in one.
      // This tests the raw position, while the area index further down comes from the smoothed
      // one.
      if (m_usedSlots[SECTOR_DETECTION_AREAS]) {
        int x, y;
        m_geometry.Position(record->range, record->angle, &x, &y);
        if (!HitBits(SECTOR_DETECTION_AREAS, x, y)) continue;
      }

      auto found = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const auto& t) { return t->id == record->id; });
      tagSECTOR_OBJECT_TRACK* track;
      try {
        if (found == m_tracks.end()) {
          auto created = std::make_unique<tagSECTOR_OBJECT_TRACK>();
          created->id = record->id;
          created->colour = s.trackColour;
          created->marker = RenderSectorDisc(2 * m_geometry.markerHalf + 1, s.trackColour);
          // Each update moves its track to the front, so the end of the list holds the tracks
          // updated longest ago. Those are dropped to make room for the new one.
          if (m_tracks.size() > kSectorMaxTracks - 1) m_tracks.resize(kSectorMaxTracks - 1);
          m_tracks.insert(m_tracks.begin(), std::move(created));
        } else {
          // Moves the found track to the front and keeps the order of the others: A, B, C with C
          // found becomes C, A, B.
          std::rotate(m_tracks.begin(), found, found + 1);
        }
        track = m_tracks.front().get();
        tagSECTOR_TRAIL_POINT point;
        point.id = record->id;
        point.range = record->range;
        point.angle = record->angle;
        point.spare = record->spare;
        point.label = record->label;
        point.timeStamp = now;
        track->points.push_front(std::move(point));
      } catch (const std::bad_alloc&) {
        continue;
      }

      tagSECTOR_TRAIL_POINT& newest = track->points.front();
      // Averages the raw values of the newest points, as many as there are up to smoothCount, and
      // at least one. With a count of 3, ranges 10, 12 and 17 give 13. Older points keep the
      // average they got when they were new.
      const size_t k = std::min<size_t>(std::max(s.smoothCount, 1), track->points.size());
      double rangeSum = 0.0, angleSum = 0.0;
      for (size_t p = 0; p < k; ++p) {
        rangeSum += track->points[p].range;
        angleSum += track->points[p].angle;
      }
      newest.smoothRange = rangeSum / double(k);
      newest.smoothAngle = angleSum / double(k);

      int x, y;
      m_geometry.Position(newest.smoothRange, newest.smoothAngle, &x, &y, &newest.x, &newest.y);
      // An index supplied with the record wins over the mask; a negative one means the area is
      // looked up here.
      track->detectAreaIndex = record->detectAreaIndex >= 0
                                   ? record->detectAreaIndex
                                   : AssignArea(SECTOR_DETECTION_AREAS, track->detectAreaIndex, x, y);
      track->monitorAreaIndex = record->monitorAreaIndex >= 0
                                    ? record->monitorAreaIndex
                                    : AssignArea(SECTOR_MONITOR_AREAS, track->monitorAreaIndex, x, y);

      CAutoBaseLock points(m_monitorPointLock);
      const double a = newest.smoothAngle * kDegreesToRadians;
      // Distances to monitor points are measured in gates, not pixels, so the result depends on
      // neither the window size nor the view mode.
      const double px = std::cos(a) * newest.smoothRange, py = std::sin(a) * newest.smoothRange;
      for (auto& point : m_monitorPoints) {
        if (point->hit) continue;
        const double b = point->angle * kDegreesToRadians;
        const double qx = std::cos(b) * point->range, qy = std::sin(b) * point->range;
        // The scales act as diameters in gates, so this is true when the two discs overlap: scales
        // 1 and 2 hit below a distance of 1.5 gates.
        if (std::hypot(px - qx, py - qy) < (s.radiusScale + point->sizeScale) * 0.5) point->hit = 1;
      }
    }
  }
  // Called after both locks are released, so the repaint hook does not run while this method holds
  // either of them.
  Invalidate();
}
