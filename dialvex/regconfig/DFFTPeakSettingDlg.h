// CDFFTPeakSettingDlg: "2DFFT Peak Setting" (template 52300), the on-chip
// 2D-FFT peak detection of a Garnet D record: gate and velocity windows,
// frame counts, and sixteen gate thresholds shown as energy (dB) or
// modulus. It opens in "Energy". OK stores the fields; Reset writes the
// defaults into the record at once (Cancel keeps them). The logic is
// CDFFTPeakSettingModel's.
//
// The record belongs to the caller and outlives the dialog. GUI thread
// only.
#pragma once

#include "dialvex/regconfig/DFFTPeakSettingModel.h"

#include "ui/UiDialog.h"

class CDFFTPeakSettingDlg : public CUiDialog {
public:
  CDFFTPeakSettingDlg(QWidget* parent, tagRADARPARAMETER* record);

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

private:
  CDFFTPeakSettingModel m_model;
};
