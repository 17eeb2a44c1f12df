// CDefProfileDlg: "Default Profile" (template 51800), a table of boards,
// one row per preset of the radar library. "Generate" on a row replaces
// the record by that preset with freshly generated registers and ends the
// dialog with IDOK; Escape and the close box end it with IDCANCEL and
// change nothing. A double click on the blank last column's header adds
// four development rows, once. The logic is CDefProfileModel's.
//
// The record (the register configuration window's copy) outlives the
// dialog. GUI thread only.
#pragma once

#include "dialvex/controls/XHeaderCtrl.h"
#include "dialvex/controls/XListCtrl.h"
#include "dialvex/regconfig/DefProfileModel.h"

#include "ui/UiDialog.h"
#include "ui/UiImageList.h"

class CDefProfileDlg : public CUiDialog, public IXListCtrlListener, public IXHeaderCtrlListener {
public:
  CDefProfileDlg(QWidget* parent, tagRADARPARAMETER* record);
  ~CDefProfileDlg() override;

  CXListCtrl* GetList() const { return m_list; }

protected:
  bool OnInitDialog() override;

  void OnXListCtrlButtonClicked(uint64_t user, int row, int col, uint64_t buttonData) override;
  int OnXListCtrlDropDown(uint64_t user, int row, int col, QString& cellText, QComboBox* combo) override;
  int OnXListCtrlComboSelect(uint64_t user, int row, int col, int curSel, QString& text, QComboBox* combo) override;
  void OnXHeaderCtrlItemDblClick(uint64_t user, int item) override;

private:
  // Appends the list row of the model's row.
  void AddRow(int row);

  CDefProfileModel m_model;
  CXListCtrl* m_list = nullptr;  // child of the dialog
  CImageList m_rowImages;        // gives the rows their height
};
