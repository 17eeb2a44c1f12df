// The Signal Setting pane on real widgets, as a child of a window that
// records the messages it receives.
#include "dialvex/regconfig/SignalConfigDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/RegDlgTestSupport.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"

#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarParameter.h"
#include "ui/UiMessages.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

namespace {

using Message = CFakeRegPaneView::Message;

const tagUI_DLG_TEMPLATE kWindowTemplate{59102, "Window", "Window", 244, 212, "黑体", 9, 0, nullptr, 0};

class CRecordingWindow : public CUiDialog {
public:
  CRecordingWindow() : CUiDialog(&kWindowTemplate) {}
  std::vector<Message> messages;

protected:
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override {
    if (msg < WM_REGSET_PARAM_CHANGED || msg > WM_REGSET_REFRESH_PANES) return CUiDialog::OnMessage(msg, wParam, lParam);
    messages.push_back({m_fromLoop, msg, wParam});
    return 1;
  }
  bool event(QEvent* e) override {
    m_fromLoop = UiMessageFromEvent(e) != nullptr;
    const bool handled = CUiDialog::event(e);
    m_fromLoop = false;
    return handled;
  }

private:
  bool m_fromLoop = false;
};

class SignalConfigDlgTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(record.get()); }
  void TearDown() override { delete pane; }
  void Open() {
    window.Create();
    pane = new CSignalConfigDlg(0, record.get(), &window);
    pane->setParent(&window, Qt::Widget);
    pane->Create();
    pane->show();
    window.show();
    QApplication::setActiveWindow(&window);
    pane->RefreshPane(-1, 0, 0);
    QCoreApplication::processEvents();
    window.messages.clear();
  }
  template <typename T>
  T* Item(int id) {
    return pane->findChild<T*>(QString::number(id));
  }
  void Pick(int id, const QString& text) {
    QComboBox* combo = Item<QComboBox>(id);
    combo->setFocus();
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->showPopup();
    PickItem(combo, index);
    QCoreApplication::processEvents();
  }
  void Type(int id, const QString& text) {
    QLineEdit* edit = Item<QLineEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }
  void Settle(size_t count) {
    UiProcessUntil([&] { return window.messages.size() >= count; });
  }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record->CHIPCONFIGINFO; }

  CEnglishTexts english;
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  CRecordingWindow window;
  CSignalConfigDlg* pane = nullptr;
};

TEST_F(SignalConfigDlgTest, PickingAnSPIClockWritesEveryChipUnderAllAndTellsTheWindow) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  Chip().ChipCount = 2;
  Open();
  Pick(IDC_SIG_SPI_CLOCK, "10.000");
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[0], 10.0);
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[1], 10.0);
  EXPECT_EQ(Item<QLabel>(IDC_SIG_SPI_SPEED)->text(), "SPI speed:9.54Mb/s");
  Settle(2);
  EXPECT_EQ(window.messages,
            (std::vector<Message>{{false, WM_REGSET_CLOCK_CHANGED, 0}, {true, WM_REGSET_PARAM_CHANGED, 1}}));
}

TEST_F(SignalConfigDlgTest, ACommittedFrequencyIsStoredInHertz) {
  Open();
  Type(IDC_SIG_START_FREQ, "24000");
  EXPECT_DOUBLE_EQ(record->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq, 2.4e10);
  Settle(1);
  ASSERT_FALSE(window.messages.empty());
  EXPECT_EQ(window.messages[0], (Message{false, WM_REGSET_FREQ_CHANGED, 0}));
}

TEST_F(SignalConfigDlgTest, StepButtonsMoveTheTxRowAndItsSlider) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  const auto type = RadarChipType(Chip().ChipType);
  const auto package = RadarPackageType(Chip().PackageType);
  const int n = GetTxGainConfigCount(type, package);
  ASSERT_GT(n, 1);
  for (double& p : Chip().TxPOutdBm[0]) p = GetTxGainConfig(type, package, 0)->POutdBm;
  Open();
  auto* slider = Item<CXSliderCtrl>(IDC_SIG_TX_SLIDER);
  EXPECT_EQ(slider->value(), n - 1);
  QTest::mouseClick(Item<QPushButton>(IDC_SIG_TX_DOWN), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(slider->value(), n - 2);
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], GetTxGainConfig(type, package, 1)->POutdBm);
  EXPECT_EQ(Item<QLabel>(IDC_SIG_TX_POWER)->text(),
            QString::asprintf("%.1f dBm", GetTxGainConfig(type, package, 1)->POutdBm));
  Settle(1);
  EXPECT_EQ(window.messages.back(), (Message{true, WM_REGSET_PARAM_CHANGED, 1}));
}

}  // namespace
