// What the Data Output pane's controller (DataConfigController.h) asks of
// its controls: the pane's dialog implements it over its widgets, tests
// over a recording fake.
//
// Controls are named by their ids (IDC_DATA_* of the controller). "Text"
// is an edit's text or a combo box's edit part; a list is a drop-down
// (with or without an edit part) whose items carry an integer.
//
// Reporting back: the view tells the controller what the user did, with
// the value (CDataConfigController::OnListSelected with the item's index
// and data, OnButtonClicked with the box's state, OnEditChanged with the
// text the edit shows then). The controller keeps what it put in the
// controls and never reads a value back: the interface has no getters.
// Text set through SetText is never reported back; the one change it
// reports on its own is a must bound written back by ValidateEdit (or by
// the edit's own check when the user leaves it).
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/regconfig/RegSettingNotes.h"
#include "ui/UiWinTypes.h"

#include <QString>

#include <cstdint>

enum eDATA_BOUND_KIND {
  DATA_MUST_MIN = 0,
  DATA_MUST_MAX = 1,
  DATA_SUGGEST_MIN = 2,
  DATA_SUGGEST_MAX = 3,
};

class IDataConfigView {
public:
  virtual ~IDataConfigView();

  virtual void SetText(int id, const QString& text) = 0;
  virtual void SetCheck(int id, int checked) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  virtual void ShowControl(int id, bool show) = 0;
  // An edit or a combo box's edit part: typing allowed or not.
  virtual void SetReadOnly(int id, bool readOnly) = 0;
  // A numeric edit's value type (DIGITAL_EDIT_*), before its bounds.
  virtual void SetValueType(int id, int valueType) = 0;
  // Shown while the pointer rests on the control.
  virtual void SetToolTip(int id, const QString& text) = 0;

  // Lists. Selecting an item of a combo box with an edit part shows the
  // item's text there; text set there leaves no item selected (-1).
  virtual void ResetList(int id) = 0;
  virtual void AddListItem(int id, const QString& text, int data) = 0;
  virtual void SetListSelection(int id, int index) = 0;

  // A numeric edit's bounds (value read by the edit's value type; label
  // first in the balloon of a violation). SetBound replaces the list of
  // its kind; AddSuggestMin adds a further minimum (one equal to value
  // only takes the label).
  virtual void ClearBound(int id, eDATA_BOUND_KIND kind) = 0;
  virtual void SetBound(int id, eDATA_BOUND_KIND kind, double value, const QString& label) = 0;
  virtual void AddSuggestMin(int id, double value, const QString& label) = 0;
  // Checks the shown text against the bounds now, with the edit's own
  // balloons; a violated must bound is written back and reported as a
  // change of id. Returns 1 when every must bound holds.
  virtual int ValidateEdit(int id) = 0;

  // A balloon at edit id (a combo box: its edit part); iconKind TTI_*;
  // messageId keeps one message per id in the balloon.
  virtual void ShowBalloon(int id, const QString& title, const QString& text, int iconKind, int messageId) = 0;

  // A change counts as the user's when the pane is visible and the user
  // works that control: the keyboard focus is in it (a combo box: anywhere
  // inside it), or a wheel turns it.
  virtual bool IsPaneVisible() const = 0;
  virtual bool IsUserInputIn(int id) const = 0;

  // To the register configuration window (IRegSettingNotes): at once, or
  // after the current event.
  virtual void SendToWindow(const tagREGSET_NOTE& note) = 0;
  virtual void PostToWindow(const tagREGSET_NOTE& note) = 0;

  // "Adv.": the advanced dialog of chipType, modal, on the record for chip
  // index chip and wave; returns its end code (IDCANCEL when none runs).
  virtual long long RunAdvancedDialog(int chipType, int chip, int wave) = 0;
};
