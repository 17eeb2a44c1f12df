/*
 * Checks both advanced-setting models without any widgets, by preparing a record, loading it,
 * changing the state as a user would and storing it back. Garnet E tests cover bounds, enabling,
 * per-chip writes and the fitting of the coefficient window; the tests of the other family cover
 * the coefficient clamp, the shifted high-pass list and the choice of wave. State() returns a
 * reference, so edits reach the model directly and skip its handlers unless a test calls them.
 * Each record is declared before its model because the model keeps only a pointer to it.
 */
#include "dialvex/regconfig/ChipAdvSettingModel.h"

#include "dialvex/regconfig/RegSettingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns an owned record set up for the given number of chips; the tests hand the model a plain
// pointer and keep ownership.
std::unique_ptr<tagRADARPARAMETER> GarnetE(int chips) {
  auto record = std::make_unique<tagRADARPARAMETER>();
  InitGarnetE(record.get(), chips);
  return record;
}

TEST(ChipAdvSetting, TextsReadAsTheirLeadingInteger) {
  // Covers leading blanks, a sign, trailing letters, text with no digits and a number too large
  // for int; the last three kinds differ in that letters after digits are ignored while the others
  // give 0.
  const struct {
    const char* text;
    int value;
  } cases[] = {{"300", 300}, {" 42", 42}, {"-5", -5}, {"Default", 0}, {"", 0}, {"12ab", 12}, {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(AdvSettingTextToInt(c.text), c.value) << c.text;
}

// ---- Garnet E and EH ----------------------------------------------------

TEST(GarnetEAdvSetting, LoadShowsTheRecordAndItsBounds) {
  auto record = GarnetE(1);
  tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
  c.AdcOvfDetectEnable = 1;
  // Fifth entry of the threshold list, so item 4 is expected.
  c.AdcOvfDetectThreshold = 64;
  c.CFarCoef1Index = 10;
  c.CFarCoef2Index = 20;
  c.DMAThreshold[0] = 0;
  c.IIRCoef = 4;
  tagRADAR_WAVE_INFO& w = record->MULTI_WAVE_INFO.WaveInfo[1];
  // With the window of 64 set below, the start may run to 256 - 64 = 192.
  w._1DFFTCalcSize = 256;
  w._1DFFTWinCoefSize = 64;
  w._1DFFTWinCoefStart = 8;
  // One window type is set and the other is 0, so a single Load shows both a ticked and an
  // unticked box.
  w._1DFFTWindowType = 3;
  w._2DFFTWindowType = 0;
  // Chip -1 means all chips, for which Load shows chip 0; hence DMAThreshold[0] above decides the
  // text. Wave 1 shows that the wave index is respected.
  CGarnetEAdvSettingModel model(record.get(), -1, 1);
  model.Load();
  const auto& s = model.State();
  EXPECT_EQ(s.adcThresholdItem, 4);
  EXPECT_EQ(s.dmaThreshold, "Default");
  EXPECT_EQ(s.cfarNear, "10");
  EXPECT_EQ(s.cfarMidium, "20");
  EXPECT_EQ(s.cfarFar, "31");
  EXPECT_EQ(s.iirCoef, "4");
  EXPECT_EQ(s.winCoefSizeItem, 1);
  EXPECT_EQ(s.winCoefStart, "8");
  EXPECT_TRUE(s.window1D);
  EXPECT_EQ(s.window1DType, 3);
  EXPECT_FALSE(s.window2D);
  EXPECT_EQ(s.window2DType, 1) << "Hamming checked under an unticked box";
  EXPECT_EQ(model.Range(IDC_GE_IIR_COEF), (tagADV_RANGE{1, 6}));
  // One below the second border of 20; the next check is one above the first border of 10.
  EXPECT_EQ(model.Range(IDC_GE_CFAR_NEAR), (tagADV_RANGE{0, 19}));
  EXPECT_EQ(model.Range(IDC_GE_CFAR_MIDIUM), (tagADV_RANGE{11, 30}));
  EXPECT_EQ(model.Range(IDC_GE_CFAR_FAR_COEF), (tagADV_RANGE{0, 255}));
  EXPECT_EQ(model.Range(IDC_GE_WIN_COEF_START), (tagADV_RANGE{0, 192}));

  // Second pass on the same model: Load must replace both the state and the bounds left by the
  // first. The value 3 is not in the list, and the border of 40 would give 39 but is capped at 29.
  c.AdcOvfDetectThreshold = 3;
  c.DMAThreshold[0] = 256;
  c.CFarCoef2Index = 40;
  model.Load();
  EXPECT_EQ(model.State().adcThresholdItem, 0) << "no such item: the first";
  EXPECT_EQ(model.State().dmaThreshold, "256");
  EXPECT_EQ(model.Range(IDC_GE_CFAR_NEAR), (tagADV_RANGE{0, 29}));
}

TEST(GarnetEAdvSetting, CheckBoxesEnableTheirControls) {
  auto record = GarnetE(1);
  CGarnetEAdvSettingModel model(record.get(), 0, 0);
  model.Load();
  // The table below points into this live state, so writing through a box pointer is all it takes
  // to change what IsEnabled returns.
  auto& s = model.State();
  const struct {
    int* box;
    std::vector<int> controls;
  } cases[] = {
      {&s.adcDetect, {IDC_GE_ADC_THRESHOLD}},
      {&s.iirEnable, {IDC_GE_IIR_COEF}},
      {&s.window1D, {IDC_GE_1DFFT_HAMMING, IDC_GE_1DFFT_HAMMING + 1, IDC_GE_1DFFT_HAMMING + 2}},
      {&s.winCoefEnable, {IDC_GE_WIN_COEF_START, IDC_GE_WIN_COEF_SIZE}},
      {&s.window2D, {IDC_GE_2DFFT_HAMMING, IDC_GE_2DFFT_HAMMING + 1, IDC_GE_2DFFT_HAMMING + 2}},
  };
  // Each box is tried in both positions, so a control that is always on or always off fails one of
  // them.
  for (const auto& c : cases)
    for (int checked : {0, 1}) {
      *c.box = checked;
      for (int id : c.controls) EXPECT_EQ(model.IsEnabled(id), checked == 1) << id;
    }
  // The slave control has no box governing it and falls to the default, enabled.
  EXPECT_TRUE(model.IsEnabled(IDC_GE_SPI_SLAVE));
}

TEST(GarnetEAdvSetting, SlaveModeSetsEveryChipsSpiClock) {
  // All chips, the first and the second: the clock must reach both chips in use whichever one is
  // shown.
  for (int chip : {-1, 0, 1}) {
    auto record = GarnetE(2);
    CGarnetEAdvSettingModel model(record.get(), chip, 0);
    model.Load();
    model.State().spiSlave = 1;
    model.Store();
    EXPECT_EQ(record->CHIPCONFIGINFO.SPIClockMHz[0], 10.0) << chip;
    EXPECT_EQ(record->CHIPCONFIGINFO.SPIClockMHz[1], 10.0) << chip;
    // The third chip lies beyond the count of 2 and keeps the clock it was set up with.
    EXPECT_EQ(record->CHIPCONFIGINFO.SPIClockMHz[2], 25.0) << "chips in use only";
  }
  // Counterpart with slave mode off: Store must not touch the clocks at all.
  auto record = GarnetE(2);
  CGarnetEAdvSettingModel model(record.get(), -1, 0);
  model.Load();
  model.State().spiSlave = 0;
  model.Store();
  EXPECT_EQ(record->CHIPCONFIGINFO.SPIClockMHz[0], 25.0) << "no slave mode: clocks stay";
}

TEST(GarnetEAdvSetting, PerChipFieldsGoToTheChipOrToAll) {
  // Expected values are indexed by chip. With chip 1 shown, chip 0 keeps its initial 0 in both
  // fields; with -1 both chips take the new values.
  const struct {
    int chip;
    int slave[2];
    int dma[2];
  } cases[] = {{-1, {1, 1}, {300, 300}}, {1, {0, 1}, {0, 300}}, {0, {1, 0}, {300, 0}}};
  for (const auto& c : cases) {
    auto record = GarnetE(2);
    CGarnetEAdvSettingModel model(record.get(), c.chip, 0);
    model.Load();
    model.State().spiSlave = 1;
    model.State().dmaThreshold = "300";
    model.Store();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(record->CHIPCONFIGINFO.SPISlaveMode[i], c.slave[i]) << c.chip << " chip " << i;
      EXPECT_EQ(record->CHIPCONFIGINFO.DMAThreshold[i], c.dma[i]) << c.chip << " chip " << i;
    }
  }
}

TEST(GarnetEAdvSetting, DmaThresholdTexts) {
  const struct {
    const char* text;
    int stored;
  } cases[] = {{"Default", 0}, {"默认", 0}, {"300", 300}, {"-16", 0}, {"2048", 2048}};
  for (const auto& c : cases) {
    auto record = GarnetE(1);
    // A nonzero start value, so an expected 0 can come only from Store writing it.
    record->CHIPCONFIGINFO.DMAThreshold[0] = 77;
    CGarnetEAdvSettingModel model(record.get(), 0, 0);
    model.Load();
    model.State().dmaThreshold = c.text;
    model.Store();
    EXPECT_EQ(record->CHIPCONFIGINFO.DMAThreshold[0], c.stored) << c.text;
  }
}

TEST(GarnetEAdvSetting, TheCoefficientWindowMustFitTheFft) {
  // With size item 1, a start of 80 ends at 80 + 64 = 144: too far for an FFT of 128, fine for
  // 256. Item 0 is 128, which equals the smaller FFT and switches the window off. Item -1 stores
  // size 0, and start 10 then fits.
  const struct {
    int calc, sizeItem, start;
    int enable, storedStart, storedSize;
  } cases[] = {
      {128, 0, 0, 0, 0, 128},    // as large as the FFT: off
      {128, 1, 80, 1, 0, 64},    // runs past the FFT: starts at 0
      {256, 1, 80, 1, 80, 64},   // fits
      {128, -1, 10, 1, 10, 0},   // no size chosen
  };
  for (const auto& c : cases) {
    auto record = GarnetE(1);
    // Refers into the record, so the values checked after Store are the ones it wrote.
    tagRADAR_WAVE_INFO& w = record->MULTI_WAVE_INFO.WaveInfo[0];
    w._1DFFTCalcSize = c.calc;
    CGarnetEAdvSettingModel model(record.get(), 0, 0);
    model.Load();
    model.State().winCoefEnable = 1;
    // Set straight in the state, past OnWindowSizeSelected, so the fitting tested is the one
    // inside Store.
    model.State().winCoefSizeItem = c.sizeItem;
    model.State().winCoefStart = std::to_string(c.start);
    model.Store();
    EXPECT_EQ(w._1DFFTWinCoefEnable, c.enable) << c.calc << "/" << c.sizeItem << "/" << c.start;
    EXPECT_EQ(w._1DFFTWinCoefStart, c.storedStart) << c.calc << "/" << c.sizeItem << "/" << c.start;
    EXPECT_EQ(w._1DFFTWinCoefSize, c.storedSize);
  }
}

TEST(GarnetEAdvSetting, TheBordersBoundEachOtherAndTheSizeBoundsTheStart) {
  auto record = GarnetE(1);
  record->CHIPCONFIGINFO.CFarCoef1Index = 10;
  record->CHIPCONFIGINFO.CFarCoef2Index = 20;
  record->MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize = 128;
  CGarnetEAdvSettingModel model(record.get(), 0, 0);
  model.Load();
  // The upper end becomes 31, the fixed end of the far part; the lower end is 10 + 1.
  model.OnNearLeft(10);
  EXPECT_EQ(model.Range(IDC_GE_CFAR_MIDIUM), (tagADV_RANGE{11, 31}));
  model.OnMidiumLeft(20);
  EXPECT_EQ(model.Range(IDC_GE_CFAR_NEAR), (tagADV_RANGE{0, 19}));
  // Item 1 is 64, leaving 128 - 64 = 64 for the start; item 0 is 128 and leaves only 0.
  model.OnWindowSizeSelected(1);
  EXPECT_EQ(model.Range(IDC_GE_WIN_COEF_START), (tagADV_RANGE{0, 64}));
  model.OnWindowSizeSelected(0);
  EXPECT_EQ(model.Range(IDC_GE_WIN_COEF_START), (tagADV_RANGE{0, 0}));
}

TEST(GarnetEAdvSetting, StoreWritesEveryField) {
  auto record = GarnetE(1);
  // Wave 2 makes a Store that ignored the wave index fail the window checks.
  CGarnetEAdvSettingModel model(record.get(), 0, 2);
  model.Load();
  auto& s = model.State();
  s.adcDetect = 1;
  // Last item of the list, 512.
  s.adcThresholdItem = 7;
  s.iirEnable = 1;
  s.iirCoef = "5";
  s.cfarNear = "3";
  s.cfarMidium = "9";
  // The three coefficients differ, so a mix-up between their fields would show.
  s.cfarNearCoef = "100";
  s.cfarMidiumCoef = "110";
  s.cfarFarCoef = "120";
  s.window1D = 1;
  s.window1DType = 2;
  s.window2D = 0;
  // Type 3 is chosen while its box is unticked; Store must write 0 regardless.
  s.window2DType = 3;
  s.newDataFormat = 1;
  s.autoBootup = 1;
  s.frameReset = 1;
  s.chirpReset = 1;
  model.Store();
  const tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
  EXPECT_EQ(c.AdcOvfDetectEnable, 1);
  EXPECT_EQ(c.AdcOvfDetectThreshold, 512);
  EXPECT_EQ(c.IIREnable, 1);
  EXPECT_EQ(c.IIRCoef, 5);
  EXPECT_EQ(c.CFarCoef1Index, 3);
  EXPECT_EQ(c.CFarCoef2Index, 9);
  EXPECT_EQ(c.CFarCoef1Value, 100);
  EXPECT_EQ(c.CFarCoef2Value, 110);
  EXPECT_EQ(c.CFarCoef3Value, 120);
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[2]._1DFFTWindowType, 2);
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[2]._2DFFTWindowType, 0) << "box unticked";
  EXPECT_EQ(c.NewDataFormat, 1);
  EXPECT_EQ(c.RegisterAutoBootup, 1);
  EXPECT_EQ(c.FrameHeaderAutoReset, 1);
  EXPECT_EQ(c.ChirpHeaderAutoReset, 1);
}

// ---- Quartz B, Quartz C and Onyx V --------------------------------------

TEST(SocAdvSetting, TheFamilyBringsTheIirCoefficientIntoRangeAsItOpens) {
  // Covers values above, at and below the limits: 9 falls to 6, item 3, while 1 and -4 rise to 3,
  // item 0.
  const struct {
    int coef;
    int item;
  } cases[] = {{9, 3}, {6, 3}, {3, 0}, {1, 0}, {-4, 0}};
  for (const auto& c : cases) {
    tagRADARPARAMETER record;
    VRX_Interface_RadarParameter_Init(&record);
    record.CHIPCONFIGINFO.IIRCoef = c.coef;
    CSocAdvSettingModel model(kQuartzBAdvIds, &record, 0);
    model.Load();
    EXPECT_EQ(model.State().iirCoefItem, c.item) << c.coef;
    // Checked before any Store, since Load itself writes the clamped value.
    EXPECT_EQ(record.CHIPCONFIGINFO.IIRCoef, c.item + 3) << "in the record already";
  }
}

TEST(SocAdvSetting, HighPassSelectionByDialog) {
  const struct {
    const tagSOC_ADV_IDS* ids;
    int hpf;
    int item;
    int stored;  // OK without touching it
  } cases[] = {
      {&kQuartzBAdvIds, 0, 0, 0}, {&kQuartzBAdvIds, 3, 3, 3},  {&kQuartzCAdvIds, 2, 2, 2},
      {&kOnyxVAdvIds, 0, -1, 0},  {&kOnyxVAdvIds, 1, 0, 1},    {&kOnyxVAdvIds, 3, 2, 3},
  };
  // Load followed by an untouched Store must give back the same type. On Onyx V type 0 selects
  // nothing, -1, and returns as -1 + 1 = 0; type 3 is item 2 and returns as 3.
  for (const auto& c : cases) {
    tagRADARPARAMETER record;
    VRX_Interface_RadarParameter_Init(&record);
    record.CHIPCONFIGINFO.HPFType = c.hpf;
    CSocAdvSettingModel model(*c.ids, &record, 0);
    model.Load();
    EXPECT_EQ(model.State().highPassItem, c.item) << c.ids->dialog << " " << c.hpf;
    model.Store();
    EXPECT_EQ(record.CHIPCONFIGINFO.HPFType, c.stored) << c.ids->dialog << " " << c.hpf;
  }
}

TEST(SocAdvSetting, StoreWritesTheWavesFieldsByTheTable) {
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Init(&record);
  tagRADAR_WAVE_INFO& w = record.MULTI_WAVE_INFO.WaveInfo[1];
  w._1DFFTCalcSize = 512;
  // A copy, not a reference, so the comparison at the end is with the wave as it was before Store.
  const tagRADAR_WAVE_INFO wave0 = record.MULTI_WAVE_INFO.WaveInfo[0];
  CSocAdvSettingModel model(kOnyxVAdvIds, &record, 1);
  model.Load();
  // The last sample of an FFT of 512; the size's bound of 1024 is fixed and does not depend on the
  // FFT.
  EXPECT_EQ(model.Range(kOnyxVAdvIds.winCoefStart), (tagADV_RANGE{0, 511}));
  EXPECT_EQ(model.Range(kOnyxVAdvIds.winCoefSize), (tagADV_RANGE{0, 1024}));
  auto& s = model.State();
  s.iirEnable = 1;
  // Item 2 counts from 3, so 5 is stored.
  s.iirCoefItem = 2;
  s.highPassItem = 1;
  s.cutbitsItem = 7;
  s.window1DItem = 1;
  s.window2DItem = 3;
  s.winCoefEnable = 1;
  s.winCoefStart = "16";
  s.winCoefSize = "256";
  s.frameReset = 1;
  s.chirpReset = 1;
  model.Store();
  EXPECT_EQ(record.CHIPCONFIGINFO.IIREnable, 1);
  EXPECT_EQ(record.CHIPCONFIGINFO.IIRCoef, 5);
  EXPECT_EQ(record.CHIPCONFIGINFO.HPFType, 2) << "Onyx V: selection + 1";
  EXPECT_EQ(w._1DFFTOutputCutbitCount, 7);
  EXPECT_EQ(w._1DFFTWindowType, 1);
  EXPECT_EQ(w._2DFFTWindowType, 3);
  EXPECT_EQ(w._1DFFTWinCoefEnable, 1);
  EXPECT_EQ(w._1DFFTWinCoefStart, 16);
  EXPECT_EQ(w._1DFFTWinCoefSize, 256);
  EXPECT_EQ(record.CHIPCONFIGINFO.FrameHeaderAutoReset, 1);
  EXPECT_EQ(record.CHIPCONFIGINFO.ChirpHeaderAutoReset, 1);
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveInfo[0], wave0) << "other waves untouched";
  // Cleared after Store: enabling follows the state alone, whatever the record holds.
  s.winCoefEnable = 0;
  EXPECT_FALSE(model.IsEnabled(kOnyxVAdvIds.winCoefStart));
  EXPECT_FALSE(model.IsEnabled(kOnyxVAdvIds.winCoefSize));
  s.iirEnable = 0;
  EXPECT_FALSE(model.IsEnabled(kOnyxVAdvIds.iirCoef));
}

}  // namespace
