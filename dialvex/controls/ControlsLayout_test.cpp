// Every dialog of the library's controls part in English and Chinese at
// the template size: no text cut, no control over another, none outside
// its parent.
#include "dialvex/controls/ColorStaticTestSupport.h"
#include "dialvex/controls/ConfirmDlg.h"
#include "dialvex/controls/DetectDeviceDlg.h"
#include "dialvex/controls/EULADlg.h"
#include "dialvex/controls/EnergyInfoDlg.h"
#include "dialvex/controls/WaitingDlg.h"

#include "ui/UiLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The table holds factories, not dialogs, because it is filled during static initialisation, when
// no QApplication exists yet and no widget may be built.
struct tagDIALOG_CASE {
  const char* name;
  std::function<std::unique_ptr<CUiDialog>()> make;
};

const tagDIALOG_CASE kDialogs[] = {
    {"waiting", [] { return std::make_unique<CWaitingDlg>(nullptr); }},
    {"progress", [] { return std::make_unique<CProgressDlg>(nullptr); }},
    {"confirm",
     [] { return std::make_unique<CConfirmDlg>(nullptr, "Confirm", "Save?", 7, tagCONFIRM_TEXT_STYLE{}); }},
    {"notice", [] { return std::make_unique<CAutoDisappearMB>(nullptr); }},
    {"detect device", [] { return std::make_unique<CDetectDeviceDlg>(nullptr); }},
    {"agreement", [] { return std::make_unique<CEULADlg>(nullptr, nullptr, nullptr); }},
    {"energy", [] { return std::make_unique<CEnergyInfoDlg>(nullptr); }},
};

TEST(ControlsLayoutTest, EveryDialogFitsInBothLanguages) {
  for (int language : {1033, 2052}) {
    // Opened before make() runs, so every dialog is built afresh inside the language it is checked
    // in.
    CUiLanguageScope scope(language);
    for (const tagDIALOG_CASE& c : kDialogs) {
      std::unique_ptr<CUiDialog> dlg = c.make();
      // A failed Create ends the whole test here, leaving later dialogs and languages unchecked,
      // whereas the layout check below only records its faults and goes on.
      ASSERT_EQ(dlg->Create(), 1) << c.name;
      dlg->show();
      QStringList faults = UiLayoutFaults(dlg.get(), {}, &ColorStaticTextRoom) + UiTextMarginFaults(dlg.get(), 6);
      faults << UiTitleFault(dlg.get());
      // The title check adds one string even when it has nothing to report; empty entries must go,
      // or a faultless dialog would still leave a non-empty list and fail.
      faults.removeAll(QString());
      EXPECT_TRUE(faults.isEmpty()) << c.name << " " << language << ":\n" << faults.join('\n').toStdString();
      dlg->hide();
    }
  }
}

}  // namespace
