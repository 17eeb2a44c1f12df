/*
 * Runs the dialogs for real: each modal test fills a record, opens a dialog on it, works the
 * controls from a timer callback and presses OK or Cancel, then checks what the record holds. The
 * helpers reach controls by id and read back the bounds an edit carries. Callbacks look at the
 * dialog while it is open, and the record is looked at after the modal call returns; one test just
 * creates a dialog and reads its labels.
 */
#include "dialvex/regconfig/ChipAdvSettingDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/EditTestSupport.h"
#include "dialvex/regconfig/RegSettingTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs dialog modally; act sees it shown, then presses a button.
template <class Dialog>
long long RunModal(Dialog& dialog, const std::function<void(Dialog&)>& act) {
  // DoModal blocks, so the callback is queued first and runs once the dialog's event loop turns.
  // It has to end by pressing a button, otherwise DoModal does not return. Capturing by reference
  // works because both arguments outlive the call.
  QTimer::singleShot(0, [&] {
    // hasFocus is true just for a widget in the active window, so the focus tests depend on this.
    QApplication::setActiveWindow(&dialog);
    act(dialog);
  });
  return dialog.DoModal();
}

// QAbstractButton::click does nothing on a disabled button, so a control has to be enabled before
// it is clicked.
void Click(QWidget* dialog, int id) { qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, id))->click(); }

QComboBox* Combo(QWidget* dialog, int id) { return qobject_cast<QComboBox*>(UiGetDlgItem(dialog, id)); }

CDigitalEdit* Edit(QWidget* dialog, int id) { return dynamic_cast<CDigitalEdit*>(UiGetDlgItem(dialog, id)); }

// The must bounds an edit holds, as its value type reads them.
std::pair<long long, long long> MustRange(const CDigitalEdit* edit) {
  const CDigitalRanges& r = edit->GetRanges();
  // An edit without both bounds gives -1, -1, which matches none of the expected ranges.
  if (r.mustMin.empty() || r.mustMax.empty()) return {-1, -1};
  return {static_cast<int32_t>(r.mustMin[0].bound), static_cast<int32_t>(r.mustMax[0].bound)};
}

TEST(GarnetEAdvSettingDlg, OkWritesWhatTheUserSetAndCancelNothing) {
  tagRADARPARAMETER record;
  InitGarnetE(&record, 2);
  // Cancel goes first: the record has to be still untouched when OK runs, since both rounds expect
  // Default and the change by OK would break that.
  for (int answer : {IDCANCEL, IDOK}) {
    // Chip -1 makes OK write the fields of both chips.
    CGarnetEAdvSettingDlg dialog(nullptr, &record, -1, 0);
    long long result = RunModal<CGarnetEAdvSettingDlg>(dialog, [&](CGarnetEAdvSettingDlg& d) {
      EXPECT_EQ(d.windowTitle(), "Advanced Setting");
      EXPECT_EQ(Combo(&d, IDC_GE_DMA_THRESHOLD)->currentText(), "Default");
      EXPECT_EQ(d.GetDlgItemText(IDC_GE_CFAR_FAR), "31");
      EXPECT_EQ(Combo(&d, IDC_GE_ADC_THRESHOLD)->count(), 8);
      Click(&d, IDC_GE_SPI_SLAVE);
      // 300 is not in the list, so this also covers typed numbers.
      Combo(&d, IDC_GE_DMA_THRESHOLD)->setEditText("300");
      Click(&d, answer);
    });
    EXPECT_EQ(result, answer);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(record.CHIPCONFIGINFO.SPISlaveMode[i], answer == IDOK) << i;
      EXPECT_EQ(record.CHIPCONFIGINFO.DMAThreshold[i], answer == IDOK ? 300 : 0) << i;
      // No control was set for the clock; storing slave mode and the threshold brings it from 25.0
      // to 10.0.
      EXPECT_EQ(record.CHIPCONFIGINFO.SPIClockMHz[i], answer == IDOK ? 10.0 : 25.0) << i;
    }
  }
}

TEST(GarnetEAdvSettingDlg, ChecksEnableTheirControlsAndTheRadiosAreTwoGroups) {
  tagRADARPARAMETER record;
  InitGarnetE(&record, 1);
  // Different types, Hanning and Blackman, so that mixing up the two groups would show.
  record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTWindowType = 2;
  record.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTWindowType = 3;
  record.CHIPCONFIGINFO.IIREnable = 0;
  CGarnetEAdvSettingDlg dialog(nullptr, &record, 0, 0);
  RunModal<CGarnetEAdvSettingDlg>(dialog, [&](CGarnetEAdvSettingDlg& d) {
    EXPECT_FALSE(d.GetDlgItem(IDC_GE_IIR_COEF)->isEnabled());
    Click(&d, IDC_GE_IIR_ENABLE);
    EXPECT_TRUE(d.GetDlgItem(IDC_GE_IIR_COEF)->isEnabled());
    auto checked = [&](int id) { return qobject_cast<QAbstractButton*>(d.GetDlgItem(id))->isChecked(); };
    EXPECT_TRUE(checked(IDC_GE_1DFFT_HAMMING + 1));
    EXPECT_TRUE(checked(IDC_GE_2DFFT_HAMMING + 2)) << "one radio of each group";
    Click(&d, IDC_GE_2DFFT_HAMMING);
    // Choosing a 2DFFT radio must leave the 1DFFT choice alone.
    EXPECT_TRUE(checked(IDC_GE_1DFFT_HAMMING + 1));
    Click(&d, IDC_GE_1DFFT_WINDOW);
    EXPECT_FALSE(d.GetDlgItem(IDC_GE_1DFFT_HAMMING)->isEnabled());
    Click(&d, IDOK);
  });
  EXPECT_EQ(record.CHIPCONFIGINFO.IIREnable, 1);
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTWindowType, 0) << "box unticked";
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTWindowType, 1);
}

TEST(GarnetEAdvSettingDlg, LeavingACfarBorderBoundsTheOther) {
  tagRADARPARAMETER record;
  InitGarnetE(&record, 1);
  record.CHIPCONFIGINFO.CFarCoef1Index = 10;
  record.CHIPCONFIGINFO.CFarCoef2Index = 20;
  CGarnetEAdvSettingDlg dialog(nullptr, &record, 0, 0);
  RunModal<CGarnetEAdvSettingDlg>(dialog, [&](CGarnetEAdvSettingDlg& d) {
    CDigitalEdit* nearEdit = Edit(&d, IDC_GE_CFAR_NEAR);
    CDigitalEdit* midium = Edit(&d, IDC_GE_CFAR_MIDIUM);
    // Near ends one below medium, 20 - 1; medium begins one above near, 10 + 1.
    EXPECT_EQ(MustRange(nearEdit), std::make_pair(0LL, 19LL));
    EXPECT_EQ(MustRange(midium), std::make_pair(11LL, 30LL));
    nearEdit->setFocus();
    // Focus moves through the event loop, so each step waits until the edit has it.
    EXPECT_TRUE(UiProcessUntil([&] { return nearEdit->hasFocus(); }));
    midium->setFocus();
    EXPECT_TRUE(UiProcessUntil([&] { return midium->hasFocus(); }));
    // The upper bound moves from 30 to 31 although nothing was typed, which proves that the focus
    // loss was handled.
    EXPECT_EQ(MustRange(midium), std::make_pair(11LL, 31LL)) << "left unchanged, still counted";
    nearEdit->setFocus();
    EXPECT_TRUE(UiProcessUntil([&] { return nearEdit->hasFocus(); }));
    EXPECT_EQ(MustRange(nearEdit), std::make_pair(0LL, 19LL));
    // A border typed past the other's range comes back to its bound.
    midium->setFocus();
    EXPECT_TRUE(UiProcessUntil([&] { return midium->hasFocus(); }));
    midium->selectAll();
    QTest::keyClicks(midium, "8");
    nearEdit->setFocus();
    EXPECT_TRUE(UiProcessUntil([&] { return nearEdit->hasFocus(); }));
    EXPECT_EQ(midium->text(), "11");
    // The corrected 11, not the typed 8, bounds near: 11 - 1.
    EXPECT_EQ(MustRange(nearEdit), std::make_pair(0LL, 10LL));
    Click(&d, IDOK);
  });
  EXPECT_EQ(record.CHIPCONFIGINFO.CFarCoef2Index, 11);
}

TEST(GarnetEAdvSettingDlg, TheWindowSizeBoundsTheStart) {
  tagRADARPARAMETER record;
  InitGarnetE(&record, 1);
  tagRADAR_WAVE_INFO& w = record.MULTI_WAVE_INFO.WaveInfo[0];
  w._1DFFTCalcSize = 128;
  w._1DFFTWinCoefEnable = 1;
  w._1DFFTWinCoefSize = 64;
  w._1DFFTWinCoefStart = 40;
  CGarnetEAdvSettingDlg dialog(nullptr, &record, 0, 0);
  RunModal<CGarnetEAdvSettingDlg>(dialog, [&](CGarnetEAdvSettingDlg& d) {
    CDigitalEdit* start = Edit(&d, IDC_GE_WIN_COEF_START);
    // 128 - 64 leaves room for a start up to 64.
    EXPECT_EQ(MustRange(start), std::make_pair(0LL, 64LL));
    QComboBox* size = Combo(&d, IDC_GE_WIN_COEF_SIZE);
    EXPECT_EQ(size->currentText(), "64");
    size->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the user's choice is imitated by hand.
    emit size->activated(0);
    EXPECT_EQ(MustRange(start), std::make_pair(0LL, 0LL));
    EXPECT_EQ(start->text(), "0") << "checked again at once";
    Click(&d, IDOK);
  });
  EXPECT_EQ(w._1DFFTWinCoefSize, 128);
  EXPECT_EQ(w._1DFFTWinCoefEnable, 0) << "as large as the FFT";
}

TEST(SocAdvSettingDlg, QuartzBShowsTheCoefficientItBroughtIntoRangeEvenWhenCancelled) {
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Init(&record);
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  // 9 lies above the range 3 to 6 and is brought down to 6 by loading, so the value stays changed
  // after Cancel.
  record.CHIPCONFIGINFO.IIRCoef = 9;
  CQuartzBAdvSettingDlg dialog(nullptr, &record, -1, 0);
  long long result = RunModal<CQuartzBAdvSettingDlg>(dialog, [&](CQuartzBAdvSettingDlg& d) {
    EXPECT_EQ(d.objectName(), "52700");
    EXPECT_EQ(Combo(&d, 52702)->currentText(), "6");
    EXPECT_EQ(Combo(&d, 52703)->count(), 4);
    Click(&d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(record.CHIPCONFIGINFO.IIRCoef, 6);
}

TEST(SocAdvSettingDlg, OnyxVWithoutBypassAndItsOwnIds) {
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Init(&record);
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  // Type 0 is Bypass, which this chip's list lacks; the empty selection must come back as 0 after
  // OK.
  record.CHIPCONFIGINFO.HPFType = 0;
  record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize = 256;
  COnyxVAdvSettingDlg dialog(nullptr, &record, 0, 0);
  RunModal<COnyxVAdvSettingDlg>(dialog, [&](COnyxVAdvSettingDlg& d) {
    EXPECT_EQ(Combo(&d, 52613)->count(), 3);
    EXPECT_EQ(Combo(&d, 52613)->currentIndex(), -1) << "Bypass is no item here";
    // The start ends at the FFT size less 1, 256 - 1.
    EXPECT_EQ(MustRange(Edit(&d, 52607)), std::make_pair(0LL, 255LL));
    EXPECT_EQ(MustRange(Edit(&d, 52608)), std::make_pair(0LL, 1024LL));
    Combo(&d, 52609)->setCurrentIndex(2);
    Click(&d, IDOK);
  });
  EXPECT_EQ(record.CHIPCONFIGINFO.HPFType, 0);
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTWindowType, 2);
}

TEST(SocAdvSettingDlg, QuartzCWindowStartEnablesItsEdits) {
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Init(&record);
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_C;
  // Wave 1 is edited here, so the index passed to the constructor has to reach the second WaveInfo
  // entry.
  record.MULTI_WAVE_INFO.WaveInfo[1]._1DFFTWinCoefEnable = 0;
  record.CHIPCONFIGINFO.FrameHeaderAutoReset = 0;
  CQuartzCAdvSettingDlg dialog(nullptr, &record, 0, 1);
  RunModal<CQuartzCAdvSettingDlg>(dialog, [&](CQuartzCAdvSettingDlg& d) {
    EXPECT_EQ(d.objectName(), "52800");
    EXPECT_FALSE(d.GetDlgItem(52807)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(52808)->isEnabled());
    Click(&d, 52806);
    EXPECT_TRUE(d.GetDlgItem(52807)->isEnabled());
    d.SetDlgItemText(52808, "128");
    Click(&d, 52812);
    Click(&d, IDOK);
  });
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[1]._1DFFTWinCoefEnable, 1);
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[1]._1DFFTWinCoefSize, 128);
  EXPECT_EQ(record.CHIPCONFIGINFO.FrameHeaderAutoReset, 1);
}

TEST(GarnetEAdvSettingDlg, TheMiddleCfarPartIsSpelledMedium) {
  tagRADARPARAMETER record;
  InitGarnetE(&record, 1);
  CGarnetEAdvSettingDlg dialog(nullptr, &record, 0, 0);
  // Create builds the controls without a modal loop, which is enough to read labels.
  dialog.Create();
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("<= Medium <")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Medium:"));
  EXPECT_FALSE(texts.join('|').contains("Midium"));
}

}  // namespace
