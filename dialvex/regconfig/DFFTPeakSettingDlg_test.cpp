/*
 * Drives the dialog the way a user does, by typing, clicking and pressing keys, and then compares
 * both the texts shown and the fields of the record. The fixture opens one dialog on a prepared
 * record; tests that need another frame, language or way of pressing OK build a dialog of their
 * own. Leaving an edit or pressing OK is what triggers the correction of a window value, so the
 * tests send Tab, Enter or a real mouse click after typing.
 */
#include "dialvex/regconfig/DFFTPeakSettingDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"
#include "dialvex/regconfig/RegDlgTestSupport.h"
#include "ui/UiStrings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

// The record is filled after the dialog object exists but before it is shown, so the values must
// not be needed until ShowActive.
class DFFTPeakSettingDlgTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k)
      record.CHIPCONFIGINFO._2DFFTPeakThreshold[k] = g_GarnetD_Default_2DFFTPeakThreshold_Value[k];
    // 10000 reads as a round number in both units: 10 x log10(10000) = 40 dB and sqrt(10000) =
    // 100.
    record.CHIPCONFIGINFO._2DFFTPeakThreshold[1] = 10000;
    ShowActive(dlg);
  }
  QString Gate(int k) const { return dlg.GetDlgItemText(IDC_PEAK_THRESHOLD_0 + k); }
  void Click(int id) { Item<QAbstractButton>(dlg, id)->click(); }
  void Type(int id, const char* text) { TypeInto(dlg, id, text); }

  // Declared before dlg, so it is destroyed after it; the dialog keeps working on this record
  // through a pointer.
  tagRADARPARAMETER record;
  CDFFTPeakSettingDlg dlg{nullptr, &record};
};

TEST_F(DFFTPeakSettingDlgTest, OpensInEnergyAndSwitchesUnits) {
  EXPECT_EQ(dlg.windowTitle(), "2DFFT Peak Setting");
  EXPECT_TRUE(Item<QAbstractButton>(dlg, IDC_PEAK_UNIT_ENERGY)->isChecked());
  // A stored 0 has no logarithm, so it is shown as zero in either unit.
  EXPECT_EQ(Gate(0), "0.000");
  EXPECT_EQ(Gate(1), "40.000");
  EXPECT_EQ(Gate(8), "38.446");
  Click(IDC_PEAK_UNIT_MODULUS);
  EXPECT_EQ(Gate(0), "0.000");
  EXPECT_EQ(Gate(1), "100.000");
  EXPECT_EQ(Gate(4), "104.843");  // sqrt(10992)
}

TEST_F(DFFTPeakSettingDlgTest, OkKeepsUntouchedThresholdsAndConvertsTypedOnes) {
  Click(IDC_PEAK_UNIT_MODULUS);
  // The text is read in the unit now selected: modulus 100 is stored as 100 x 100 = 10000.
  Type(IDC_PEAK_THRESHOLD_0 + 2, "100");
  Type(IDC_PEAK_GATE_MIN, "4");
  Click(IDOK);
  EXPECT_EQ(dlg.result(), IDOK);
  const int* t = record.CHIPCONFIGINFO._2DFFTPeakThreshold;
  EXPECT_EQ(t[2], 10000);
  // Gate 1 shows "100.000" and was not typed into, so its stored value is not converted at all.
  EXPECT_EQ(t[1], 10000);
  for (int k = 3; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k)
    EXPECT_EQ(t[k], g_GarnetD_Default_2DFFTPeakThreshold_Value[k]) << "gate " << k;
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectGateMin, 4);
}

TEST_F(DFFTPeakSettingDlgTest, ResetShowsAndStoresTheDefaultsEvenWhenCancelled) {
  // This text is never stored: Reset replaces it with the default before the dialog closes.
  Type(IDC_PEAK_GATE_MAX, "99");
  Click(IDC_PEAK_RESET);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_PEAK_GATE_MAX), "30");
  // The fixture had put 10000 here; the default for this gate is 0.
  EXPECT_EQ(Gate(1), "0.000");
  PressEscape(dlg);
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectGateMax, 30);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakThreshold[1], 0);
}

// A minimum above its maximum is refused with the library's balloon, and
// OK stays open until the user has seen the corrected value, whether OK
// came by Enter in the edit or by a click that took the focus first.
TEST_F(DFFTPeakSettingDlgTest, AMinimumAboveItsMaximumIsRefusedAndOkStaysOpen) {
  // Each pass needs a fresh record and dialog, because the pass ends with the dialog closed and
  // the record changed.
  for (bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "OK clicked" : "Enter in the edit");
    tagRADARPARAMETER own;
    VRX_Interface_RadarParameter_Init(&own);
    // The last gate is 63, so the bound of 30 met below comes from the maximum edit and not from
    // the frame.
    own.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols = 64;
    CDFFTPeakSettingDlg d(nullptr, &own);
    ShowActive(d);
    ASSERT_EQ(d.GetDlgItemText(IDC_PEAK_GATE_MAX), "30");
    TypeInto(d, IDC_PEAK_GATE_MIN, "99");
    auto* ok = Item<QAbstractButton>(d, IDOK);
    if (byClick) QTest::mouseClick(ok, Qt::LeftButton);
    else QTest::keyClick(Item<QLineEdit>(d, IDC_PEAK_GATE_MIN), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible()) << "OK did not close";
    // Neither IDOK nor IDCANCEL has been set yet.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(own.CHIPCONFIGINFO._2DFFTPeakDetectGateMin, 3) << "nothing written";
    auto* min = Item<CDigitalEdit>(d, IDC_PEAK_GATE_MIN);
    ASSERT_NE(min, nullptr) << "a numeric edit";
    EXPECT_EQ(min->text(), "30");
    ASSERT_GE(BalloonCount(min), 1);
    EXPECT_EQ(BalloonMessage(min).title, "Data Invalid");
    EXPECT_TRUE(BalloonMessage(min).text.contains("Must <= 30")) << BalloonMessage(min).text.toStdString();
    // Bounds are inclusive, so a minimum of 30 against a maximum of 30 is accepted the second
    // time.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(d.result(), IDOK) << "the corrected values pass";
    EXPECT_EQ(own.CHIPCONFIGINFO._2DFFTPeakDetectGateMin, 30);
    EXPECT_EQ(own.CHIPCONFIGINFO._2DFFTPeakDetectGateMax, 30);
  }
}

// The bound's label is the edits' own, in the interface's language.
TEST_F(DFFTPeakSettingDlgTest, TheBalloonNamesTheBoundInTheLanguageOfTheInterface) {
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {{"zh-cn", "最大值 必须 <= 30"}, {"en-US", "MaxValue Must <= 30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before the dialog is built. With en-US as the last case, the final call selects English,
    // the language whose texts the other tests here expect.
    UiSetPreferredLanguage(c.locale);
    tagRADARPARAMETER own;
    VRX_Interface_RadarParameter_Init(&own);
    own.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols = 64;
    CDFFTPeakSettingDlg d(nullptr, &own);
    ShowActive(d);
    TypeInto(d, IDC_PEAK_GATE_MIN, "99");
    QTest::keyClick(Item<QLineEdit>(d, IDC_PEAK_GATE_MIN), Qt::Key_Tab);
    auto* min = Item<CDigitalEdit>(d, IDC_PEAK_GATE_MIN);
    ASSERT_GE(BalloonCount(min), 1);
    // Only the first line of the balloon is compared; whatever follows the line break is left out.
    EXPECT_EQ(BalloonMessage(min).text.section('\n', 0, 0).toStdString(), c.text);
  }
}

// Past the frame: gates beyond the 1DFFT output columns, velocities beyond
// the Doppler size, and letters, are refused as typed.
TEST_F(DFFTPeakSettingDlgTest, WindowsStayInsideTheFrame) {
  // 64 columns allow gates 0 to 63, and a Doppler size of 32 allows velocities 0 to 31.
  record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols = 64;
  record.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize = 32;
  CDFFTPeakSettingDlg d(nullptr, &record);
  ShowActive(d);
  // The cases run in order in one dialog, so the last one replaces the 7 left by the case before
  // it. Letters are dropped from "ab7", while -2 is raised to the lower bound.
  const struct {
    int id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {IDC_PEAK_GATE_MAX, "300", "63"},
      {IDC_PEAK_VELOCITY_MAX, "40", "31"},
      {IDC_PEAK_VELOCITY_MIN, "ab7", "7"},
      {IDC_PEAK_VELOCITY_MIN, "-2", "0"},
  };
  for (const auto& c : cases) {
    TypeInto(d, c.id, c.typed);
    QTest::keyClick(Item<QLineEdit>(d, c.id), Qt::Key_Tab);
    EXPECT_EQ(d.GetDlgItemText(c.id), c.shown) << c.typed;
  }
  QTest::mouseClick(Item<QAbstractButton>(d, IDOK), Qt::LeftButton);
  EXPECT_EQ(d.result(), IDOK);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectGateMax, 63);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectVelocityMin, 0);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectVelocityMax, 31);
}

}  // namespace
