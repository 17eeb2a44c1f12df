/*
 * Tests the detection dialog in two ways. The first test swaps in a detection that blocks on an
 * event, so it can try to close the dialog while the worker is provably still busy. The fixture
 * tests go through the export and the real detection instead, steered by the global radar
 * parameters and an environment variable, both of which are put back after each test.
 */
#include "dialvex/controls/DetectDeviceDlg.h"

#include "commora/BaseEvent.h"
#include "commora/SerialUtil.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

// A detection that waits until the test lets it answer.
struct HeldDetection {
  static CBaseEvent release;
  static std::string threadName;
  // DetectFunc is a plain function pointer that can carry no captures, so the event and the thread
  // name are static members. The wait is bounded, so a test that never sets the event still gets
  // an answer in the end.
  static int Detect(CBaseStringA* version, CBaseStringA* serial, int* port) {
    threadName = CBaseThread::CurrentThreadName();
    release.Wait(60000);
    version->Set("v9.8.7");
    serial->Set("SN-42");
    *port = 12;
    return RADAR_SOURCE_SERIAL;
  }
};
CBaseEvent HeldDetection::release(nullptr, 1);
std::string HeldDetection::threadName;

// Offers Esc, Enter and the close box to a dialog as its user would.
void TryToLeave(QDialog* dialog) {
  QTest::keyClick(dialog, Qt::Key_Escape);
  QTest::keyClick(dialog, Qt::Key_Return);
  QCloseEvent close;
  QApplication::sendEvent(dialog, &close);
  // Lets anything the key presses and the close event queued take effect before the caller looks
  // at the dialog's visibility.
  QCoreApplication::processEvents();
}

TEST(DetectDeviceDlg, NothingButTheAnswerEndsIt) {
  HeldDetection::release.Reset();
  CDetectDeviceDlg dlg(nullptr, &HeldDetection::Detect);
  bool stillOpen = false;
  // DoModal blocks, so the checks are queued beforehand and run inside its event loop.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Detect Device");
    EXPECT_EQ(dlg.GetDlgItemText(50401).toStdString(), "Detecting mmWave device...");
    TryToLeave(&dlg);
    // Must be read before the event is set, because the answer closes the dialog.
    stillOpen = dlg.isVisible();
    HeldDetection::release.Set();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(stillOpen);
  dlg.Join();
  EXPECT_EQ(HeldDetection::threadName, "DetectDeviceDlg");
  EXPECT_EQ(dlg.Source(), RADAR_SOURCE_SERIAL);
  EXPECT_STREQ(dlg.Version().GetString(), "v9.8.7");
  EXPECT_STREQ(dlg.Serial().GetString(), "SN-42");
  EXPECT_EQ(dlg.SerialPort(), 12);
}

// The export on the radar library's real detection, from gRadarParameter.
class DetectExportTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(&gRadarParameter); }
  void TearDown() override {
    unsetenv("VRX_SERIAL_PORT_PATTERN");
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
  }
  // Fills the outputs with values no expected result has, so a 0 in source or port shows that the
  // export wrote it.
  long long Detect() {
    m_source = static_cast<eRADAR_SOURCE_TYPE>(-1);
    m_version.Set("old");
    m_serial.Set("old");
    m_port = -1;
    return VRX_DetectDeviceDlg_DoModal(nullptr, m_source, m_version, m_serial, m_port);
  }
  eRADAR_SOURCE_TYPE m_source{};
  CBaseStringA m_version, m_serial;
  int m_port = 0;
};

TEST_F(DetectExportTest, TheSimulatorIsFoundAtOnce) {
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  EXPECT_EQ(Detect(), IDOK);
  EXPECT_EQ(m_source, RADAR_SOURCE_SIMULATOR);
  EXPECT_EQ(m_port, 0);
}

TEST_F(DetectExportTest, ASerialPortThatIsNotThereFindsNothing) {
  // The folder does not exist, so no port number can lead to a device that opens.
  setenv("VRX_SERIAL_PORT_PATTERN", "/nonexistent/vrx_tty%d", 1);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  gRadarParameter.PERIPHERALDEVICE.COMPort = 3;
  EXPECT_EQ(Detect(), IDOK);
  EXPECT_EQ(m_source, 0);
  EXPECT_EQ(m_port, 0);
}

TEST_F(DetectExportTest, ASilentBoardEndsWithNothingFoundAndIgnoresTheUser) {
  using serial_board_test::PtyBoard;
  // Port 0 means no port: hold that pseudo-terminal and take the next.
  auto board = std::make_unique<PtyBoard>();
  std::unique_ptr<PtyBoard> spare;
  // The replacement is created while the first terminal is still open, so it cannot be given
  // number 0 again; spare then keeps 0 occupied to the end of the test.
  if (board->Number() == 0) spare = std::exchange(board, std::make_unique<PtyBoard>());
  board->silent = true;
  setenv("VRX_SERIAL_PORT_PATTERN", "/dev/pts/%d", 1);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  gRadarParameter.CHIPCONFIGINFO.ChipCount = 1;
  gRadarParameter.PERIPHERALDEVICE.COMPort = board->Number();
  gRadarParameter.PROTOCOL.SupportVersion = 2;

  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // A failed assertion leaves only this lambda; Detect below still runs to its end.
    ASSERT_NE(dialog, nullptr);
    // Once the probe talks to the board, the user tries to leave.
    UiProcessUntil([&] { return !board->Commands().empty() || !dialog->isVisible(); });
    // The wait above also ends when the dialog has closed by itself, and then there is nothing
    // left to send keys to.
    if (dialog->isVisible()) TryToLeave(static_cast<QDialog*>(dialog));
  });
  EXPECT_EQ(Detect(), IDOK) << "Esc or the close box would have given IDCANCEL";
  EXPECT_EQ(m_source, 0);
  EXPECT_EQ(m_port, 0);
  // Tells a board that was asked and stayed silent from a probe that never reached the port, as
  // both give source 0.
  EXPECT_FALSE(board->Commands().empty()) << "the configured port was probed";
}

}  // namespace
