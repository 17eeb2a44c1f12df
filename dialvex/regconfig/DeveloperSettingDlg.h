// CDeveloperSettingDlg: "Developer Setting" (template 51600), the chip's
// low-power level, reached through the register configuration window's
// hidden access. OK stores the selection (-1 when none) in the record;
// Cancel changes nothing. The logic is CDeveloperSettingModel's.
//
// The record belongs to the caller and outlives the dialog. GUI thread
// only.
#pragma once

#include "dialvex/regconfig/DeveloperSettingModel.h"

#include "ui/UiDialog.h"

class CDeveloperSettingDlg : public CUiDialog {
public:
  CDeveloperSettingDlg(QWidget* parent, tagRADARPARAMETER* record);

protected:
  bool OnInitDialog() override;
  void OnOK() override;

private:
  CDeveloperSettingModel m_model;
};
