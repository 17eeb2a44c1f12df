/*
 * Runs the signal pane's controller against a real parameter record and a fake view, and checks
 * what each action leaves in the record, in the controls and in the message list. A test first
 * writes the record, then calls Open, which fills the controls and may already correct stored
 * values. It then acts as the user, through the view's UserPicks and UserToggles or by setting the
 * focus and calling a handler directly. The order matters: the record must hold the chip type and
 * package before Open or a table helper is called, because both choose their lists and rows from
 * them. Record, view and controller are shared by all steps of one test, so later steps start from
 * what earlier ones left.
 */
#include "dialvex/regconfig/SignalConfigController.h"

#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Message = CFakeRegPaneView::Message;

class SignalConfigControllerTest : public ::testing::Test {
protected:
  // Tests that set no chip type, package or channel mask run on the defaults written here, so a
  // change of those defaults changes what they cover.
  void SetUp() override { VRX_Interface_RadarParameter_Init(record.get()); }
  // The controller on the record, refreshed for chip index chip and wave;
  // one made earlier with the same read-only flag is initialised again, so
  // a test may keep the reference across several openings.
  CSignalConfigController& Open(int chip = -1, int wave = 0, int readOnly = 0) {
    // The read-only flag is fixed at construction, so another flag needs a new controller. That
    // destroys the old one, and references returned by earlier calls must not be used afterwards.
    if (!controller || readOnly != controllerReadOnly) {
      controller = std::make_unique<CSignalConfigController>(readOnly, record.get());
      controllerReadOnly = readOnly;
    }
    // The view has to be set before Init, which already fills the fixed lists through it.
    controller->SetView(&view);
    controller->Init();
    // No control has the id -1, so with this focus nothing the refresh does can be taken for the
    // user's work.
    view.focus = -1;
    controller->RefreshPane(chip, wave);
    // Messages up to here are dropped, so a test sees only what its own later steps cause. A test
    // that checks the refresh itself for silence has to call RefreshPane directly.
    view.messages.clear();
    return *controller;
  }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record->CHIPCONFIGINFO; }
  tagRADAR_WAVE_INFO& Wave(int w) { return record->MULTI_WAVE_INFO.WaveInfo[w]; }
  // Gives -1 when the text is not listed, so the text must be spelled as the list prints it:
  // "5.000", not "5".
  int ItemOf(int id, const QString& text) { return static_cast<int>(view.lists[id].texts.indexOf(text)); }
  // The slider position of a TX or RX table row.
  int TxPos(int row) {
    // The slider runs against the table: row 0 is the highest position and the last row is
    // position 0. With the two TX rows of Onyx V, row 0 is at 1 and row 1 at 0.
    return GetTxGainConfigCount(RadarChipType(Chip().ChipType), RadarPackageType(Chip().PackageType)) - 1 - row;
  }
  int RxPos(int row) {
    return GetRxGainConfigCount(RadarChipType(Chip().ChipType), RadarPackageType(Chip().PackageType)) - 1 - row;
  }
  double TxRowPower(int row) {
    // The row must exist in the table of the chip type and package the record holds at the moment
    // of the call, since the result is dereferenced at once.
    return GetTxGainConfig(RadarChipType(Chip().ChipType), RadarPackageType(Chip().PackageType), row)->POutdBm;
  }
  double RxRowGain(int row) {
    return GetRxGainConfig(RadarChipType(Chip().ChipType), RadarPackageType(Chip().PackageType), row)->GaindB;
  }

  CEnglishTexts english;
  // Declared before the controller, as the view is, so that both are destroyed after it; the
  // controller keeps plain pointers to them.
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  CFakeRegPaneView view;
  std::unique_ptr<CSignalConfigController> controller;
  // Has a meaning only once a controller exists; Open tests the pointer first.
  int controllerReadOnly = 0;
};

// The stored 11.0 lies between 50 / 4 = 12.5 and 50 / 5 = 10, and 10 is nearer, so the refresh
// itself writes 10.0 into the record. The speed label follows from the corrected clock: 10 x
// 0.95367 = 9.54.
TEST_F(SignalConfigControllerTest, SPIClockTakesTheNearestItemOfTheChipsList) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  Chip().SPIClockMHz[0] = 11.0;
  Open();
  ASSERT_EQ(view.lists[IDC_SIG_SPI_CLOCK].texts.size(), 30);
  EXPECT_EQ(view.lists[IDC_SIG_SPI_CLOCK].texts.front(), "16.667");
  EXPECT_EQ(view.lists[IDC_SIG_SPI_CLOCK].texts.back(), "1.562");
  EXPECT_EQ(view.SelectedText(IDC_SIG_SPI_CLOCK), "10.000");
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[0], 10.0);
  EXPECT_EQ(view.texts[IDC_SIG_SPI_SPEED], "SPI speed:9.54Mb/s");
  EXPECT_TRUE(view.messages.empty());

  // The item count is checked along with both ends, so a reopen that appended to the previous
  // chip's items instead of replacing them would fail.
  const struct {
    int chipType;
    int items;
    const char* first;
    const char* last;
  } lists[] = {{RADAR_CHIP_GARNET_EH, 52, "25.000", "0.391"},
               {RADAR_CHIP_QUARTZ_B, 24, "50.000", "0.977"},
               {RADAR_CHIP_ONYX_IV, 26, "50.000", "0.586"}};
  for (const auto& l : lists) {
    Chip().ChipType = l.chipType;
    Open();
    EXPECT_EQ(view.lists[IDC_SIG_SPI_CLOCK].texts.size(), l.items) << l.chipType;
    EXPECT_EQ(view.lists[IDC_SIG_SPI_CLOCK].texts.front(), l.first) << l.chipType;
    EXPECT_EQ(view.lists[IDC_SIG_SPI_CLOCK].texts.back(), l.last) << l.chipType;
  }
}

// A stored clock that the shown item only rounds (a file's 16.6667 shown
// as "16.667") stays as stored, so opening and saving rewrites nothing; a
// pick of an item stores the item's value.
TEST_F(SignalConfigControllerTest, ARefreshKeepsAStoredClockItsItemRoundsAndAPickStoresTheItem) {
  // What decides is the text at three decimals. 16.6674 prints as "16.667", the item's own text,
  // and is kept; 16.6676 would print as "16.668", so the record takes the item's value. That value
  // is the rounded 16.667, not 50 / 3.
  const struct {
    double stored;
    const char* shown;
    double kept;
  } cases[] = {
      {16.6667, "16.667", 16.6667},  // 50 / 3 as a file writes it
      {50.0 / 3.0, "16.667", 50.0 / 3.0},
      {16.6674, "16.667", 16.6674},
      {16.6676, "16.667", 16.667},  // rounds to another text: the item's value
      {11.0, "10.000", 10.0},
      {1.5625, "1.562", 1.5625},   // 50 / 32, printed "1.562"
  };
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  for (const auto& k : cases) {
    Chip().SPIClockMHz[0] = k.stored;
    Open();
    EXPECT_EQ(view.SelectedText(IDC_SIG_SPI_CLOCK), k.shown) << k.stored;
    // Compared exactly, because a kept clock must be the very same double; EXPECT_DOUBLE_EQ would
    // let a difference in the last places pass.
    EXPECT_EQ(Chip().SPIClockMHz[0], k.kept) << k.stored;
  }

  Chip().SPIClockMHz[0] = 16.6667;
  CSignalConfigController& c = Open();
  // Picking another item first makes the second pick a real change. Going back to "16.667" then
  // stores 16.667, and the earlier 16.6667 does not return.
  view.UserPicks(c, &CSignalConfigController::OnSPIClockSelected, IDC_SIG_SPI_CLOCK, ItemOf(IDC_SIG_SPI_CLOCK, "8.333"));
  EXPECT_EQ(Chip().SPIClockMHz[0], 8.333);
  view.UserPicks(c, &CSignalConfigController::OnSPIClockSelected, IDC_SIG_SPI_CLOCK, ItemOf(IDC_SIG_SPI_CLOCK, "16.667"));
  EXPECT_EQ(Chip().SPIClockMHz[0], 16.667) << "a new selection stores the item's value";
}

// Focus alone must not make a change the user's. The refresh runs with chip index -1 and two
// chips, so if its correction of chip 0's clock counted as the user's, it would be copied over
// chip 1's 5.0 and announced.
TEST_F(SignalConfigControllerTest, ARefreshIsNeverTheUsersEvenWithTheFocusOnAList) {
  Chip().ChipType = RADAR_CHIP_GARNET_D;
  Chip().ChipCount = 2;
  Chip().SPIClockMHz[0] = 11.0;
  Chip().SPIClockMHz[1] = 5.0;
  Open();
  view.focus = IDC_SIG_SPI_CLOCK;
  // Open has already turned the 11.0 into 10.0. Storing it again gives the second refresh
  // something to correct; otherwise the test would pass without exercising anything.
  Chip().SPIClockMHz[0] = 11.0;
  controller->RefreshPane(-1, 0);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[1], 5.0);
}

// The items are 3000 divided by 5, 6, 7, 7.5, 8 and 15. The stored 450 is about 21 from 428.57 and
// 50 from 500, so divider 7 wins, and 428.57 x 0.95367 gives the 408.72 of the speed label.
TEST_F(SignalConfigControllerTest, LVDSClockIsExactlyThreeThousandOverItsDivider) {
  Chip().LVDSClockMHz[0] = 450;
  Open();
  EXPECT_EQ(view.lists[IDC_SIG_LVDS_CLOCK].texts,
            (QStringList{"600.00", "500.00", "428.57", "400.00", "375.00", "200.00"}));
  EXPECT_EQ(view.SelectedText(IDC_SIG_LVDS_CLOCK), "428.57");
  // The record gets the full quotient, not the two decimals the list shows.
  EXPECT_DOUBLE_EQ(Chip().LVDSClockMHz[0], 3000.0 / 7);
  EXPECT_EQ(view.texts[IDC_SIG_LVDS_DIVIDER], "LVDS 7.0 DivClock(MHz)");
  EXPECT_EQ(view.texts[IDC_SIG_LVDS_SPEED], "LVDS speed:408.72Mb/s");
  // Lanes: only Quartz C offers 1 and 2; a stored count not offered
  // becomes the first item's.
  EXPECT_EQ(view.lists[IDC_SIG_LVDS_LANES].texts, QStringList{"4 Chan"});
  EXPECT_EQ(Chip().LVDSChannels[0], 4);
  EXPECT_FALSE(view.IsEnabled(IDC_SIG_LVDS_CLOCK));
  Chip().ChipType = RADAR_CHIP_QUARTZ_C;
  Chip().DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
  Chip().LVDSChannels[0] = 2;
  Open();
  EXPECT_EQ(view.SelectedText(IDC_SIG_LVDS_LANES), "2 Chan");
  EXPECT_TRUE(view.IsEnabled(IDC_SIG_LVDS_CLOCK));
  EXPECT_TRUE(view.IsEnabled(IDC_SIG_LVDS_LANES));
}

// Both limits belong to the lower suggestion. From 24000 MHz, a stop at 24250 sweeps exactly 250
// MHz and still suggests 65 kHz, while one hertz more gives 110 kHz. A sweep of 1000 MHz keeps 110
// kHz, and 1000.5 MHz moves on to 250 kHz.
TEST_F(SignalConfigControllerTest, PLLSuggestionFollowsTheSweptWidthOnGarnetChirps) {
  Chip().ChipType = RADAR_CHIP_GARNET_E;
  Chip().WaveType = RADAR_WAVE_SAW_CW;
  const struct {
    double top;
    const char* text;
  } cases[] = {{24250e6, "Suggest:PLL loop BW 65kHz"},
               {24250.000001e6, "Suggest:PLL loop BW 110kHz"},
               {25000e6, "Suggest:PLL loop BW 110kHz"},
               {25000.5e6, "Suggest:PLL loop BW 250kHz"}};
  for (const auto& c : cases) {
    Wave(0).IdleFreq = 24000e6;
    Wave(0).TopFreq = c.top;
    Open();
    EXPECT_TRUE(view.IsShown(IDC_SIG_PLL));
    EXPECT_EQ(view.texts[IDC_SIG_PLL], c.text) << c.top;
  }
  // CW: no stop frequency, no suggestion; the user's change is announced.
  view.UserPicks(*controller, &CSignalConfigController::OnWaveTypeSelected, IDC_SIG_WAVE_TYPE, RADAR_WAVE_CW);
  EXPECT_EQ(Chip().WaveType, RADAR_WAVE_CW);
  EXPECT_FALSE(view.IsEnabled(IDC_SIG_STOP_FREQ));
  EXPECT_FALSE(view.IsShown(IDC_SIG_PLL));
  EXPECT_EQ(view.messages, (std::vector<Message>{{false, RegSetNote::WaveTypeChanged{}}}));
  // Other chips never show it.
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  Chip().WaveType = RADAR_WAVE_SAW_CW;
  Open();
  EXPECT_FALSE(view.IsShown(IDC_SIG_PLL));
  EXPECT_TRUE(view.IsEnabled(IDC_SIG_STOP_FREQ));
}

// The edits work in MHz and the record in hertz, so "24125.5" is stored as 24125.5e6. Three
// commits give three messages with no control focused: the first repeats the shown value and the
// last is no number, which stores 0, yet both are announced.
TEST_F(SignalConfigControllerTest, FrequencyCommitsStoreHertzAndAlwaysTellTheWindow) {
  Wave(0).IdleFreq = 24000e6;
  Open();
  EXPECT_EQ(view.texts[IDC_SIG_START_FREQ], "24000");
  controller->OnFrequencyCommitted(IDC_SIG_START_FREQ, "24000");
  EXPECT_DOUBLE_EQ(Wave(0).IdleFreq, 2.4e10);
  controller->OnFrequencyCommitted(IDC_SIG_STOP_FREQ, "24125.5");
  EXPECT_DOUBLE_EQ(Wave(0).TopFreq, 24125.5e6);
  controller->OnFrequencyCommitted(IDC_SIG_STOP_FREQ, "abc");
  EXPECT_EQ(Wave(0).TopFreq, 0);
  EXPECT_EQ(view.messages, (std::vector<Message>(3, {false, RegSetNote::FreqChanged{}})));
  // Suggest bounds by chip type.
  EXPECT_EQ(view.suggestBounds[IDC_SIG_START_FREQ], (std::pair<double, double>(22500, 28500)));
  Chip().ChipType = RADAR_CHIP_ONYX_V;
  Open();
  EXPECT_EQ(view.suggestBounds[IDC_SIG_STOP_FREQ], (std::pair<double, double>(57000, 64500)));
}

TEST_F(SignalConfigControllerTest, WaveListClampsTheWaveAndTheChannelsWaves) {
  record->MULTI_WAVE_INFO.WaveCount = 2;
  record->MULTI_WAVE_INFO.TxWaveSelect[0][1] = 3;
  Wave(0).IdleFreq = 24000e6;
  Wave(1).IdleFreq = 24100e6;
  // With two waves in use, index 3 is out of range. Both the shown wave and the channel's stored
  // wave fall back to the first wave, 0, and not to the last valid one, 1.
  auto& c = Open(-1, 3);
  EXPECT_EQ(view.lists[IDC_SIG_WAVE].texts, (QStringList{"Wave_A", "Wave_B"}));
  EXPECT_EQ(c.WaveIndex(), 0);
  EXPECT_EQ(view.texts[IDC_SIG_START_FREQ], "24000");
  EXPECT_EQ(record->MULTI_WAVE_INFO.TxWaveSelect[0][1], 0);
  view.UserPicks(c, &CSignalConfigController::OnWaveSelected, IDC_SIG_WAVE, 1);
  EXPECT_EQ(c.WaveIndex(), 1);
  EXPECT_EQ(view.texts[IDC_SIG_START_FREQ], "24100");
  EXPECT_EQ(view.messages, (std::vector<Message>{{false, RegSetNote::WaveSelected{1}}}));
}

// Chip index -1 spreads a user's change over all three chips, while index 1 confines it to that
// chip.
TEST_F(SignalConfigControllerTest, UserClockAndLaneChangesUnderAllGoToEveryChip) {
  Chip().ChipCount = 3;
  auto& c = Open();
  view.UserPicks(c, &CSignalConfigController::OnSPIClockSelected, IDC_SIG_SPI_CLOCK, ItemOf(IDC_SIG_SPI_CLOCK, "5.000"));
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[k], 5.0) << k;
  EXPECT_EQ(view.messages, (std::vector<Message>{{false, RegSetNote::ClockChanged{}}, {true, RegSetNote::ParamChanged{true}}}));
  view.messages.clear();
  view.UserPicks(c, &CSignalConfigController::OnLVDSClockSelected, IDC_SIG_LVDS_CLOCK, 0);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(Chip().LVDSClockMHz[k], 600.0) << k;
  view.UserPicks(c, &CSignalConfigController::OnSPILanesSelected, IDC_SIG_SPI_LANES, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Chip().SPIChannels[k], 1) << k;
  // With no focus the rate still reaches every chip, because a UART commit always counts as the
  // user's.
  view.focus = -1;
  c.OnUARTCommitted("921600");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Chip().UARTBaudrate[k], 921600) << k;
  // An unchanged rate is nothing.
  view.messages.clear();
  c.OnUARTCommitted("921600");
  EXPECT_TRUE(view.messages.empty());
  // Chip 1 shown: its own only; the program's own selection is no change.
  Open(1);
  view.UserPicks(*controller, &CSignalConfigController::OnSPIClockSelected, IDC_SIG_SPI_CLOCK, ItemOf(IDC_SIG_SPI_CLOCK, "2.500"));
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[1], 2.5);
  EXPECT_DOUBLE_EQ(Chip().SPIClockMHz[0], 5.0);
  // Here the program moves the selection and calls the handler without focus. The value, two
  // lanes, is still written for the shown chip, but nothing is announced.
  view.focus = -1;
  view.SetListSelection(IDC_SIG_SPI_LANES, 1);
  view.messages.clear();
  controller->OnSPILanesSelected(1, view.GetListData(IDC_SIG_SPI_LANES, 1));
  EXPECT_EQ(Chip().SPIChannels[1], 2);
  EXPECT_TRUE(view.messages.empty());
}

// One round is 2 waves x 2 TX channels = 4 chirps. 30 is no multiple of 4, so OK raises it to 32,
// and the second FFT's size becomes 32 / 4 = 8.
TEST_F(SignalConfigControllerTest, MultiWaveOkRoundsChirpsToWholeTxRounds) {
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  Chip().TxChannelBit[0] = 3;
  record->MULTI_WAVE_INFO.WaveCount = 2;
  for (int w = 0; w < 2; ++w) Wave(w).ChirpsPerFrame = 30;
  Wave(1).IdleFreq = 24321e6;
  auto& c = Open();
  EXPECT_TRUE(view.IsEnabled(IDC_SIG_MULTI_WAVE));
  c.OnMultiWaveClicked();
  EXPECT_EQ(view.multiWaveRuns, 1);
  // Cancel: only the unused waves became copies of the last one in use.
  EXPECT_EQ(Wave(0).ChirpsPerFrame, 30);
  EXPECT_DOUBLE_EQ(Wave(3).IdleFreq, 24321e6);
  EXPECT_TRUE(view.messages.empty());
  // Until now the fake answered the dialog with something other than IDOK, which left the chirp
  // counts alone.
  view.multiWaveAnswer = IDOK;
  c.OnMultiWaveClicked();
  for (int w = 0; w < 2; ++w) {
    EXPECT_EQ(Wave(w).ChirpsPerFrame, 32);
    EXPECT_EQ(Wave(w)._1DFFTOutputRows, 32);
    EXPECT_EQ(Wave(w)._2DFFTCalcSize, 8);
    EXPECT_EQ(Wave(w)._2DFFTOutputRows, 8);
    EXPECT_EQ(Wave(w)._2DFFTOutputStartRow, 0);
  }
  EXPECT_EQ(view.messages, (std::vector<Message>{{true, RegSetNote::WaveSelected{0}}}));
  // Multiples stay as they are.
  Wave(0)._2DFFTCalcSize = 5;
  CSignalConfigController::RoundChirpsToTxRounds(record.get());
  EXPECT_EQ(Wave(0)._2DFFTCalcSize, 5);
  // Only Quartz chips offer the dialog.
  Chip().ChipType = RADAR_CHIP_GARNET_EH;
  Open();
  EXPECT_FALSE(view.IsEnabled(IDC_SIG_MULTI_WAVE));
}

// The Fix button changes nothing here itself; it only sends a request, and only when it has the
// focus. The Tourmaline handler is called directly, although the button is disabled, and reports a
// change only after the dialog ends with IDOK.
TEST_F(SignalConfigControllerTest, FixAndTourmalineAskTheWindow) {
  auto& c = Open();
  c.OnFixClicked();
  EXPECT_TRUE(view.messages.empty());
  view.focus = IDC_SIG_FIX;
  c.OnFixClicked();
  EXPECT_EQ(view.messages, (std::vector<Message>{{false, RegSetNote::FreqFix{}}}));
  EXPECT_FALSE(view.IsEnabled(IDC_SIG_TOURMALINE));
  view.messages.clear();
  c.OnTourmalineClicked();
  EXPECT_TRUE(view.messages.empty());
  view.tourmalineAnswer = IDOK;
  c.OnTourmalineClicked();
  EXPECT_EQ(view.messages, (std::vector<Message>{{true, RegSetNote::ParamChanged{true}}}));
  record->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  Open();
  EXPECT_TRUE(view.IsEnabled(IDC_SIG_TOURMALINE));
}

TEST_F(SignalConfigControllerTest, ReadOnlyEnablesOnlyTheChannelSelectors) {
  // Tourmaline use and a Quartz chip are set because they would enable those two buttons in a
  // writable pane, so read-only mode has something to override.
  record->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  Open(-1, 0, 1);
  for (const auto& [id, on] : view.enabled)
    EXPECT_EQ(on, id == IDC_SIG_TX_SELECT || id == IDC_SIG_RX_SELECT) << id;
  // A selector the controller never touched has no entry in the map, and that passes; only an
  // explicit disable fails.
  EXPECT_FALSE(view.enabled.count(IDC_SIG_TX_SELECT) && !view.IsEnabled(IDC_SIG_TX_SELECT));
}

// ---- Channels, power and gain. ----

TEST_F(SignalConfigControllerTest, AllShowsAndEditsTheLowestEnabledChannel) {
  // Mask 0b100 makes channel 2 the lowest enabled one, and it alone holds a row's power, so a
  // slider placed from another channel would not be reliably at row 1. The move then has to reach
  // disabled channels too, since "All" is selected.
  Chip().ChipType = RADAR_CHIP_ONYX_V;
  Chip().TxChannelBit[0] = 0b100;
  // Onyx V has two rows; channels 0 and 1 hold a power of neither.
  ASSERT_EQ(GetTxGainConfigCount(RadarChipType(Chip().ChipType), RadarPackageType(Chip().PackageType)), 2);
  for (double& p : Chip().TxPOutdBm[0]) p = 99.0;
  Chip().TxPOutdBm[0][2] = TxRowPower(1);
  auto& c = Open();
  EXPECT_EQ(view.checkLists[IDC_SIG_TX].texts, (QStringList{"Tx1", "Tx2", "Tx3"}));
  EXPECT_EQ(view.checkLists[IDC_SIG_TX].checks, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(view.sliderPos[IDC_SIG_TX_SLIDER], TxPos(1));
  EXPECT_EQ(view.texts[IDC_SIG_TX_POWER], QString::asprintf("%.1f dBm", TxRowPower(1)));
  // The user moves the slider under "All": every channel of the chip.
  view.focus = IDC_SIG_TX_SLIDER;
  c.OnSliderPosChanged(IDC_SIG_TX_SLIDER, TxPos(0));
  for (double p : Chip().TxPOutdBm[0]) EXPECT_DOUBLE_EQ(p, TxRowPower(0));
  EXPECT_EQ(view.messages, (std::vector<Message>{{true, RegSetNote::ParamChanged{true}}}));
  // No bit set: channel 0.
  Chip().TxChannelBit[0] = 0;
  Chip().TxPOutdBm[0][0] = TxRowPower(1);
  Open();
  EXPECT_EQ(view.sliderPos[IDC_SIG_TX_SLIDER], TxPos(1));
  // Chip 1 of Onyx V follows chip 0's channels and cannot change them.
  Chip().ChipCount = 2;
  Chip().TxChannelBit[0] = 0b011;
  Open(1);
  EXPECT_EQ(Chip().TxChannelBit[1], 0b011);
  EXPECT_EQ(view.checkLists[IDC_SIG_TX].disabled, (std::set<int>{0, 1, 2}));
}

// Only a user's move to a different row drops the calibration. Reporting row 1 again keeps it, and
// so does a refresh that snaps a stored value to its row.
TEST_F(SignalConfigControllerTest, MovingTheTxSliderToAnotherRowClearsTheCalibration) {
  Chip().TxPOutdBm[0][0] = TxRowPower(1);
  record->CALIBRATIONINFO.IsIVCMCalibration = 1;
  auto& c = Open();
  EXPECT_EQ(record->CALIBRATIONINFO.IsIVCMCalibration, 1);
  view.focus = IDC_SIG_TX_SLIDER;
  c.OnSliderPosChanged(IDC_SIG_TX_SLIDER, TxPos(1));
  EXPECT_EQ(record->CALIBRATIONINFO.IsIVCMCalibration, 1);
  c.OnSliderPosChanged(IDC_SIG_TX_SLIDER, TxPos(2));
  EXPECT_EQ(record->CALIBRATIONINFO.IsIVCMCalibration, 0);
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], TxRowPower(2));
  // A stored value between rows becomes the nearest row's.
  record->CALIBRATIONINFO.IsIVCMCalibration = 1;
  // This lies a quarter of the way from row 0 to row 1, so row 0 is the nearest.
  Chip().RxGaindB[0][0] = (RxRowGain(0) * 3 + RxRowGain(1)) / 4;
  Open();
  EXPECT_DOUBLE_EQ(Chip().RxGaindB[0][0], RxRowGain(0));
  EXPECT_EQ(record->CALIBRATIONINFO.IsIVCMCalibration, 1);
  EXPECT_EQ(view.texts[IDC_SIG_RX_GAIN], QString::asprintf("%.1f dB", RxRowGain(0)));
}

TEST_F(SignalConfigControllerTest, StepButtonsStopAtTheTableEnds) {
  // The count is taken for a fixed chip and package, while the row helpers read the record, so the
  // record's defaults must be this pair.
  const int n = GetTxGainConfigCount(RADAR_CHIP_GARNET_D, RADAR_PACKAGE_NORMAL);
  ASSERT_GT(n, 2);
  // The last row is slider position 0, where "-" has nowhere to go: no change and no message.
  Chip().TxPOutdBm[0][0] = TxRowPower(n - 1);
  auto& c = Open();
  view.focus = IDC_SIG_TX_DOWN;
  c.OnStep(IDC_SIG_TX_DOWN);
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], TxRowPower(n - 1));
  EXPECT_TRUE(view.messages.empty());
  // The focus is still on "-" while "+" is stepped, and the step counts as the user's all the
  // same. The row falls from n - 1 to n - 2, which is position 1.
  c.OnStep(IDC_SIG_TX_UP);
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], TxRowPower(n - 2));
  EXPECT_EQ(view.sliderPos[IDC_SIG_TX_SLIDER], 1);
  EXPECT_EQ(view.messages, (std::vector<Message>{{true, RegSetNote::ParamChanged{true}}}));
  Chip().RxGaindB[0][0] = RxRowGain(0);
  Open();
  view.focus = IDC_SIG_RX_UP;
  c.OnStep(IDC_SIG_RX_UP);
  EXPECT_TRUE(view.messages.empty());
  c.OnStep(IDC_SIG_RX_DOWN);
  EXPECT_DOUBLE_EQ(Chip().RxGaindB[0][0], RxRowGain(1));
}

// With two chips, showing chip 0 cuts its mask from 3 to 1 and locks the second item, yet the
// power selector goes on listing Tx2. Chip 1 keeps both channels.
TEST_F(SignalConfigControllerTest, CascadedQuartzBGivesUpChipZerosSecondTx) {
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  Chip().ChipCount = 2;
  Chip().TxChannelBit[0] = 3;
  Chip().TxChannelBit[1] = 3;
  Open(0);
  EXPECT_EQ(Chip().TxChannelBit[0], 1);
  EXPECT_EQ(view.checkLists[IDC_SIG_TX].checks, (std::vector<int>{1, 0}));
  EXPECT_EQ(view.checkLists[IDC_SIG_TX].disabled, std::set<int>{1});
  EXPECT_EQ(view.lists[IDC_SIG_TX_SELECT].texts, (QStringList{"All", "Tx1", "Tx2"}));
  EXPECT_EQ(view.lists[IDC_SIG_RX_SELECT].texts, (QStringList{"All", "Rx1", "Rx2", "Rx3", "Rx4"}));
  Open(1);
  EXPECT_EQ(Chip().TxChannelBit[1], 3);
  EXPECT_TRUE(view.checkLists[IDC_SIG_TX].disabled.empty());
}

TEST_F(SignalConfigControllerTest, TxChannelChangesRoundChirpsAndTellTheWindow) {
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  Chip().ChipCount = 2;
  Chip().TxChannelBit[0] = 1;
  Chip().TxChannelBit[1] = 1;
  Wave(0).ChirpsPerFrame = 33;
  auto& c = Open();
  // Index -1 is shown here, so the toggle goes to both chips and each ends with mask 3, chip 0
  // included, unlike chip 0 after Open(0) in the cascade test. One round is then 2 chips x 2
  // channels x 1 wave = 4 chirps, and 33 rises to 36.
  view.UserToggles(c, &CSignalConfigController::OnTxChannelsChanged, IDC_SIG_TX, 1);
  EXPECT_EQ(Chip().TxChannelBit[0], 3);
  EXPECT_EQ(Chip().TxChannelBit[1], 3);
  // Four TX channels in use, one wave.
  EXPECT_EQ(Wave(0).ChirpsPerFrame, 36);
  EXPECT_EQ(view.messages,
            (std::vector<Message>{{false, RegSetNote::TxChanged{}}, {true, RegSetNote::ParamChanged{true}}}));
}

// Mask 0b0111 means three receivers, which forces one lane and locks the list without any message.
// Checking the fourth brings two lanes back; the lane change gets no message of its own, only the
// one for the receiver toggle.
TEST_F(SignalConfigControllerTest, ThreeQuartzReceiversTakeOneSPILane) {
  Chip().ChipType = RADAR_CHIP_QUARTZ_C;
  Chip().RxChannelBit[0] = 0b0111;
  Chip().SPIChannels[0] = 2;
  auto& c = Open();
  EXPECT_EQ(Chip().SPIChannels[0], 1);
  EXPECT_EQ(view.SelectedText(IDC_SIG_SPI_LANES), "1 Chan");
  EXPECT_FALSE(view.IsEnabled(IDC_SIG_SPI_LANES));
  EXPECT_TRUE(view.messages.empty());
  // The user enables the fourth: two lanes again.
  view.UserToggles(c, &CSignalConfigController::OnRxChannelsChanged, IDC_SIG_RX, 3);
  EXPECT_EQ(Chip().RxChannelBit[0], 0b1111);
  EXPECT_EQ(Chip().SPIChannels[0], 2);
  EXPECT_EQ(view.SelectedText(IDC_SIG_SPI_LANES), "2 Chan");
  EXPECT_TRUE(view.IsEnabled(IDC_SIG_SPI_LANES));
  EXPECT_EQ(view.messages, (std::vector<Message>{{true, RegSetNote::ParamChanged{true}}}));
}

// Onyx IV turns mask 1 into 7 and locks those three items. Garnet EH with automatic boot-up forces
// only the first receiver: 2 becomes 3, and the second item stays free to change.
TEST_F(SignalConfigControllerTest, ChipRulesForceReceivers) {
  Chip().ChipType = RADAR_CHIP_ONYX_IV;
  Chip().RxChannelBit[0] = 1;
  Open();
  EXPECT_EQ(Chip().RxChannelBit[0], 7);
  EXPECT_EQ(view.checkLists[IDC_SIG_RX].disabled, (std::set<int>{0, 1, 2}));
  Chip().ChipType = RADAR_CHIP_GARNET_EH;
  Chip().RegisterAutoBootup = 1;
  Chip().RxChannelBit[0] = 2;
  Open();
  EXPECT_EQ(Chip().RxChannelBit[0], 3);
  EXPECT_EQ(view.checkLists[IDC_SIG_RX].disabled, std::set<int>{0});
}

TEST_F(SignalConfigControllerTest, GarnetAIPShowsEirpAndTheIsolationSuggestion) {
  Chip().ChipType = RADAR_CHIP_GARNET_EH;
  Chip().PackageType = RADAR_PACKAGE_AIP;
  // A refresh moves stored values to the nearest row, so the labels below show 5.0 and 28.5 only
  // if the tables have rows there, for TX in both packages.
  Chip().TxPOutdBm[0][0] = 5.0;
  Chip().RxGaindB[0][0] = 28.5;
  Open();
  EXPECT_EQ(view.texts[IDC_SIG_TX_POWER], "Eirp: 5.0 dBm");
  EXPECT_EQ(view.texts[IDC_SIG_RX_GAIN], "28.5 dB");
  EXPECT_EQ(view.texts[IDC_SIG_ISOLATION], "Suggest:Tx/Rx ISO > 33.00dB");
  EXPECT_TRUE(view.IsShown(IDC_SIG_ISOLATION));
  Chip().PackageType = RADAR_PACKAGE_NORMAL;
  Open();
  EXPECT_EQ(view.texts[IDC_SIG_TX_POWER], "5.0 dBm");
  EXPECT_FALSE(view.IsShown(IDC_SIG_ISOLATION));
}

// For this chip the shown wave's power wins over the chip's. Opening at wave 1 replaces the chip's
// row 0 with the wave's row 2, and a later slider move is written to both places.
TEST_F(SignalConfigControllerTest, QuartzCTakesItsPowerFromTheWave) {
  Chip().ChipType = RADAR_CHIP_QUARTZ_C;
  record->MULTI_WAVE_INFO.WaveCount = 2;
  Chip().TxPOutdBm[0][0] = TxRowPower(0);
  Wave(1).TxPOutdBm[0][0] = TxRowPower(2);
  // Taken before Open, so the final checks would also catch a refresh that altered these two
  // values.
  const double otherChannel = Wave(1).TxPOutdBm[0][1];
  const double otherWave = Wave(0).TxPOutdBm[0][0];
  auto& c = Open(-1, 1);
  EXPECT_EQ(view.sliderPos[IDC_SIG_TX_SLIDER], TxPos(2));
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], TxRowPower(2));
  // Item 0 of the selector is "All", so item 1 is Tx1, channel 0.
  view.UserPicks(c, &CSignalConfigController::OnTxPowerSelect, IDC_SIG_TX_SELECT, 1);
  EXPECT_EQ(c.SelectedTx(), 0);
  view.focus = IDC_SIG_TX_SLIDER;
  c.OnSliderPosChanged(IDC_SIG_TX_SLIDER, TxPos(3));
  EXPECT_DOUBLE_EQ(Wave(1).TxPOutdBm[0][0], TxRowPower(3));
  EXPECT_DOUBLE_EQ(Chip().TxPOutdBm[0][0], TxRowPower(3));
  // Only the selected channel of the shown wave.
  EXPECT_DOUBLE_EQ(Wave(1).TxPOutdBm[0][1], otherChannel);
  EXPECT_DOUBLE_EQ(Wave(0).TxPOutdBm[0][0], otherWave);
}

}  // namespace
