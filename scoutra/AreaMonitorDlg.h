// The operator's area commands (template 2000, "Area Monitoring"): the
// visible gate range, the colours of areas drawn next, and adding or
// deleting monitor and detection areas. It only reports: its listener (the
// main window's area controller, ScoutraAreaController.h) does the work.
// Created hidden with the main window and destroyed with it; closing it
// only hides it. The detection buttons are there only when the settings
// enable host detection areas.
//
// Apply takes the gate range only when the first gate is not past the
// last; otherwise the first edit shows why in its balloon. Each showing
// shows the range applied last, not what was typed and never applied.
// Without the detection buttons the dialog ends below the monitor buttons.
//
// A double click on a swatch opens the colour chooser; the chosen colour
// applies to areas drawn afterwards.
//
// Threads: GUI thread.
#pragma once

#include "scoutra/AreaMonitorListener.h"
#include "scoutra/AreaMonitorModel.h"
#include "ui/UiDialog.h"

#include <cstdint>

enum eAREA_MONITOR_CONTROL {
  IDC_AREA_GATE_MIN = 2001,
  IDC_AREA_GATE_MAX = 2002,
  IDC_AREA_APPLY = 2003,
  IDC_AREA_INACTIVE_COLOUR = 2004,
  IDC_AREA_ACTIVE_COLOUR = 2005,
  IDC_AREA_ADD_MONITOR = 2006,
  IDC_AREA_DEL_MONITOR = 2007,
  IDC_AREA_ADD_DETECT = 2008,
  IDC_AREA_DEL_DETECT = 2009,
};

class CAreaMonitorDlg : public CUiDialog {
public:
  explicit CAreaMonitorDlg(QWidget* parent = nullptr);

  // Before Create.
  void SetGateRange(double gateMin, double gateMax, int gateCount);
  void SetDetectButtons(int shown) { m_detectButtons = shown; }
  void SetListener(IAreaMonitorDlgListener* listener, uint64_t user);

  COLORREF InactiveColour() const { return m_inactiveColour; }
  COLORREF ActiveColour() const { return m_activeColour; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void ChooseSwatchColour(int id);
  // The gate range last applied into the two edits.
  void ShowAppliedRange();

  IAreaMonitorDlgListener* m_listener = nullptr;
  uint64_t m_user = 0;
  double m_gateMin = 0.0;
  double m_gateMax = 31.0;
  int m_gateCount = 32;
  int m_detectButtons = 0;
  COLORREF m_inactiveColour = kAreaInactiveColour;
  COLORREF m_activeColour = kAreaActiveColour;
};
