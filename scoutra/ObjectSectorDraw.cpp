/*
 * Builds the sector picture in three layers of equal size: a background (colour or plot, grid,
 * gate band shading), a base (background plus areas) and the frame (base plus trails, markers and
 * monitor points). After Resize the background has to be rebuilt before ComposeFrame copies it on.
 * ComposeFrame redoes the base only when BaseDue says so; otherwise it restores the rectangles in
 * m_drawn and draws the moving parts again. Number records of what is on screen let ComposeFrame
 * and PendingRects skip a scene that would look the same. Tracks are read under the target lock
 * and monitor points under their own; where both are held, the target lock is taken first, an
 * order other code has to follow to avoid a deadlock.
 */
#include "scoutra/ObjectSectorDraw.h"

#include "commora/DrawBuffer.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// Trail points nearer than this to the last one kept are left out.
constexpr double kTrailPointSpacing = 4.0;

// fromRgba takes its alpha from the top byte, so that byte is forced to 255 to make the pens solid
// whatever the constant holds.
QColor Opaque(uint32_t argb) { return QColor::fromRgba(argb | 0xFF000000u); }

}  // namespace

// Falls in a straight line with age: with displayTime 2000, an age of 1500 leaves a quarter of
// kSectorTrackAlpha. The first test keeps the subtraction from wrapping and the divisor from being
// 0. A time stamp newer than the caller's clock wraps to a huge age and so gets the full value.
// The product is 64 bits wide so that long display times do not overflow.
uint32_t SectorTrackAlpha(uint32_t age, uint32_t displayTime) {
  if (age >= displayTime) return kSectorTrackAlpha;
  return static_cast<uint32_t>(uint64_t{displayTime - age} * kSectorTrackAlpha / displayTime);
}

void ShadeSectorGateBand(uint32_t* pixels, const tagSECTOR_GEOMETRY& geometry, const tagSECTOR_SETTINGS& settings,
                         double gateMin, double gateMax) {
  const double radius = geometry.radius;
  if (!geometry.Valid() || !(radius > 0.0)) return;
  // The band runs from the near edge of gateMin to the far edge of gateMax: gates 3 to 5 at 10
  // pixels each cover distances between 30 and 60.
  const double inner = geometry.pixelsPerGate * gateMin;
  const double outer = (gateMax + 1.0) * geometry.pixelsPerGate;
  // Start equal to stop leaves only the radial fade: the angular term would
  // divide by zero.
  const double halfSpan = std::fabs((settings.angleStop - settings.angleStart) * 0.5);
  // The angular term from the quick angle where its whole part is certain,
  // from the exact one near a step (and near the wrap at 0).
  const double angleError = 1e-5 * 255.0 / halfSpan;
  // Grows from 0 at -90 degrees to 255 at halfSpan away from it. For a sector from -180 to 0,
  // halfSpan is 90, so -90 gives 0, -45 gives 127 and 0 gives 255.
  auto angularTerm = [&](int x, int y) -> int64_t {
    const double quick = geometry.ApproxPixelAngle(x, y);
    const double v = std::fabs(quick + 90.0) * 255.0 / halfSpan;
    // If v - error and v + error truncate to the same number, no step lies between them and the
    // quick angle is good enough. This holds only while ApproxPixelAngle stays within 1e-5 degrees
    // of PixelAngle.
    const double error = angleError + v * 1e-12;
    // v >= 0: truncation is the floor (and 0 for v - error just below 0,
    // where the exact value is below 1 as well).
    const int64_t whole = static_cast<int64_t>(v - error);
    if (quick < -1e-4 && v < 1e11 && whole == static_cast<int64_t>(v + error)) return whole;
    // The cap keeps the conversion to int64_t defined when a tiny halfSpan makes the quotient
    // enormous.
    return static_cast<int64_t>(std::min(std::fabs(geometry.PixelAngle(x, y) + 90.0) * 255.0 / halfSpan, 1e12));
  };
  const RECT& r = geometry.sector;
  // A pixel's tint depends only on its colour, the shade and a; next to
  // each other these mostly repeat (the background is one colour).
  uint32_t lastPixel = 0, lastShade = 0, lastOut = 0;
  // a is never negative, so -1 keeps the first pixel from matching the empty cache.
  int64_t lastA = -1;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, geometry.height); ++y) {
    uint32_t* line = pixels + static_cast<size_t>(y) * static_cast<size_t>(geometry.width);
    const double dy = y - geometry.originY;
    // RECT's right edge is exclusive, while from and to are both inclusive. They are clipped to
    // the buffer before AngleSpan adjusts them, and the loop indexes the line with its result
    // unchecked.
    int from = std::max<int>(r.left, 0), to = std::min<int>(r.right, geometry.width) - 1;
    geometry.AngleSpan(y, settings.angleStart, settings.angleStop, &from, &to);
    for (int x = from; x <= to; ++x) {
      const double dx = x - geometry.originX;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > radius) continue;
      const uint32_t h = inner < d && d < outer ? kSectorInsideShade : kSectorOutsideShade;
      const int64_t t1 = halfSpan > 0.0 ? angularTerm(x, y) : 0;
      // Runs from -255 at the origin to 0 at the radius. Example: radius 200 and d = 100 give t2 =
      // -127; with t1 = 0 and an opaque shade a is 63, and k = 63 - 31 + 128 = 160.
      const int64_t t2 = static_cast<int64_t>((radius - d) * -255.0 / radius);
      // d <= radius: t2 <= 0 <= t1, so a is 0..255 and k 128..255.
      int64_t a = (t1 - t2) / 2;
      if ((h >> 24) != 255) a = a * (h >> 24) / 255;
      a = std::min<int64_t>(a, 255);
      const uint32_t p = line[x];
      // All three inputs have to match; leaving one out would repeat a colour across a band edge
      // or a grid line.
      if (a == lastA && p == lastPixel && h == lastShade) {
        line[x] = lastOut;
        continue;
      }
      // This is the "over" alpha of a tint with alpha a on a pixel taken to have alpha 128; the
      // alpha byte already in p is not used. Each channel then moves from pc towards hc by the
      // share a / k.
      const int64_t k = a - (a * 128) / 255 + 128;
      const double kd = double(k);
      uint32_t out = static_cast<uint32_t>(k) << 24;
      for (int shift : {16, 8, 0}) {
        const int64_t pc = (p >> shift) & 0xFFu, hc = (h >> shift) & 0xFFu;
        // |(hc - pc) * a| < 2^16 over k: the quotient in doubles truncates
        // as the integer one does (a fraction is at least 1/255 from a whole).
        const int64_t q = static_cast<int64_t>(double((hc - pc) * a) / kd);
        out |= static_cast<uint32_t>(std::clamp<int64_t>(pc + q, 0, 255)) << shift;
      }
      line[x] = out;
      lastA = a;
      lastPixel = p;
      lastShade = h;
      lastOut = out;
    }
  }
}

// Goes through Resize so that the label font, m_baseValid and m_drawn start in the same state as
// after any later size change.
CObjectSectorDraw::CObjectSectorDraw() {
  m_labelFormat.SetAlignment(Gdiplus::StringAlignmentCenter);
  m_labelFormat.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  Resize(0, 0, 1.0);
}

void CObjectSectorDraw::Resize(int width, int height, double radiusScale) {
  void* bits = nullptr;
  // The pixel pointers refer to memory owned by the bitmaps, so they have to be renewed whenever
  // the bitmaps are.
  m_background.reset(CreateHBitmap(&bits, width, height, 32, 0, 0));
  m_backgroundPixels = static_cast<uint32_t*>(bits);
  bits = nullptr;
  m_frame.reset(CreateHBitmap(&bits, width, height, 32, 0, 0));
  m_framePixels = static_cast<uint32_t*>(bits);
  // Both bitmaps or neither: with m_frame gone, Fits is false and the drawing methods return
  // before they touch a pixel pointer.
  if (!m_background || !m_frame) {
    m_background.reset();
    m_frame.reset();
    m_trail.clear();
  } else {
    m_trail.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    m_base.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // One row of constant coverage, as wide as the client, so a span of any length in FillAreas
    // can use it from its start.
    m_areaAlpha.assign(static_cast<size_t>(width), kSectorAreaAlpha);
  }
  // The new bitmaps hold no picture yet and the old rectangles belong to the old size. The next
  // ComposeFrame therefore copies everything, and needs RebuildBackground to have run before it.
  m_baseValid = false;
  m_drawn.clear();
  // 8 points at a radius scale of 1; no size, no font of its own.
  const double points = 8.0 * radiusScale;
  m_labelFont = points > 0.0 ? std::make_unique<Gdiplus::Font>(L"黑体", static_cast<Gdiplus::REAL>(points),
                                                               Gdiplus::FontStyleBold)
                             : nullptr;
}

bool CObjectSectorDraw::Fits(const tagSECTOR_GEOMETRY& g) const {
  return m_frame && m_frame->memory.width() == g.width && m_frame->memory.height() == g.height;
}

void CObjectSectorDraw::DrawLabel(uint32_t* pixels, int side, const std::wstring& label) const {
  // The bitmap wraps the caller's pixels, side x side with side * 4 bytes a row, so the text lands
  // straight in that buffer.
  Gdiplus::Bitmap disc(side, side, side * 4, Gdiplus::PixelFormat32bppARGB, reinterpret_cast<Gdiplus::BYTE*>(pixels));
  Gdiplus::Graphics graphics(&disc);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  const Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
  graphics.DrawString(QString::fromStdWString(label), m_labelFont.get(),
                      Gdiplus::RectF(0, 0, Gdiplus::REAL(side), Gdiplus::REAL(side)), &m_labelFormat, &white);
}

void CObjectSectorDraw::RebuildBackground(const CObjectSectorModel& model) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  // A model whose geometry has another size leaves the background as it is until Resize has caught
  // up.
  if (!Fits(g)) return;
  if (!m_plotBackground) {
    DrawColorOnBuffer(m_backgroundPixels, g.width, g.height, 4, kSectorBackgroundColour);
  } else {
    // Cleared first because DrawImage blends: transparent parts of the plot would otherwise show
    // the previous background, grid included.
    DrawColorOnBuffer(m_backgroundPixels, g.width, g.height, 4, 0);
    Gdiplus::Graphics graphics(m_background.get());
    graphics.DrawImage(m_plotBackground.get(), Gdiplus::RectF(0, 0, Gdiplus::REAL(g.width), Gdiplus::REAL(g.height)));
  }
  if (model.Settings().drawGrid) DrawGrid(model);
  // The shading reads and tints the pixels already there, so it comes after the grid and must run
  // once per fresh background; a second pass would tint the tint.
  ShadeSectorGateBand(m_backgroundPixels, g, model.Settings(), model.GateMin(), model.GateMax());
  m_baseValid = false;
}

void CObjectSectorDraw::DrawGrid(const CObjectSectorModel& model) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  const tagSECTOR_SETTINGS& s = model.Settings();
  Gdiplus::Graphics graphics(m_background.get());
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  if (!graphics.GetPainter()) return;
  QPainter& painter = *graphics.GetPainter();
  // Integer coordinates name pixel centres, as on the system the settings
  // were made for.
  painter.translate(0.5, 0.5);
  QPen grid(Opaque(kSectorGridColour), s.gridPenWidth);
  // Qt measures dash and gap in pen widths, not pixels. Flat caps keep each dash from growing into
  // the gap by half a width at either end.
  if (s.dashLength > 0.0 && s.gapLength > 0.0) {
    grid.setCapStyle(Qt::FlatCap);
    grid.setDashPattern({s.dashLength, s.gapLength});
  }
  const QPen outer(Opaque(kSectorOuterColour), s.outerPenWidth);
  const QPointF origin(g.originX, g.originY);

  painter.setPen(outer);
  // The sector's right edge is exclusive, hence the - 1.
  painter.drawLine(QPointF(g.sector.left, g.originY), QPointF(g.sector.right - 1, g.originY));

  // Without a ring count there is one ring per gate; with no gates either the loop does not run.
  const int rings = s.ringCount >= 1 ? s.ringCount : model.GateCount();
  // Qt counts angles counter-clockwise: the upper half for the bottom view,
  // the lower half for the top view.
  const int start = s.topViewMode == 0 ? -180 * 16 : 180 * 16;
  for (int k = 1; k <= rings; ++k) {
    // Multiplying before dividing puts the last ring on the radius itself, where it takes the
    // outer pen.
    const double rho = k * g.radius / rings;
    painter.setPen(k == rings ? outer : grid);
    // One number serves as start and sweep, in sixteenths of a degree. Both signs start at the
    // left end of the base line; the negative one sweeps clockwise over the top, the positive one
    // through the lower half.
    painter.drawArc(QRectF(g.originX - rho, g.originY - rho, 2 * rho, 2 * rho), start, start);
  }

  // Written as a negation so that a NaN step stops here too.
  if (!(s.angleStep > 0.0)) return;
  // A step of 30 gives 6 sections and, from i = 1 to 5, the lines at -150 to -30 degrees; the two
  // ends lie on the base line drawn above.
  const long lines = std::lround(180.0 / s.angleStep);
  painter.setPen(grid);
  for (long i = 1; i < lines; ++i) {
    double a = i * s.angleStep - 180.0;
    // Mirrors the line across the base line: -150 becomes -210, with the same cosine and the
    // opposite sine.
    if (s.topViewMode != 0) a = -360.0 - a;
    a *= kDegreesToRadians;
    painter.drawLine(origin, QPointF(g.originX + std::cos(a) * g.radius, g.originY + std::sin(a) * g.radius));
  }
}

// Sets one bit per slot that some track is in, for each table. The range tests drop tracks in no
// area and keep the shift within the slot count, which has to stay at 32 or less for these masks.
// Both callers hold the target lock.
void CObjectSectorDraw::ActiveSlots(const CObjectSectorModel& model, uint32_t active[2]) {
  active[0] = active[1] = 0;
  for (const auto& track : model.Tracks()) {
    if (track->detectAreaIndex >= 0 && track->detectAreaIndex < kSectorAreaSlots)
      active[SECTOR_DETECTION_AREAS] |= 1u << track->detectAreaIndex;
    if (track->monitorAreaIndex >= 0 && track->monitorAreaIndex < kSectorAreaSlots)
      active[SECTOR_MONITOR_AREAS] |= 1u << track->monitorAreaIndex;
  }
}

bool CObjectSectorDraw::BaseDue(const CObjectSectorModel& model, const uint32_t active[2]) const {
  // Slots no area uses have no colour to change.
  for (int table = 0; table < 2; ++table) {
    const uint32_t used = model.UsedSlots(static_cast<eSECTOR_AREA_TABLE>(table));
    if ((active[table] & used) != (m_baseActive[table] & used)) return true;
  }
  // The area version catches edits to the areas themselves, which the masks cannot show.
  return !m_baseValid || model.AreaVersion() != m_baseAreaVersion;
}

void CObjectSectorDraw::RestoreFromBase(const tagSECTOR_GEOMETRY& g) {
  int64_t area = 0;
  // Overlapping rectangles count twice here, which only makes the full copy come sooner.
  for (const QRect& r : m_drawn) area += int64_t{r.width()} * r.height();
  if (area >= int64_t{g.width} * g.height / 2) {
    std::memcpy(m_framePixels, m_base.data(), m_base.size() * sizeof(uint32_t));
    return;
  }
  // Drew has clipped these rectangles to the client, so the offsets need no check.
  for (const QRect& r : m_drawn)
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(r.left());
      std::memcpy(m_framePixels + at, m_base.data() + at, static_cast<size_t>(r.width()) * sizeof(uint32_t));
    }
}

// Records an area of the frame, edges inclusive, for RestoreFromBase to undo next time; whatever
// is drawn on the frame without being reported here would stay as a ghost. The arguments are 64
// bits wide so that positions far outside can be clipped before they are narrowed to int.
void CObjectSectorDraw::Drew(const tagSECTOR_GEOMETRY& g, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, g.width - 1);
  bottom = std::min<int64_t>(bottom, g.height - 1);
  if (left <= right && top <= bottom)
    m_drawn.push_back(QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom))));
}

void CObjectSectorDraw::ComposeFrame(CObjectSectorModel& model) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  // m_changed is the result for the caller: the rectangles this call altered, or none when it
  // returns early.
  m_changed.clear();
  if (!Fits(g) || model.GateMask().size() != m_trail.size()) return;
  const uint32_t now = model.Now();
  {
    CAutoBaseLock lock(model.TargetLock());
    uint32_t active[2];
    ActiveSlots(model, active);
    const bool baseDue = BaseDue(model, active);
    // Both branches fill m_record and the kept trail points that the drawing below relies on,
    // ShowsScene doing so through RecordTracks.
    if (baseDue) RecordTracks(model, now, &m_record);
    else if (ShowsScene(model, now)) return;
    m_shownTracks.swap(m_record);
    m_shownLook = model.LookVersion();
    if (baseDue) {
      std::memcpy(m_base.data(), m_backgroundPixels, m_base.size() * sizeof(uint32_t));
      for (eSECTOR_AREA_TABLE table : {SECTOR_DETECTION_AREAS, SECTOR_MONITOR_AREAS})
        if (model.UsedSlots(table)) FillAreas(model, table, active[table]);
      std::memcpy(m_framePixels, m_base.data(), m_base.size() * sizeof(uint32_t));
      m_baseValid = true;
      m_baseActive[0] = active[0];
      m_baseActive[1] = active[1];
      m_baseAreaVersion = model.AreaVersion();
      m_changed.push_back(QRect(0, 0, g.width, g.height));
    } else {
      RestoreFromBase(g);
      // The places just restored have changed as well, even where nothing is drawn on them again,
      // so they are taken over before m_drawn is cleared.
      m_changed = m_drawn;
    }
    m_drawn.clear();
    const tagSECTOR_SETTINGS& s = model.Settings();
    if (s.drawObject) {
      // The index advances only for tracks that have points, as in RecordTracks. The target lock
      // is held from the record to the drawing, so the two walks see the same list.
      size_t trail = 0;  // the trails as RecordTracks kept them just now, in track order
      for (const auto& track : model.Tracks()) {
        if (track->points.empty()) continue;
        const uint32_t alpha = SectorTrackAlpha(now - track->points.front().timeStamp, s.displayTime);
        if (s.drawLocus) {
          DrawTrail(model, m_trailPoints.data() + m_trailFrom[trail], m_trailFrom[trail + 1] - m_trailFrom[trail],
                    alpha);
          ++trail;
        }
        DrawMarker(model, *track, alpha);
      }
    }
  }
  // Comes after the target lock is released, and on top of trails and markers.
  DrawMonitorPoints(model);
  // When the whole client is already listed, the smaller rectangles would add nothing.
  if (m_changed.size() != 1 || m_changed[0] != QRect(0, 0, g.width, g.height))
    m_changed.insert(m_changed.end(), m_drawn.begin(), m_drawn.end());
}

void CObjectSectorDraw::KeepTrailPoints(const tagSECTOR_OBJECT_TRACK& track, std::vector<tagPOLYGON_POINT>* kept) {
  const size_t first = kept->size();
  double lastX = 0.0, lastY = 0.0;
  for (const tagSECTOR_TRAIL_POINT& point : track.points) {
    // The distance is taken from the last point kept, not the last one seen, so small steps add
    // up: points at 0, 3, 5 and 8 keep 0 and 5. The first point is kept whatever its position, so
    // a track with points yields at least one.
    if (kept->size() > first && std::hypot(point.x - lastX, point.y - lastY) <= kTrailPointSpacing) continue;
    kept->push_back({tagSECTOR_GEOMETRY::Round(point.x), tagSECTOR_GEOMETRY::Round(point.y)});
    lastX = point.x;
    lastY = point.y;
  }
}

void CObjectSectorDraw::RecordTracks(const CObjectSectorModel& model, uint32_t now, std::vector<uint64_t>* record) {
  record->clear();
  m_trailPoints.clear();
  // Trail i occupies m_trailPoints from m_trailFrom[i] up to m_trailFrom[i + 1]; the leading 0
  // makes this work for the first trail too.
  m_trailFrom.assign(1, 0);
  const tagSECTOR_SETTINGS& s = model.Settings();
  if (!s.drawObject) return;
  // A target that stands still adds points under its marker: they change nothing.
  auto number = [](int64_t v) { return static_cast<uint64_t>(v); };
  for (const auto& track : model.Tracks()) {
    if (track->points.empty()) continue;
    const tagSECTOR_TRAIL_POINT& newest = track->points.front();
    // Positions go in rounded, as they are drawn, so a move within one pixel does not count as a
    // change. The alpha goes in too, so a fading track does.
    record->insert(record->end(), {track->colour, number(track->marker.side),
                                   SectorTrackAlpha(now - newest.timeStamp, s.displayTime),
                                   number(tagSECTOR_GEOMETRY::Round(newest.x)),
                                   number(tagSECTOR_GEOMETRY::Round(newest.y))});
    if (!s.drawLocus) continue;
    const size_t first = m_trailPoints.size();
    KeepTrailPoints(*track, &m_trailPoints);
    m_trailFrom.push_back(m_trailPoints.size());
    // The point count precedes the points, so two different sets of tracks cannot flatten to the
    // same run of numbers.
    record->push_back(m_trailPoints.size() - first);
    for (size_t i = first; i < m_trailPoints.size(); ++i)
      record->insert(record->end(), {number(m_trailPoints[i].x), number(m_trailPoints[i].y)});
  }
}

void CObjectSectorDraw::RecordMonitorPoints(const CObjectSectorModel& model, std::vector<uint64_t>* record) {
  record->clear();
  // Range and angle are compared by their bits, so the slightest change counts and no tolerance
  // has to be chosen.
  for (const auto& point : model.MonitorPoints())
    record->insert(record->end(), {std::bit_cast<uint64_t>(point->range), std::bit_cast<uint64_t>(point->angle),
                                   static_cast<uint64_t>(point->hit)});
}

// Tells whether a frame drawn now would equal the one shown. The caller holds the target lock, and
// the trail points recorded here remain for ComposeFrame to draw when the answer is false.
bool CObjectSectorDraw::ShowsScene(CObjectSectorModel& model, uint32_t now) {
  RecordTracks(model, now, &m_record);
  if (m_shownLook != model.LookVersion() || m_record != m_shownTracks) return false;
  // Lists from the listener thread set the hit flags under this lock.
  CAutoBaseLock points(model.MonitorPointLock());
  RecordMonitorPoints(model, &m_pointRecord);
  return m_pointRecord == m_shownPoints;
}

// Predicts what the next ComposeFrame will alter: the rectangles of the last frame, which get
// restored, plus a box for each thing to be drawn. The boxes may be too large but not too small,
// or parts of the new frame would not be painted.
void CObjectSectorDraw::PendingRects(CObjectSectorModel& model, std::vector<QRect>* rects) {
  rects->clear();
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  const QRect client(0, 0, g.width, g.height);
  if (!Fits(g) || model.BackgroundMarked()) {
    rects->push_back(client);
    return;
  }
  *rects = m_drawn;
  {
    CAutoBaseLock lock(model.TargetLock());
    uint32_t active[2];
    ActiveSlots(model, active);
    if (BaseDue(model, active)) {
      rects->assign(1, client);
      return;
    }
    // A list that changes nothing on screen (a target standing still) asks
    // for no paint: the compare is far cheaper than copying the frame out.
    if (ShowsScene(model, model.Now())) {
      rects->clear();
      return;
    }
    const tagSECTOR_SETTINGS& s = model.Settings();
    if (s.drawObject) {
      // The trail's reach as DrawTrail finds it, or the marker's, whichever is wider.
      const double width = g.markerHalf * s.locusRadiusScale;
      // A width of 6 gives ceil(3) + 1 = 4; a marker 12 pixels wide then makes the pad below
      // max(4, 6) + 1 = 7.
      const int64_t grow = s.drawLocus ? static_cast<int64_t>(std::ceil(std::max(width * 0.5, 0.5))) + 1 : 0;
      for (const auto& track : model.Tracks()) {
        if (track->points.empty()) continue;
        const int64_t pad = std::max<int64_t>(grow, track->marker.side / 2) + 1;
        // Inverted limits, so the first point sets all four.
        int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
        // Goes through all the points, also those KeepTrailPoints would drop, so the box covers at
        // least the trail drawn.
        for (const tagSECTOR_TRAIL_POINT& p : track->points) {
          const int64_t x = tagSECTOR_GEOMETRY::Round(p.x), y = tagSECTOR_GEOMETRY::Round(p.y);
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          if (!s.drawLocus) break;  // the marker only
        }
        const QRect box(QPoint(int(std::max<int64_t>(left - pad, 0)), int(std::max<int64_t>(top - pad, 0))),
                        QPoint(int(std::min<int64_t>(right + pad, g.width - 1)),
                               int(std::min<int64_t>(bottom + pad, g.height - 1))));
        // Clamping leaves left beyond right, or top beyond bottom, for a track wholly outside the
        // client; such a box is not valid and is dropped.
        if (box.isValid()) rects->push_back(box);
      }
    }
  }
  CAutoBaseLock lock(model.MonitorPointLock());
  for (const auto& point : model.MonitorPoints()) {
    int cx, cy;
    g.Position(point->range, point->angle, &cx, &cy);
    // Takes the larger of the two images, since the hit flag may change between this call and the
    // painting.
    const int half = std::max(point->normalImage.side, point->hitImage.side) / 2 + 1;
    const QRect box = QRect(cx - half, cy - half, 2 * half + 1, 2 * half + 1) & client;
    if (!box.isEmpty()) rects->push_back(box);
  }
}

// Blends into m_base, not the frame, so filled areas survive from frame to frame. Where areas
// overlap, a later slot lies over an earlier one, and ComposeFrame fills the detection table
// before the monitor table.
void CObjectSectorDraw::FillAreas(const CObjectSectorModel& model, eSECTOR_AREA_TABLE table, uint32_t activeSlots) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  for (int slot = 0; slot < kSectorAreaSlots; ++slot) {
    const tagSECTOR_AREA* area = model.Area(table, slot);
    if (!area->used) continue;
    const uint32_t colour = (activeSlots >> slot) & 1u ? area->activeColour : area->inactiveColour;
    SectorPolygonSpans(area->displayPolygon, g.width, g.height, [&](int row, int from, int to) {
      const size_t at = static_cast<size_t>(row) * static_cast<size_t>(g.width) + static_cast<size_t>(from);
      // The constant row serves as both coverage and gate, so areas are not cut by the model's
      // gate mask. The span's ends are inclusive, hence the + 1.
      SectorBlendCoverageRow(m_base.data() + at, colour, m_areaAlpha.data(), m_areaAlpha.data(), to - from + 1);
    });
  }
}

// Renders the trail as coverage bytes in m_trail, then blends the trail colour into the frame
// through them. count has to be at least 1, since points[0] is read at once; KeepTrailPoints sees
// to that.
void CObjectSectorDraw::DrawTrail(const CObjectSectorModel& model, const tagPOLYGON_POINT* points, size_t count,
                                  uint32_t alpha) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  const double width = g.markerHalf * model.Settings().locusRadiusScale;
  // DrawGradualMultiLine writes only near each side's box (its half width,
  // at least half a pixel, plus a pixel of rounding): clear and blend just
  // those columns of each row.
  const int64_t grow = static_cast<int64_t>(std::ceil(std::max(width * 0.5, 0.5))) + 1;
  int64_t top = points[0].y, bottom = top;
  for (const tagPOLYGON_POINT& p : std::span(points, count)) {
    top = std::min<int64_t>(top, p.y);
    bottom = std::max<int64_t>(bottom, p.y);
  }
  top = std::max<int64_t>(top - grow, 0);
  bottom = std::min<int64_t>(bottom + grow, g.height - 1);
  if (top > bottom) return;
  // From = width and to = -1 mark a row as empty: any real column replaces them through min and
  // max, and later loops skip rows where from is still beyond to.
  m_rowFrom.assign(static_cast<size_t>(bottom - top + 1), g.width);
  m_rowTo.assign(static_cast<size_t>(bottom - top + 1), -1);
  // The second condition gives a single point one pass, with a and b the same, so its surroundings
  // are cleared and blended too.
  for (size_t i = 0; i + 1 < count || i == 0; ++i) {
    const tagPOLYGON_POINT& a = points[i];
    const tagPOLYGON_POINT& b = points[i + 1 < count ? i + 1 : i];
    const int64_t x0 = std::max<int64_t>(std::min(a.x, b.x) - grow, 0);
    const int64_t x1 = std::min<int64_t>(std::max(a.x, b.x) + grow, g.width - 1);
    const int64_t y0 = std::max<int64_t>(std::min(a.y, b.y) - grow, top);
    const int64_t y1 = std::min<int64_t>(std::max(a.y, b.y) + grow, bottom);
    if (x0 > x1) continue;
    for (int64_t y = y0; y <= y1; ++y) {
      // A row crossed by several sides keeps one range that spans them all, gaps included.
      m_rowFrom[y - top] = std::min(m_rowFrom[y - top], x0);
      m_rowTo[y - top] = std::max(m_rowTo[y - top], x1);
    }
  }
  // m_trail still holds earlier trails outside these ranges. Clearing and blending must therefore
  // use the same columns, or old coverage would show up in the frame.
  for (int64_t y = top; y <= bottom; ++y)
    if (m_rowFrom[y - top] <= m_rowTo[y - top])
      std::memset(m_trail.data() + y * g.width + m_rowFrom[y - top], 0,
                  static_cast<size_t>(m_rowTo[y - top] - m_rowFrom[y - top] + 1));
  DrawGradualMultiLine(g.width, g.height, points, static_cast<int>(count), width, 0.0, alpha / 255.0,
                       0.0, m_trail.data());

  uint32_t* frame = m_framePixels;
  const uint8_t* gate = model.GateMask().data();
  int64_t left = g.width, right = -1;
  for (int64_t y = top; y <= bottom; ++y) {
    left = std::min(left, m_rowFrom[y - top]);
    right = std::max(right, m_rowTo[y - top]);
  }
  // If no side reached the client, left is still the width and right -1, and Drew drops the
  // rectangle.
  Drew(g, left, top, right, bottom);
  for (int64_t y = top; y <= bottom; ++y) {
    const int64_t from = m_rowFrom[y - top], to = m_rowTo[y - top];
    if (from > to) continue;
    const size_t at = static_cast<size_t>(y * g.width + from);
    SectorBlendCoverageRow(frame + at, kSectorTrailColour, m_trail.data() + at, gate + at,
                           static_cast<int>(to - from + 1));
  }
}

void CObjectSectorDraw::DrawMarker(const CObjectSectorModel& model, const tagSECTOR_OBJECT_TRACK& track,
                                   uint32_t alpha) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  const tagSECTOR_IMAGE& image = track.marker;
  const tagSECTOR_TRAIL_POINT& newest = track.points.front();
  const int cx = tagSECTOR_GEOMETRY::Round(newest.x), cy = tagSECTOR_GEOMETRY::Round(newest.y);
  const int half = image.side / 2;
  uint32_t* frame = m_framePixels;
  const uint8_t* gate = model.GateMask().data();
  // The part of the image inside the client area.
  const int fromX = std::max(0, half - cx), toX = std::min(image.side, g.width - cx + half);
  // Example: side 16 and cy = 3 give half = 8 and fromY = 5, which lands on row 3 - 8 + 5 = 0.
  // With cy on the last row toY is 9, and image row 8 falls on that last row.
  const int fromY = std::max(0, half - cy), toY = std::min(image.side, g.height - cy + half);
  // Without this a marker beside the client would pass a count of 0 or less to the blend for each
  // row.
  if (fromX >= toX) return;
  if (fromY < toY) Drew(g, cx - half + fromX, cy - half + fromY, cx - half + toX - 1, cy - half + toY - 1);
  for (int iy = fromY; iy < toY; ++iy) {
    const size_t at =
        static_cast<size_t>(cy - half + iy) * static_cast<size_t>(g.width) + static_cast<size_t>(cx - half + fromX);
    SectorBlendImageRow(frame + at, image.pixels.data() + static_cast<size_t>(iy * image.side + fromX), alpha,
                        gate + at, toX - fromX);
  }
}

void CObjectSectorDraw::DrawMonitorPoints(CObjectSectorModel& model) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  uint32_t* frame = m_framePixels;
  const uint8_t* gate = model.GateMask().data();
  CAutoBaseLock lock(model.MonitorPointLock());
  // Recorded under the same lock as the drawing, so m_shownPoints matches the hit flags actually
  // drawn.
  RecordMonitorPoints(model, &m_shownPoints);
  for (const auto& point : model.MonitorPoints()) {
    const tagSECTOR_IMAGE& image = point->hit ? point->hitImage : point->normalImage;
    int cx, cy;
    g.Position(point->range, point->angle, &cx, &cy);
    const int half = image.side / 2;
    // Reports the whole image, transparent corners included; Drew does the clipping.
    Drew(g, int64_t{cx} - half, int64_t{cy} - half, int64_t{cx} - half + image.side - 1,
         int64_t{cy} - half + image.side - 1);
    for (int iy = 0; iy < image.side; ++iy)
      for (int ix = 0; ix < image.side; ++ix) {
        const int x = cx - half + ix, y = cy - half + iy;
        const uint32_t p = image.pixels[static_cast<size_t>(iy * image.side + ix)];
        // Contains is asked before the index is formed, because x and y can be negative near an
        // edge. Unlike a marker, a point's pixel is not blended: any alpha above 0 replaces the
        // frame's pixel.
        if (!(p >> 24) || !g.Contains(x, y)) continue;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x);
        if (gate[at]) frame[at] = p;
      }
  }
}
