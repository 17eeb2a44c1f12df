/*
 * Drives the real dialog over a freshly initialised record and checks three things: what the list
 * shows, what OK stores and what Cancel leaves alone. The fixture stores one step and turns the
 * switch on before creating the dialog, because the dialog copies the record while it initialises.
 * The tests then press its buttons and compare list texts with the values in the record.
 */
#include "dialvex/regconfig/TourmalineAdvSettingDlg.h"

#include "dialvex/regconfig/RegDlgTestSupport.h"

#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/TourmalineTable.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class TourmalineAdvSettingDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(record.get());
    // Four values make exactly one step, one phase for each channel.
    for (double v : {10.0, 20.0, 30.0, 45.0}) FrontEnd().PhaseShift.AddU64(RadarParameter_PhaseShiftItem(v));
    FrontEnd().PhaseShiftEnable = 1;
    phases = TourmalineTable_GetPhaseValueTable(phaseCount);
    dlg = std::make_unique<CTourmalineAdvSettingDlg>(&FrontEnd(), phases, phaseCount, nullptr);
    ASSERT_EQ(dlg->Create(), 1);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    list = dynamic_cast<CXListCtrl*>(dlg->GetDlgItem(IDC_TMADV_LIST));
    ASSERT_NE(list, nullptr);
  }
  tagTOURMALINE_CHIP_INFO& FrontEnd() { return record->TOURMALINE_CONFIG_INFO.TourmalineInfo[0]; }
  void Click(int id) { qobject_cast<QPushButton*>(dlg->GetDlgItem(id))->click(); }
  QStringList Row(int row) const {
    QStringList texts;
    for (int col = 0; col < list->GetColumnCount(); ++col) texts << list->GetItemText(row, col);
    return texts;
  }
  int StoredCount() { return FrontEnd().PhaseShift.GetCount(); }

  // The record is declared before dlg and so destroyed after it; the dialog's model keeps a
  // pointer into the record.
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  const double* phases = nullptr;
  int phaseCount = 0;
  std::unique_ptr<CTourmalineAdvSettingDlg> dlg;
  CXListCtrl* list = nullptr;
};

TEST_F(TourmalineAdvSettingDlgTest, ListsStepsAsDropDownCellsUnderChannelColumns) {
  ASSERT_EQ(list->GetColumnCount(), 4);
  EXPECT_EQ(list->GetRowModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Chan3");
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(Row(0), (QStringList{"10.00", "20.00", "30.00", "45.00"}));
  EXPECT_EQ(list->GetCell(0, 3)->bCombo, 1);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg->GetDlgItem(IDC_TMADV_ENABLE))->isChecked());
}

TEST_F(TourmalineAdvSettingDlgTest, DropDownOpensOnTheNearestPhaseAndTheChoiceIsStoredOnOk) {
  QComboBox* combo = OpenDropDown(list, 0, 3);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 64);
  // The cell shows 45.00, which is not the text of the nearest table entry; the combo opens on
  // 47.41.
  EXPECT_EQ(combo->currentText(), "47.41");
  PickItem(combo, 0);
  EXPECT_EQ(list->GetItemText(0, 3), "-56.27");
  Click(IDC_TMADV_ADD);
  // 1.62 is the table phase nearest to 0 degrees, which a new step gets in each channel.
  EXPECT_EQ(Row(1), (QStringList{"1.62", "1.62", "1.62", "1.62"}));
  qobject_cast<QCheckBox*>(dlg->GetDlgItem(IDC_TMADV_ENABLE))->setChecked(false);
  Click(IDC_TMADV_OK);
  EXPECT_EQ(dlg->result(), IDOK);
  // Two steps of four channels give 8 values. Index 3 is channel 3 of the first step, index 7 is
  // channel 3 of the added one.
  ASSERT_EQ(StoredCount(), 8);
  EXPECT_DOUBLE_EQ(RadarParameter_PhaseShiftValue(FrontEnd().PhaseShift.GetU64(3)), -56.27);
  EXPECT_DOUBLE_EQ(RadarParameter_PhaseShiftValue(FrontEnd().PhaseShift.GetU64(7)), 1.62);
  EXPECT_EQ(FrontEnd().PhaseShiftEnable, 0);
}

TEST_F(TourmalineAdvSettingDlgTest, DelTakesTheSelectedRowOnlyAndCancelWritesNothing) {
  Click(IDC_TMADV_ADD);
  // No row is selected yet, so this Del must leave both rows in place.
  Click(IDC_TMADV_DEL);
  EXPECT_EQ(list->GetItemCount(), 2);
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  Click(IDC_TMADV_DEL);
  ASSERT_EQ(list->GetItemCount(), 1);
  // The stored step was row 0; the added one has moved up into its place.
  EXPECT_EQ(Row(0), (QStringList{"1.62", "1.62", "1.62", "1.62"}));
  Click(IDC_TMADV_DEL_ALL);
  EXPECT_EQ(list->GetItemCount(), 0);
  Click(IDC_TMADV_CANCEL);
  EXPECT_EQ(dlg->result(), IDCANCEL);
  // The list is empty by now, yet the record still holds the four values of its one step.
  EXPECT_EQ(StoredCount(), 4);
  EXPECT_EQ(FrontEnd().PhaseShiftEnable, 1);
}

}  // namespace
