// The Signal Setting pane on real widgets, as a child of a window that
// records the messages it receives.
#include "dialvex/regconfig/SignalConfigDlg.h"

#include "dialvex/regconfig/RegPaneDlgTestSupport.h"

#include "dialvex/controls/CheckComboBox.h"

#include "procyra/parameter/RadarGainTable.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>

namespace {

using Message = CFakeRegPaneView::Message;
using SignalConfigDlgTest = CRegPaneHostTest<CSignalConfigDlg>;

// The user opens check list id and clicks its item row.
void ClickCheckItem(CCheckComboBox* list, int row) {
  // Rows count from 0, so row 3 is the entry shown as Rx4.
  list->setFocus();
  list->showPopup();
  QAbstractItemView* items = list->view();
  // visualRect is in viewport coordinates, so the click goes to the viewport and not to the view
  // itself.
  QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualRect(items->model()->index(row, 0)).center());
  list->hidePopup();
  // Lets queued events run before the caller looks at the record.
  QCoreApplication::processEvents();
}

TEST_F(SignalConfigDlgTest, PickingAnSPIClockWritesEveryChipUnderAllAndTellsTheWindow) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  // Two chips, so that a write reaching just the first one would fail the test.
  Chip().ChipCount = 2;
  Open();
  Pick(IDC_SIG_SPI_CLOCK, "10.000");
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[0], 10.0);
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[1], 10.0);
  // The label's megabit is 2^20 bits: at one bit per clock, 10,000,000 / 1,048,576 = 9.54.
  EXPECT_EQ(Item<QLabel>(IDC_SIG_SPI_SPEED)->text(), "SPI speed:9.54Mb/s");
  Settle(2);
  // Comparing the whole vector fixes the order and also rules out additional messages.
  EXPECT_EQ(window.messages,
            (std::vector<Message>{{false, RegSetNote::ClockChanged{}}, {true, RegSetNote::ParamChanged{true}}}));
}

TEST_F(SignalConfigDlgTest, ACommittedFrequencyIsStoredInHertz) {
  Open();
  Type(IDC_SIG_START_FREQ, "24000");
  // The edit works in MHz and the record in Hz: 24000 x 1,000,000 = 2.4e10.
  EXPECT_DOUBLE_EQ(record->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq, 2.4e10);
  Settle(1);
  ASSERT_FALSE(window.messages.empty());
  // Just the first message is pinned; later ones are left open.
  EXPECT_EQ(window.messages[0], (Message{false, RegSetNote::FreqChanged{}}));
}

TEST_F(SignalConfigDlgTest, StepButtonsMoveTheTxRowAndItsSlider) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  const auto type = RadarChipType(Chip().ChipType);
  const auto package = RadarPackageType(Chip().PackageType);
  const int n = GetTxGainConfigCount(type, package);
  // One step down needs a second row to land on.
  ASSERT_GT(n, 1);
  // Row 0 for every transmitter gives the slider a known start. Positions run against the table:
  // position = n - 1 - row, so row 0 sits at the top position.
  for (double& p : Chip().TxPOutdBm[0]) p = GetTxGainConfig(type, package, 0)->POutdBm;
  Open();
  auto* slider = Item<CXSliderCtrl>(IDC_SIG_TX_SLIDER);
  EXPECT_EQ(slider->value(), n - 1);
  QTest::mouseClick(Item<QPushButton>(IDC_SIG_TX_DOWN), Qt::LeftButton);
  QCoreApplication::processEvents();
  // One position lower is one row further into the table: n - 2 corresponds to row 1.
  EXPECT_EQ(slider->value(), n - 2);
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], GetTxGainConfig(type, package, 1)->POutdBm);
  EXPECT_EQ(Item<QLabel>(IDC_SIG_TX_POWER)->text(),
            QString::asprintf("%.1f dBm", GetTxGainConfig(type, package, 1)->POutdBm));
  Settle(1);
  EXPECT_EQ(window.messages.back(), (Message{true, RegSetNote::ParamChanged{true}}));
}

// The arrows move the Tx row as a click does: label, record and the window
// follow, and "+" steps on from where the keys left the thumb.
TEST_F(SignalConfigDlgTest, ArrowKeysOnTheTxSliderChangeThePowerAndPlusStepsOnFromThere) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  const auto type = RadarChipType(Chip().ChipType);
  const auto package = RadarPackageType(Chip().PackageType);
  const int n = GetTxGainConfigCount(type, package);
  // The test ends at position 4, which is row n - 5, so the table needs at least five rows.
  ASSERT_GT(n, 4);
  const auto power = [&](int row) { return GetTxGainConfig(type, package, row)->POutdBm; };
  // The last row maps to position 0, leaving room to move right.
  for (double& p : Chip().TxPOutdBm[0]) p = power(n - 1);
  Open();
  auto* slider = Item<CXSliderCtrl>(IDC_SIG_TX_SLIDER);
  ASSERT_EQ(slider->value(), 0);
  slider->setFocus();
  for (int i = 0; i < 3; ++i) QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(slider->value(), 3);
  // Three keys to the right lead from row n - 1 to row n - 4.
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], power(n - 4));
  EXPECT_EQ(Item<QLabel>(IDC_SIG_TX_POWER)->text(), QString::asprintf("%.1f dBm", power(n - 4)));
  Settle(3);
  // Each key press reports its own change; they are not merged into one.
  EXPECT_EQ(window.Count<RegSetNote::ParamChanged>(), 3);
  QTest::mouseClick(Item<QPushButton>(IDC_SIG_TX_UP), Qt::LeftButton);
  QCoreApplication::processEvents();
  // A step counted from the position before the keys would give 1 here.
  EXPECT_EQ(slider->value(), 4) << "the thumb does not jump back";
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], power(n - 5));
}

// A toggled channel reaches the record, and the gain shown stays that of
// the receiver the user picked before: the pane remembers the pick.
TEST_F(SignalConfigDlgTest, ToggledChannelsReachTheRecordAndKeepThePickedReceiversGain) {
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  // In both masks bit 0 is the first channel, so the test starts with Tx1 and Rx1 on.
  Chip().TxChannelBit[0] = 0b01;
  Chip().RxChannelBit[0] = 0b0001;
  const auto type = RadarChipType(Chip().ChipType);
  const auto package = RadarPackageType(Chip().PackageType);
  ASSERT_GT(GetRxGainConfigCount(type, package), 2);
  const auto gainText = [&](int row) { return QString::asprintf("%.1f dB", GetRxGainConfig(type, package, row)->GaindB); };
  for (double& gain : Chip().RxGaindB[0]) gain = GetRxGainConfig(type, package, 0)->GaindB;
  // Only the second receiver gets a different gain, so the label reveals which receiver is being
  // shown.
  Chip().RxGaindB[0][1] = GetRxGainConfig(type, package, 2)->GaindB;
  Open();
  EXPECT_EQ(Item<QLabel>(IDC_SIG_RX_GAIN)->text(), gainText(0));
  // Rx2 can be picked although its channel bit is off.
  Pick(IDC_SIG_RX_SELECT, "Rx2");
  EXPECT_EQ(Item<QLabel>(IDC_SIG_RX_GAIN)->text(), gainText(2));

  // Drops whatever was recorded so far, so the exact comparison below covers the toggle alone.
  window.messages.clear();
  ClickCheckItem(Item<CCheckComboBox>(IDC_SIG_RX), 3);
  // Row 3 sets bit 3 and leaves bit 0: 0b0001 becomes 0b1001.
  EXPECT_EQ(Chip().RxChannelBit[0], 0b1001);
  EXPECT_EQ(Item<QLabel>(IDC_SIG_RX_GAIN)->text(), gainText(2));
  Settle(1);
  // An Rx toggle sends ParamChanged alone, whereas the Tx toggle below is announced by TxChanged
  // first.
  EXPECT_EQ(window.messages, (std::vector<Message>{{true, RegSetNote::ParamChanged{true}}}));

  window.messages.clear();
  ClickCheckItem(Item<CCheckComboBox>(IDC_SIG_TX), 1);
  EXPECT_EQ(Chip().TxChannelBit[0], 0b11);
  ClickCheckItem(Item<CCheckComboBox>(IDC_SIG_RX), 0);
  // Clicking a checked row clears its bit: 0b1001 becomes 0b1000, and the closed list then names
  // the one channel left.
  EXPECT_EQ(Chip().RxChannelBit[0], 0b1000);
  EXPECT_EQ(Item<CCheckComboBox>(IDC_SIG_RX)->GetWindowText(), "Rx4");
  Settle(3);
  EXPECT_EQ(window.messages[0], (Message{false, RegSetNote::TxChanged{}}));
}

}  // namespace
