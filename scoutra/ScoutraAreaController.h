// The operator's areas on the sector display without widgets: the
// settings turned into the sector's, the stored areas and monitor points
// loaded, and the area dialog's commands (AreaMonitorDlg.h): the visible
// gate range, drawing a monitor or detection polygon click by click, and
// deleting all areas of a kind. The main window (ScoutraDlg.h) is its view
// and hands it the clicks on the sector.
//
// Drawing: Add starts it (the view captures the mouse), each left click
// inside the sector rectangle adds a point (at most kMaxDrawnAreaPoints,
// the view marks it), the right click ends it: three points or more are
// stored in the settings document and added to the sector in the area
// dialog's colours of that moment; fewer are dropped.
//
// Threads: GUI thread.
#pragma once

#include "scoutra/AreaMonitorListener.h"
#include "scoutra/ObjectSectorModel.h"
#include "scoutra/ScoutraSettings.h"

#include <vector>

class XMLParser;

// What the area controller asks of the main window.
class IScoutraAreaView {
public:
  virtual ~IScoutraAreaView();

  // The factor the window's layout was scaled by (pen widths follow it).
  virtual double LayoutScale() const = 0;
  // The sector takes the plot background and its size on the screen and
  // lays itself out (its model's sector rectangle is valid afterwards).
  virtual void LayOutSector() = 0;
  virtual void RepaintSector() = 0;
  // A polygon is drawn: the mouse is captured and the marks cleared; its
  // end releases the mouse and clears the marks again.
  virtual void BeginAreaDrawing() = 0;
  virtual void EndAreaDrawing() = 0;
  // The mark of a point taken (row, column relative to the sector rectangle).
  virtual void MarkAreaPoint(const tagPOLYGON_POINT& point) = 0;
  // The area dialog's colours for areas drawn now.
  virtual COLORREF AreaInactiveColour() const = 0;
  virtual COLORREF AreaActiveColour() const = 0;
};

// The sector's settings from the operator's: angles and steps held to the
// display's range, at least one smoothing step and at most 255, pens in
// proportion to the layout; the grid, the targets and white tracks always
// drawn. Fields the operator has no setting for are kept from current.
tagSECTOR_SETTINGS SectorSettingsFrom(const CScoutraSettings& settings, tagSECTOR_SETTINGS current,
                                      double layoutScale);

// The area dialog's first and last gate: the settings' held within
// 0..gateCount - 1, the first not past the last.
struct tagAREA_GATE_RANGE {
  double gateMin;
  double gateMax;
  int gateCount;
};
tagAREA_GATE_RANGE AreaDialogGateRange(const CScoutraSettings& settings, int gateCount);

enum eAREA_DRAW_MODE { AREA_DRAW_NONE = 0, AREA_DRAW_MONITOR = 1, AREA_DRAW_DETECTION = 2 };

class CScoutraAreaController : public IAreaMonitorDlgListener {
public:
  // The view, document and settings outlive the controller.
  CScoutraAreaController(IScoutraAreaView* view, XMLParser& document, CScoutraSettings& settings);
  CScoutraAreaController(const CScoutraAreaController&) = delete;
  CScoutraAreaController& operator=(const CScoutraAreaController&) = delete;

  // The sector display's model (set before anything else is called).
  void SetSector(CObjectSectorModel* sector) { m_sector = sector; }

  // The settings applied to the sector anew: its settings and gate range
  // (gate count of gRadarParameter), its layout, no trail points, and the
  // stored areas and monitor points reloaded.
  void ApplySectorSettings();

  // A left click at (x, y) of the sector's client area while a polygon is
  // drawn; false when it was not taken.
  bool AddPoint(int x, int y);
  // The right click: the polygon drawn so far is stored when it can be.
  void EndDrawing();
  int DrawMode() const { return m_drawMode; }
  const std::vector<tagPOLYGON_POINT>& DrawnPoints() const { return m_points; }

  // IAreaMonitorDlgListener
  void OnAreaMonitorGateRangeApply(double gateMin, double gateMax, uint64_t user) override;
  void OnAreaMonitorAddMonitorArea(COLORREF inactiveColour, COLORREF activeColour, uint64_t user) override;
  void OnAreaMonitorDelAllMonitorArea(uint64_t user) override;
  void OnAreaMonitorAddDetectArea(COLORREF inactiveColour, COLORREF activeColour, uint64_t user) override;
  void OnAreaMonitorDelAllDetectArea(uint64_t user) override;

private:
  void StartDrawing(int mode);

  IScoutraAreaView* m_view;
  XMLParser& m_document;
  CScoutraSettings& m_settings;
  CObjectSectorModel* m_sector = nullptr;
  int m_drawMode = AREA_DRAW_NONE;
  std::vector<tagPOLYGON_POINT> m_points;  // (row, column) in the sector rectangle
};
