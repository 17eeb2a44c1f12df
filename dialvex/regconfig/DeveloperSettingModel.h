// The controller of the "Developer Setting" dialog (CDeveloperSettingDlg):
// the chip's low-power level as the selection of drop-down 51601.
//
// The record belongs to the caller and must outlive the controller. GUI
// thread only.
#pragma once

#include "dialvex/regconfig/RegFormModel.h"

struct tagRADARPARAMETER;

constexpr int IDD_DEVELOPER_SETTING = 51600;
constexpr int IDC_DEV_LOW_POWER_LEVEL = 51601;

class CDeveloperSettingModel : public CRegFormModel {
public:
  // Items of the drop-down: "Disable Low-Power", then levels 1 to 4.
  static constexpr int kLevelCount = 5;

  explicit CDeveloperSettingModel(tagRADARPARAMETER* record) : m_record(record) {}

  // Selects item LowPowerLevel; none for a level outside the items.
  void Load();
  // LowPowerLevel = the selection (-1 when none).
  void Save();

private:
  tagRADARPARAMETER* m_record;
};
