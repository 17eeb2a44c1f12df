// The Firmware Setting pane on real widgets, as a child of a window that
// records the messages it receives.
#include "dialvex/regconfig/FirmwareConfigDlg.h"

#include "dialvex/regconfig/RegPaneDlgTestSupport.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"

#include <QCheckBox>
#include <QWidget>

namespace {

using FirmwareConfigDlgTest = CRegPaneHostTest<CFirmwareConfigDlg>;

// The record and the widgets change within the pick itself, so they are checked at once. The notes
// arrive through the event loop and need the wait further down.
TEST_F(FirmwareConfigDlgTest, PickingASourceWritesTheRecordShowsItsSubPaneAndTellsTheWindow) {
  Chip().SourceType = RADAR_SOURCE_SERIAL;
  Open();
  EXPECT_TRUE(Item<QWidget>(IDD_FW_TTY)->isVisible());
  EXPECT_FALSE(Item<QWidget>(IDD_FW_ETH)->isVisible());
  Pick(IDC_FW_SOURCE, "Talon4");
  EXPECT_EQ(Chip().SourceType, RADAR_SOURCE_TALON4);
  EXPECT_TRUE(Item<QWidget>(IDD_FW_ETH)->isVisible());
  EXPECT_FALSE(Item<QWidget>(IDD_FW_TTY)->isVisible());
  EXPECT_EQ(Item<QLineEdit>(IDC_FW_SAMPLE_STEP)->text(), "1");
  EXPECT_FALSE(Item<QLineEdit>(IDC_FW_SAMPLE_STEP)->isEnabled());
  UiProcessUntil([&] { return window.messages.size() >= 2; });
  EXPECT_EQ(window.messages, (std::vector<CFakeRegPaneView::Message>{{false, RegSetNote::SourceChanged{}},
                                                                      {true, RegSetNote::ParamChanged{true}}}));
  // A refresh is not the user's: no message.
  window.messages.clear();
  pane->RefreshPane(-1, 0, 0);
  // Gives a wrongly posted note the chance to arrive before the list is checked for being empty.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.messages.empty());
}

// A click reaches the controller with the box's new state: the wrapping
// at once, the ADC reset by the store.
TEST_F(FirmwareConfigDlgTest, ClickedBoxesReachTheRecord) {
  // A Garnet chip, because the ADC-reset box is hidden for other types such as Quartz B and could
  // not be clicked.
  Chip().ChipType = RADAR_CHIP_GARNET_E;
  Chip().SourceType = RADAR_SOURCE_SERIAL;
  Chip().MCUDataWrapper = 0;
  Chip().EnableHWAdcReset = 0;
  Open();
  ASSERT_TRUE(Item<QCheckBox>(IDC_FW_ADC_RESET)->isVisible());
  QTest::mouseClick(Item<QCheckBox>(IDC_FW_MCU_WRAPPER), Qt::LeftButton);
  EXPECT_EQ(Chip().MCUDataWrapper, 1);
  QTest::mouseClick(Item<QCheckBox>(IDC_FW_ADC_RESET), Qt::LeftButton);
  EXPECT_EQ(Chip().EnableHWAdcReset, 0) << "the store writes it";
  pane->StoreControls();
  EXPECT_EQ(Chip().EnableHWAdcReset, 1);
  QTest::mouseClick(Item<QCheckBox>(IDC_FW_MCU_WRAPPER), Qt::LeftButton);
  EXPECT_EQ(Chip().MCUDataWrapper, 0);
  Settle(2);
  // Both notes come from the two wrapping clicks. The ADC-reset click and the store add none.
  EXPECT_EQ(window.messages, (std::vector<CFakeRegPaneView::Message>(2, {true, RegSetNote::ParamChanged{false}})));
}

TEST_F(FirmwareConfigDlgTest, TheDelayIsBoundedByTheEditAndTheSubPaneFieldsWaitForStore) {
  Open();
  // 6000 is above the limit of 5000. The edit corrects it first, so the record gets 5000 and the
  // window a single note.
  Type(IDC_FW_START_DELAY, "6000");
  EXPECT_EQ(Item<QLineEdit>(IDC_FW_START_DELAY)->text(), "5000");
  EXPECT_EQ(BalloonCount(Item<CDigitalEdit>(IDC_FW_START_DELAY)), 1);
  EXPECT_EQ(Chip().StartDelayTimeMS, 5000);
  UiProcessUntil([&] { return !window.messages.empty(); });
  EXPECT_EQ(window.messages, (std::vector<CFakeRegPaneView::Message>{{true, RegSetNote::ParamChanged{false}}}));

  Type(IDC_FW_TTY_BAUD, "921600");
  Type(IDC_FW_CHIP0_ADDR, "17f");
  // The typed rate is held by the controller until the store. The address follows the same path,
  // and 0x17F is stored as 0x7F.
  EXPECT_NE(record->PERIPHERALDEVICE.Baudrate, 921600);
  pane->StoreControls();
  EXPECT_EQ(record->PERIPHERALDEVICE.Baudrate, 921600);
  EXPECT_EQ(Chip().ChipAddr[0], 0x7F);
}

TEST_F(FirmwareConfigDlgTest, TextTypedAndNeverLeftIsStoredAndARefreshShowsTheRecordAgain) {
  Open();
  QLineEdit* baud = Item<QLineEdit>(IDC_FW_TTY_BAUD);
  baud->setFocus();
  baud->selectAll();
  QTest::keyClicks(baud, "57600");
  // The test rests on the edit keeping the focus: the store has to take the text without the edit
  // being left.
  ASSERT_TRUE(baud->hasFocus());
  pane->StoreControls();
  EXPECT_EQ(record->PERIPHERALDEVICE.Baudrate, 57600);

  // Makes the text 576001. The refresh has to replace both the shown text and the value the
  // controller holds, or the next store would write the abandoned one.
  QTest::keyClicks(baud, "1");
  pane->RefreshPane(-1, 0, 0);
  EXPECT_EQ(baud->text(), "57600");
  pane->StoreControls();
  EXPECT_EQ(record->PERIPHERALDEVICE.Baudrate, 57600) << "the refresh's text, not the one it replaced";
}

// The list takes in a field from each of the three sub-panes, as hidden ones have to be disabled
// too.
TEST_F(FirmwareConfigDlgTest, ReadOnlyDisablesEveryControl) {
  Open(1);
  for (int id : {IDC_FW_CHIP0_ADDR, IDC_FW_MCU_WRAPPER, IDC_FW_ADC_RESET, IDC_FW_START_DELAY, IDC_FW_SAMPLE_STEP,
                 IDC_FW_INTERFACE, IDC_FW_SOURCE, IDC_FW_TTY_PORT, IDC_FW_ETH_ADDR, IDC_FW_USB_VID})
    EXPECT_FALSE(Item<QWidget>(id)->isEnabled()) << id;
}

}  // namespace
