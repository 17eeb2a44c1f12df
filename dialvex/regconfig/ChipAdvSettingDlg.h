// The chip "Advanced Setting" dialogs that the Data Output pane's "Adv."
// button runs: Garnet E/EH (template 52400), Quartz B (52700), Quartz C
// (52800) and Onyx V (52600). Each reads the record when it opens and
// writes it when the user presses OK; Cancel writes nothing (but the
// family brings an IIRCoef outside 3..6 into range as it opens). Numeric
// fields carry must bounds (an error balloon, the bound written back).
// The logic is ChipAdvSettingModel.h's.
//
// Made on the caller's stack for one DoModal; the record belongs to the
// caller and outlives the dialog. GUI thread only.
#pragma once

#include "dialvex/regconfig/ChipAdvSettingModel.h"

#include "ui/UiDialog.h"

#include <vector>

class CDigitalEdit;

class CGarnetEAdvSettingDlg : public CUiDialog {
public:
  // chip -1: every chip's per-chip fields.
  CGarnetEAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int chip, int wave);

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

private:
  void ShowState();
  void ReadState();
  void ApplyEnabling();
  // The model's range of id into its edit, and the edit's text checked.
  void ApplyRange(int id, bool check);

  CGarnetEAdvSettingModel m_model;
};

// The Quartz B, Quartz C and Onyx V dialogs share this one.
class CSocAdvSettingDlg : public CUiDialog {
public:
  CSocAdvSettingDlg(const tagSOC_ADV_IDS& ids, QWidget* parent, tagRADARPARAMETER* record, int wave);

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

private:
  void ApplyEnabling();

  CSocAdvSettingModel m_model;
  std::vector<tagUI_DLG_ITEM> m_items;
  tagUI_DLG_TEMPLATE m_template;
};

// The chip index is taken for the callers' sake; the family uses no
// per-chip field.
class CQuartzBAdvSettingDlg : public CSocAdvSettingDlg {
public:
  CQuartzBAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int chip, int wave);
};

class CQuartzCAdvSettingDlg : public CSocAdvSettingDlg {
public:
  CQuartzCAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int chip, int wave);
};

class COnyxVAdvSettingDlg : public CSocAdvSettingDlg {
public:
  COnyxVAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int chip, int wave);
};
