// CTourmalineSettingDlg: "Tourmaline Setting" (template 52100), the
// Tourmaline front-ends of the record: per front-end the TX rotation mode,
// each channel's enable, gain and phase, the 18 channel registers they
// produce (a list with one column per channel, editable in hexadecimal)
// and the four global registers. Registers a change rewrote show red.
// Its logic is CTourmalineSettingModel: a working copy that OK writes into
// the record; "Advanced" runs CTourmalineAdvSettingDlg on the record's
// current front-end directly.
//
// Run modally by the signal pane. The record and the value tables must
// outlive the dialog. GUI thread only.
#pragma once

#include "dialvex/controls/XListCtrl.h"
#include "dialvex/regconfig/TourmalineSettingModel.h"

#include "ui/UiDialog.h"
#include "ui/UiImageList.h"

constexpr int IDD_TOURMALINE_SETTING = 52100;
constexpr int IDC_TM_CHIP = 52101;
constexpr int IDC_TM_CHANNEL = 52102;
constexpr int IDC_TM_GAIN = 52103;
constexpr int IDC_TM_PHASE = 52104;
constexpr int IDC_TM_ROTATION = 52110;
constexpr int IDC_TM_TX1_EN = 52111;  // Tx1-En .. Tx4-En: 52111 .. 52114
constexpr int IDC_TM_REGISTER1 = 52120;  // Register1 .. Register4: 52120 .. 52123
constexpr int IDC_TM_LIST = 52130;
constexpr int IDC_TM_CANCEL = 52140;
constexpr int IDC_TM_OK = 52141;
constexpr int IDC_TM_RESET = 52142;
constexpr int IDC_TM_ADVANCED = 52143;

// The refusal of a register text that is no hexadecimal number (the same
// in both languages).
extern const char* const kTourmalineHexPrompt;
extern const char* const kTourmalineHexPromptCaption;

class CTourmalineSettingDlg : public CUiDialog, public IXListCtrlListener, public IXListCtrlCreateEditListener {
public:
  CTourmalineSettingDlg(tagRADARPARAMETER* record, const double* gains, int gainCount, const double* phases,
                        int phaseCount, QWidget* parent);
  ~CTourmalineSettingDlg() override;

  const CTourmalineSettingModel& Model() const { return m_model; }

  int CanXListCtrlEditCell(uint64_t user, int row, int col) override;
  int OnXListCtrlEditText(uint64_t user, int row, int col, QString& text) override;
  CXEdit* CreateXListCtrlEdit(uint64_t user) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  void SetUpList();
  // Every control from the model.
  void ShowModel();

  CTourmalineSettingModel m_model;
  CXListCtrl* m_list = nullptr;
  CImageList m_rowHeight;
};
