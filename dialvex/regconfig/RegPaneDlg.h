// CRegPaneDlg: the widgets under a pane controller (IRegPaneView) for the
// Signal and Firmware Setting panes of the register configuration window.
// Controls are found by id anywhere below the pane (sub-panes included):
// line edits and numeric edits, labels, check boxes, drop-down lists
// (QComboBox, item data an int), check lists (CCheckComboBox) and sliders.
//
// What the controller writes is never reported back: every change it
// makes runs under a depth counter, and the panes drop notifications while
// it is above 0. Notifications go to the parent window (IRegSettingNotes):
// SendToWindow hands them over at once, PostToWindow for later.
//
// GUI thread only.
#pragma once

#include "dialvex/regconfig/PaneUserInput.h"
#include "dialvex/regconfig/RegPaneView.h"
#include "dialvex/regconfig/RegSettingController.h"
#include "dialvex/regconfig/RegSettingPane.h"

#include "ui/UiDialog.h"

#include <functional>
#include <span>

class CCheckComboBox;
class CDigitalEdit;
class QComboBox;

class CRegPaneDlg : public CUiDialog, public IRegPaneView, public IRegSettingPane {
public:
  CRegPaneDlg(const tagUI_DLG_TEMPLATE* tpl, QWidget* parent);
  ~CRegPaneDlg() override;

  // ---- IRegPaneView
  void SetText(int id, const QString& text) override;
  void SetCheck(int id, int checked) override;
  void EnableControl(int id, bool enable) override;
  void ShowControl(int id, bool show) override;
  void ResetList(int id) override;
  void AddListItem(int id, const QString& text, int data) override;
  void SetListSelection(int id, int index) override;
  void ResetCheckList(int id) override;
  void AddCheckItem(int id, const QString& text) override;
  void SetItemCheck(int id, int index, int checked) override;
  void DisableCheckItem(int id, int index) override;
  void SetSliderRange(int id, int min, int max) override;
  void SetSliderPos(int id, int pos) override;
  void ClearSuggestBounds(int id) override;
  void SetSuggestBounds(int id, double min, double max) override;
  bool IsPaneVisible() const override;
  bool IsUserInputIn(int id) const override;
  void SendToWindow(const tagREGSET_NOTE& note) override;
  void PostToWindow(const tagREGSET_NOTE& note) override;

protected:
  QWidget* Item(int id) const;
  CDigitalEdit* Edit(int id) const;
  QComboBox* List(int id) const;
  CCheckComboBox* CheckList(int id) const;
  // True while the controller changes controls.
  bool Updating() const { return m_updating > 0; }
  // 1 when check box id is ticked.
  int Checked(int id) const;
  // Calls handler when the user picks an item of list id (with its index
  // and data), commits numeric edit id (EN_CHANGE; with the edit's text),
  // changes the text of edit id in any way (every change, committed or
  // not), or toggles an item of check list id (with its index and new
  // state).
  void OnUserList(int id, std::function<void(int index, int data)> handler);
  void OnUserEdit(int id, std::function<void(const QString&)> handler);
  void OnUserText(int id, std::function<void(const QString&)> handler);
  void OnUserCheckList(int id, std::function<void(int index, int checked)> handler);
  // Disables every control below the pane that is not a label or one of
  // the ids kept.
  void DisableAllButLabels(std::span<const int> kept = {});

private:
  friend class CRegPaneUpdating;
  int m_updating = 0;
  CPaneUserInput m_userInput{this};
};
