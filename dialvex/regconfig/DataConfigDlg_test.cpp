// The Data Output pane on real widgets, as a child of a window that
// records the messages it receives: typing, picking and what reaches the
// window.
#include "dialvex/regconfig/DataConfigDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"
#include "dialvex/regconfig/RegPaneDlgTestSupport.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

using CRecordingWindow = CRegPaneHostWindow;

// Tests first change the default record from SetUp, then call Open to load it into the pane, and
// then act as the user would.
class DataConfigDlgTest : public testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(&record); }
  void Open(int readOnly = 0) {
    window.Create();
    pane = new CDataConfigDlg(readOnly, &record, &window);
    // Qt::Widget makes the pane an embedded child instead of a window of its own. Changing the
    // parent hides a widget in Qt, so show has to follow.
    pane->setParent(&window, Qt::Widget);
    pane->Create();
    pane->show();
    window.show();
    // Typing and the Tab that commits it rely on keyboard focus, which needs an active window.
    QApplication::setActiveWindow(&window);
    // All chips, wave 0, and no check of the loaded values against their bounds.
    pane->RefreshPane(-1, 0, 0);
    Settle();
    // Settle has delivered the notes posted while loading, so dropping them here leaves each test
    // with only those it caused.
    window.messages.clear();
  }
  void Settle() { QCoreApplication::processEvents(); }
  // Null for the raw size and 2DFFT size, whose edit sits inside a combo box; reach those through
  // GetEdit.
  CDigitalEdit* Edit(int id) { return dynamic_cast<CDigitalEdit*>(pane->GetDlgItem(id)); }
  QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(pane->GetDlgItem(id)); }
  // Types text into edit id and leaves it with Tab.
  void Type(int id, const QString& text) {
    CDigitalEdit* edit = Edit(id);
    edit->setFocus();
    // Selecting the old text makes the typed keys replace it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
  }

  // Declared before the window, so it is destroyed after the window and the pane in it, which
  // keeps a pointer to this record.
  tagRADARPARAMETER record;
  CRecordingWindow window;
  CDataConfigDlg* pane = nullptr;  // a child of the window
};

// One typed value spreads: 40 chirps also become the 1DFFT row count and the 2DFFT size, both
// shown at once.
TEST_F(DataConfigDlgTest, ShowsTheRecordAndStoresATypedChirpCount) {
  Open();
  EXPECT_EQ(Edit(IDC_DATA_T0)->text(), "20");
  EXPECT_EQ(Edit(IDC_DATA_CHIRPS)->text(), "32");
  EXPECT_EQ(Combo(IDC_DATA_DSP_INTERFACE)->currentText(), "dsp_spi");
  EXPECT_EQ(Combo(IDC_DATA_TYPE)->currentText(), "1dfft");
  EXPECT_EQ(Combo(IDC_DATA_RAW_SIZE)->currentText(), "256");
  EXPECT_EQ(Combo(IDC_DATA_2DFFT_SIZE)->currentText(), "32");

  Type(IDC_DATA_CHIRPS, "40");
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 40);
  EXPECT_EQ(Edit(IDC_DATA_1DFFT_ROWS)->text(), "40");
  EXPECT_EQ(Combo(IDC_DATA_2DFFT_SIZE)->currentText(), "40");
  // One note covers the edit and the fields that followed it.
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].note, tagREGSET_NOTE(RegSetNote::ParamChanged{true}));
  EXPECT_TRUE(window.messages[0].posted);
}

// The minimum here is 20, so 10 is raised to it; both the control and the record end at 20, and
// the balloon names both numbers.
TEST_F(DataConfigDlgTest, TheEditWritesAViolatedBoundBack) {
  Open();
  Type(IDC_DATA_T0, "10");
  EXPECT_EQ(Edit(IDC_DATA_T0)->text(), "20");
  ASSERT_EQ(BalloonCount(Edit(IDC_DATA_T0)), 1);
  EXPECT_EQ(BalloonMessage(Edit(IDC_DATA_T0)).text, "Min chirp start_time Must >= 20\n10 raised to 20");
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0].ChirpStartTimeUS, 20.0);
}

// Bits 0x3 give 2 Tx channels, and with 2 waves the count must be a multiple of 4. The starting 24
// fits; 30 does not and becomes 32, in both waves. A single balloon and a single note show that
// the corrected text, written under the guard, did not come back as a second edit.
TEST_F(DataConfigDlgTest, ACorrectionOfTheEditedFieldRunsOnce) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  record.CHIPCONFIGINFO.TxChannelBit[0] = 0x3;
  record.MULTI_WAVE_INFO.WaveCount = 2;
  record.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 24;
  Open();
  Type(IDC_DATA_CHIRPS, "30");
  EXPECT_EQ(Edit(IDC_DATA_CHIRPS)->text(), "32");
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 32);
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[1].ChirpsPerFrame, 32);
  ASSERT_EQ(BalloonCount(Edit(IDC_DATA_CHIRPS)), 1);
  EXPECT_EQ(BalloonMessage(Edit(IDC_DATA_CHIRPS)).title, "Invalid data!");
  EXPECT_EQ(BalloonMessage(Edit(IDC_DATA_CHIRPS)).text,
            "Chirp # per frame must be an int. multiple of Tx(2) * Wave(2) count");
  EXPECT_EQ(window.Count<RegSetNote::ParamChanged>(), 1);
}

TEST_F(DataConfigDlgTest, PickingAnInterfaceTellsTheWindow) {
  record.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  Open();
  QComboBox* dsp = Combo(IDC_DATA_DSP_INTERFACE);
  dsp->setFocus();
  // A key press in the closed list counts as the user's pick, so Qt emits activated; setting the
  // index from code would not.
  QTest::keyClick(dsp, Qt::Key_Up);  // from "dsp_spi" to "adc_io"
  Settle();
  EXPECT_EQ(record.CHIPCONFIGINFO.DspOutputType, RADAR_DSP_OUTPUT_ADC_IO);
  // The data types depend on the interface: the list is rebuilt and holds one entry for adc_io.
  EXPECT_EQ(Combo(IDC_DATA_TYPE)->count(), 1);
  EXPECT_EQ(Combo(IDC_DATA_TYPE)->currentText(), "io_raw");
  // The interface note is sent and must arrive ahead of the posted ParamChanged.
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::DspInterfaceChanged>(window.messages[0].note));
  EXPECT_FALSE(window.messages[0].posted);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::ParamChanged>(window.messages[1].note));
  EXPECT_TRUE(window.messages[1].posted);
}

TEST_F(DataConfigDlgTest, ClickingBistStoresTheBoxsState) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  record.CHIPCONFIGINFO.BistData = 0;
  Open();
  auto* bist = qobject_cast<QCheckBox*>(pane->GetDlgItem(IDC_DATA_BIST));
  ASSERT_TRUE(bist && bist->isVisible());
  QTest::mouseClick(bist, Qt::LeftButton);
  Settle();
  EXPECT_EQ(record.CHIPCONFIGINFO.BistData, 1);
  QTest::mouseClick(bist, Qt::LeftButton);
  Settle();
  EXPECT_EQ(record.CHIPCONFIGINFO.BistData, 0);
  // One note for each of the two clicks.
  EXPECT_EQ(window.Count<RegSetNote::ParamChanged>(), 2);
}

// An odd 129 is refused and the stored 256 comes back, not a rounded value; 96 is even and is
// kept.
TEST_F(DataConfigDlgTest, TypingARawSizeIntoTheComboStoresIt) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  record.CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
  Open();
  auto* combo = dynamic_cast<CDigitalEditComboBox*>(pane->GetDlgItem(IDC_DATA_RAW_SIZE));
  CDigitalEdit* edit = combo->GetEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "129");
  QTest::keyClick(edit, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize, 256);
  EXPECT_EQ(BalloonMessage(edit).text, "Raw sample size must be an int. multiple of 2");
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "96");
  QTest::keyClick(edit, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize, 96);
  // Only the accepted 96 produced a note; the refused entry gave none.
  EXPECT_EQ(window.Count<RegSetNote::ParamChanged>(), 1);
}

TEST_F(DataConfigDlgTest, AdvancedOnGarnetDOpensThePeakSetting) {
  Open();
  QString opened;
  // Queued before the click because the click does not return while the modal dialog runs; the
  // timer fires inside the dialog's own event loop.
  QTimer::singleShot(0, &window, [&] {
    auto* dlg = dynamic_cast<CUiDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    opened = dlg->windowTitle();
    dlg->SetDlgItemText(52301, "5");
    // Ends the modal loop with OK, which lets the mouseClick below return.
    qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->click();
  });
  QTest::mouseClick(pane->GetDlgItem(IDC_DATA_ADVANCED), Qt::LeftButton);
  Settle();
  EXPECT_EQ(opened, "2DFFT Peak Setting");
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectGateMin, 5);
  EXPECT_EQ(window.Count<RegSetNote::ParamChanged>(), 1);
}

// Unlike on Garnet D, OK here gives two notes: InterfaceChanged is sent first, then ParamChanged
// is posted.
TEST_F(DataConfigDlgTest, AdvancedOnGarnetEOpensItsDialogAndTellsTheWindowAfterOk) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  Open();
  QString opened;
  QTimer::singleShot(0, &window, [&] {
    auto* dlg = dynamic_cast<CUiDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    opened = dlg->objectName();
    qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->click();
  });
  QTest::mouseClick(pane->GetDlgItem(IDC_DATA_ADVANCED), Qt::LeftButton);
  Settle();
  EXPECT_EQ(opened, "52400");
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::InterfaceChanged>(window.messages[0].note));
  EXPECT_FALSE(window.messages[0].posted);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::ParamChanged>(window.messages[1].note));
  EXPECT_TRUE(window.messages[1].posted);
}

TEST_F(DataConfigDlgTest, AReadOnlyPaneKeepsEveryControlDisabled) {
  Open(1);
  // Walks the whole id range and skips ids without a control, so a new control inside the range is
  // covered too.
  for (int id = IDC_DATA_DSP_INTERFACE; id <= IDC_DATA_2DFFT_ROWS; ++id) {
    if (QWidget* control = pane->GetDlgItem(id)) {
      EXPECT_FALSE(control->isEnabled()) << id;
    }
  }
  // Disabled controls are still loaded from the record.
  EXPECT_EQ(Edit(IDC_DATA_CHIRPS)->text(), "32");
}

}  // namespace
