// CFirmwareConfigDlg: the Firmware Setting pane (template 51300) of the
// register configuration window, with its three interface sub-panes
// (Ethernet 51400, serial 51410, USB 51420) laid on the frame 51324. Its
// logic is the controller's (FirmwareConfigController.h).
//
// The record belongs to the window and outlives the pane. GUI thread only.
#pragma once

#include "dialvex/regconfig/FirmwareConfigController.h"
#include "dialvex/regconfig/RegPaneDlg.h"

#include <memory>

class CFirmwareConfigDlg : public CRegPaneDlg {
public:
  CFirmwareConfigDlg(int readOnly, tagRADARPARAMETER* record, QWidget* parent);
  ~CFirmwareConfigDlg() override;

  // ---- IRegSettingPane (the firmware pane shows no chip or wave of its own)
  void RefreshPane(int chip, int wave, int validate) override;
  void StoreControls() override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  int m_readOnly;
  CFirmwareConfigController m_controller;
  std::unique_ptr<CUiDialog> m_subPanes[3];
};
