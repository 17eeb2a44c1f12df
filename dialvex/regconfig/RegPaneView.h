// What the Signal and Firmware panes' controllers ask of their controls:
// each pane's dialog implements it over its widgets, tests over a fake.
//
// Controls are named by their ids. A list is a drop-down whose items carry
// an integer; a check list is a check combo box (items with check boxes,
// some of them disabled). Text set through SetText is never reported back
// as a change. The view reports the user's changes to the controller with
// their values (an edit's text, a list's pick with its item's data, a
// check's state, a check list item's index and state, a slider's
// position); controllers keep what they put in the controls and never
// read a value back out of them: the interface has no getters.
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/regconfig/RegSettingNotes.h"
#include "ui/UiWinTypes.h"

#include <QString>

#include <cstdint>

class IRegPaneView {
public:
  virtual ~IRegPaneView();

  virtual void SetText(int id, const QString& text) = 0;
  virtual void SetCheck(int id, int checked) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  virtual void ShowControl(int id, bool show) = 0;

  // Drop-down lists; -1: no item selected.
  virtual void ResetList(int id) = 0;
  virtual void AddListItem(int id, const QString& text, int data) = 0;
  virtual void SetListSelection(int id, int index) = 0;

  // Check lists.
  virtual void ResetCheckList(int id) = 0;
  virtual void AddCheckItem(int id, const QString& text) = 0;
  virtual void SetItemCheck(int id, int index, int checked) = 0;
  virtual void DisableCheckItem(int id, int index) = 0;

  // Sliders.
  virtual void SetSliderRange(int id, int min, int max) = 0;
  virtual void SetSliderPos(int id, int pos) = 0;

  // A numeric edit's suggest bounds (a value outside warns, and stays).
  virtual void ClearSuggestBounds(int id) = 0;
  virtual void SetSuggestBounds(int id, double min, double max) = 0;

  // A change counts as the user's when the pane is visible and the user
  // works that control: the keyboard focus is in it (a combo box: also in
  // its open list), or a wheel turns it.
  virtual bool IsPaneVisible() const = 0;
  virtual bool IsUserInputIn(int id) const = 0;

  // To the register configuration window (IRegSettingNotes): at once, or
  // after the current event.
  virtual void SendToWindow(const tagREGSET_NOTE& note) = 0;
  virtual void PostToWindow(const tagREGSET_NOTE& note) = 0;

  // The signal pane's modal dialogs over the record; their end codes.
  virtual long long RunMultiWaveSetting() { return IDCANCEL; }
  virtual long long RunTourmalineSetting() { return IDCANCEL; }
};

// Counts a pane controller's refresh while it runs.
class CRefreshing {
public:
  explicit CRefreshing(int* depth) : m_depth(depth) { ++*m_depth; }
  ~CRefreshing() { --*m_depth; }
  CRefreshing(const CRefreshing&) = delete;
  CRefreshing& operator=(const CRefreshing&) = delete;

private:
  int* m_depth;
};
