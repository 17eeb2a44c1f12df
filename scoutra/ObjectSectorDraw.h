// Pixels of the sector display (model in ObjectSectorModel.h): a cached
// background layer with the grid and the shaded gate band, a cached base
// layer of the background with the areas filled, and a frame recomposed at
// every paint from the base, the target trails and markers and the monitor
// points. The background and the frame are top-down 32-bit device bitmaps
// of the client size (0xAARRGGBB, not premultiplied); the frame's colour
// channels are what the window shows.
//
// A paint copies the whole base only when it changed (background rebuilt,
// areas edited, an area's active state flipped); otherwise it restores
// just the rectangles the last paint drew on and draws the targets and
// monitor points again. A paint of the scene the last one drew (same base,
// tracks, fading, monitor points and look) leaves the frame as it is.
// ChangedRects names the pixels a paint may have changed, for the window
// to show only those.
//
// GUI thread only. ComposeFrame takes the model's target lock while it
// reads tracks and areas, inside it the monitor-point lock to compare the
// scene with the one shown (the order a list takes them in), and the
// monitor-point lock again after releasing the target lock to draw.
#pragma once

#include "commora/LargeBuffer.h"
#include "scoutra/ObjectSectorBlend.h"
#include "scoutra/ObjectSectorModel.h"
#include "ui/UiGdi.h"
#include "ui/UiGdiplus.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

// Fixed colours, ARGB.
constexpr uint32_t kSectorBackgroundColour = 0xFF2A323C;
constexpr uint32_t kSectorGridColour = 0xFF6393AF;
constexpr uint32_t kSectorOuterColour = 0xFF7CBEE3;
constexpr uint32_t kSectorInsideShade = 0xFF71ABCC;
constexpr uint32_t kSectorOutsideShade = 0xFFE55778;
constexpr uint32_t kSectorTrailColour = 0xFFFCB0FD;
constexpr uint8_t kSectorAreaAlpha = 0x7F;
// Strongest alpha of a marker and its trail.
constexpr uint32_t kSectorTrackAlpha = 223;

// Alpha of a track whose newest point is age ms old: fading over the
// display time, back to the full 223 once the point is past it (the track
// then waits for the next list to expire).
uint32_t SectorTrackAlpha(uint32_t age, uint32_t displayTime);
// Tints every pixel of the sector rectangle inside the angle span and the
// radius: the gate band in the inside colour, the rest in the outside
// colour, strongest at the span's sides and near the radar. pixels is the
// geometry's width x height.
void ShadeSectorGateBand(uint32_t* pixels, const tagSECTOR_GEOMETRY& geometry, const tagSECTOR_SETTINGS& settings,
                         double gateMin, double gateMax);

class CObjectSectorDraw {
public:
  CObjectSectorDraw();

  // Images and trail buffer of a new client size, and the label font of
  // the radius scale (a layout).
  void Resize(int width, int height, double radiusScale);
  // Takes the picture stretched under the grid at the next background
  // rebuild (null: the background colour).
  void SetPlotBackground(std::unique_ptr<Gdiplus::Bitmap> picture) { m_plotBackground = std::move(picture); }
  // Draws a label on a disc image, for the model's label painter.
  void DrawLabel(uint32_t* pixels, int side, const std::wstring& label) const;

  bool HasFrame() const { return m_frame != nullptr; }
  void RebuildBackground(const CObjectSectorModel& model);
  void ComposeFrame(CObjectSectorModel& model);
  // What the last ComposeFrame may have changed (client pixels).
  const std::vector<QRect>& ChangedRects() const { return m_changed; }
  // What the next ComposeFrame of the model as it is now would change, at
  // least: the whole client area when the base is due, nothing when the
  // frame shows this scene already, else the rectangles drawn last and
  // those of the targets and monitor points now.
  void PendingRects(CObjectSectorModel& model, std::vector<QRect>* rects);

  // The images of the two bitmaps (null images before a layout).
  const QImage& Background() const { return m_background ? m_background->memory : m_none; }
  const QImage& Frame() const { return m_frame ? m_frame->memory : m_none; }

private:
  void DrawGrid(const CObjectSectorModel& model);
  void FillAreas(const CObjectSectorModel& model, eSECTOR_AREA_TABLE table, uint32_t activeSlots);
  // Under the target lock: bit j of a table's word set when a track is in slot j.
  static void ActiveSlots(const CObjectSectorModel& model, uint32_t active[2]);
  bool BaseDue(const CObjectSectorModel& model, const uint32_t active[2]) const;
  void RestoreFromBase(const tagSECTOR_GEOMETRY& g);
  void Drew(const tagSECTOR_GEOMETRY& g, int64_t left, int64_t top, int64_t right, int64_t bottom);
  // points: one trail's kept points (at least one).
  void DrawTrail(const CObjectSectorModel& model, const tagPOLYGON_POINT* points, size_t count, uint32_t alpha);
  void DrawMarker(const CObjectSectorModel& model, const tagSECTOR_OBJECT_TRACK& track, uint32_t alpha);
  void DrawMonitorPoints(CObjectSectorModel& model);
  // Adds the trail's points as drawn to kept: rounded, each more than the
  // spacing from the one kept before it.
  static void KeepTrailPoints(const tagSECTOR_OBJECT_TRACK& track, std::vector<tagPOLYGON_POINT>* kept);
  // What a paint draws over the base, as numbers to compare: the tracks'
  // markers and trails as drawn, with their fading (under the target lock),
  // and the monitor points (under their lock). RecordTracks keeps the
  // trails' points for the paint that follows under the same lock.
  void RecordTracks(const CObjectSectorModel& model, uint32_t now, std::vector<uint64_t>* record);
  static void RecordMonitorPoints(const CObjectSectorModel& model, std::vector<uint64_t>* record);
  // Whether the frame shows the model's scene already (look, tracks and
  // monitor points); the caller holds the target lock. Leaves the tracks'
  // record in m_record.
  bool ShowsScene(CObjectSectorModel& model, uint32_t now);

  struct BitmapDeleter {
    void operator()(CUiBitmapObject* bitmap) const { DeleteObject(bitmap); }
  };
  using BitmapPtr = std::unique_ptr<CUiBitmapObject, BitmapDeleter>;
  // Same size as the client area; null before a layout.
  bool Fits(const tagSECTOR_GEOMETRY& geometry) const;

  BitmapPtr m_background;
  BitmapPtr m_frame;
  uint32_t* m_framePixels = nullptr;
  uint32_t* m_backgroundPixels = nullptr;
  CLargeBuffer<uint32_t> m_base;  // background and areas
  bool m_baseValid = false;
  uint32_t m_baseActive[2] = {0, 0};
  uint32_t m_baseAreaVersion = 0;
  std::vector<QRect> m_drawn;    // drawn over the base by the last paint
  std::vector<QRect> m_changed;  // changed by the last paint
  // The scene the frame shows, valid with the base.
  std::vector<uint64_t> m_shownTracks, m_shownPoints, m_record, m_pointRecord;
  uint32_t m_shownLook = 0;
  QImage m_none;
  CLargeBuffer<uint8_t> m_trail;  // coverage of one trail, cleared around each trail before use
  // The trails' kept points, track k's from m_trailFrom[k] to m_trailFrom[k + 1].
  std::vector<tagPOLYGON_POINT> m_trailPoints;
  std::vector<size_t> m_trailFrom;
  std::vector<int64_t> m_rowFrom, m_rowTo;  // columns a trail may cover, per row of its box
  std::vector<uint8_t> m_areaAlpha;         // a row of the areas' alpha (also their gate: all set)
  std::unique_ptr<Gdiplus::Bitmap> m_plotBackground;
  std::unique_ptr<Gdiplus::Font> m_labelFont;
  Gdiplus::StringFormat m_labelFormat;
};
