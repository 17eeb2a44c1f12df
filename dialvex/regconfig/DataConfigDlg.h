// CDataConfigDlg: the Data Output Setting pane (template 51200) of the
// register configuration window, laid over the window's frame 51010. Its
// logic is the controller's (DataConfigController.h); the pane is the
// controller's view over its widgets: numeric edits (CDigitalEdit), two
// drop-down combos with a numeric edit part (CDigitalEditComboBox),
// drop-down lists, the "Bist" box and the "Adv." button.
//
// The user's actions reach the controller: a list's activation (the user's
// pick), a button's click, an edit's EN_CHANGE (its commit or a must bound
// it wrote back). Text the controller writes is never reported back from
// the widgets: the controller runs its own handlers again where needed.
// Messages go to the parent window: 1281 posted, the others sent.
//
// The record belongs to the window and outlives the pane. GUI thread only.
#pragma once

#include "dialvex/regconfig/DataConfigController.h"
#include "dialvex/regconfig/PaneUserInput.h"
#include "dialvex/regconfig/RegSettingPane.h"

#include "ui/UiDialog.h"

class CDigitalEdit;
class QComboBox;
struct tagRADARPARAMETER;

class CDataConfigDlg : public CUiDialog, public IRegSettingPane, public IDataConfigView {
public:
  CDataConfigDlg(int readOnly, tagRADARPARAMETER* record, QWidget* parent);
  ~CDataConfigDlg() override;

  // Loads every control for chip index chip (-1: all) and wave; validate 1
  // checks the values shown against their bounds at once.
  void RefreshPane(int chip, int wave, int validate) override;

  // ---- IDataConfigView
  void SetText(int id, const QString& text) override;
  void SetCheck(int id, int checked) override;
  void EnableControl(int id, bool enable) override;
  void ShowControl(int id, bool show) override;
  void SetReadOnly(int id, bool readOnly) override;
  void SetValueType(int id, int valueType) override;
  void SetToolTip(int id, const QString& text) override;
  void ResetList(int id) override;
  void AddListItem(int id, const QString& text, int data) override;
  void SetListSelection(int id, int index) override;
  void ClearBound(int id, eDATA_BOUND_KIND kind) override;
  void SetBound(int id, eDATA_BOUND_KIND kind, double value, const QString& label) override;
  void AddSuggestMin(int id, double value, const QString& label) override;
  int ValidateEdit(int id) override;
  void ShowBalloon(int id, const QString& title, const QString& text, int iconKind, int messageId) override;
  bool IsPaneVisible() const override;
  bool IsUserInputIn(int id) const override;
  void SendToWindow(const tagREGSET_NOTE& note) override;
  void PostToWindow(const tagREGSET_NOTE& note) override;
  long long RunAdvancedDialog(int chipType, int chip, int wave) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  // The numeric edit of id: an edit, or a combo box's edit part.
  CDigitalEdit* Edit(int id) const;
  QComboBox* Combo(int id) const;
  // What the controller's events carry: an edit's (or a combo box's edit
  // part's) text, a check box's state.
  QString ShownText(int id) const;
  int Checked(int id) const;

  tagRADARPARAMETER* m_record;
  CDataConfigController m_controller;
  // Above 0 while the controller sets controls: what they report then is
  // the controller's own doing.
  int m_updating = 0;
  CPaneUserInput m_userInput{this};
};
