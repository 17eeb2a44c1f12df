// The Data Output pane's record mapping: choice lists, control states, the
// lists' and buttons' handlers and the messages to the window.
#include "dialvex/regconfig/DataConfigTestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList L(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* t : texts) list << t;
  return list;
}

// The source narrows what a chip offers: a Garnet D has two interfaces over the serial port but
// five with the simulator. The lists compare in order, so a changed sequence fails as well.
TEST(DataConfigLists, DspInterfacesFollowTheSourceAndChip) {
  struct Case {
    int chip;
    int source;
    QStringList offered;
  } cases[] = {
      {RADAR_CHIP_GARNET_D, RADAR_SOURCE_SERIAL, L({"dsp_spi", "dsp_uart"})},
      {RADAR_CHIP_GARNET_D, RADAR_SOURCE_SIMULATOR, L({"adc_io", "dsp_spi", "dsp_uart", "adc_mipi", "adc_lvds"})},
      {RADAR_CHIP_QUARTZ_A, RADAR_SOURCE_TALON2, L({"adc_io", "dsp_spi", "dsp_uart", "adc_mipi"})},
      {RADAR_CHIP_GARNET_E, RADAR_SOURCE_TALON2, L({"adc_io", "dsp_spi", "dsp_uart"})},
      {RADAR_CHIP_QUARTZ_B, RADAR_SOURCE_TALON4, L({"adc_lvds", "dsp_spi"})},
      {RADAR_CHIP_ONYX_V, RADAR_SOURCE_TALON4, L({"adc_io", "dsp_spi"})},
      {RADAR_CHIP_MALACHITE_2VA, RADAR_SOURCE_TALON4, L({"dsp_spi"})},
      {RADAR_CHIP_PERIDOT, RADAR_SOURCE_SIMULATOR, L({"adc_io"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    DataConfigPane pane;
    pane.Chip().ChipType = c.chip;
    pane.Chip().SourceType = c.source;
    // The record is filled before Open, because the lists are built from it when the pane loads.
    pane.Open();
    EXPECT_EQ(pane.view.Items(IDC_DATA_DSP_INTERFACE), c.offered);
  }
}

// Chip count and interface act together: a Quartz C with three chips on adc_lvds still offers
// 2dfft, while two chips on dsp_spi lose it. The last row covers a chip that offers no data type,
// so the pane also has to open with an empty list.
TEST(DataConfigLists, DataTypesFollowChipInterfaceAndChipCount) {
  struct Case {
    int chip;
    int dsp;
    int chips;
    QStringList offered;
  } cases[] = {
      {RADAR_CHIP_GARNET_D, RADAR_DSP_OUTPUT_DSP_SPI, 1, L({"ds_raw", "1dfft", "2dfft", "2dfft_peak"})},
      {RADAR_CHIP_GARNET_E, RADAR_DSP_OUTPUT_DSP_SPI, 2, L({"ds_raw", "1dfft"})},
      {RADAR_CHIP_GARNET_EH, RADAR_DSP_OUTPUT_ADC_IO, 1, L({"io_raw"})},
      {RADAR_CHIP_QUARTZ_A, RADAR_DSP_OUTPUT_DSP_SPI, 1, L({"ds_raw", "has_raw", "has_fft"})},
      {RADAR_CHIP_QUARTZ_B, RADAR_DSP_OUTPUT_ADC_LVDS, 1, L({"io_raw", "ds_raw", "1dfft", "2dfft"})},
      {RADAR_CHIP_QUARTZ_B, RADAR_DSP_OUTPUT_DSP_SPI, 2, L({"ds_raw", "1dfft"})},
      {RADAR_CHIP_QUARTZ_C, RADAR_DSP_OUTPUT_ADC_LVDS, 3, L({"io_raw", "ds_raw", "1dfft", "2dfft"})},
      {RADAR_CHIP_QUARTZ_C, RADAR_DSP_OUTPUT_DSP_SPI, 2, L({"ds_raw", "1dfft"})},
      {RADAR_CHIP_ONYX_IV, RADAR_DSP_OUTPUT_DSP_SPI, 1, L({"has_raw", "has_fft", "has_rdm"})},
      {RADAR_CHIP_ONYX_V, RADAR_DSP_OUTPUT_DSP_SPI, 1, L({"ds_raw", "1dfft", "2dfft"})},
      {RADAR_CHIP_MALACHITE_2VB, RADAR_DSP_OUTPUT_DSP_SPI, 1, L({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    DataConfigPane pane;
    pane.Chip().ChipType = c.chip;
    pane.Chip().SourceType = RADAR_SOURCE_SIMULATOR;
    pane.Chip().DspOutputType = c.dsp;
    pane.Chip().ChipCount = c.chips;
    pane.Open();
    EXPECT_EQ(pane.view.Items(IDC_DATA_TYPE), c.offered);
  }
}

TEST(DataConfigLists, UnofferedValuesShowTheFirstItem) {
  DataConfigPane pane;
  pane.Chip().DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;  // not offered over the serial port
  pane.Chip().DataType = RADAR_DATA_HAS_RDM;              // never offered for a Garnet
  pane.Open();
  EXPECT_EQ(pane.view.Selected(IDC_DATA_DSP_INTERFACE), "dsp_spi");
  // For the interface only the display falls back to the first item; the record keeps the value
  // that is not offered until a pick replaces it.
  EXPECT_EQ(pane.Chip().DspOutputType, RADAR_DSP_OUTPUT_ADC_LVDS);
  EXPECT_EQ(pane.view.Selected(IDC_DATA_TYPE), "ds_raw");
  // The data type behaves differently: the replacement shown is also stored, so the control states
  // match what the user sees.
  EXPECT_EQ(pane.Chip().DataType, RADAR_DATA_DS_RAW);
}

TEST(DataConfigLists, PickingAdcIoOnGarnetLeavesOnlyIoRawAndTellsTheWindow) {
  DataConfigPane pane;
  pane.Chip().SourceType = RADAR_SOURCE_SIMULATOR;
  pane.Open();
  // The pick stores the interface, refills the data types for it and then selects among them, so
  // the one remaining type replaces the stored one.
  pane.view.Pick(IDC_DATA_DSP_INTERFACE, "adc_io");
  EXPECT_EQ(pane.Chip().DspOutputType, RADAR_DSP_OUTPUT_ADC_IO);
  EXPECT_EQ(pane.view.Items(IDC_DATA_TYPE), L({"io_raw"}));
  EXPECT_EQ(pane.view.Selected(IDC_DATA_TYPE), "io_raw");
  // The data type changes as a consequence of the interface, yet the pick as a whole still posts a
  // single change.
  EXPECT_EQ(pane.Chip().DataType, RADAR_DATA_IO_RAW);
  // The interface change is sent before the change is posted.
  ASSERT_EQ(pane.view.messages.size(), 2u);
  EXPECT_EQ(pane.view.messages[0].note, tagREGSET_NOTE(RegSetNote::DspInterfaceChanged{}));
  EXPECT_FALSE(pane.view.messages[0].posted);
  EXPECT_EQ(pane.view.messages[1].note, tagREGSET_NOTE(RegSetNote::ParamChanged{true}));
  EXPECT_TRUE(pane.view.messages[1].posted);
}

TEST(DataConfigLists, AListChangedWithoutTheUserPostsNothing) {
  DataConfigPane pane;
  pane.Chip().SourceType = RADAR_SOURCE_SIMULATOR;
  pane.Open();
  pane.view.visible = false;  // a hidden pane's change is never the user's
  pane.view.Pick(IDC_DATA_DSP_INTERFACE, "adc_io");
  // Visibility decides only about messages; the value itself is stored all the same.
  EXPECT_EQ(pane.Chip().DspOutputType, RADAR_DSP_OUTPUT_ADC_IO);
  EXPECT_TRUE(pane.view.messages.empty());
}

TEST(DataConfigLists, RawSizesAndTheirEditOnQuartzBWithIir) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Chip().DataType = RADAR_DATA_DS_RAW;
  pane.Chip().IIREnable = 1;
  pane.Wave().RawSampleSize = 128;
  pane.Open();
  // With the IIR on, the sizes end at 256, and that largest size is also the upper bound for typed
  // text.
  EXPECT_EQ(pane.view.Items(IDC_DATA_RAW_SIZE), L({"8", "16", "32", "64", "128", "256"}));
  EXPECT_FALSE(pane.view[IDC_DATA_RAW_SIZE].readOnly);
  EXPECT_EQ(pane.view[IDC_DATA_RAW_SIZE].text, "128");

  // 300 breaks the upper bound and ends as 256 in both the edit and the record. The correction
  // must not add a second posted change.
  pane.view.Type(IDC_DATA_RAW_SIZE, "300");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_RAW_SIZE), L({"Data Invalid: MaxValue Must <= 256\n300 lowered to 256"}));
  EXPECT_EQ(pane.view[IDC_DATA_RAW_SIZE].text, "256");
  EXPECT_EQ(pane.Wave().RawSampleSize, 256);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);

  pane.view.Clear();
  // 129 lies within the bound but is odd, so the refusal comes from OnRawSizeEdited, which returns
  // before storing or posting. The record therefore still holds the 256 from the previous step.
  pane.view.Type(IDC_DATA_RAW_SIZE, "129");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_RAW_SIZE),
            L({"Invalid data!: Raw sample size must be an int. multiple of 2"}));
  EXPECT_EQ(pane.Wave().RawSampleSize, 256);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 0);

  // A refused text must not block the next valid one.
  pane.view.Type(IDC_DATA_RAW_SIZE, "128");
  EXPECT_EQ(pane.Wave().RawSampleSize, 128);
}

TEST(DataConfigLists, RawSizeAllTakesTheChirpAfterTheOffset) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_ONYX_IV;
  pane.Chip().SourceType = RADAR_SOURCE_TALON4;
  pane.Chip().DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  pane.Open();
  EXPECT_EQ(pane.view.Items(IDC_DATA_RAW_SIZE), L({"64", "128", "256", "512", "1024", "All"}));
  // On this chip the size can only be picked from the list, not typed.
  EXPECT_TRUE(pane.view[IDC_DATA_RAW_SIZE].readOnly);
  // "All" is not a fixed size, so the stored value has to be worked out from the chirp period, the
  // clock and the raw offset.
  pane.view.Pick(IDC_DATA_RAW_SIZE, "All");
  // (20 + 420 + 150 + 407) us at 50 MHz, less the 60 ticks of offset.
  EXPECT_EQ(pane.Wave().RawSampleSize, 49850 - 60);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
}

// Each pair of rows varies one input. The Garnet D range sizes stop at 256 for 1dfft but reach
// 1024 for ds_raw; the IIR cuts a Quartz C from 1024 to 256 and leaves its Doppler sizes alone.
// The Onyx IV list has a gap, 256 and then 1024, so sizes cannot be assumed to double.
TEST(DataConfigLists, FftSizeListsByChipIirAndDataType) {
  struct Case {
    int chip;
    int dataType;
    int iir;
    QStringList calc1D;
    QStringList calc2D;
  } cases[] = {
      {RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT, 0, L({"64", "128", "256"}), L({"8", "16", "32", "64", "128"})},
      {RADAR_CHIP_GARNET_D, RADAR_DATA_DS_RAW, 0, L({"64", "128", "256", "512", "1024"}),
       L({"8", "16", "32", "64", "128"})},
      {RADAR_CHIP_QUARTZ_C, RADAR_DATA_1DFFT, 0, L({"64", "128", "256", "512", "1024"}),
       L({"8", "16", "32", "64", "128", "256"})},
      {RADAR_CHIP_QUARTZ_C, RADAR_DATA_1DFFT, 1, L({"64", "128", "256"}), L({"8", "16", "32", "64", "128", "256"})},
      {RADAR_CHIP_ONYX_IV, RADAR_DATA_HAS_FFT, 0, L({"256", "1024"}), L({"64"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    DataConfigPane pane;
    pane.Chip().ChipType = c.chip;
    pane.Chip().DataType = c.dataType;
    pane.Chip().IIREnable = c.iir;
    pane.Open();
    EXPECT_EQ(pane.view.Items(IDC_DATA_1DFFT_SIZE), c.calc1D);
    EXPECT_EQ(pane.view.Items(IDC_DATA_2DFFT_SIZE), c.calc2D);
  }
}

TEST(DataConfigStates, WindowControlsFollowTheDataType) {
  auto enabled = [](DataConfigPane& pane) {
    QStringList ids;
    // Relies on the ids of the window controls running without a gap from 51216 to 51226, in the
    // order the expected strings use.
    for (int id = IDC_DATA_RAW_SIZE; id <= IDC_DATA_2DFFT_ROWS; ++id)
      if (pane.view[id].enabled) ids << QString::number(id);
    return ids.join(' ');
  };
  // The Garnet D and Quartz B rows with the same data type differ exactly where the state table
  // holds 2: for 1dfft in 51218, 51220 and 51221, for 2dfft in 51223 to 51226.
  struct Case {
    int chip;
    int dataType;
    const char* enabled;
  } cases[] = {
      {RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT, "51217 51219 51222"},
      {RADAR_CHIP_QUARTZ_B, RADAR_DATA_1DFFT, "51217 51218 51219 51220 51221 51222"},
      {RADAR_CHIP_GARNET_D, RADAR_DATA_2DFFT, "51217 51218 51220 51222"},
      {RADAR_CHIP_QUARTZ_B, RADAR_DATA_2DFFT, "51217 51218 51220 51222 51223 51224 51225 51226"},
      {RADAR_CHIP_QUARTZ_B, RADAR_DATA_DS_RAW, "51216 51217 51218 51219 51220 51221 51222"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " " << c.dataType);
    DataConfigPane pane;
    pane.Chip().ChipType = c.chip;
    pane.Chip().DataType = c.dataType;
    pane.Open();
    EXPECT_EQ(enabled(pane), c.enabled);
    // The map kinds pick the Doppler size from the list only.
    EXPECT_EQ(pane.view[IDC_DATA_2DFFT_SIZE].readOnly, c.dataType == RADAR_DATA_2DFFT);
  }
}

// The two buttons follow separate chip rules: a Garnet D has the dialog but no self-test box, a
// Quartz A the reverse, and a Malachite 2VA neither.
TEST(DataConfigStates, BistAndAdvancedShownByChip) {
  struct Case {
    int chip;
    bool bist;
    bool advanced;
  } cases[] = {
      {RADAR_CHIP_GARNET_D, false, true}, {RADAR_CHIP_GARNET_E, true, true}, {RADAR_CHIP_QUARTZ_A, true, false},
      {RADAR_CHIP_ONYX_IV, true, false},  {RADAR_CHIP_ONYX_V, true, true},   {RADAR_CHIP_MALACHITE_2VA, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    DataConfigPane pane;
    pane.Chip().ChipType = c.chip;
    pane.Open();
    EXPECT_EQ(pane.view[IDC_DATA_BIST].shown, c.bist);
    EXPECT_EQ(pane.view[IDC_DATA_ADVANCED].shown, c.advanced);
  }
}

TEST(DataConfigStates, DownTimeFollowsTheWaveType) {
  DataConfigPane pane;
  pane.Chip().WaveType = RADAR_WAVE_TRI_CW;
  pane.Open();
  EXPECT_FALSE(pane.view[IDC_DATA_T2].enabled);
  // A triangle wave takes its down time from the up time, here 420 us, and the edit is locked
  // because the user has nothing to choose.
  EXPECT_EQ(pane.Wave().ChirpDownTimeUS, 420.0);
  EXPECT_EQ(pane.view[IDC_DATA_T2].text, "420");

  pane.Chip().WaveType = RADAR_WAVE_SAW_CW;
  pane.Wave().ChirpDownTimeUS = 50;  // below a quarter of the up time
  // The minimum applies even with validate 0: a quarter of the 420 us up time is 105, so 50 is
  // raised to 105 in the record and in the text.
  pane.controller->RefreshPane(-1, 0, 0);
  EXPECT_TRUE(pane.view[IDC_DATA_T2].enabled);
  EXPECT_EQ(pane.Wave().ChirpDownTimeUS, 105.0);
  EXPECT_EQ(pane.view[IDC_DATA_T2].text, "105");
  // T_2PD only for a Garnet in a low-power mode.
  EXPECT_TRUE(pane.view[IDC_DATA_T_2PD].enabled);
  // Only the low-power level changes between the two refreshes, so it alone accounts for the
  // locked edit.
  pane.Chip().LowPowerLevel = 0;
  pane.controller->RefreshPane(-1, 0, 0);
  EXPECT_FALSE(pane.view[IDC_DATA_T_2PD].enabled);
}

// Loading asks to enable different controls for each of these data types, and Enable has to turn
// down those requests after Init has disabled the pane.
TEST(DataConfigStates, AReadOnlyPaneEnablesNothing) {
  for (int dataType : {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT, RADAR_DATA_2DFFT}) {
    SCOPED_TRACE(dataType);
    DataConfigPane pane;
    pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
    pane.Chip().DataType = dataType;
    pane.Open(1);
    for (const auto& [id, control] : pane.view.controls) EXPECT_FALSE(control.enabled) << id;
  }
}

TEST(DataConfigStates, InitSetsTypesTipsAndFixedMinima) {
  DataConfigPane pane;
  pane.Open();
  EXPECT_EQ(pane.view[IDC_DATA_T0].valueType, DIGITAL_EDIT_DOUBLE);
  EXPECT_EQ(pane.view[IDC_DATA_CHIRPS].valueType, DIGITAL_EDIT_UINT32);
  // Init sets no value type for the Doppler size, so this is the type the view reports without
  // one.
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_SIZE].valueType, DIGITAL_EDIT_INT32);
  EXPECT_EQ(pane.view[IDC_DATA_CHIRPS].toolTip, "Total # of chirps used in Tx channels");
  EXPECT_EQ(pane.view[IDC_DATA_1DFFT_ROWS].toolTip, "Total # of chirps output from Tx channels");
  // Samples three of the nine edits that Init gives a minimum of 0.
  for (int id : {IDC_DATA_1DFFT_COL_OFFSET, IDC_DATA_2DFFT_ROWS, IDC_DATA_RAW_SIZE})
    EXPECT_EQ(pane.view.Bounds(id, DATA_MUST_MIN), "MinValue 0") << id;
}

TEST(DataConfigButtons, BistStoresTheCheckAndPostsForTheUser) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  pane.Open();
  pane.view.Click(IDC_DATA_BIST);
  // The stored value is the new state of the box as the click reports it, not a toggle of the
  // record.
  EXPECT_EQ(pane.Chip().BistData, 1);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
}

TEST(DataConfigButtons, AdvancedRunsTheChipDialogAndResynchronises) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  pane.Chip().DataType = RADAR_DATA_DS_RAW;
  pane.Open();
  pane.view.advancedDialog = [&](int chipType, int chip, int wave) {
    EXPECT_EQ(chipType, RADAR_CHIP_GARNET_E);
    // The dialog receives the chip index as it is, -1 for all chips, whereas the radar library
    // would be asked about chip 0.
    EXPECT_EQ(chip, -1);
    EXPECT_EQ(wave, 0);
    // Written straight into the record while the dialog runs, so the list can show 32 only if the
    // pane reloads its sizes afterwards.
    pane.Wave().RawSampleSize = 32;
    return static_cast<long long>(IDOK);
  };
  pane.view.Click(IDC_DATA_ADVANCED);
  EXPECT_EQ(pane.view.Selected(IDC_DATA_RAW_SIZE), "32");
  // A Garnet E sends the interface notification first and then posts the change; both come from
  // the one accepted dialog.
  ASSERT_EQ(pane.view.messages.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::InterfaceChanged>(pane.view.messages[0].note));
  EXPECT_FALSE(pane.view.messages[0].posted);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::ParamChanged>(pane.view.messages[1].note));

  pane.view.Clear();
  // Cancelling ends the handler before it reloads or reports anything.
  pane.view.advancedDialog = [](int, int, int) { return static_cast<long long>(IDCANCEL); };
  pane.view.Click(IDC_DATA_ADVANCED);
  EXPECT_TRUE(pane.view.messages.empty());
}

TEST(DataConfigButtons, AdvancedOnQuartzBCopiesTheFrameToTheOtherWaves) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  // A second wave is needed here, as the copy goes from the wave shown to the others.
  pane.record.MULTI_WAVE_INFO.WaveCount = 2;
  pane.Open();
  pane.view.advancedDialog = [&](int, int, int) {
    // One range field and one Doppler field are changed, to show that the copy covers both
    // windows.
    pane.Wave()._1DFFTOutputCols = 48;
    pane.Wave()._2DFFTOutputRows = 16;
    return static_cast<long long>(IDOK);
  };
  pane.view.Click(IDC_DATA_ADVANCED);
  EXPECT_EQ(pane.Wave(1)._1DFFTOutputCols, 48);
  EXPECT_EQ(pane.Wave(1)._2DFFTOutputRows, 16);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
}

TEST(DataConfigButtons, AdvancedOnGarnetDOpensThePeakDialogOnly) {
  DataConfigPane pane;
  pane.Open();
  pane.view.advancedDialog = [](int, int, int) { return static_cast<long long>(IDOK); };
  pane.view.Click(IDC_DATA_ADVANCED);
  EXPECT_EQ(pane.view.advancedDialogs, std::vector<int>{RADAR_CHIP_GARNET_D});
  // Only the changed parameter is reported: the interface notification belongs to the Garnet E
  // design, which a Garnet D is not.
  ASSERT_EQ(pane.view.messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<RegSetNote::ParamChanged>(pane.view.messages[0].note));
}

TEST(DataConfigButtons, NoDialogForChipsWithoutOne) {
  for (int chip : {RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV, RADAR_CHIP_PERIDOT}) {
    DataConfigPane pane;
    pane.Chip().ChipType = chip;
    pane.Open();
    // The handler itself has to refuse these chips, whether or not the button is shown for them.
    pane.view.Click(IDC_DATA_ADVANCED);
    EXPECT_TRUE(pane.view.advancedDialogs.empty()) << chip;
    EXPECT_TRUE(pane.view.messages.empty()) << chip;
  }
}

TEST(DataConfigLists, DataTypePickResizesTheDopplerFft) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  // The value 3 sets two transmitter bits, which gives the first factor 2 in the divisor below;
  // the two waves give the second.
  pane.Chip().TxChannelBit[0] = 3;
  pane.record.MULTI_WAVE_INFO.WaveCount = 2;
  pane.Wave()._2DFFTCalcSize = 20;
  pane.Open();
  // Kinds without maps: a Doppler row per TX and wave.
  pane.view.Pick(IDC_DATA_TYPE, "ds_raw");
  // The 20 set before opening plays no part, since the size is recalculated from the output rows:
  // 32 / 4 = 8.
  EXPECT_EQ(pane.Wave()._2DFFTCalcSize, 32 / (2 * 2));
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_SIZE].text, "8");
  // Maps: the listed size, the windows fitted to it.
  pane.Wave()._2DFFTCalcSize = 20;
  pane.view.Pick(IDC_DATA_TYPE, "2dfft");
  EXPECT_EQ(pane.Wave()._2DFFTCalcSize, 16);
  EXPECT_EQ(pane.view.Selected(IDC_DATA_2DFFT_SIZE), "16");
  // The columns are fitted after the size has snapped, so 16 is the divisor rather than 20, giving
  // 128.
  EXPECT_EQ(pane.Wave()._2DFFTOutputCols, 2048 / 16);
  // The second wave was not edited, so its size can only come from copying the frame settings.
  EXPECT_EQ(pane.Wave(1)._2DFFTCalcSize, 16);
  // One post for each of the two picks, although each changes several fields.
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 2);
}

TEST(DataConfigLists, FftCalcSizeBelowTheColumnsResetsThem) {
  DataConfigPane pane;
  // Offset 10 plus 64 columns reaches 74, which still fits a larger FFT but not the size of 64
  // picked below.
  pane.Wave()._1DFFTOutputStartCol = 10;
  pane.Wave()._1DFFTOutputCols = 64;
  pane.Open();
  pane.view.Pick(IDC_DATA_1DFFT_SIZE, "64");
  EXPECT_EQ(pane.Wave()._1DFFTCalcSize, 64);
  // Only the FFT list was touched; the raw size follows it down to 64.
  EXPECT_EQ(pane.Wave().RawSampleSize, 64);
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_1DFFT_COLS),
            L({"Invalid data!: 1DFFT col_offset+col_size > 1DFFT calc size 64"}));
  // Resetting the offset is enough, because 0 + 64 fits the new size exactly.
  EXPECT_EQ(pane.Wave()._1DFFTOutputStartCol, 0);
  EXPECT_EQ(pane.view[IDC_DATA_1DFFT_COL_OFFSET].text, "0");
  EXPECT_EQ(pane.view.Bounds(IDC_DATA_1DFFT_COLS, DATA_MUST_MAX), "MaxValue 64");
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
}

// 6 lies 2 away from both 4 and 8, so the smaller wins; 7 is nearer to 8. Values outside the list,
// 0 and 300, go to its first and last entries.
TEST(DataConfigController, NearestValueInListTakesTheSmallerOfATie) {
  const int rates[] = {1, 2, 4, 8};
  EXPECT_EQ(CDataConfigController::NearestValueInList(rates, 4, 6), 4);
  EXPECT_EQ(CDataConfigController::NearestValueInList(rates, 4, 7), 8);
  EXPECT_EQ(CDataConfigController::NearestValueInList(rates, 4, 0), 1);
  EXPECT_EQ(CDataConfigController::NearestValueInList(rates, 4, 300), 8);
}

}  // namespace
