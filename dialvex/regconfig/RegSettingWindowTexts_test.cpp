// The register window's information displays with the real panes: the
// register view marking what a pane change altered, the chip label and the
// statistics lines' colours.
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

#include "dialvex/controls/CheckComboBox.h"
#include "dialvex/controls/XListCtrl.h"
#include "dialvex/regconfig/DefProfileModel.h"
#include "dialvex/regconfig/MultiWaveSettingDlg.h"
#include "dialvex/regconfig/RegDlgTestSupport.h"
#include "dialvex/regconfig/RegEditDlg.h"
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

// The window is built over caller, so caller is declared before it: members are destroyed in
// reverse order, and the window goes first.
class RegSettingWindowTextsTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(&caller); }
  void Open() {
    // The new window is built before the assignment destroys the previous one, so during a second
    // Open both exist for a moment. Edits to caller have to be made before the call.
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
    // Only exact 255, 0, 0 counts, so blended glyph edges are left out. The number depends on the
    // font; tests should compare it with zero only.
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
  // Samples every seventh position: nothing is marked before the first change.
  for (int pos = 0; pos < view->GetTextLength(); pos += 7) ASSERT_EQ(view->GetTextColor(pos), RGB(0, 0, 0)) << pos;
  EXPECT_EQ(view->GetCaret(), 0);

  auto* spi = window->findChild<QComboBox*>(QString::number(IDC_SIG_SPI_CLOCK));
  ASSERT_NE(spi, nullptr);
  // The pick has to pass for the user's own: OnSPIClockSelected posts ParamChanged only when
  // IsUser holds, which needs a visible pane and input in this control.
  spi->setFocus();
  spi->showPopup();
  PickItem(spi, spi->findText("10.000"));
  // ParamChanged is posted, not sent, so the text changes only once events have run.
  ASSERT_TRUE(UiProcessUntil([&] { return view->GetText() != first; }));
  const QString text = view->GetText();
  // The line ends on both sides make the search match a whole line, and + 2 steps over the leading
  // pair. A miss gives -1 + 2 = 1, which the next check rejects.
  const int at = static_cast<int>(text.indexOf("\r\n06=0134\r\n")) + 2;
  ASSERT_GE(at, 2) << text.toStdString();
  // The view counts each "\r\n" as one position.
  const int pos = at - static_cast<int>(text.left(at).count('\r'));
  EXPECT_EQ(view->GetTextColor(pos), RGB(255, 0, 0));
  EXPECT_EQ(view->GetCaret(), pos);
  // Every red character, line ends aside.
  QString red;
  // p follows the view's positions: '\r' takes none, '\n' takes one but is not collected.
  int p = 0;
  for (QChar c : text) {
    if (c == '\r') continue;
    if (c != '\n' && view->GetTextColor(p) == RGB(255, 0, 0)) red += c;
    ++p;
  }
  // Equality, not containment: a second red item or a half-coloured line fails too.
  EXPECT_EQ(red, "06=0134");
}

TEST_F(RegSettingWindowTextsTest, ChipLabelAndOverloadedLinkLinesInRed) {
  Chip().ChipType = RADAR_CHIP_GARNET_EH;
  Chip().PackageType = RADAR_PACKAGE_ECO_QFN;
  caller.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  Open();
  EXPECT_EQ(window->GetDlgItemText(IDC_REGSET_CHIP_LABEL), "Sensor_GarnetEH + ECO_QFN + Tourmaline");
  EXPECT_EQ(RedPixels(), 0);

  // Back to the defaults, so the chip type, package and Tourmaline flag of the first half do not
  // reach the second window.
  VRX_Interface_RadarParameter_Init(&caller);
  Chip().DspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
  for (int32_t& baud : Chip().UARTBaudrate) baud = 9600;
  Open();
  EXPECT_GT(RedPixels(), 0);
}

// In Chinese every short text of the window and its dialogs (list items,
// column headers, the title's version, the register view's first line) is
// Chinese; names that files keep ("AIP", "FPGA") stay.
TEST(RegSettingWindowChinese, ListsHeadersAndTitleFragmentsAreChinese) {
  // A default-constructed QLocale copies the current default, which is put back at the end for the
  // tests that follow.
  const QLocale saved;
  UiSetPreferredLanguage("zh-cn");
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
  auto window = std::make_unique<CRadarRegisterSettingDlg>(0, 0, &caller, nullptr);
  ShowActive(*window);
  // A missing control or a short list yields a text naming the id and index, so its row fails
  // readably instead of crashing.
  auto item = [](QWidget* parent, int id, int index) {
    auto* combo = parent->findChild<QComboBox*>(QString::number(id));
    return combo && index < combo->count() ? combo->itemText(index) : QString("(no item %1 of %2)").arg(index).arg(id);
  };
  auto header = [](CXListCtrl* list, int col) { return list->model()->headerData(col, Qt::Horizontal).toString(); };
  // Reads the list's text with nothing checked and with everything checked, joined by '|', so one
  // row covers both summary texts. It leaves all items checked.
  auto checks = [&](int id) {
    auto* combo = window->findChild<CCheckComboBox*>(QString::number(id));
    if (!combo) return QString("(no list %1)").arg(id);
    for (int i = 0; i < combo->count(); ++i) combo->SetCheck(i, 0);
    const QString none = combo->GetWindowText();
    for (int i = 0; i < combo->count(); ++i) combo->SetCheck(i, 1);
    return none + "|" + combo->GetWindowText();
  };

  CRegEditDlg edit(&caller);
  ASSERT_EQ(edit.Create(), 1);
  auto* registers = edit.findChild<CXListCtrl*>();
  ASSERT_NE(registers, nullptr);
  // A record of its own keeps whatever this dialog writes out of caller.
  tagRADARPARAMETER waves;
  VRX_Interface_RadarParameter_Init(&waves);
  CMultiWaveSettingDlg multiWave(nullptr, &waves);
  ShowActive(multiWave);
  CDefProfileModel profiles(&caller);

  // Each row pairs a shown text with the expected Chinese. The title row is cut down to the
  // fragment when it is present, as the rest of the title varies; otherwise the whole title is
  // kept, so that a failure prints it.
  const struct {
    const char* name;
    QString shown;
    const char* chinese;
  } cases[] = {
      {"title", window->windowTitle().contains("版本:") ? QString("版本:") : window->windowTitle(), "版本:"},
      {"register view", window->RegisterView()->GetText().section("\r\n", 0, 0), "地址(0x)=值(0x)"},
      {"chip numbers", item(window.get(), IDC_REGSET_CHIP_NUMBER, 0), "全部"},
      {"SPI lanes", item(window.get(), IDC_SIG_SPI_LANES, 1), "2 通道"},
      {"Tx power of", item(window.get(), IDC_SIG_TX_SELECT, 0), "全部"},
      {"Rx gain of", item(window.get(), IDC_SIG_RX_SELECT, 0), "全部"},
      {"Tx channels", checks(IDC_SIG_TX), "发射关闭|发射全开"},
      {"Rx channels", checks(IDC_SIG_RX), "接收关闭|接收全开"},
      {"Register Edit index", header(registers, 0), "序号"},
      {"Register Edit address", header(registers, 1), "地址(Hex)"},
      {"Register Edit value", header(registers, 2), "值(Hex)"},
      {"Register Edit type", item(&edit, 51530, 1), "芯片停止"},
      {"Register Edit FPGA", item(&edit, 51530, 5), "FPGA"},
      {"Register Edit source", item(&edit, 51502, 4), "USB转接板"},
      {"Multi-Wave chip", header(multiWave.GetList(), 0), "芯片"},
      {"Multi-Wave wave", header(multiWave.GetList(), 2), "波形"},
      {"package", QString::fromStdString(profiles.CellText(0, PROFILE_COL_PACKAGE)), "普通"},
  };
  // EXPECT, not ASSERT: one run reports every wrong row, and the language is still restored below.
  for (const auto& c : cases) EXPECT_EQ(c.shown.toStdString(), c.chinese) << c.name;
  QLocale::setDefault(saved);
  UiSetPreferredLanguage(QString());
}

}  // namespace
