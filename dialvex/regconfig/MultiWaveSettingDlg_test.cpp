/*
 * Drives the real dialog through its buttons, edits and list drop-downs, then checks the cells
 * shown and the record behind them. A test adjusts the fixture's record if needed, calls Open,
 * which builds and shows a dialog on it, and acts on that dialog. Opening a second time starts
 * again from what the record then holds.
 */
#include "dialvex/regconfig/MultiWaveSettingDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"
#include "dialvex/regconfig/RegDlgTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollBar>

#include <memory>

namespace {

class MultiWaveSettingDlgTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
    record.CHIPCONFIGINFO.ChipCount = 2;
    // Masks 3 and 1 turn on TX 0 and 1 of the first chip and TX 0 of the second, so the list has
    // three rows: row 1 is chip 0 TX 1 and row 2 is chip 1 TX 0.
    record.CHIPCONFIGINFO.TxChannelBit[0] = 3;
    record.CHIPCONFIGINFO.TxChannelBit[1] = 1;
    record.MULTI_WAVE_INFO.WaveCount = 1;
  }
  CMultiWaveSettingDlg& Open() {
    dlg = std::make_unique<CMultiWaveSettingDlg>(nullptr, &record);
    ShowActive(*dlg);
    list = dlg->GetList();
    return *dlg;
  }
  void Click(int id) { Item<QAbstractButton>(*dlg, id)->click(); }

  // Declared before dlg so that it is destroyed after it, as the dialog's model keeps a pointer to
  // it.
  tagRADARPARAMETER record;
  std::unique_ptr<CMultiWaveSettingDlg> dlg;
  CXListCtrl* list = nullptr;
};

TEST_F(MultiWaveSettingDlgTest, ARowPerActiveTxChannelWithTheWavesOfTheCount) {
  Open();
  EXPECT_EQ(dlg->windowTitle(), "Multi-Wave Setting");
  ASSERT_EQ(list->GetItemCount(), 3);
  const char* expected[3][3] = {{"Chip_0", "Tx_0", "Wave_A"}, {"Chip_0", "Tx_1", "Wave_A"}, {"Chip_1", "Tx_0", "Wave_A"}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(list->GetItemText(row, col), expected[row][col]) << row << "," << col;
  EXPECT_EQ(list->GetHeaderCtrl()->GetHeight(), list->rowHeight(0));
  // Four visible rows and the header make five parts.
  EXPECT_EQ(list->rowHeight(0), list->contentsRect().height() / 5 - 1);
  EXPECT_TRUE(Item<QAbstractButton>(*dlg, IDC_WAVE_A)->isChecked());
  EXPECT_FALSE(dlg->GetDlgItem(IDC_WAVE_A)->isEnabled());
  EXPECT_FALSE(Item<QAbstractButton>(*dlg, IDC_WAVE_B)->isChecked());

  QComboBox* combo = OpenDropDown(list, 1, MULTI_WAVE_COL_WAVE);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(ItemsOf(combo), QStringList{"Wave_A"});
  PickItem(combo, 0);

  Click(IDC_WAVE_B);
  // Opened again after the tick, because the items are made for each drop-down from the current
  // wave count.
  combo = OpenDropDown(list, 1, MULTI_WAVE_COL_WAVE);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(ItemsOf(combo), (QStringList{"Wave_A", "Wave_B"}));
  PickItem(combo, 1);
  EXPECT_EQ(list->GetItemText(1, MULTI_WAVE_COL_WAVE), "Wave_B");
  Click(IDC_WAVE_C);
  combo = OpenDropDown(list, 2, MULTI_WAVE_COL_WAVE);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(ItemsOf(combo), (QStringList{"Wave_A", "Wave_B", "Wave_C"}));
  PickItem(combo, 2);
  // B cleared with C ticked: two waves; the channel on the third goes back to A.
  Click(IDC_WAVE_B);
  // Row 2 held index 2, which is no longer below the count of 2, while row 1 held index 1 and
  // stays.
  EXPECT_EQ(list->GetItemText(2, MULTI_WAVE_COL_WAVE), "Wave_A");
  EXPECT_EQ(list->GetItemText(1, MULTI_WAVE_COL_WAVE), "Wave_B");
}

TEST_F(MultiWaveSettingDlgTest, CancelLeavesTheRecordAndOkStoresTheChoices) {
  Open();
  Click(IDC_WAVE_B);
  QComboBox* combo = OpenDropDown(list, 2, MULTI_WAVE_COL_WAVE);
  ASSERT_NE(combo, nullptr);
  PickItem(combo, 1);
  Click(IDCANCEL);
  EXPECT_EQ(dlg->result(), IDCANCEL);
  // The tick and the pick went into the model's copy, which Cancel drops without Save.
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveCount, 1);
  EXPECT_EQ(record.MULTI_WAVE_INFO.TxWaveSelect[1][0], 0);

  Open();
  Click(IDC_WAVE_C);
  dlg->SetDlgItemText(IDC_WAVE_C_IDLE, "24500");
  dlg->SetDlgItemText(IDC_WAVE_C_TOP, "24600");
  combo = OpenDropDown(list, 2, MULTI_WAVE_COL_WAVE);
  ASSERT_NE(combo, nullptr);
  PickItem(combo, 1);
  Click(IDC_WAVE_COMBINE_0 + 2);
  Click(IDOK);
  EXPECT_EQ(dlg->result(), IDOK);
  const tagRADAR_MULTI_WAVE_INFO& m = record.MULTI_WAVE_INFO;
  EXPECT_EQ(m.WaveCount, 2);
  // With B clear, C's texts go to slot 1: 24500 MHz times 1e6 is 2.45e10.
  EXPECT_DOUBLE_EQ(m.WaveInfo[1].IdleFreq, 2.45e10);
  EXPECT_DOUBLE_EQ(m.WaveInfo[1].TopFreq, 2.46e10);
  EXPECT_EQ(m.TxWaveSelect[1][0], 1);
  EXPECT_EQ(m.WaveCombineMode, 2);
}

TEST_F(MultiWaveSettingDlgTest, FrequencyOutsideTheSuggestionWarnsAndIsStored) {
  Open();
  auto* idle = Item<CDigitalEdit>(*dlg, IDC_WAVE_A_IDLE);
  ASSERT_NE(idle, nullptr);
  TypeInto(*dlg, IDC_WAVE_A_IDLE, "26000");
  // The balloon is looked for after the focus has left the edit.
  Item<QWidget>(*dlg, IDC_WAVE_A_TOP)->setFocus();
  EXPECT_EQ(idle->text(), "26000");
  ASSERT_EQ(BalloonCount(idle), 1);
  EXPECT_EQ(BalloonMessage(idle).iconKind, TTI_WARNING);
  EXPECT_EQ(BalloonMessage(idle).text, "MaxValue Suggest <= 25100");
  Click(IDOK);
  EXPECT_DOUBLE_EQ(record.MULTI_WAVE_INFO.WaveInfo[0].IdleFreq, 2.6e10);
}

TEST_F(MultiWaveSettingDlgTest, ScrollBarAboveFourActiveChannels) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  // Three channels and two make five rows, one more than fit; with mask 0x1 on the second chip
  // four are left and the bar goes.
  record.CHIPCONFIGINFO.TxChannelBit[0] = 0x7;
  record.CHIPCONFIGINFO.TxChannelBit[1] = 0x3;
  Open();
  EXPECT_EQ(list->GetItemCount(), 5);
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  record.CHIPCONFIGINFO.TxChannelBit[1] = 0x1;
  Open();
  EXPECT_EQ(list->GetItemCount(), 4);
  EXPECT_FALSE(list->verticalScrollBar()->isVisible());
}

}  // namespace
