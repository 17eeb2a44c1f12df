// CDFFTPeakSettingDlg: "2DFFT Peak Setting" (template 52300), the on-chip
// 2D-FFT peak detection of a Garnet D record: gate and velocity windows,
// frame counts, and sixteen gate thresholds shown as energy (dB) or
// modulus. It opens in "Energy". The gate and velocity windows are
// numeric edits bounded by the frame and by each other; OK keeps the
// dialog open while one lies outside, else stores the fields. Reset writes
// the defaults into the record at once (Cancel keeps them). The logic is
// CDFFTPeakSettingModel's.
//
// The record belongs to the caller and outlives the dialog. GUI thread
// only.
#pragma once

#include "dialvex/regconfig/DFFTPeakSettingModel.h"

#include "ui/UiDialog.h"

#include <QString>

#include <map>

class CDFFTPeakSettingDlg : public CUiDialog {
public:
  // wave: the wave whose frame bounds the windows.
  CDFFTPeakSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int wave = 0);

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

private:
  // The window edits' bounds from the frame and their texts now.
  void ApplyRanges();

  CDFFTPeakSettingModel m_model;
  std::map<int, QString> m_typed;  // window edit id: its text as last typed
  int m_corrected = 0;             // the window edit whose typed text lost to a bound
};
