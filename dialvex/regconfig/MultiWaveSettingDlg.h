// CMultiWaveSettingDlg: "Multi-Wave Setting" (template 52500): waves A, B
// and C with their frequency ranges in MHz, the way TX channels and waves
// alternate, and the wave each active TX channel uses for the 2D-FFT (a
// list row per channel with a drop-down). OK writes everything into the
// record; Cancel leaves it as it was. The logic is
// CMultiWaveSettingModel's.
//
// The record (the register configuration window's copy) outlives the
// dialog. GUI thread only.
#pragma once

#include "dialvex/controls/XListCtrl.h"
#include "dialvex/regconfig/MultiWaveSettingModel.h"

#include "ui/UiDialog.h"
#include "ui/UiImageList.h"

class CMultiWaveSettingDlg : public CUiDialog, public IXListCtrlListener {
public:
  CMultiWaveSettingDlg(QWidget* parent, tagRADARPARAMETER* record);
  ~CMultiWaveSettingDlg() override;

  CXListCtrl* GetList() const { return m_list; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

  int OnXListCtrlDropDown(uint64_t user, int row, int col, QString& cellText, QComboBox* combo) override;
  int OnXListCtrlComboSelect(uint64_t user, int row, int col, int curSel, QString& text, QComboBox* combo) override;

private:
  void ShowWaveCells();

  CMultiWaveSettingModel m_model;
  CXListCtrl* m_list = nullptr;  // child of the dialog
  CImageList m_rowImages;        // gives the rows their height
};
