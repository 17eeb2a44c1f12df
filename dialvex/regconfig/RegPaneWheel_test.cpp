// One wheel notch over a control of the Signal, Data Output or Firmware
// pane, the pointer resting on it and the keyboard focus elsewhere: the
// move is the user's as a click is. The control shows it, the record holds
// it (every chip and channel under "All"), the window follows and the
// registers it shows are those of the record, the changed lines red.
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

#include "dialvex/controls/CheckComboBox.h"
#include "dialvex/controls/XSliderCtrl.h"
#include "dialvex/regconfig/ChipAdvSettingModel.h"
#include "dialvex/regconfig/DataConfigIds.h"
#include "dialvex/regconfig/FirmwareConfigController.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/RegSettingTestSupport.h"
#include "dialvex/regconfig/RegWindowTestSupport.h"
#include "dialvex/regconfig/SignalConfigController.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarParameter.h"
#include "ui/UiRichText.h"
#include "ui/UiTestSupport.h"
#include "ui/UiSysColors.h"
#include "ui/UiWheelTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <span>
#include <string>

namespace {

// What a case sees after the notch.
struct tagWHEELED {
  CRadarRegisterSettingDlg& window;
  QWidget* control;
  const tagRADARPARAMETER& Record() const { return window.Controller().Record(); }
  const tagRADAR_CHIP_CONFIG_INFO& Chip() const { return Record().CHIPCONFIGINFO; }
  QWidget* Item(eREGSET_PANE pane, int id) const {
    return dynamic_cast<CUiDialog*>(window.Pane(pane))->GetDlgItem(id);
  }
  std::string Text(eREGSET_PANE pane, int id) const {
    return UiGetDlgItemText(dynamic_cast<QWidget*>(window.Pane(pane)), id).toStdString();
  }
  std::string Shown() const {
    auto* combo = qobject_cast<QComboBox*>(control);
    return combo ? combo->currentText().toStdString() : std::string();
  }
};

struct tagWHEEL_CASE {
  const char* what;
  eREGSET_PANE pane;
  int id;
  // The caller's record before the window opens.
  std::function<void(tagRADARPARAMETER&)> setUp;
  // The label, the record and the window after the notch.
  std::function<void(const tagWHEELED&)> expect;
  // False: the control takes no wheel and nothing may change.
  bool moves = true;
};

// One notch towards the user with the pointer on the middle of control, as
// the application hands it on: to the widget under the pointer first, then
// to its parents while none takes it.
void TurnWheelOnce(QWidget* control) {
  const QPoint middle = control->rect().center();
  QWidget* target = control->childAt(middle);
  if (!target) target = control;
  QPoint at = target->mapFrom(control, middle);
  for (QWidget* w = target; w; w = w->parentWidget()) {
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    if (QApplication::sendEvent(w, &event) && event.isAccepted()) return;
    if (w->isWindow()) return;
    at += w->pos();
  }
}

double RxGain(const tagRADAR_CHIP_CONFIG_INFO& c, int row) {
  return GetRxGainConfig(RadarChipType(c.ChipType), RadarPackageType(c.PackageType), row)->GaindB;
}
double TxPower(const tagRADAR_CHIP_CONFIG_INFO& c, int row) {
  return GetTxGainConfig(RadarChipType(c.ChipType), RadarPackageType(c.PackageType), row)->POutdBm;
}
int RxRows(const tagRADAR_CHIP_CONFIG_INFO& c) {
  return GetRxGainConfigCount(RadarChipType(c.ChipType), RadarPackageType(c.PackageType));
}
int TxRows(const tagRADAR_CHIP_CONFIG_INFO& c) {
  return GetTxGainConfigCount(RadarChipType(c.ChipType), RadarPackageType(c.PackageType));
}

// Every channel of every chip in use holds value.
void ExpectEveryChannel(const double (&values)[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT], int chips, double value,
                        const char* what) {
  int wrong = 0;
  for (int k = 0; k < chips; ++k)
    for (int ch = 0; ch < RADAR_MAX_CHANNEL_COUNT; ++ch)
      if (values[k][ch] != value && wrong++ == 0)
        ADD_FAILURE() << what << " of chip " << k << ", channel " << ch << " is " << values[k][ch] << ", not " << value;
  EXPECT_EQ(wrong, 0) << what << ": channels that missed the change";
}

void QuartzBOverLVDS(tagRADARPARAMETER& r, int chipType) {
  r.CHIPCONFIGINFO.ChipType = chipType;
  r.CHIPCONFIGINFO.ChipCount = 2;
  r.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON4;
  r.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
}

const tagWHEEL_CASE kCases[] = {
    {"Rx slider", REGSET_PANE_SIGNAL, IDC_SIG_RX_SLIDER, [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.ChipCount = 2; },
     [](const tagWHEELED& w) {
       const auto* slider = dynamic_cast<CXSliderCtrl*>(w.control);
       const double gain = RxGain(w.Chip(), RxRows(w.Chip()) - 1 - slider->value());
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_RX_GAIN), QString::asprintf("%.1f dB", gain).toStdString());
       ExpectEveryChannel(w.Chip().RxGaindB, 2, gain, "RxGaindB");
     }},
    {"Tx slider of a chip that keeps its power per wave", REGSET_PANE_SIGNAL, IDC_SIG_TX_SLIDER,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_C;
       r.CHIPCONFIGINFO.ChipCount = 2;
       for (int k = 0; k < 2; ++k)
         for (int ch = 0; ch < RADAR_MAX_CHANNEL_COUNT; ++ch)
           r.CHIPCONFIGINFO.TxPOutdBm[k][ch] = r.MULTI_WAVE_INFO.WaveInfo[0].TxPOutdBm[k][ch] =
               TxPower(r.CHIPCONFIGINFO, 0);
     },
     [](const tagWHEELED& w) {
       const auto* slider = dynamic_cast<CXSliderCtrl*>(w.control);
       const double power = TxPower(w.Chip(), TxRows(w.Chip()) - 1 - slider->value());
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_TX_POWER), QString::asprintf("%.1f dBm", power).toStdString());
       ExpectEveryChannel(w.Chip().TxPOutdBm, 2, power, "TxPOutdBm");
       ExpectEveryChannel(w.Record().MULTI_WAVE_INFO.WaveInfo[0].TxPOutdBm, 2, power, "the wave's TxPOutdBm");
     }},
    {"Wave Type", REGSET_PANE_SIGNAL, IDC_SIG_WAVE_TYPE, nullptr,
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "CW+TRI");
       EXPECT_EQ(w.Chip().WaveType, RADAR_WAVE_TRI_CW);
       // The window refreshed the Data Output pane: a triangle has no down time of its own.
       EXPECT_FALSE(w.Item(REGSET_PANE_DATA, IDC_DATA_T2)->isEnabled());
     }},
    {"SPI clock", REGSET_PANE_SIGNAL, IDC_SIG_SPI_CLOCK, [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.ChipCount = 2; },
     [](const tagWHEELED& w) {
       const double clock = std::stod(w.Shown());
       EXPECT_NEAR(clock, 50.0 / 4, 0.001) << "the item after 16.667";
       for (int k = 0; k < 2; ++k) EXPECT_NEAR(w.Chip().SPIClockMHz[k], clock, 0.0005) << "chip " << k;
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_SPI_SPEED),
                 QString::asprintf("SPI speed:%.2fMb/s", w.Chip().SPIClockMHz[0] * 0.95367431640625).toStdString());
     }},
    {"SPI lanes", REGSET_PANE_SIGNAL, IDC_SIG_SPI_LANES,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipCount = 2;
       for (int& lanes : r.CHIPCONFIGINFO.SPIChannels) lanes = 1;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "2 Chan");
       for (int k = 0; k < 2; ++k) EXPECT_EQ(w.Chip().SPIChannels[k], 2) << "chip " << k;
     }},
    {"LVDS clock", REGSET_PANE_SIGNAL, IDC_SIG_LVDS_CLOCK,
     [](tagRADARPARAMETER& r) {
       QuartzBOverLVDS(r, RADAR_CHIP_QUARTZ_B);
       for (double& clock : r.CHIPCONFIGINFO.LVDSClockMHz) clock = 600;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "500.00");
       for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(w.Chip().LVDSClockMHz[k], 500.0) << "chip " << k;
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_LVDS_SPEED),
                 QString::asprintf("LVDS speed:%.2fMb/s", 500 * 0.95367431640625).toStdString());
     }},
    {"LVDS lanes", REGSET_PANE_SIGNAL, IDC_SIG_LVDS_LANES,
     [](tagRADARPARAMETER& r) {
       QuartzBOverLVDS(r, RADAR_CHIP_QUARTZ_C);
       for (int& lanes : r.CHIPCONFIGINFO.LVDSChannels) lanes = 1;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "2 Chan");
       for (int k = 0; k < 2; ++k) EXPECT_EQ(w.Chip().LVDSChannels[k], 2) << "chip " << k;
     }},
    {"current wave", REGSET_PANE_SIGNAL, IDC_SIG_WAVE,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       r.MULTI_WAVE_INFO.WaveCount = 2;
       r.MULTI_WAVE_INFO.WaveInfo[1] = r.MULTI_WAVE_INFO.WaveInfo[0];
       r.MULTI_WAVE_INFO.WaveInfo[1].ChirpStartTimeUS = r.MULTI_WAVE_INFO.WaveInfo[0].ChirpStartTimeUS + 1.5;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "Wave_B");
       // The window moved the Data Output pane to that wave.
       EXPECT_DOUBLE_EQ(std::stod(w.Text(REGSET_PANE_DATA, IDC_DATA_T0)),
                        w.Record().MULTI_WAVE_INFO.WaveInfo[1].ChirpStartTimeUS);
     }},
    {"Tx power selector", REGSET_PANE_SIGNAL, IDC_SIG_TX_SELECT,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       r.CHIPCONFIGINFO.TxChannelBit[0] = 0b10;
       r.CHIPCONFIGINFO.TxPOutdBm[0][0] = TxPower(r.CHIPCONFIGINFO, 1);
       r.CHIPCONFIGINFO.TxPOutdBm[0][1] = TxPower(r.CHIPCONFIGINFO, 2);
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "Tx1");
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_TX_POWER),
                 QString::asprintf("%.1f dBm", TxPower(w.Chip(), 1)).toStdString());
       EXPECT_DOUBLE_EQ(w.Chip().TxPOutdBm[0][1], TxPower(w.Chip(), 2)) << "Tx2 keeps its power";
     }},
    {"Rx gain selector", REGSET_PANE_SIGNAL, IDC_SIG_RX_SELECT,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       r.CHIPCONFIGINFO.RxChannelBit[0] = 0b0010;
       r.CHIPCONFIGINFO.RxGaindB[0][0] = RxGain(r.CHIPCONFIGINFO, 1);
       r.CHIPCONFIGINFO.RxGaindB[0][1] = RxGain(r.CHIPCONFIGINFO, 2);
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "Rx1");
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_RX_GAIN),
                 QString::asprintf("%.1f dB", RxGain(w.Chip(), 1)).toStdString());
       EXPECT_DOUBLE_EQ(w.Chip().RxGaindB[0][1], RxGain(w.Chip(), 2)) << "Rx2 keeps its gain";
     }},
    {"Tx channel list", REGSET_PANE_SIGNAL, IDC_SIG_TX,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       r.CHIPCONFIGINFO.TxChannelBit[0] = 0b01;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(dynamic_cast<CCheckComboBox*>(w.control)->GetWindowText().toStdString(), "Tx1");
       EXPECT_EQ(w.Chip().TxChannelBit[0], 0b01);
     },
     false},
    {"Rx channel list", REGSET_PANE_SIGNAL, IDC_SIG_RX,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       r.CHIPCONFIGINFO.RxChannelBit[0] = 0b0011;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(dynamic_cast<CCheckComboBox*>(w.control)->GetWindowText().toStdString(), "Rx1,Rx2");
       EXPECT_EQ(w.Chip().RxChannelBit[0], 0b0011);
     },
     false},

    {"DSP interface", REGSET_PANE_DATA, IDC_DATA_DSP_INTERFACE, nullptr,
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "dsp_uart");
       EXPECT_EQ(w.Chip().DspOutputType, RADAR_DSP_OUTPUT_DSP_UART);
       // The window refreshed the Signal pane: the SPI clock is idle, the UART rate in use.
       EXPECT_FALSE(w.Item(REGSET_PANE_SIGNAL, IDC_SIG_SPI_CLOCK)->isEnabled());
       EXPECT_TRUE(w.Item(REGSET_PANE_SIGNAL, IDC_SIG_UART)->isEnabled());
     }},
    {"data type", REGSET_PANE_DATA, IDC_DATA_TYPE, nullptr,
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "2dfft");
       EXPECT_EQ(w.Chip().DataType, RADAR_DATA_2DFFT);
     }},
    {"raw sample size, over its edit part", REGSET_PANE_DATA, IDC_DATA_RAW_SIZE,
     [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW; },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "512");
       EXPECT_EQ(w.Record().MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize, 512);
     }},
    {"FFT calc. size", REGSET_PANE_DATA, IDC_DATA_1DFFT_SIZE,
     [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW; },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "512");
       EXPECT_EQ(w.Record().MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize, 512);
     }},
    {"DPL calc. size, over its edit part", REGSET_PANE_DATA, IDC_DATA_2DFFT_SIZE,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT;
       tagRADAR_WAVE_INFO& wave = r.MULTI_WAVE_INFO.WaveInfo[0];
       wave.ChirpsPerFrame = wave._1DFFTOutputRows = 64;
       wave._2DFFTCalcSize = 16;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "32");
       EXPECT_EQ(w.Record().MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize, 32);
     }},

    {"configuration interface", REGSET_PANE_FIRMWARE, IDC_FW_INTERFACE,
     [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.ConfigInterface = RADAR_CONFIG_SPI; },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "UART");
       EXPECT_EQ(w.Chip().ConfigInterface, RADAR_CONFIG_UART);
       // The window refreshed the Signal pane: the rate is there to set.
       EXPECT_TRUE(w.Item(REGSET_PANE_SIGNAL, IDC_SIG_UART)->isEnabled());
       EXPECT_EQ(w.Text(REGSET_PANE_SIGNAL, IDC_SIG_UART), "115200");
     }},
    {"data source", REGSET_PANE_FIRMWARE, IDC_FW_SOURCE,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
       r.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
     },
     [](const tagWHEELED& w) {
       EXPECT_EQ(w.Shown(), "Talon4");
       EXPECT_EQ(w.Chip().SourceType, RADAR_SOURCE_TALON4);
       EXPECT_EQ(w.Chip().DspOutputType, RADAR_DSP_OUTPUT_DSP_SPI) << "the board has no UART output";
       // The window refreshed the Data Output pane for that board.
       auto* dsp = qobject_cast<QComboBox*>(w.Item(REGSET_PANE_DATA, IDC_DATA_DSP_INTERFACE));
       ASSERT_EQ(dsp->count(), 2);
       EXPECT_EQ(dsp->itemText(0).toStdString(), "adc_io");
       EXPECT_EQ(dsp->currentText().toStdString(), "dsp_spi");
     }},
};

class RegPaneWheelTest : public CRegSettingFolderTest {
protected:
  CEnglishTexts english;
};

TEST_F(RegPaneWheelTest, ANotchOverAControlWithoutFocusIsTheUsersChange) {
  for (const tagWHEEL_CASE& c : kCases) {
    SCOPED_TRACE(c.what);
    tagRADARPARAMETER caller;
    InitCaller(&caller, c.setUp);
    CRadarRegisterSettingDlg window(0, 0, &caller, nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenActive(window));
    QWidget* control = dynamic_cast<CUiDialog*>(window.Pane(c.pane))->GetDlgItem(c.id);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isEnabled());
    // The user was last in the register view.
    window.RegisterView()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.RegisterView());

    const auto* combo = qobject_cast<QComboBox*>(control);
    const auto* slider = dynamic_cast<CXSliderCtrl*>(control);
    const int before = combo ? combo->currentIndex() : slider ? slider->value() : 0;
    const QString registersBefore = window.RegisterView()->GetText();
    TurnWheelOnce(control);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), window.RegisterView()) << "the wheel took the focus";
    const int after = combo ? combo->currentIndex() : slider ? slider->value() : 0;
    EXPECT_EQ(after != before, c.moves) << "moved from " << before << " to " << after;
    c.expect({window, control});

    if (!c.moves) {
      EXPECT_EQ(window.RegisterView()->GetText(), registersBefore);
      EXPECT_TRUE(ShownLines(window.RegisterView()).red.empty());
      continue;
    }
    ExpectRegistersOfRecord(window, registersBefore);
  }
}

// ---- The numeric combos: one entry per notch or arrow key ------------------

enum eSTEP_INPUT { STEP_NOTCH, STEP_NOTCH_IN_FOCUS, STEP_KEY };
const char* const kStepInputNames[] = {"a notch without focus", "a notch in focus", "an arrow key"};

// One step of the user's over combo: +1 a notch towards the user or Down,
// -1 the other way. Without focus the user was last in elsewhere.
void StepOnce(QWidget* combo, eSTEP_INPUT input, int step, QWidget* elsewhere) {
  QApplication::setActiveWindow(combo->window());
  QWidget* focus = input == STEP_NOTCH ? elsewhere : combo;
  focus->setFocus();
  ASSERT_TRUE(focus->hasFocus());
  if (input == STEP_KEY) QTest::keyClick(QApplication::focusWidget(), step > 0 ? Qt::Key_Down : Qt::Key_Up);
  else UiTurnWheel(combo, step > 0 ? -120 : 120);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// What a combo shows and the entries one step down and up (0: nothing
// moves).
struct tagSTEP_FROM {
  const char* shown;
  int down;
  int up;
};

struct tagCOMBO_STEP_CASE {
  const char* what;
  int id;
  std::function<void(tagRADARPARAMETER&)> setUp;
  // The record's value behind the combo.
  int (*field)(const tagRADAR_WAVE_INFO&);
  tagSTEP_FROM onOpen;
  // The user changes another control, and the controller writes the combo
  // (none: the combo is disabled, and the wheel passes it by).
  std::function<void(CRadarRegisterSettingDlg&)> change;
  tagSTEP_FROM afterChange;
};

int DopplerSize(const tagRADAR_WAVE_INFO& w) { return w._2DFFTCalcSize; }
int RawSize(const tagRADAR_WAVE_INFO& w) { return w.RawSampleSize; }

// The user types chirps per frame and leaves the field.
void TypeChirps(CRadarRegisterSettingDlg& window, const char* chirps) {
  auto* edit = qobject_cast<QLineEdit*>(DataItem(window, IDC_DATA_CHIRPS));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, chirps);
  QTest::keyClick(edit, Qt::Key_Return);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Rows of DPL calc. size shown as text over no entry, as for the data
// types without Doppler maps.
const tagCOMBO_STEP_CASE kDopplerSizeAsText[] = {
    {"DPL calc. size, 1dfft (the shipped configuration): the size is text over no entry", IDC_DATA_2DFFT_SIZE,
     nullptr, DopplerSize, {"32", 64, 16},
     // Rows 48 leave 48, between two entries.
     [](CRadarRegisterSettingDlg& window) { TypeChirps(window, "48"); }, {"48", 64, 32}},
};

// Rows of DPL calc. size on an entry, and beyond the list.
const tagCOMBO_STEP_CASE kDopplerSizeOnOrBeyondTheList[] = {
    {"DPL calc. size, 2dfft: an entry is selected", IDC_DATA_2DFFT_SIZE,
     [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT; }, DopplerSize, {"32", 64, 16},
     // Fewer rows than the size shrink it to 16.
     [](CRadarRegisterSettingDlg& window) { TypeChirps(window, "16"); }, {"16", 32, 8}},
    {"DPL calc. size, 1dfft at the list's end", IDC_DATA_2DFFT_SIZE,
     [](tagRADARPARAMETER& r) {
       tagRADAR_WAVE_INFO& w = r.MULTI_WAVE_INFO.WaveInfo[0];
       w.ChirpsPerFrame = w._1DFFTOutputRows = w._2DFFTCalcSize = 128;
     },
     DopplerSize, {"128", 0, 64}, [](CRadarRegisterSettingDlg& window) { TypeChirps(window, "4"); }, {"4", 8, 0}},
};

const tagCOMBO_STEP_CASE kRawSize[] = {
    {"raw sample size with its edit writable: the size is text over no entry", IDC_DATA_RAW_SIZE,
     [](tagRADARPARAMETER& r) {
       r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       r.CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
       r.MULTI_WAVE_INFO.WaveCount = 2;
       r.MULTI_WAVE_INFO.WaveInfo[1] = r.MULTI_WAVE_INFO.WaveInfo[0];
       r.MULTI_WAVE_INFO.WaveInfo[1].RawSampleSize = 100;
     },
     RawSize, {"256", 512, 128},
     // Wave B shows its own size, between two entries.
     [](CRadarRegisterSettingDlg& window) {
       UiTurnWheel(dynamic_cast<CUiDialog*>(window.Pane(REGSET_PANE_SIGNAL))->GetDlgItem(IDC_SIG_WAVE), -120);
       for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
     },
     {"100", 128, 64}},
    {"raw sample size, 1dfft: disabled", IDC_DATA_RAW_SIZE, nullptr, RawSize, {"256", 0, 0}, nullptr, {}},
    {"raw sample size, 2dfft: disabled", IDC_DATA_RAW_SIZE,
     [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT; }, RawSize, {"256", 0, 0}, nullptr, {}},
};

// A DMA threshold the window starts from and the thresholds after one and
// after two steps each way.
struct tagDMA_STEP_CASE {
  int dataType;
  int threshold;
  int down[2];
  int up[2];
};

class RegComboStepTest : public RegPaneWheelTest {
protected:
  // A notch over a numeric combo, with or without focus, or an arrow key
  // in it moves one entry from what it shows, also when that is no entry:
  // the combo shows the entry, the record holds it, the registers follow,
  // and the Doppler output rows shrink with the size, never growing back.
  void StepEach(std::span<const tagCOMBO_STEP_CASE> cases) {
    for (const tagCOMBO_STEP_CASE& c : cases) {
      for (bool changed : {false, true}) {
        if (changed && !c.change) continue;
        const tagSTEP_FROM& from = changed ? c.afterChange : c.onOpen;
        for (eSTEP_INPUT input : {STEP_NOTCH, STEP_NOTCH_IN_FOCUS, STEP_KEY}) {
          if (input != STEP_NOTCH && !c.change) continue;
          for (int step : {1, -1}) {
            SCOPED_TRACE(testing::Message() << c.what << (changed ? ", after a change" : ", on open") << ": "
                                            << kStepInputNames[input] << (step > 0 ? " down" : " up"));
            tagRADARPARAMETER caller;
            InitCaller(&caller, c.setUp);
            CRadarRegisterSettingDlg window(0, 0, &caller, nullptr);
            ASSERT_NO_FATAL_FAILURE(OpenActive(window));
            if (changed) c.change(window);
            auto* combo = qobject_cast<QComboBox*>(DataItem(window, c.id));
            ASSERT_EQ(combo->isEnabled(), c.change != nullptr);
            const auto wave = [&]() -> const tagRADAR_WAVE_INFO& {
              return window.Controller().Record().MULTI_WAVE_INFO.WaveInfo[window.Controller().WaveIndex()];
            };
            ASSERT_EQ(combo->currentText().toStdString(), from.shown);
            ASSERT_EQ(std::to_string(c.field(wave())), from.shown);
            const tagRADAR_WAVE_INFO before = wave();
            const QString registersBefore = window.RegisterView()->GetText();

            ASSERT_NO_FATAL_FAILURE(StepOnce(combo, input, step, window.RegisterView()));

            const int expected = step > 0 ? from.down : from.up;
            if (!expected) {
              EXPECT_EQ(combo->currentText().toStdString(), from.shown) << "at the list's end, or disabled";
              EXPECT_EQ(c.field(wave()), c.field(before));
              EXPECT_EQ(window.RegisterView()->GetText(), registersBefore);
              continue;
            }
            EXPECT_EQ(combo->currentText().toStdString(), std::to_string(expected));
            EXPECT_EQ(c.field(wave()), expected);
            if (c.id == IDC_DATA_2DFFT_SIZE) {
              // The Doppler output rows: a 2DFFT kind takes them all anew,
              // the others only cut what no longer fits.
              const tagRADAR_WAVE_INFO& w = wave();
              const bool fits = before._2DFFTOutputStartRow + before._2DFFTOutputRows <= expected;
              const bool doppler = RadarDataKind_IsRangeDoppler(window.Controller().Record().CHIPCONFIGINFO.DataType);
              EXPECT_EQ(w._2DFFTOutputStartRow, doppler || !fits ? 0 : before._2DFFTOutputStartRow);
              EXPECT_EQ(w._2DFFTOutputRows, doppler || !fits ? expected : before._2DFFTOutputRows);
              QWidget* pane = dynamic_cast<QWidget*>(window.Pane(REGSET_PANE_DATA));
              EXPECT_EQ(UiGetDlgItemText(pane, IDC_DATA_2DFFT_ROW_OFFSET).toInt(), w._2DFFTOutputStartRow);
              EXPECT_EQ(UiGetDlgItemText(pane, IDC_DATA_2DFFT_ROWS).toInt(), w._2DFFTOutputRows);
            }
            ExpectRegistersOfRecord(window, registersBefore);
          }
        }
      }
    }
  }

  // The Garnet E advanced dialog, opened with "Adv." of the window: a notch
  // or an arrow key over its DMA threshold moves one entry from what the
  // combo shows, "Default" or a threshold written as text; OK stores it
  // for every chip and the registers follow. Opened again, the dialog
  // shows the stored value as text and the next step starts there.
  void StepDMAThreshold(const tagDMA_STEP_CASE& c) {
    const auto text = [](int threshold) { return threshold ? std::to_string(threshold) : std::string("Default"); };
    for (eSTEP_INPUT input : {STEP_NOTCH, STEP_NOTCH_IN_FOCUS, STEP_KEY}) {
      for (int step : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "data type " << c.dataType << ", threshold " << c.threshold << ": "
                                        << kStepInputNames[input] << (step > 0 ? " down" : " up"));
        tagRADARPARAMETER caller;
        InitCaller(&caller, [&](tagRADARPARAMETER& r) {
          InitGarnetE(&r, 1);
          r.CHIPCONFIGINFO.DataType = c.dataType;
          r.CHIPCONFIGINFO.DMAThreshold[0] = c.threshold;
        });
        CRadarRegisterSettingDlg window(0, 0, &caller, nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenActive(window));
        auto* adv = qobject_cast<QAbstractButton*>(DataItem(window, IDC_DATA_ADVANCED));
        ASSERT_TRUE(adv && adv->isVisible());
        int shown = c.threshold;
        for (int round = 0; round < 2; ++round) {
          const int expected = step > 0 ? c.down[round] : c.up[round];
          std::string opened;
          std::string stepped;
          QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, IDC_GE_DMA_THRESHOLD));
            opened = combo->currentText().toStdString();
            StepOnce(combo, input, step, UiGetDlgItem(dialog, IDC_GE_CFAR_FAR));
            stepped = combo->currentText().toStdString();
            qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, IDOK))->click();
          });
          const QString registersBefore = window.RegisterView()->GetText();
          adv->click();
          for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

          EXPECT_EQ(opened, text(shown)) << "round " << round;
          EXPECT_EQ(stepped, text(expected)) << "round " << round;
          EXPECT_EQ(window.Controller().Record().CHIPCONFIGINFO.DMAThreshold[0], expected) << "round " << round;
          ExpectRegistersOfRecord(window, registersBefore);
          shown = expected;
        }
      }
    }
  }
};

TEST_F(RegComboStepTest, DPLCalcSizeShownAsTextStepsOneEntryFromItsValue) { StepEach(kDopplerSizeAsText); }

TEST_F(RegComboStepTest, DPLCalcSizeOnAnEntryOrBeyondTheListStepsOneEntryOrStays) {
  StepEach(kDopplerSizeOnOrBeyondTheList);
}

TEST_F(RegComboStepTest, RawSampleSizeStepsOneEntryFromItsTextAndDisabledLetsTheWheelPass) { StepEach(kRawSize); }

TEST_F(RegComboStepTest, TheDMAThresholdStepsFromDefault) {
  StepDMAThreshold({RADAR_DATA_1DFFT, 0, {16, 32}, {0, 0}});
}

TEST_F(RegComboStepTest, TheDMAThresholdStepsFromAValueBetweenEntries) {
  StepDMAThreshold({RADAR_DATA_1DFFT, 300, {512, 1024}, {256, 64}});
}

TEST_F(RegComboStepTest, TheDMAThresholdStepsFromAnEntryShownAsText) {
  StepDMAThreshold({RADAR_DATA_2DFFT, 64, {256, 512}, {32, 16}});
}

}  // namespace
