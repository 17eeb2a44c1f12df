// CSignalConfigDlg: the Signal Setting pane (template 51100) of the
// register configuration window: wave, data-link clocks, channels, TX
// power and RX gain. Its logic is the controller's
// (SignalConfigController.h); it opens the Multi-Wave Setting and
// Tourmaline Setting dialogs modally over the record.
//
// The record belongs to the window and outlives the pane. GUI thread only.
#pragma once

#include "dialvex/controls/XSliderCtrl.h"
#include "dialvex/regconfig/RegPaneDlg.h"
#include "dialvex/regconfig/SignalConfigController.h"

class CSignalConfigDlg : public CRegPaneDlg, public IXSliderCtrlListener {
public:
  CSignalConfigDlg(int readOnly, tagRADARPARAMETER* record, QWidget* parent);
  ~CSignalConfigDlg() override;

  // ---- IRegSettingPane (validate: the frequency edits check their bounds
  // as the controller sets them)
  void RefreshPane(int chip, int wave, int validate) override;

  // ---- IRegPaneView: the modal dialogs
  long long RunMultiWaveSetting() override;
  long long RunTourmalineSetting() override;

  // ---- IXSliderCtrlListener
  void OnXSliderCtrlPosChanged(CXSliderCtrl* ctrl, int pos, uint64_t user) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  tagRADARPARAMETER* m_record;
  CSignalConfigController m_controller;
};
