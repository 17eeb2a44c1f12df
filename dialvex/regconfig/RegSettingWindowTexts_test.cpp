// The register window's information displays with the real panes: the
// register view marking what a pane change altered, the chip label and the
// statistics lines' colours.
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

#include "dialvex/regconfig/RegDlgTestSupport.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/SignalConfigController.h"

#include "procyra/parameter/RadarParameter.h"
#include "procyra/registers/RegisterGenerate.h"
#include "ui/UiRichText.h"
#include "ui/UiSysColors.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include <memory>

namespace {

class RegSettingWindowTextsTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(&caller); }
  void Open() {
    window = std::make_unique<CRadarRegisterSettingDlg>(0, 0, &caller, nullptr);
    ShowActive(*window);
  }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return caller.CHIPCONFIGINFO; }
  // Pixels of pure red in the statistics panel.
  int RedPixels() {
    const QImage image = window->GetDlgItem(IDC_REGSET_STATISTICS)->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) red += image.pixel(x, y) == qRgb(255, 0, 0);
    return red;
  }

  CEnglishTexts english;
  tagRADARPARAMETER caller;
  std::unique_ptr<CRadarRegisterSettingDlg> window;
};

TEST_F(RegSettingWindowTextsTest, APaneChangeTurnsTheAlteredItemRedAndPutsTheCaretOnIt) {
  VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
  Open();
  CUiRichTextView* view = window->RegisterView();
  const QString first = view->GetText();
  for (int pos = 0; pos < view->GetTextLength(); pos += 7) ASSERT_EQ(view->GetTextColor(pos), RGB(0, 0, 0)) << pos;
  EXPECT_EQ(view->GetCaret(), 0);

  auto* spi = window->findChild<QComboBox*>(QString::number(IDC_SIG_SPI_CLOCK));
  ASSERT_NE(spi, nullptr);
  spi->setFocus();
  spi->showPopup();
  PickItem(spi, spi->findText("10.000"));
  ASSERT_TRUE(UiProcessUntil([&] { return view->GetText() != first; }));
  const QString text = view->GetText();
  const int at = static_cast<int>(text.indexOf("\r\n06=0134\r\n")) + 2;
  ASSERT_GE(at, 2) << text.toStdString();
  // The view counts each "\r\n" as one position.
  const int pos = at - static_cast<int>(text.left(at).count('\r'));
  EXPECT_EQ(view->GetTextColor(pos), RGB(255, 0, 0));
  EXPECT_EQ(view->GetCaret(), pos);
  // Every red character, line ends aside.
  QString red;
  int p = 0;
  for (QChar c : text) {
    if (c == '\r') continue;
    if (c != '\n' && view->GetTextColor(p) == RGB(255, 0, 0)) red += c;
    ++p;
  }
  EXPECT_EQ(red, "06=0134");
}

TEST_F(RegSettingWindowTextsTest, ChipLabelAndOverloadedLinkLinesInRed) {
  Chip().ChipType = RADAR_CHIP_GARNET_EH;
  Chip().PackageType = RADAR_PACKAGE_ECO_QFN;
  caller.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  Open();
  EXPECT_EQ(window->GetDlgItemText(IDC_REGSET_CHIP_LABEL), "Sensor_GarnetEH + ECO_QFN + Tourmaline");
  EXPECT_EQ(RedPixels(), 0);

  VRX_Interface_RadarParameter_Init(&caller);
  Chip().DspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
  for (int32_t& baud : Chip().UARTBaudrate) baud = 9600;
  Open();
  EXPECT_GT(RedPixels(), 0);
}

}  // namespace
