/*
 * Drives the dialog through its list as a user would and checks both the cells shown and the
 * record behind them. The fixture opens the dialog on a freshly initialised record. One test
 * covers the table and its hidden rows, one generates a preset with changed choices, and one
 * leaves with Escape.
 */
#include "dialvex/regconfig/DefProfileDlg.h"

#include "dialvex/regconfig/RegDlgTestSupport.h"

#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

namespace {

class DefProfileDlgTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    // A recognisable entry that the Escape test looks for again, to prove the register lists were
    // not rebuilt.
    record.RegisterInfo.GetFPGAList()->AddU64(0x1234567800000001ull);
    ShowActive(dlg);
    // The dialog creates its list in OnInitDialog, so the pointer is fetched after showing. A
    // failed assertion here keeps the test body from running.
    list = dlg.GetList();
    ASSERT_NE(list, nullptr);
  }
  // Looks a row up by board name, so a test does not depend on its position; -1 when no row
  // matches.
  int RowOf(const QString& board) const {
    for (int row = 0; row < list->GetItemCount(); ++row)
      if (list->GetItemText(row, PROFILE_COL_BOARD) == board) return row;
    return -1;
  }

  // Declared before the dialog, which keeps a pointer to it: members are destroyed in reverse
  // order, so the record outlives the dialog.
  tagRADARPARAMETER record;
  CDefProfileDlg dlg{nullptr, &record};
  CXListCtrl* list = nullptr;
};

TEST_F(DefProfileDlgTest, ShowsTheBoardsAndAddsTheHiddenOnesOnce) {
  EXPECT_EQ(dlg.windowTitle(), "Default Profile");
  ASSERT_EQ(list->GetColumnCount(), 7);
  EXPECT_EQ(list->GetItemCount(), 26);
  EXPECT_EQ(list->GetItemText(0, PROFILE_COL_SCENARIO), "Range and velocity measurement");
  EXPECT_EQ(list->GetItemText(0, PROFILE_COL_CATEGORY), "Customized setting");
  EXPECT_EQ(list->GetItemText(1, PROFILE_COL_CATEGORY), "Micromotion detection");
  EXPECT_EQ(list->GetItemText(0, PROFILE_COL_BOARD), "GarnetD KTA2207");
  EXPECT_EQ(list->GetItemText(14, PROFILE_COL_PACKAGE), "AIP");
  EXPECT_EQ(list->GetItemText(19, PROFILE_COL_TR_MODE), "8T8R");
  EXPECT_EQ(list->GetItemText(9, PROFILE_COL_CHIP_COUNT), "2");

  const tagXLISTCTRL_CELL* button = list->GetCell(0, PROFILE_COL_GENERATE);
  EXPECT_EQ(button->bButton, 1);
  EXPECT_EQ(button->strButtonText, "Generate");
  const QRect cell = CellRect(list, 0, PROFILE_COL_GENERATE);
  EXPECT_EQ(button->nButtonWidth, cell.width() - 4);
  EXPECT_EQ(button->nButtonHeight, cell.height() - 4);
  const int talon = RowOf("GarnetEH Talon");
  // A row with choices has the drop-down mark on both package and chip count; row 0, with a fixed
  // package, has none there.
  EXPECT_EQ(list->GetCell(talon, PROFILE_COL_PACKAGE)->bCombo, 1);
  EXPECT_EQ(list->GetCell(talon, PROFILE_COL_CHIP_COUNT)->bCombo, 1);
  EXPECT_EQ(list->GetCell(0, PROFILE_COL_PACKAGE)->bCombo, 0);

  // Rows of 0.0888... of the list's height less one, the header a quarter taller.
  const int rowHeight = static_cast<int>(list->contentsRect().height() * 0.08888888888888889) - 1;
  EXPECT_EQ(list->rowHeight(0), rowHeight);
  EXPECT_EQ(list->GetHeaderCtrl()->GetHeight(), static_cast<int>(rowHeight * 1.25));

  // Another column's header must add nothing. The blank one adds four rows, 26 to 30, and a second
  // double click leaves it at 30.
  DoubleClickHeader(list, PROFILE_COL_BOARD);
  EXPECT_EQ(list->GetItemCount(), 26);
  DoubleClickHeader(list, PROFILE_COL_GENERATE);
  EXPECT_EQ(list->GetItemCount(), 30);
  EXPECT_EQ(list->GetItemText(29, PROFILE_COL_BOARD), "Peridot 1CHIP");
  // Rows added later need the same button as the initial ones.
  EXPECT_EQ(list->GetCell(29, PROFILE_COL_GENERATE)->bButton, 1);
  DoubleClickHeader(list, PROFILE_COL_GENERATE);
  EXPECT_EQ(list->GetItemCount(), 30);
}

TEST_F(DefProfileDlgTest, GenerateBuildsTheRowsPresetWithItsChoices) {
  const int row = RowOf("GarnetEH Talon");
  QComboBox* combo = OpenDropDown(list, row, PROFILE_COL_PACKAGE);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(ItemsOf(combo), (QStringList{"Normal", "AIP", "ECO_QFN"}));
  EXPECT_EQ(combo->currentIndex(), 0);
  // Picks go by index: item 2 is the third entry, "ECO_QFN" here and chip count "3" below.
  PickItem(combo, 2);
  EXPECT_EQ(list->GetItemText(row, PROFILE_COL_PACKAGE), "ECO_QFN");
  combo = OpenDropDown(list, row, PROFILE_COL_CHIP_COUNT);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(ItemsOf(combo), (QStringList{"1", "2", "3", "4"}));
  PickItem(combo, 2);
  EXPECT_EQ(list->GetItemText(row, PROFILE_COL_CHIP_COUNT), "3");

  // The click goes to the cell's position in the list, so the row is brought into view first.
  ShowRow(list, row);
  ClickList(list, CellRect(list, row, PROFILE_COL_GENERATE).center());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(record.CHIPCONFIGINFO.ChipType, 0x200);
  EXPECT_EQ(record.CHIPCONFIGINFO.PackageType, RADAR_PACKAGE_ECO_QFN);
  EXPECT_EQ(record.CHIPCONFIGINFO.ChipCount, 3);
  // Each of the three chosen chips must have received registers, not just the first.
  for (int chip = 0; chip < 3; ++chip)
    EXPECT_GT(record.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip)->GetCount(), 0) << chip;
}

TEST_F(DefProfileDlgTest, EscapeChangesNothing) {
  QComboBox* combo = OpenDropDown(list, RowOf("GarnetD TALON"), PROFILE_COL_CHIP_COUNT);
  ASSERT_NE(combo, nullptr);
  // Changes a choice before leaving, so the test also shows that a pick alone does not reach the
  // record: the chip count stays 1.
  PickItem(combo, 3);
  PressEscape(dlg);
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_EQ(record.CHIPCONFIGINFO.ChipCount, 1);
  // The seeded entry must still be the single one, and the loop below expects every chip's list to
  // be empty as before.
  ASSERT_EQ(record.RegisterInfo.GetFPGAList()->GetCount(), 1);
  EXPECT_EQ(record.RegisterInfo.GetFPGAList()->GetU64(0), 0x1234567800000001ull);
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip)
    EXPECT_EQ(record.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip)->GetCount(), 0);
}

}  // namespace
