/*
 * Turns the operator's settings, dialog commands and clicks into changes of the sector model, and
 * writes the new gate range and areas to the settings document. The two free functions only
 * compute clamped values and touch no shared state. Drawing runs through m_drawMode and m_points:
 * an Add command starts it, AddPoint collects the points, and EndDrawing stores or drops the
 * polygon. SetSector has to come first, since m_sector is used without a check.
 */
#include "scoutra/ScoutraAreaController.h"

#include "procyra/parameter/RadarParameter.h"
#include "scoutra/AreaMonitorModel.h"
#include "scoutra/XMLParser.h"

#include <algorithm>

IScoutraAreaView::~IScoutraAreaView() = default;

// The current settings arrive by value as s, so a field not assigned here keeps its value. A start
// angle of 5 becomes 0, a stop of -190 becomes -180, and a smoothing count of 0 becomes 1.
tagSECTOR_SETTINGS SectorSettingsFrom(const CScoutraSettings& c, tagSECTOR_SETTINGS s, double layoutScale) {
  s.topViewMode = c.topViewMode;
  s.angleStart = std::clamp(static_cast<double>(c.angleStart), -180.0, 0.0);
  s.angleStop = std::clamp(static_cast<double>(c.angleStop), -180.0, 0.0);
  s.angleStep = std::clamp(static_cast<double>(c.angleStep), 0.0, 180.0);
  s.ringCount = c.sectorCount;
  s.drawGrid = 1;
  s.gridPenWidth = layoutScale;
  s.outerPenWidth = 2.0 * layoutScale;
  s.dashLength = 1.0;
  s.gapLength = 1.0;
  s.drawObject = 1;
  s.drawLocus = c.drawLocus;
  s.displayTime = static_cast<uint32_t>(c.displayTimeMs);
  s.radiusScale = c.radiusScale;
  s.locusRadiusScale = c.locusRadiusScale;
  s.trackColour = 0xFFFFFFFF;
  s.smoothCount = std::clamp(c.smoothCount, 1, 255);
  return s;
}

tagAREA_GATE_RANGE AreaDialogGateRange(const CScoutraSettings& settings, int gateCount) {
  // The last gate is bounded first because it then limits the first one: gates 40 to 20 of 64 give
  // 20 to 20. With a count of 0 the inner max keeps the upper bound at 0, as std::clamp must not
  // get one below its lower bound.
  const double gateMax = std::clamp(settings.gateMax, 0.0, std::max(0.0, gateCount - 1.0));
  const double gateMin = std::clamp(settings.gateMin, 0.0, gateMax);
  return {gateMin, gateMax, gateCount};
}

CScoutraAreaController::CScoutraAreaController(IScoutraAreaView* view, XMLParser& document,
                                               CScoutraSettings& settings)
    : m_view(view), m_document(document), m_settings(settings) {}

void CScoutraAreaController::ApplySectorSettings() {
  m_sector->SetSettings(SectorSettingsFrom(m_settings, m_sector->GetSettings(), m_view->LayoutScale()));
  m_sector->SetGateRange(m_settings.gateMin, m_settings.gateMax, gRadarParameter.OBJECTDETECT.RangeGateCount);
  m_view->LayOutSector();
  m_sector->SetObjectList({});  // old trail points expire
  // Stored points are scaled to the sector rectangle just laid out.
  LoadStoredAreas(m_document, *m_sector);
  LoadMonitorArea2(m_document, *m_sector, m_settings.angleStart, m_settings.angleStop, m_settings.topViewMode);
  LoadMonitorPoints(m_document, *m_sector);
  m_view->RepaintSector();
}

void CScoutraAreaController::OnAreaMonitorGateRangeApply(double gateMin, double gateMax, uint64_t) {
  m_settings.gateMin = gateMin;
  m_settings.gateMax = gateMax;
  m_sector->SetGateRange(gateMin, gateMax, gRadarParameter.OBJECTDETECT.RangeGateCount);
  m_view->RepaintSector();
  SaveGateRange(m_document, gateMin, gateMax);
}

void CScoutraAreaController::StartDrawing(int mode) {
  m_drawMode = mode;
  m_points.clear();
  m_view->BeginAreaDrawing();
}

// The colours of the finished area are the dialog's at the right click.
void CScoutraAreaController::OnAreaMonitorAddMonitorArea(COLORREF, COLORREF, uint64_t) {
  StartDrawing(AREA_DRAW_MONITOR);
}
void CScoutraAreaController::OnAreaMonitorAddDetectArea(COLORREF, COLORREF, uint64_t) {
  StartDrawing(AREA_DRAW_DETECTION);
}

// Both copies have to go: areas left in the document would come back with the next
// ApplySectorSettings.
void CScoutraAreaController::OnAreaMonitorDelAllMonitorArea(uint64_t) {
  m_sector->ClearMonitorAreas();
  m_view->RepaintSector();
  DeleteStoredAreas(m_document, SECTOR_MONITOR_AREAS);
}

void CScoutraAreaController::OnAreaMonitorDelAllDetectArea(uint64_t) {
  m_sector->ClearAlgorithmAreas();
  m_view->RepaintSector();
  DeleteStoredAreas(m_document, SECTOR_DETECTION_AREAS);
}

bool CScoutraAreaController::AddPoint(int x, int y) {
  if (m_drawMode == AREA_DRAW_NONE || m_points.size() >= static_cast<size_t>(kMaxDrawnAreaPoints)) return false;
  const RECT r = m_sector->SectorRect();
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  // Row first, then column: a click at x 30, y 12 in a rectangle starting at left 10, top 5 is
  // stored as {7, 20}.
  m_points.push_back({y - r.top, x - r.left});
  m_view->MarkAreaPoint(m_points.back());
  return true;
}

void CScoutraAreaController::EndDrawing() {
  if (m_drawMode != AREA_DRAW_NONE && m_points.size() >= 3) {
    const RECT r = m_sector->SectorRect();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const COLORREF inactive = m_view->AreaInactiveColour();
    const COLORREF active = m_view->AreaActiveColour();
    const int count = static_cast<int>(m_points.size());
    if (m_drawMode == AREA_DRAW_MONITOR) {
      // The rectangle's size is stored with the points, so that they can be scaled when the sector
      // is laid out at another size.
      SaveDrawnArea(m_document, SECTOR_MONITOR_AREAS, m_points, inactive, active, width, height);
      m_sector->AddMonitorArea(m_points.data(), count, nullptr, 0, inactive, active);
    } else {
      SaveDrawnArea(m_document, SECTOR_DETECTION_AREAS, m_points, inactive, active, width, height);
      m_sector->AddAlgorithmArea(m_points.data(), count, inactive, active);
    }
    m_view->RepaintSector();
  }
  m_points.clear();
  m_drawMode = AREA_DRAW_NONE;
  m_view->EndAreaDrawing();
}
