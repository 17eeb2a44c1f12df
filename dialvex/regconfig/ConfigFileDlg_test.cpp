/*
 * Drives CConfigFileDlg the way a user would, with clicks, typed text and focus changes, and
 * checks what the controls show and what reaches the record. Tests change the record before
 * ShowActive, because the dialog reads it when it is shown; changes in the other direction are
 * expected only after IDOK. Folder browsing is answered by a scripted chooser, and refused input
 * is recognised by the balloon on the edit concerned.
 */
#include "dialvex/regconfig/ConfigFileDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"
#include "dialvex/regconfig/RegDlgTestSupport.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiModule.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cwchar>

namespace {

// The dialog is a member, so it is built before SetUp fills the record. That works because the
// model keeps only the record's address until the dialog is shown.
class ConfigFileDlgTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    // Set after the init call, so the known path replaces whatever the init left there.
    std::wcscpy(record.DATASAVE.DataPath, L"/data/radar");
  }
  QString Text(int id) const { return dlg.GetDlgItemText(id); }
  QAbstractButton* Button(int id) const { return Item<QAbstractButton>(dlg, id); }
  bool Enabled(int id) const { return dlg.GetDlgItem(id)->isEnabled(); }
  void Type(int id, const char* text) { TypeInto(dlg, id, text); }

  // Declared before dlg: members are destroyed in reverse order, so the record outlives the dialog
  // that points to it.
  tagRADARPARAMETER record;
  CConfigFileDlg dlg{nullptr, &record};
};

TEST_F(ConfigFileDlgTest, ShowsTheRecordAndSavesWhatTheUserChanged) {
  // This source greys the three protocol steps, and the FPGA box too, since that one needs a board
  // source.
  record.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_USB_ADAPTER;
  record.PROTOCOL.ReadVersionInfo = 1;
  record.PROTOCOL.SupportVersion = 1;
  record.OBJECTDETECT.HorzAngleInfo[0].Spacing = 6.25;
  record.BGREMOVE.NoiseCoef = 2;
  ShowActive(dlg);
  EXPECT_EQ(dlg.windowTitle(), "Application Setting");
  EXPECT_EQ(Text(IDC_CFG_DATA_PATH), "/data/radar");
  EXPECT_EQ(Text(IDC_CFG_HORZ_SPACING), "6.25");
  // The noise coefficient is shown with three decimals and the spacing with two, so 2 becomes
  // "2.000".
  EXPECT_EQ(Text(IDC_CFG_NOISE_COEF), "2.000");
  EXPECT_EQ(Item<QComboBox>(dlg, IDC_CFG_PROTOCOL_VERSION)->currentText(), "V1-Has Return Code");
  for (int id : {IDC_CFG_READ_VERSION, IDC_CFG_SET_DRIVER_TYPE, IDC_CFG_CONFIG_SYS_PARAM, IDC_CFG_WRITE_FPGA_REGISTER})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Button(IDC_CFG_READ_VERSION)->isChecked());
  // Before a radio is clicked the detector fields are enabled whatever the stored type.
  EXPECT_TRUE(Enabled(IDC_CFG_ZMR_THRESHOLD));

  Button(IDC_CFG_DETECT_MOD)->click();
  EXPECT_TRUE(Enabled(IDC_CFG_MOD_RADIUS));
  EXPECT_TRUE(Enabled(IDC_CFG_MOD_JITTER));
  EXPECT_FALSE(Enabled(IDC_CFG_ZMR_THRESHOLD));
  // Not a number, but the edit accepts it; only Save turns it into a value.
  Type(IDC_CFG_GATE_COUNT, "abc");
  Type(IDC_CFG_MIN_ENERGY, "3.5");
  Button(IDC_CFG_DETECT_ZMR)->click();
  EXPECT_EQ(Text(IDC_CFG_GATE_COUNT), "abc") << "a radio click keeps what was typed";
  EXPECT_FALSE(Enabled(IDC_CFG_MOD_RADIUS));
  EXPECT_TRUE(Enabled(IDC_CFG_ZMR_THRESHOLD));
  Button(IDC_CFG_SAVE_CHANNEL_DATA)->click();
  Button(IDOK)->click();

  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(record.OBJECTDETECT.ObjectDetectType, RADAR_OBJECT_DETECT_ZMR);
  // "abc" does not parse, so Save stores 0.
  EXPECT_EQ(record.OBJECTDETECT.RangeGateCount, 0);
  EXPECT_DOUBLE_EQ(record.OBJECTDETECT.ObjectMinEnergy, 3.5);
  EXPECT_EQ(record.DATASAVE.SaveChannelData, 1);
  // The box is greyed, yet its checked state is still written back.
  EXPECT_EQ(record.PROTOCOL.ReadVersionInfo, 1);
  EXPECT_EQ(record.PROTOCOL.SupportVersion, 1);

  // Shown again for the next save: filled afresh, the stored radio selected.
  record.OBJECTDETECT.RangeGateCount = 64;
  // The same dialog object is shown a second time, so the 64 can only come from a new Load.
  dlg.show();
  EXPECT_EQ(Text(IDC_CFG_GATE_COUNT), "64");
  EXPECT_TRUE(Button(IDC_CFG_DETECT_ZMR)->isChecked());
  EXPECT_FALSE(Button(IDC_CFG_DETECT_PEAK)->isChecked());
}

TEST_F(ConfigFileDlgTest, AveragingCountBelowSixteenBecomesSixteenWithAnError) {
  record.BGREMOVE.BGAccAvgCount = 32;
  ShowActive(dlg);
  auto* count = Item<CDigitalEdit>(dlg, IDC_CFG_BG_ACC_COUNT);
  ASSERT_NE(count, nullptr);
  Type(IDC_CFG_BG_ACC_COUNT, "10");
  // Moving the focus away makes the averaging edit check its value: 10 is below 16 and is raised.
  Item<QLineEdit>(dlg, IDC_CFG_GATE_MIN)->setFocus();
  EXPECT_EQ(count->text(), "16");
  ASSERT_EQ(BalloonCount(count), 1);
  EXPECT_EQ(BalloonMessage(count).title, "Data Invalid");
  EXPECT_EQ(BalloonMessage(count).text, "MinValue Must >= 16\n10 raised to 16");
  EXPECT_EQ(BalloonMessage(count).iconKind, TTI_ERROR);
  Button(IDOK)->click();
  EXPECT_EQ(record.BGREMOVE.BGAccAvgCount, 16);
}

TEST_F(ConfigFileDlgTest, BrowseStartsAtDataPathAndRefusesFoldersThatDoNotFit) {
  CUiTestChooser chooser;
  CUiTestChooserScope scope(&chooser);
  // The slash and 258 letters make 259 characters, exactly the limit; one more letter makes 260.
  const QString fits = "/" + QString(258, u'f');
  // Answers are used up in order, one for each browse; the empty one acts as a cancel.
  chooser.pathAnswers = {fits, fits + "g", ""};
  ShowActive(dlg);
  Button(IDC_CFG_BROWSE)->click();
  ASSERT_EQ(chooser.questions.size(), 1u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::FOLDER);
  EXPECT_EQ(chooser.questions[0].text, "/data/radar");
  EXPECT_EQ(Text(IDC_CFG_DATA_PATH), fits);
  EXPECT_STREQ(record.DATASAVE.DataPath, L"/data/radar") << "the record changes on Save only";

  auto* path = Item<CXEdit>(dlg, IDC_CFG_DATA_PATH);
  Button(IDC_CFG_BROWSE)->click();
  // Browsing starts from the record's path, not from the folder just put into the edit.
  EXPECT_EQ(chooser.questions[1].text, "/data/radar");
  EXPECT_EQ(Text(IDC_CFG_DATA_PATH), fits) << "a longer folder is refused, not cut";
  ASSERT_EQ(BalloonCount(path), 1);
  EXPECT_EQ(BalloonMessage(path).title, "Data Invalid");
  EXPECT_EQ(BalloonMessage(path).text, UiLoadString(60401));

  Button(IDC_CFG_BROWSE)->click();  // cancelled
  EXPECT_EQ(Text(IDC_CFG_DATA_PATH), fits);
  Button(IDOK)->click();
  EXPECT_EQ(std::wcslen(record.DATASAVE.DataPath), 259u);
}

// The chooser's caption says what is chosen, in the interface's language.
TEST_F(ConfigFileDlgTest, TheFolderChooserIsCaptionedWithTheFolderItChooses) {
  const struct {
    const char* locale;
    const char* caption;
  } cases[] = {{"zh-cn", "选择保存记录数据的文件夹"}, {"en-US", "Choose Folder for Recorded Data"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    UiSetPreferredLanguage(c.locale);
    CUiTestChooser chooser;
    CUiTestChooserScope scope(&chooser);
    // Built after the language is set; the fixture's dialog already existed before that.
    CConfigFileDlg d(nullptr, &record);
    ShowActive(d);
    Item<QAbstractButton>(d, IDC_CFG_BROWSE)->click();  // cancelled
    ASSERT_EQ(chooser.questions.size(), 1u);
    EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::FOLDER);
    EXPECT_EQ(chooser.questions[0].caption.toStdString(), c.caption);
  }
}

TEST_F(ConfigFileDlgTest, OverlongTypedPathKeepsTheDialogOpen) {
  ShowActive(dlg);
  // 300 characters against a limit of 259, so OK must leave both the dialog and the record as they
  // are.
  dlg.SetDlgItemText(IDC_CFG_DATA_PATH, QString(300, u'x'));
  Button(IDOK)->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(BalloonCount(Item<CXEdit>(dlg, IDC_CFG_DATA_PATH)), 1);
  EXPECT_STREQ(record.DATASAVE.DataPath, L"/data/radar");
}

TEST_F(ConfigFileDlgTest, EscapeLeavesTheRecordAlone) {
  record.DATASAVE.SaveData = 0;
  ShowActive(dlg);
  Button(IDC_CFG_SAVE_DATA)->click();
  Type(IDC_CFG_GATE_MAX, "5");
  Button(IDC_CFG_DETECT_ZMR)->click();
  PressEscape(dlg);
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(record.DATASAVE.SaveData, 0);
  EXPECT_NE(record.OBJECTDETECT.RangeGateMax, 5);
  // The click selected ZMR in the dialog only; the record keeps the type the init gave it.
  EXPECT_EQ(record.OBJECTDETECT.ObjectDetectType, RADAR_OBJECT_DETECT_RVA);
}

TEST_F(ConfigFileDlgTest, OverrideCarriesItsTooltip) {
  ShowActive(dlg);
  const QString tip = Button(IDC_CFG_OVERRIDE)->toolTip();
  EXPECT_TRUE(tip.contains(UiLoadString(60400))) << tip.toStdString();
  // The tip is wrapped in markup that sets a width, so both checks look for a part of the text.
  EXPECT_TRUE(tip.contains("width=\"250\"")) << tip.toStdString();
}

}  // namespace
