/*
 * Runs the dialog on a record with two front-ends and checks the path from control to model to
 * screen, and from OK or Cancel to the record. Most tests begin with Reset, which gives known
 * register contents to compare with. Choices are made through the real widgets, while cell edits
 * call the list callbacks directly. The last two tests look at the record after the dialog has
 * closed.
 */
#include "dialvex/regconfig/TourmalineSettingDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/TourmalineAdvSettingDlg.h"

#include "procyra/parameter/TourmalineTable.h"
#include "ui/UiSysColors.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

class TourmalineSettingDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(record.get());
    // Set before the dialog is created, because the chip combo is filled once, during
    // initialisation.
    record->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
    record->TOURMALINE_CONFIG_INFO.TourmalineCount = 2;
    gains = TourmalineTable_GetGainValueTable(gainCount);
    phases = TourmalineTable_GetPhaseValueTable(phaseCount);
    dlg = std::make_unique<CTourmalineSettingDlg>(record.get(), gains, gainCount, phases, phaseCount, nullptr);
    ASSERT_EQ(dlg->Create(), 1);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    list = dynamic_cast<CXListCtrl*>(dlg->GetDlgItem(IDC_TM_LIST));
    ASSERT_NE(list, nullptr);
  }
  void Click(int id) { qobject_cast<QPushButton*>(dlg->GetDlgItem(id))->click(); }
  // setCurrentIndex alone does not emit activated, the signal the dialog listens to, so the helper
  // emits it as a user's choice would.
  void Pick(int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(dlg->GetDlgItem(id));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Both conditions are needed: crText is red on ordinary cells too, where bDefaultTextColor is 1.
  bool Red(int row, int col) {
    const tagXLISTCTRL_CELL* cell = list->GetCell(row, col);
    return cell && !cell->bDefaultTextColor && cell->crText == RGB(255, 0, 0);
  }
  QCheckBox* Box(int id) { return qobject_cast<QCheckBox*>(dlg->GetDlgItem(id)); }
  tagTOURMALINE_CHIP_INFO& FrontEnd(int fe) { return record->TOURMALINE_CONFIG_INFO.TourmalineInfo[fe]; }

  // Declared ahead of dlg so that it is destroyed later; the dialog works on this record by
  // pointer.
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  const double* gains = nullptr;
  int gainCount = 0;
  const double* phases = nullptr;
  int phaseCount = 0;
  std::unique_ptr<CTourmalineSettingDlg> dlg;
  CXListCtrl* list = nullptr;
};

TEST_F(TourmalineSettingDlgTest, ListsEighteenRegistersPerChannelAndResetShowsTheDefaults) {
  ASSERT_EQ(list->GetColumnCount(), 5);
  EXPECT_EQ(list->GetRowModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "RegAddr");
  EXPECT_EQ(list->GetRowModel()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Chan3");
  ASSERT_EQ(list->GetItemCount(), 18);
  EXPECT_EQ(list->GetItemText(17, 0), "18");
  EXPECT_EQ(qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_TM_CHIP))->itemText(1), "Tourmaline1");
  Click(IDC_TM_RESET);
  EXPECT_EQ(qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_TM_GAIN))->currentText(), "21.18");
  EXPECT_TRUE(Box(IDC_TM_ROTATION)->isChecked());
  EXPECT_EQ(dlg->GetDlgItemText(IDC_TM_REGISTER1 + 2), "0102");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_TM_REGISTER1 + 3), "0408");
  Pick(IDC_TM_CHIP, 1);
  // The default of the fourth global register depends on the front-end: 0408 on the first, 4080 on
  // the second.
  EXPECT_EQ(dlg->GetDlgItemText(IDC_TM_REGISTER1 + 3), "4080");
  Box(IDC_TM_TX1_EN + 1)->click();
  // Switching off Tx2 on the second front-end takes 4000 out of 4080 and leaves the 0080 part.
  EXPECT_EQ(dlg->GetDlgItemText(IDC_TM_REGISTER1 + 3), "0080");
  // Column 2 is channel 1, the one behind Tx2-En, because column 0 holds the addresses.
  EXPECT_TRUE(Red(gEnableRegisterIndex[0], 2));
}

TEST_F(TourmalineSettingDlgTest, GainOfChannel2ShowsItsRegistersInRed) {
  Click(IDC_TM_RESET);
  // The channel has to be picked first, since the gain combo acts on the current channel. Channel
  // 2 is list column 3.
  Pick(IDC_TM_CHANNEL, 2);
  Pick(IDC_TM_GAIN, 1);
  EXPECT_EQ(list->GetItemText(6, 3), "0040");
  EXPECT_EQ(list->GetItemText(8, 3), "0010");
  EXPECT_EQ(list->GetItemText(10, 3), "0E80");
  EXPECT_EQ(list->GetItemText(11, 3), "8016");
  for (int row : {6, 8, 10, 11}) EXPECT_TRUE(Red(row, 3)) << row;
  // The same register of channel 0, and a register of channel 2 that the gain does not touch, must
  // keep the default colour.
  EXPECT_FALSE(Red(6, 1));
  EXPECT_FALSE(Red(4, 3));
}

TEST_F(TourmalineSettingDlgTest, ARegisterTextThatIsNoHexIsRefusedWithThePrompt) {
  // While the scope lives, the chooser records message boxes, so the refusal can be examined
  // without anyone pressing OK.
  CUiTestChooser chooser;
  CUiTestChooserScope scope(&chooser);
  Click(IDC_TM_RESET);
  QString text = "12G4";
  EXPECT_EQ(dlg->CanXListCtrlEditCell(0, 0, 0), 0);
  EXPECT_EQ(dlg->CanXListCtrlEditCell(0, 0, 1), 1);
  // The G makes the text no hexadecimal number, so the edit is refused with 0.
  EXPECT_EQ(dlg->OnXListCtrlEditText(0, 0, 1, text), 0);
  ASSERT_EQ(chooser.questions.size(), 1u);
  EXPECT_EQ(chooser.questions[0].text, "请输入16进制(0~9, A~F, a~f)值");
  EXPECT_EQ(chooser.questions[0].caption, "提示");
  EXPECT_EQ(chooser.questions[0].type, MB_OK | MB_ICONINFORMATION);
  text = "00ff";
  EXPECT_EQ(dlg->OnXListCtrlEditText(0, 0, 1, text), 1);
  EXPECT_EQ(text, "00FF");
  // This register of channel 0 carries its enable, and 00FF leaves it off, so Tx1-En must lose its
  // tick without a click.
  EXPECT_FALSE(Box(IDC_TM_TX1_EN)->isChecked());
  // Still the one earlier message: an accepted text asks nothing.
  EXPECT_EQ(chooser.questions.size(), 1u);
  // The in-place editor takes hexadecimal digits.
  auto* editor = dynamic_cast<CDigitalEdit*>(dlg->CreateXListCtrlEdit(0));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetHexEntry(), 1);
  EXPECT_EQ(editor->GetConsumeUnchangedFocusLoss(), 0);
  // The editor was never given to a list, so the test has to free it.
  delete editor;
}

TEST_F(TourmalineSettingDlgTest, CancelDropsTheWorkingCopyButKeepsTheAdvancedSteps) {
  // A value that Reset replaces in the working copy, so that any leak into the record would show
  // after Cancel.
  FrontEnd(0).GlobalRegister[2] = 0x1234;
  Click(IDC_TM_RESET);
  // The advanced dialog runs modally: add a step there and press OK.
  QTimer::singleShot(0, [] {
    // Runs from the event loop of the modal dialog, which is why it was scheduled before Advanced
    // is clicked; that click returns only when the inner dialog has closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* advanced = dynamic_cast<CTourmalineAdvSettingDlg*>(w);
      if (!advanced || !advanced->isVisible()) continue;
      qobject_cast<QPushButton*>(advanced->GetDlgItem(IDC_TMADV_ADD))->click();
      qobject_cast<QPushButton*>(advanced->GetDlgItem(IDC_TMADV_OK))->click();
    }
  });
  Click(IDC_TM_ADVANCED);
  // One added step is four values, already in the record while the outer dialog is still open.
  EXPECT_EQ(FrontEnd(0).PhaseShift.GetCount(), 4);
  Click(IDC_TM_CANCEL);
  EXPECT_EQ(dlg->result(), IDCANCEL);
  EXPECT_EQ(FrontEnd(0).GlobalRegister[2], 0x1234);
  EXPECT_EQ(FrontEnd(0).PhaseShift.GetCount(), 4);
}

TEST_F(TourmalineSettingDlgTest, OkWritesTheFrontEnds) {
  Click(IDC_TM_RESET);
  Click(IDC_TM_OK);
  EXPECT_EQ(dlg->result(), IDOK);
  EXPECT_EQ(FrontEnd(0).GlobalRegister[3], 0x0408);
  // OK stores both front-ends, including the second, which was never selected in this test.
  EXPECT_EQ(FrontEnd(1).GlobalRegister[3], 0x4080);
  EXPECT_EQ(FrontEnd(1).TxRotation, 1);
}

}  // namespace
