/*
 * Runs the real dialog against a record, once modally and twice just shown, and checks what OK and
 * Cancel leave in the level.
 */
#include "dialvex/regconfig/DeveloperSettingDlg.h"

#include "dialvex/regconfig/RegDlgTestSupport.h"

#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTimer>

namespace {

TEST(DeveloperSettingDlg, OpensOnTheLevelAndOkStoresTheChoice) {
  tagRADARPARAMETER record;
  record.CHIPCONFIGINFO.LowPowerLevel = 3;
  CDeveloperSettingDlg dlg(nullptr, &record);
  // DoModal blocks, so the clicks are queued beforehand and run once its event loop starts.
  // Without the click on OK the test would hang.
  QTimer::singleShot(0, &dlg, [&] {
    auto* combo = Item<QComboBox>(dlg, IDC_DEV_LOW_POWER_LEVEL);
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentText(), "Enable Low-Power L3");
    combo->setCurrentIndex(1);
    Item<QAbstractButton>(dlg, IDOK)->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(record.CHIPCONFIGINFO.LowPowerLevel, 1);
}

// Level 7 has no item among 0 to 4, so nothing is selected, and OK then replaces the 7 by -1.
TEST(DeveloperSettingDlg, LevelOutsideTheListOpensWithoutSelectionAndOkStoresMinusOne) {
  tagRADARPARAMETER record;
  record.CHIPCONFIGINFO.LowPowerLevel = 7;
  CDeveloperSettingDlg dlg(nullptr, &record);
  ShowActive(dlg);
  EXPECT_EQ(Item<QComboBox>(dlg, IDC_DEV_LOW_POWER_LEVEL)->currentIndex(), -1);
  Item<QAbstractButton>(dlg, IDOK)->click();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(record.CHIPCONFIGINFO.LowPowerLevel, -1);
}

TEST(DeveloperSettingDlg, CancelKeepsTheLevel) {
  tagRADARPARAMETER record;
  record.CHIPCONFIGINFO.LowPowerLevel = 2;
  CDeveloperSettingDlg dlg(nullptr, &record);
  ShowActive(dlg);
  // The changed selection must stay in the control when Cancel closes the dialog.
  Item<QComboBox>(dlg, IDC_DEV_LOW_POWER_LEVEL)->setCurrentIndex(4);
  Item<QAbstractButton>(dlg, IDCANCEL)->click();
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_EQ(record.CHIPCONFIGINFO.LowPowerLevel, 2);
}

}  // namespace
