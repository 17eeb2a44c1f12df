// The Firmware Setting pane on real widgets, as a child of a window that
// records the messages it receives.
#include "dialvex/regconfig/FirmwareConfigDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"
#include "dialvex/regconfig/RegDlgTestSupport.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiMessages.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace {

const tagUI_DLG_TEMPLATE kWindowTemplate{59101, "Window", "Window", 240, 170, "黑体", 9, 0, nullptr, 0};

// The register window as the pane sees it: its messages, and whether each
// came through the event loop (posted) or at once (sent).
class CRecordingWindow : public CUiDialog {
public:
  CRecordingWindow() : CUiDialog(&kWindowTemplate) {}
  std::vector<CFakeRegPaneView::Message> messages;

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

class FirmwareConfigDlgTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(record.get()); }
  void TearDown() override { delete pane; }
  void Open(int readOnly = 0) {
    window.Create();
    pane = new CFirmwareConfigDlg(readOnly, record.get(), &window);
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
  // The user opens list id and picks the item of text.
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
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record->CHIPCONFIGINFO; }

  CEnglishTexts english;
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  CRecordingWindow window;
  CFirmwareConfigDlg* pane = nullptr;
};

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
  EXPECT_EQ(window.messages, (std::vector<CFakeRegPaneView::Message>{{false, WM_REGSET_SOURCE_CHANGED, 0},
                                                                      {true, WM_REGSET_PARAM_CHANGED, 1}}));
  // A refresh is not the user's: no message.
  window.messages.clear();
  pane->RefreshPane(-1, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(FirmwareConfigDlgTest, TheDelayIsBoundedByTheEditAndTheSubPaneFieldsWaitForStore) {
  Open();
  Type(IDC_FW_START_DELAY, "6000");
  EXPECT_EQ(Item<QLineEdit>(IDC_FW_START_DELAY)->text(), "5000");
  EXPECT_EQ(BalloonCount(Item<CDigitalEdit>(IDC_FW_START_DELAY)), 1);
  EXPECT_EQ(Chip().StartDelayTimeMS, 5000);
  UiProcessUntil([&] { return !window.messages.empty(); });
  EXPECT_EQ(window.messages, (std::vector<CFakeRegPaneView::Message>{{true, WM_REGSET_PARAM_CHANGED, 0}}));

  Type(IDC_FW_TTY_BAUD, "921600");
  Type(IDC_FW_CHIP0_ADDR, "17f");
  EXPECT_NE(record->PERIPHERALDEVICE.Baudrate, 921600);
  pane->StoreControls();
  EXPECT_EQ(record->PERIPHERALDEVICE.Baudrate, 921600);
  EXPECT_EQ(Chip().ChipAddr[0], 0x7F);
}

TEST_F(FirmwareConfigDlgTest, ReadOnlyDisablesEveryControl) {
  Open(1);
  for (int id : {IDC_FW_CHIP0_ADDR, IDC_FW_MCU_WRAPPER, IDC_FW_ADC_RESET, IDC_FW_START_DELAY, IDC_FW_SAMPLE_STEP,
                 IDC_FW_INTERFACE, IDC_FW_SOURCE, IDC_FW_TTY_PORT, IDC_FW_ETH_ADDR, IDC_FW_USB_VID})
    EXPECT_FALSE(Item<QWidget>(id)->isEnabled()) << id;
}

}  // namespace
