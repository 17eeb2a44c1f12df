// The sector display window: the top view of the radar's field of view in
// the main window. It owns the model (ObjectSectorModel.h) and the pixels
// (ObjectSectorDraw.h) and shows the frame as it is composed, colour
// channels only; it never erases.
//
// The owner writes the settings, stores the client size and calls
// UpdateLayout, then invalidates; nothing is drawn before that. A resize
// lays out again by itself once a size was stored.
//
// A repaint request updates only the pixels the next frame may change (the
// targets' old and new places, the monitor points; everything when the
// background or the areas' colours change), so a list that moves one
// target repaints and shows a small part of the window. Every paint
// composes the frame; one that composed more than it was asked to show
// asks for another.
//
// Threads: GUI thread, except SetObjectList, which the thread that delivers
// target lists may call: it never touches the widget but posts one repaint
// request (WM_SECTOR_REPAINT) when none is pending. The window must outlive
// every such call (the owner removes its listeners before it goes). Lock
// rules: ObjectSectorModel.h.
#pragma once

#include "scoutra/ObjectSectorDraw.h"
#include "scoutra/ObjectSectorModel.h"
#include "ui/UiDialogTemplate.h"

#include <QWidget>

constexpr UINT WM_SECTOR_REPAINT = WM_USER + 0x100;

class CObjectSectorWnd : public QWidget {
public:
  explicit CObjectSectorWnd(QWidget* parent = nullptr);
  ~CObjectSectorWnd() override;
  // The factory of a UI_CUSTOM template item (the main window's 1200).
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  CObjectSectorModel& Model() { return m_model; }
  const CObjectSectorDraw& Drawing() const { return m_draw; }
  // Updates what a repaint request updates: the pixels the next frame may
  // change, none when the window shows the scene already (GUI thread, no
  // model lock held).
  void RepaintChanged();

  tagSECTOR_SETTINGS GetSettings() const { return m_model.GetSettings(); }
  void SetSettings(const tagSECTOR_SETTINGS& settings) { m_model.SetSettings(settings); }
  // Takes the picture stretched under the grid from the next background
  // rebuild (null: the background colour); the owner gives a copy of its
  // own picture (Gdiplus_CopyBitmap).
  void SetPlotBackground(std::unique_ptr<Gdiplus::Bitmap> picture) { m_draw.SetPlotBackground(std::move(picture)); }

  void SetClientSize(int width, int height) { m_model.SetClientSize(width, height); }
  void UpdateLayout();
  bool SetGateRange(double gateMin, double gateMax, int gateCount) {
    return m_model.SetGateRange(gateMin, gateMax, gateCount);
  }

  int AddAlgorithmArea(const tagPOLYGON_POINT* points, int count, COLORREF inactiveColour, COLORREF activeColour) {
    return m_model.AddAlgorithmArea(points, count, inactiveColour, activeColour);
  }
  int AddMonitorArea(const tagPOLYGON_POINT* hitPoints, int hitCount, const tagPOLYGON_POINT* displayPoints,
                     int displayCount, COLORREF inactiveColour, COLORREF activeColour) {
    return m_model.AddMonitorArea(hitPoints, hitCount, displayPoints, displayCount, inactiveColour, activeColour);
  }
  void ClearAlgorithmAreas() { m_model.ClearAlgorithmAreas(); }
  void ClearMonitorAreas() { m_model.ClearMonitorAreas(); }
  void AddMonitorPoint(std::unique_ptr<tagSECTOR_MONITOR_POINT> point, std::wstring label, COLORREF inactiveColour,
                       COLORREF activeColour) {
    m_model.AddMonitorPoint(std::move(point), std::move(label), inactiveColour, activeColour);
  }
  void ClearMonitorPoints() { m_model.ClearMonitorPoints(); }
  CBaseLock& MonitorPointLock() { return m_model.MonitorPointLock(); }

  void SetObjectList(std::span<const tagSECTOR_OBJECT_INFO> list) { m_model.SetObjectList(list); }
  void ClearObjects() { m_model.ClearObjects(); }

  RECT SectorRect() const { return m_model.SectorRect(); }
  const tagSECTOR_AREA* AlgorithmArea(int slot) const { return m_model.AlgorithmArea(slot); }

  // Paints so far (tests count repaints with it).
  int PaintCount() const { return m_paints; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  CObjectSectorModel m_model;
  CObjectSectorDraw m_draw;
  int m_paints = 0;
  // The paint after a background rebuild shows the whole window again.
  bool m_showAllNext = false;
  std::vector<QRect> m_pending;
};
