// The sector display's model: the top view of the radar's field of view as
// data, without widgets. It keeps the display settings and the geometry of
// one client size, the target tracks with their expiry, smoothing and area
// membership, the detection and monitor areas with their per-pixel hit
// masks, the gate mask and the monitor points with their hit state.
// CObjectSectorWnd (ObjectSectorWnd.h) paints it.
//
// Threads and locks. Everything runs on the GUI thread except
// SetObjectList, which the thread that delivers target lists also calls.
// - The target lock guards the tracks (points, indexes, marker images) and
//   everything SetObjectList reads: settings, gate range, geometry, the area
//   slots' used flags and the hit masks. The GUI thread takes it for every
//   change of those; its own reads need no lock.
// - The monitor-point lock guards the monitor-point list and hit flags.
// - Order: the monitor-point lock may be taken while the target lock is
//   held, never the other way round. Both locks are re-entrant.
// SetObjectList never touches a widget: it asks for a repaint through the
// repaint hook, only when no repaint is pending (the paint calls
// RepaintStarted first), so a burst of lists gives one repaint.
//
// Coordinates are client pixels, y downward. Area points are (row, column)
// pairs, kept in tagPOLYGON_POINT as x = row, y = column.
#pragma once

#include "commora/BaseLock.h"
#include "commora/LargeBuffer.h"
#include "commora/PolygonUtil.h"
#include "commora/PtrCtrl.h"
#include "ui/UiWinTypes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr int kSectorAreaSlots = 32;
constexpr int kSectorMaxTracks = 100;

// One target as the main window hands it over, and one trail point.
struct tagSECTOR_OBJECT_INFO {
  int64_t id = 0;
  double range = 0.0;  // range gates
  double angle = 0.0;  // display angle, degrees: -90 straight ahead
  double spare = 0.0;  // carried, not used
  int32_t detectAreaIndex = -1;   // >= 0 used unchanged, negative: the window decides
  int32_t monitorAreaIndex = -1;  // same rule
  double smoothRange = 0.0;       // filled by the window
  double smoothAngle = 0.0;
  uint32_t timeStamp = 0;  // ms of the model's clock, filled by the window
  std::wstring label;
};

// A square picture of 32-bit ARGB pixels (0xAARRGGBB), row-major, kept with
// its side so that a layout change never reads it at another size.
struct tagSECTOR_IMAGE {
  int side = 0;
  std::vector<uint32_t> pixels;
};

// A trail point: the record as kept, with the pixel of its smoothed range
// and angle (unrounded) in the current geometry.
struct tagSECTOR_TRAIL_POINT : tagSECTOR_OBJECT_INFO {
  double x = 0.0;
  double y = 0.0;
};

struct tagSECTOR_OBJECT_TRACK {
  int64_t id = 0;
  int32_t detectAreaIndex = -1;
  int32_t monitorAreaIndex = -1;
  uint32_t colour = 0;  // ARGB
  tagSECTOR_IMAGE marker;
  std::deque<tagSECTOR_TRAIL_POINT> points;  // newest first
};

struct tagSECTOR_AREA {
  bool used = false;
  std::vector<tagPOLYGON_POINT> hitPolygon;      // client (row, column)
  std::vector<tagPOLYGON_POINT> displayPolygon;  // client (row, column)
  uint32_t inactiveColour = 0;                   // 0x00RRGGBB
  uint32_t activeColour = 0;
};

struct tagSECTOR_MONITOR_POINT {
  double range = 0.0;  // range gates
  double angle = 0.0;  // display angle, degrees
  double sizeScale = 1.0;
  int hit = 0;  // 1 while a current target is near it
  tagSECTOR_IMAGE normalImage;
  tagSECTOR_IMAGE hitImage;
  // What the images are made of, to render them again after a layout.
  std::wstring label;
  uint32_t inactiveColour = 0;  // 0x00RRGGBB
  uint32_t activeColour = 0;
};

struct tagSECTOR_SETTINGS {
  int topViewMode = 1;  // non-zero: radar at the top centre, sector opening downward
  double angleStart = -180.0;
  double angleStop = 0.0;
  double angleStep = 15.0;  // radial lines
  int ringCount = 20;       // below 1: the gate count
  uint32_t displayTime = 2000;
  int smoothCount = 1;
  double radiusScale = 1.0;
  double locusRadiusScale = 0.5;
  int drawLocus = 1;
  int drawObject = 1;
  int drawGrid = 1;
  double gridPenWidth = 1.0;
  double outerPenWidth = 2.0;
  double dashLength = 1.0;
  double gapLength = 0.0;
  uint32_t trackColour = 0xFFFFFFFF;  // ARGB
};

// atan on 0..1 at 2048 steps (one more entry, so that 1 needs no test).
inline const std::array<double, 2050> kSectorAtanTable = [] {
  std::array<double, 2050> table{};
  for (int i = 0; i <= 2048; ++i) table[i] = std::atan(i / 2048.0);
  table[2049] = table[2048];
  return table;
}();

// atan2 within 2e-8 rad without the libm call: the arctangent of the
// smaller over the larger coordinate from the table, linear between its
// steps, then the octant put back. Inline, as the shading calls it for
// every pixel.
inline double SectorQuickAtan2(double y, double x) {
  constexpr double kPi = 3.141592653589793;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double big = std::max(ax, ay);
  if (!(big > 0.0) || std::isinf(big)) return std::atan2(y, x);
  const double at = std::min(ax, ay) / big * 2048.0;
  const int step = static_cast<int>(at);
  double r = kSectorAtanTable[step] + (kSectorAtanTable[step + 1] - kSectorAtanTable[step]) * (at - step);
  if (ay > ax) r = kPi / 2 - r;
  if (x < 0.0) r = kPi - r;
  return y < 0.0 ? -r : r;
}

// Geometry of one client size (made by UpdateLayout).
struct tagSECTOR_GEOMETRY {
  int width = 0;  // client size it was made for
  int height = 0;
  int topViewMode = 1;
  double radius = 0.0;  // R
  RECT sector{0, 0, 0, 0};
  int originX = 0;
  int originY = 0;
  double pixelsPerGate = 0.0;  // g
  int rings = 1;               // ring count, or the gate count when that is below 1
  int markerHalf = 0;          // s; a marker is 2s + 1 pixels wide

  bool Valid() const { return width > 0 && height > 0; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Pixel of range (gates) and display angle (degrees), halves rounded away
  // from zero; unrounded in fx, fy when asked.
  void Position(double range, double angle, int* x, int* y, double* fx = nullptr, double* fy = nullptr) const;
  // An unrounded position as a pixel, halves away from zero.
  static int Round(double v);
  // Display angle of a pixel: -180..0 over the sector's half disc. Along a
  // row of the sector it never decreases from left to right.
  double PixelAngle(int x, int y) const;
  // PixelAngle within 2e-6 degrees, without the libm call; exact callers
  // check their thresholds with PixelAngle. Values above -1e-4 may be off
  // by 360 (PixelAngle's wrap at 0).
  double ApproxPixelAngle(int x, int y) const {
    double theta = SectorQuickAtan2(double(y - originY), double(x - originX)) * 57.29577951308232;
    if (topViewMode != 0) theta = -theta;
    return theta > 0.0 ? theta - 360.0 : theta;
  }
  // The columns from..to of row y (within from..to on entry) whose angle
  // is neither below angleStart nor above angleStop, by bisection on the
  // row's order; from > to when there are none.
  void AngleSpan(int y, double angleStart, double angleStop, int* from, int* to) const;
  // Half-size of a disc of the given size scale (markers: the radius scale).
  int HalfSize(double sizeScale) const;
};

enum eSECTOR_AREA_TABLE { SECTOR_DETECTION_AREAS = 0, SECTOR_MONITOR_AREAS = 1 };

// Draws a label onto a disc image (side x side ARGB pixels) in the label
// font. Called on the GUI thread only.
using SectorLabelPainter = std::function<void(uint32_t* pixels, int side, const std::wstring& label)>;

// 0x00RRGGBB from a COLORREF: its lowest and third bytes exchanged.
uint32_t SectorColourFromCOLORREF(COLORREF colour);
// A disc of side pixels in colour (0x00RRGGBB, made opaque), with the label
// drawn by painter when both are given.
tagSECTOR_IMAGE RenderSectorDisc(int side, uint32_t colour, const std::wstring& label = std::wstring(),
                                 const SectorLabelPainter& painter = nullptr);
// Hit mask of a table: bit j of a pixel's word is set when the pixel lies
// inside or on the hit polygon of used slot j. Built row by row from the
// polygons' crossings; equal to testing each pixel with
// IsPointInPolygonSides(row, column) >= 0.
void BuildSectorHitMask(const tagSECTOR_AREA* areas, int width, int height, CLargeBuffer<uint32_t>* mask);
// The inside of a polygon of (row, column) points (odd-even) as spans of
// columns from..to of each row, within width x height; pixels on a side
// that crosses the row included.
void SectorPolygonSpans(const std::vector<tagPOLYGON_POINT>& polygon, int width, int height,
                        const std::function<void(int row, int from, int to)>& span);

class CObjectSectorModel {
public:
  CObjectSectorModel();
  ~CObjectSectorModel();
  CObjectSectorModel(const CObjectSectorModel&) = delete;
  CObjectSectorModel& operator=(const CObjectSectorModel&) = delete;

  // Hooks, set on the GUI thread before lists arrive. The clock defaults to
  // MS_GetTime; the repaint hook may run on any thread.
  void SetClock(std::function<uint32_t()> clock);
  void SetRepaintHook(std::function<void()> hook);
  void SetLabelPainter(SectorLabelPainter painter);

  tagSECTOR_SETTINGS GetSettings() const;
  // New settings; the geometry follows at the next UpdateLayout.
  void SetSettings(const tagSECTOR_SETTINGS& settings);

  // The owner stores the client size, then calls UpdateLayout.
  void SetClientSize(int width, int height);
  // Geometry, gate mask and hit masks of the stored size; marker and
  // monitor-point images rendered again at their new sizes; background
  // marked. Does not ask for a repaint.
  void UpdateLayout();
  int ClientWidth() const { return m_clientWidth; }
  int ClientHeight() const { return m_clientHeight; }
  // A resize: once a size was stored, a different one is stored and true
  // returned; the caller then lays out.
  bool OnSize(int width, int height);

  // A gate count below 1 is refused (false; the previous range stays).
  // gateMax <= 0 means gateCount - 1; gateMin goes into 0..gateCount - 2,
  // gateMax into 1..gateCount - 1. Marks the background and the gate mask.
  bool SetGateRange(double gateMin, double gateMax, int gateCount);
  double GateMin() const { return m_gateMin; }
  double GateMax() const { return m_gateMax; }
  int GateCount() const { return m_gateCount; }

  // Points relative to the sector rectangle's top-left corner. The lowest
  // free slot, or -1 (null points, fewer than 3, every slot used). A monitor
  // area without a display polygon (null, or fewer than 3 points) shows its
  // hit polygon.
  int AddAlgorithmArea(const tagPOLYGON_POINT* points, int count, COLORREF inactiveColour, COLORREF activeColour);
  int AddMonitorArea(const tagPOLYGON_POINT* hitPoints, int hitCount, const tagPOLYGON_POINT* displayPoints,
                     int displayCount, COLORREF inactiveColour, COLORREF activeColour);
  void ClearAlgorithmAreas();
  void ClearMonitorAreas();

  // Takes the point (range, angle, size scale set; hit 0), appends it under
  // the monitor-point lock (the caller may hold it) and renders its images:
  // a disc in the inactive colour with the label, one in the active colour
  // without. Does not ask for a repaint.
  void AddMonitorPoint(std::unique_ptr<tagSECTOR_MONITOR_POINT> point, std::wstring label, COLORREF inactiveColour,
                       COLORREF activeColour);
  void ClearMonitorPoints();

  // Applies one target list (empty: only expiry). The records stay the
  // caller's. Any thread.
  void SetObjectList(std::span<const tagSECTOR_OBJECT_INFO> list);
  void ClearObjects();

  // Paint support (GUI thread).
  void RepaintStarted() { m_repaintPending.store(false); }
  bool RepaintPending() const { return m_repaintPending.load(); }
  // Asks for a repaint unless one is pending.
  void Invalidate();
  // Rebuilds the gate mask and the hit masks that are marked.
  void RebuildMarkedMasks();
  // True once after the background was marked.
  bool TakeBackgroundMark();
  bool BackgroundMarked() const { return m_rebuildBackground; }
  // Counts every change of the area tables (GUI thread).
  uint32_t AreaVersion() const { return m_areaVersion; }
  // Counts every change of what a paint draws besides the tracks, the
  // monitor points' places and hit flags and the areas: settings, layout,
  // gate range and mask, monitor-point images (GUI thread).
  uint32_t LookVersion() const { return m_lookVersion; }
  uint32_t Now() const { return m_clock(); }

  const tagSECTOR_GEOMETRY& Geometry() const { return m_geometry; }
  const tagSECTOR_SETTINGS& Settings() const { return m_settings; }
  RECT SectorRect() const { return m_geometry.sector; }
  // A slot of a table (null outside 0..31). GUI thread.
  const tagSECTOR_AREA* Area(eSECTOR_AREA_TABLE table, int slot) const;
  const tagSECTOR_AREA* AlgorithmArea(int slot) const { return Area(SECTOR_DETECTION_AREAS, slot); }
  const tagSECTOR_AREA* MonitorArea(int slot) const { return Area(SECTOR_MONITOR_AREAS, slot); }
  // Bit j set when slot j of the table is used.
  uint32_t UsedSlots(eSECTOR_AREA_TABLE table) const { return m_usedSlots[table]; }
  const CLargeBuffer<uint8_t>& GateMask() const { return m_gateMask; }
  const CLargeBuffer<uint32_t>& HitMask(eSECTOR_AREA_TABLE table) const { return m_hitMask[table]; }

  CBaseLock& TargetLock() { return m_targetLock; }
  CBaseLock& MonitorPointLock() { return m_monitorPointLock; }
  // Most recently updated first; read under the target lock.
  const std::vector<std::unique_ptr<tagSECTOR_OBJECT_TRACK>>& Tracks() const { return m_tracks; }
  // Read under the monitor-point lock.
  const std::vector<std::unique_ptr<tagSECTOR_MONITOR_POINT>>& MonitorPoints() const { return m_monitorPoints; }

private:
  int AddArea(eSECTOR_AREA_TABLE table, const tagPOLYGON_POINT* hitPoints, int hitCount,
              const tagPOLYGON_POINT* displayPoints, int displayCount, COLORREF inactiveColour,
              COLORREF activeColour);
  void ClearAreas(eSECTOR_AREA_TABLE table);
  void SetGateScale(tagSECTOR_GEOMETRY* geometry) const;
  void BuildGateMask(const tagSECTOR_GEOMETRY& geometry, CLargeBuffer<uint8_t>* mask) const;
  // Under the target lock.
  uint32_t HitBits(eSECTOR_AREA_TABLE table, int x, int y) const;
  int AssignArea(eSECTOR_AREA_TABLE table, int current, int x, int y) const;
  void RenderMonitorPointImages(tagSECTOR_MONITOR_POINT* point) const;
  // Under the target lock, after the geometry changed.
  void PlaceTrailPoints();

  std::function<uint32_t()> m_clock;
  std::function<void()> m_repaintHook;
  SectorLabelPainter m_labelPainter;
  std::atomic<bool> m_repaintPending{false};

  mutable CBaseLock m_targetLock;
  CBaseLock m_monitorPointLock;

  // Guarded by the target lock (written on the GUI thread).
  tagSECTOR_SETTINGS m_settings;
  double m_gateMin = 0.0;
  double m_gateMax = 31.0;
  int m_gateCount = 32;
  tagSECTOR_GEOMETRY m_geometry;
  tagSECTOR_AREA m_areas[2][kSectorAreaSlots];
  uint32_t m_usedSlots[2] = {0, 0};
  CLargeBuffer<uint32_t> m_hitMask[2];
  std::vector<std::unique_ptr<tagSECTOR_OBJECT_TRACK>> m_tracks;

  // GUI thread only.
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  CLargeBuffer<uint8_t> m_gateMask;
  bool m_rebuildGateMask = false;
  bool m_rebuildHitMask[2] = {false, false};
  bool m_rebuildBackground = false;
  uint32_t m_areaVersion = 0;
  uint32_t m_lookVersion = 0;

  // Guarded by the monitor-point lock.
  std::vector<std::unique_ptr<tagSECTOR_MONITOR_POINT>> m_monitorPoints;
};
