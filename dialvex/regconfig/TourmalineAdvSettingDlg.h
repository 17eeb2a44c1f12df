// CTourmalineAdvSettingDlg: "Tourmaline Advanced Setting" (template 52200),
// the phase-shift programme of one Tourmaline front-end: the switch
// "Enable Phase Shift" and a list of steps, one phase per channel, each
// cell a drop-down of the front-end's phase table. OK writes the switch
// and the steps into the front-end record; Cancel writes nothing. Its
// logic is CTourmalineAdvSettingModel.
//
// Run modally by the Tourmaline setting dialog on the record's front-end
// (not on that dialog's working copy). The record and the phase table must
// outlive the dialog. GUI thread only.
#pragma once

#include "dialvex/controls/XListCtrl.h"
#include "dialvex/regconfig/TourmalineAdvSettingModel.h"

#include "ui/UiDialog.h"
#include "ui/UiImageList.h"

constexpr int IDD_TOURMALINE_ADV_SETTING = 52200;
constexpr int IDC_TMADV_CANCEL = 52201;
constexpr int IDC_TMADV_OK = 52202;
constexpr int IDC_TMADV_ENABLE = 52203;
constexpr int IDC_TMADV_ADD = 52204;
constexpr int IDC_TMADV_DEL = 52205;
constexpr int IDC_TMADV_DEL_ALL = 52206;
constexpr int IDC_TMADV_LIST = 52207;

class CTourmalineAdvSettingDlg : public CUiDialog, public IXListCtrlListener {
public:
  CTourmalineAdvSettingDlg(tagTOURMALINE_CHIP_INFO* frontEnd, const double* phases, int phaseCount, QWidget* parent);
  ~CTourmalineAdvSettingDlg() override;

  const CTourmalineAdvSettingModel& Model() const { return m_model; }

  int OnXListCtrlDropDown(uint64_t user, int row, int col, QString& cellText, QComboBox* combo) override;
  int OnXListCtrlComboSelect(uint64_t user, int row, int col, int curSel, QString& text, QComboBox* combo) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  void AddRow(int step);
  void ShowSteps();

  CTourmalineAdvSettingModel m_model;
  CXListCtrl* m_list = nullptr;
  CImageList m_rowHeight;
};
