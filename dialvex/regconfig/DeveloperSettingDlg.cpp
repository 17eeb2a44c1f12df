/*
 * Lays out a small bilingual dialog and moves one drop-down's selection between the controls and
 * the model, which alone touches the record.
 */
#include "dialvex/regconfig/DeveloperSettingDlg.h"

#include "dialvex/regconfig/RegFormDlg.h"

namespace {

const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_STATIC, "Low Power Level:", "低功耗等级:", 7, 10, 64, 8},
    {IDC_DEV_LOW_POWER_LEVEL, UI_COMBOBOX, nullptr, nullptr, 72, 8, 104, 70},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 72, 32, 50, 14},
    {IDCANCEL, UI_PUSHBUTTON, "Cancel", "取消", 126, 32, 50, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_DEVELOPER_SETTING, "Developer Setting", "开发者设置", 183, 53, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

}  // namespace

CDeveloperSettingDlg::CDeveloperSettingDlg(QWidget* parent, tagRADARPARAMETER* record)
    : CUiDialog(&kTemplate, parent), m_model(record) {}

bool CDeveloperSettingDlg::OnInitDialog() {
  // An item's position is the level that gets stored, so "Enable Low-Power L3" must stay at index
  // 3, and the number of items must match kLevelCount.
  RegFormFillCombo(this, IDC_DEV_LOW_POWER_LEVEL,
                   {"Disable Low-Power", "Enable Low-Power L1", "Enable Low-Power L2", "Enable Low-Power L3",
                    "Enable Low-Power L4"},
                   {"关闭低功耗", "开启低功耗L1", "开启低功耗L2", "开启低功耗L3", "开启低功耗L4"});
  m_model.Load();
  RegFormShow(this, m_model);
  return true;
}

void CDeveloperSettingDlg::OnOK() {
  // Reading comes first, so Save later works from the model and needs no controls.
  RegFormRead(this, &m_model);
  EndDialog(IDOK);
  m_model.Save();
}
