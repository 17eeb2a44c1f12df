// CConfigFileDlg: "Application Setting" (template 51700), the last step of
// a save in the register configuration window: the record's recording,
// target-detection, command-protocol and induction-light settings.
//
// The window makes one and runs DoModal on every save; each showing fills
// the controls afresh from the record. "Save" (IDOK) writes every control
// into the record; Cancel, Escape and the close box leave it untouched.
// The logic is CConfigFileModel's.
//
// The record belongs to the window and outlives the dialog. GUI thread
// only.
#pragma once

#include "dialvex/regconfig/ConfigFileModel.h"

#include "ui/UiDialog.h"

struct tagRADARPARAMETER;

class CConfigFileDlg : public CUiDialog {
public:
  CConfigFileDlg(QWidget* parent, tagRADARPARAMETER* record);

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;
  void showEvent(QShowEvent* event) override;

private:
  // The path text does not fit DataPath: the edit says so.
  void RefusePath();

  CConfigFileModel m_model;
};
