// Stand-in for the register configuration window on a caller's record
// until the window itself is built: a modal note with a Close button. It
// leaves the record as it is and answers IDCANCEL, as the window does when
// it is closed without saving.
#include "dialvex/controls/DialvexInterface.h"

#include "ui/UiDialog.h"

namespace {

const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_STATIC, "The register configuration is not available in this build.", "此版本不提供寄存器配置。", 7, 7,
     220, 8},
    {IDCANCEL, UI_DEFPUSHBUTTON, "Close", "关闭", 90, 22, 50, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{51000, "Register Configuration", "寄存器配置", 234, 42, "黑体", 9, 0, kItems,
                                   static_cast<int>(std::size(kItems))};

}  // namespace

long long VRX_RegisterSettingDlg_DoModal(int, QWidget* parent, tagRADARPARAMETER*) {
  CUiDialog note(&kTemplate, parent);
  note.DoModal();
  return IDCANCEL;
}
