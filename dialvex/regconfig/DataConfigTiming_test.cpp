// The Data Output pane's edits: chirp and frame timing, sampling and the
// FFT output windows, with the corrections and warnings the user sees.
#include "dialvex/regconfig/DataConfigTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One TX channel and one wave, so any count is a valid multiple and 40 is taken without
// correction.
TEST(DataConfigTiming, ChirpsPerFrameResizesRowsDopplerAndFrameTime) {
  DataConfigPane pane;
  pane.Open();
  pane.view.Type(IDC_DATA_CHIRPS, "40");
  EXPECT_EQ(pane.Wave().ChirpsPerFrame, 40);
  EXPECT_EQ(pane.Wave()._1DFFTOutputStartRow, 0);
  EXPECT_EQ(pane.Wave()._1DFFTOutputRows, 40);
  EXPECT_EQ(pane.view[IDC_DATA_1DFFT_ROWS].text, "40");
  // 39976 us. Whole numbers of this size are exact in a double, so plain equality holds.
  EXPECT_EQ(pane.Wave().FrameTimeUS, 40 * 997.0 + 96);
  // With one TX channel and one wave the Doppler size equals the row count.
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_SIZE].text, "40");
  EXPECT_EQ(pane.Wave()._2DFFTCalcSize, 40);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
  // Count looks only at posted ParamChanged notes; the size shows that no other note, posted or
  // sent, came along.
  EXPECT_EQ(pane.view.messages.size(), 1u);
}

TEST(DataConfigTiming, ChirpsPerFrameIsAMultipleOfTxAndWaves) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  // Two bits set are two TX channels; with the two waves below, counts must be multiples of 4.
  pane.Chip().TxChannelBit[0] = 0x3;
  pane.record.MULTI_WAVE_INFO.WaveCount = 2;
  // 24 is 6 x 4, so both waves start from a valid count and the balloon can only come from the
  // typed 30.
  pane.Wave().ChirpsPerFrame = 24;
  pane.Wave(1).ChirpsPerFrame = 24;
  pane.Open();
  pane.view.Type(IDC_DATA_CHIRPS, "30");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_CHIRPS),
            QStringList{"Invalid data!: Chirp # per frame must be an int. multiple of Tx(2) * Wave(2) count"});
  // 30 leaves 2 when divided by 4 and is rounded up to the next multiple, not down to 28.
  EXPECT_EQ(pane.view[IDC_DATA_CHIRPS].text, "32");
  EXPECT_EQ(pane.Wave().ChirpsPerFrame, 32);
  // Frame-wide: every wave follows.
  EXPECT_EQ(pane.Wave(1).ChirpsPerFrame, 32);
  EXPECT_EQ(pane.Wave(1).FrameTimeUS, 32 * 997.0 + 96);
  // Outside the 2DFFT kinds the Doppler size is the rows per TX channel and
  // wave, the same rule the data-type pick uses.
  EXPECT_EQ(pane.Wave()._2DFFTCalcSize, 8);
  // 32 rows over 2 TX channels x 2 waves are 8.
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_SIZE].text, "8");
  EXPECT_EQ(pane.Wave(1)._2DFFTCalcSize, 8);
  // The handler runs twice, for 30 and for 32, but the first pass returns before its post.
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
}

// 600 is refused although it is a valid multiple for one TX channel and one wave; the limit of
// this chip is tested before the multiple.
TEST(DataConfigTiming, GarnetEAbove512TakesOnly1024) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  pane.Open();
  pane.view.Type(IDC_DATA_CHIRPS, "600");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_CHIRPS),
            QStringList{"Invalid data!: Only 1024 can be accepted when larger than 512"});
  EXPECT_EQ(pane.view[IDC_DATA_CHIRPS].text, "1024");
  EXPECT_EQ(pane.Wave().ChirpsPerFrame, 1024);
}

// A refused rate falls to the next lower one allowed: 8 to 4, 6 to 4, 5 to 4 and 300 to 255. 0 has
// none below and rises to 1, on some chips without a balloon. The allowed rates depend on the data
// type too: Garnet D takes 8 for ds_raw but not for 1dfft.
TEST(DataConfigTiming, SampleRatesAllowedByChip) {
  struct Case {
    const char* name;
    int chip;
    int dataType;
    int stored;
    const char* typed;
    const char* shown;
    int rate;
    const char* balloon;  // empty: none
  } cases[] = {
      {"Garnet D 1dfft 8", RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT, 2, "8", "4", 4,
       "Invalid data!: Sampling rate can only be 1,2,3,4"},
      {"Garnet D ds_raw 8", RADAR_CHIP_GARNET_D, RADAR_DATA_DS_RAW, 2, "8", "8", 8, ""},
      {"Garnet D ds_raw 6", RADAR_CHIP_GARNET_D, RADAR_DATA_DS_RAW, 2, "6", "4", 4,
       "Invalid data!: Sampling rate can only be 1,2,4,8"},
      {"Garnet D 0", RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT, 2, "0", "1", 1,
       "Invalid data!: Sampling rate can only be 1,2,3,4"},
      {"Quartz C 5", RADAR_CHIP_QUARTZ_C, RADAR_DATA_1DFFT, 2, "5", "4", 4,
       "Invalid data!: Sampling rate can only be 1,2,4,8,16,32"},
      {"Quartz A 300", RADAR_CHIP_QUARTZ_A, RADAR_DATA_DS_RAW, 2, "300", "255", 255,
       "Invalid data!: Sampling rate must <= 255"},
      {"Quartz A 0", RADAR_CHIP_QUARTZ_A, RADAR_DATA_DS_RAW, 2, "0", "1", 1, ""},
      {"Quartz A 77", RADAR_CHIP_QUARTZ_A, RADAR_DATA_DS_RAW, 2, "77", "77", 77, ""},
      {"Peridot 0", RADAR_CHIP_PERIDOT, RADAR_DATA_IO_RAW, 2, "0", "1", 1, ""},
  };
  // Each case gets a fresh pane, since balloons and messages pile up in the view; the trace names
  // the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataConfigPane pane;
    pane.Chip().ChipType = c.chip;
    pane.Chip().DataType = c.dataType;
    // The stored 2 differs from every typed rate, so no case ends at the handler's early return
    // for an unchanged value.
    pane.Wave().RawSampleRate = c.stored;
    pane.Open();
    pane.view.Type(IDC_DATA_SAMPLE_RATE, c.typed);
    EXPECT_EQ(pane.view[IDC_DATA_SAMPLE_RATE].text, c.shown);
    EXPECT_EQ(pane.Wave().RawSampleRate, c.rate);
    EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_SAMPLE_RATE).join('|'), c.balloon);
    // One post even for a corrected rate: the refused pass returns without one.
    EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
  }
}

TEST(DataConfigTiming, ChirpTimesOffTheGridAreKeptWithASuggestion) {
  DataConfigPane pane;
  pane.Open();
  pane.view.Type(IDC_DATA_T0, "20.003");
  // The suggestion is only shown; the record keeps the typed time.
  EXPECT_EQ(pane.Wave().ChirpStartTimeUS, 20.003);
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T0),
            QStringList{"Chirp time not recommended: # of downsampled points within a chirp is not an int., suggest "
                        "20.005000"});
  // 32 x 997.003 + 96. The fraction is not exact in binary, hence the comparison with a tolerance.
  EXPECT_DOUBLE_EQ(pane.Wave().FrameTimeUS, 32000.096);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);

  DataConfigPane quartz;
  quartz.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  quartz.Open();
  quartz.view.Type(IDC_DATA_T0, "10.004");
  // Only asks that the grid balloon is among those shown, as other checks may add their own at the
  // same edit.
  EXPECT_TRUE(quartz.view.BalloonsAt(IDC_DATA_T0).contains(
      "Chirp time not recommended: # of downsampled points within a chirp is not an int., suggest 10.000000"));
}

TEST(DataConfigTiming, PeriodOffTheDownsamplingSuggestsThisTime) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  // With rate 4 the chirp period must be a multiple of 4 ticks.
  pane.Wave().RawSampleRate = 4;
  pane.Open();
  // 997.4 us at 2.5 MHz is 2493.5 ticks, taken as 2494; the nearest
  // multiple of the rate 4 is 2496 ticks (998.4 us): T3 408.4 us.
  pane.view.Type(IDC_DATA_T3, "407.4");
  // 2494 lies midway between 2492 and 2496, and the tie goes up. The missing 1.0 us is added in
  // full to the edited T3. Being the only balloon, it also shows that 407.4 passes the chirp time
  // grid.
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T3),
            QStringList{"Chirp time not recommended: # of downsampled points within a chirp is not an int., suggest "
                        "408.400000"});
  // Chips that restart the chirp header skip the alignment.
  DataConfigPane reset;
  reset.Chip().ChipType = RADAR_CHIP_GARNET_E;
  // The only setting that turns the alignment off here; the same 407.4 is typed into the same chip
  // type.
  reset.Chip().ChirpHeaderAutoReset = 1;
  reset.Open();
  reset.view.Type(IDC_DATA_T3, "407.4");
  EXPECT_TRUE(reset.view.BalloonsAt(IDC_DATA_T3).isEmpty());
}

TEST(DataConfigTiming, NopShorterThanTheDspTimeAfterTheLastSample) {
  DataConfigPane pane;
  tagRADAR_CHIP_CONFIG_INFO& c = pane.Chip();
  c.ChipType = RADAR_CHIP_ONYX_V;
  c.DataType = RADAR_DATA_1DFFT;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.SPIClockMHz[0] = 50;
  c.SPIChannels[0] = 2;
  c.RxChannelBit[0] = 0x3;
  tagRADAR_WAVE_INFO& w = pane.Wave();
  // The four chirp times add up to a period of 102 us.
  w.ChirpStartTimeUS = 2;
  w.ChirpUpTimeUS = 90;
  w.ChirpDownTimeUS = 5;
  w.ChirpStopTimeUS = 5;
  // The last sample falls at tick 25 + 256 x 4 = 1049, the count used in the sum below.
  w.RawSampleOffset = 25;
  w.RawSampleRate = 4;
  w.RawSampleSize = 256;
  w._1DFFTCalcSize = 256;
  w._1DFFTOutputCols = 64;
  // Just above the minimum of 75.36 us, so the pane opens with a T_NOP that is long enough.
  w.FrameNOPTimeUS = 76;
  pane.Open();
  pane.view.Type(IDC_DATA_T_NOP, "50");
  // The time is stored as typed although it is too short; the check only suggests.
  EXPECT_EQ(pane.Wave().FrameNOPTimeUS, 50.0);
  // 40.96 + 10.24 + 42.24 us of DSP work against 102 - 1049 x 0.08 us left.
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T_NOP),
            QStringList{"chirp time not recommended: FFT DSP process(incl. tx) time > T_NOP, suggest T_NOP > 75.4"});
}

TEST(DataConfigTiming, LowPowerMinimaOnQuartzC) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_C;
  pane.Chip().LowPowerLevel = 3;
  // Both times start above their low power minimum, so each warning below comes from the typed
  // value.
  pane.Wave().FramePreTimeUS = 400;
  pane.Wave().FrameNOPTimeUS = 5000;
  pane.Open();
  pane.view.Type(IDC_DATA_T_PRE, "200");
  EXPECT_TRUE(
      pane.view.BalloonsAt(IDC_DATA_T_PRE).contains("T_PRE not recommended: T_PRE MUST > 300.0us in L3/L4 mode"));
  // Despite the wording of the balloon, the value is kept.
  EXPECT_EQ(pane.Wave().FramePreTimeUS, 200.0);
  pane.view.Type(IDC_DATA_T_NOP, "100");
  // The link time of one chirp and 2000 us to wake up.
  double bitRate = 0, link = 0;
  // The link time is taken from the same interface on the same record, so the expected text
  // follows the record's defaults instead of a fixed number.
  VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(&pane.record, 0, 0, &bitRate, &link);
  // Stops the test if no link time came back, because the expected minimum would then be the
  // wake-up time alone.
  ASSERT_GT(link, 0);
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T_NOP),
            QStringList{QString::asprintf("T_NOP not recommended: T_NOP MUST > %.1fus in L3/L4 mode", link + 2000)});
}

TEST(DataConfigTiming, PickingADopplerSizeFitsTheWindows) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Chip().TxChannelBit[0] = 0x3;
  pane.Chip().DataType = RADAR_DATA_2DFFT;
  pane.Wave().ChirpsPerFrame = 24;
  pane.Wave()._1DFFTOutputRows = 24;
  pane.Open();
  // A pick goes through OnListSelected and, unlike typing, has no bound check in the view.
  pane.view.Pick(IDC_DATA_2DFFT_SIZE, "16");
  const tagRADAR_WAVE_INFO& w = pane.Wave();
  EXPECT_EQ(w._2DFFTCalcSize, 16);
  EXPECT_EQ(w._1DFFTOutputStartRow, 0);
  // A Doppler size of 16 needs 16 rows for each of the 2 TX channels. 32 rows do not fit into 24
  // chirps, so the chirp count grows with them.
  EXPECT_EQ(w._1DFFTOutputRows, 32);
  EXPECT_EQ(w.ChirpsPerFrame, 32);
  EXPECT_EQ(pane.view[IDC_DATA_CHIRPS].text, "32");
  EXPECT_EQ(w._1DFFTOutputStartCol, 0);
  EXPECT_EQ(w._1DFFTOutputCols, 128);
  EXPECT_EQ(w._2DFFTOutputStartCol, 0);
  EXPECT_EQ(w._2DFFTOutputCols, 128);
  EXPECT_EQ(w._2DFFTOutputStartRow, 0);
  EXPECT_EQ(w._2DFFTOutputRows, 16);
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_ROWS].text, "16");
  // Many fields change, but the window hears of one change.
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);
}

TEST(DataConfigTiming, DopplerWindowsStayInsideTheDopplerSize) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Chip().DataType = RADAR_DATA_2DFFT;
  pane.Wave()._2DFFTCalcSize = 32;
  pane.Wave()._2DFFTOutputRows = 30;
  pane.Open();
  pane.view.Type(IDC_DATA_2DFFT_ROW_OFFSET, "10");
  // 10 + 30 would pass the size of 32, so the edited offset gives way: 32 - 30 = 2. The row count
  // stays.
  EXPECT_EQ(pane.Wave()._2DFFTOutputStartRow, 2);
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_ROW_OFFSET].text, "2");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_2DFFT_ROW_OFFSET),
            QStringList{"Invalid data!: 2DFFT row_offset+row_size > 2DFFT total row size 32"});

  // Columns: the 1DFFT columns bound them on Quartz B.
  pane.view.Type(IDC_DATA_2DFFT_COLS, "100");
  // The offset is 0, so the count can fill all 64 columns but no more.
  EXPECT_EQ(pane.Wave()._2DFFTOutputCols, 64);
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_2DFFT_COLS),
            QStringList{"Invalid data!: 2DFFT col_offset+col_size > 2DFFT total col size 64"});
}

TEST(DataConfigTiming, DopplerWindowsAreIgnoredWithoutMaps) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Open();
  // A copy, not a reference as in the other tests, so that later writes to the record show up in
  // the comparison.
  const tagRADAR_WAVE_INFO before = pane.Wave();
  for (int id : {IDC_DATA_2DFFT_COL_OFFSET, IDC_DATA_2DFFT_COLS, IDC_DATA_2DFFT_ROW_OFFSET, IDC_DATA_2DFFT_ROWS})
    pane.view.Type(id, "3");
  EXPECT_TRUE(pane.Wave() == before);
  // An ignored edit must not announce a change either, posted or sent.
  EXPECT_TRUE(pane.view.messages.empty());
}

TEST(DataConfigTiming, RowsAreAMultipleAndFollowTheDopplerSize) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Chip().TxChannelBit[0] = 0x3;
  pane.Chip().DataType = RADAR_DATA_2DFFT;
  pane.Wave()._2DFFTCalcSize = 16;
  pane.Open();
  pane.view.Type(IDC_DATA_1DFFT_ROWS, "15");
  // Looks at the first balloon only; value(0) gives an empty text instead of failing when there is
  // none.
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_1DFFT_ROWS).value(0),
            "Invalid data!: 1DFFT output row must be an int. multiple of Tx(2) * Wave(1)");
  // 16 rows are 8 per TX: the Doppler size shrinks to 8.
  EXPECT_EQ(pane.Wave()._1DFFTOutputRows, 16);
  EXPECT_EQ(pane.Wave()._2DFFTCalcSize, 8);
  EXPECT_EQ(pane.view.Selected(IDC_DATA_2DFFT_SIZE), "8");
  // The Doppler row window shrinks with the size, since 16 rows would reach past 8.
  EXPECT_EQ(pane.Wave()._2DFFTOutputRows, 8);
}

// Mended: a validating refresh of another wave checked the texts of the
// wave shown before and stored its values into the new wave.
TEST(DataConfigMends, SwitchingWavesKeepsTheNewWavesValues) {
  DataConfigPane pane;
  pane.record.MULTI_WAVE_INFO.WaveCount = 2;
  // The down times suit their own waves but not each other's: 10 us is exactly a quarter of 40 us,
  // yet far below the 100 us that 400 us up asks for. Checking wave 0's text against wave 1 would
  // therefore change the 150 us.
  pane.Wave(0).ChirpUpTimeUS = 40;
  pane.Wave(0).ChirpDownTimeUS = 10;
  pane.Wave(1).ChirpUpTimeUS = 400;
  pane.Wave(1).ChirpDownTimeUS = 150;
  pane.Open();
  // The arguments are chip "All", wave 1 and validation on; Open loads with validation off.
  pane.controller->RefreshPane(-1, 1, 1);
  EXPECT_EQ(pane.Wave(1).ChirpDownTimeUS, 150.0);
  EXPECT_EQ(pane.view[IDC_DATA_T2].text, "150");
  EXPECT_EQ(pane.Wave(1).ChirpUpTimeUS, 400.0);
  EXPECT_EQ(pane.Wave(0).ChirpDownTimeUS, 10.0);
  // A violation in the wave shown is still written back and stored.
  pane.Wave(1).ChirpStartTimeUS = 5;
  pane.controller->RefreshPane(-1, 1, 1);
  // 5 us was put straight into the record, so only the validating refresh can have raised it to
  // the lower bound of 20 us.
  EXPECT_EQ(pane.Wave(1).ChirpStartTimeUS, 20.0);
  EXPECT_EQ(pane.view[IDC_DATA_T0].text, "20");
  EXPECT_EQ(pane.Wave(0).ChirpStartTimeUS, 20.0);
}

// Mended: the correction of a Doppler window could store a negative offset.
TEST(DataConfigMends, DopplerCorrectionsNeverGoNegative) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Chip().DataType = RADAR_DATA_2DFFT;
  pane.Wave()._2DFFTCalcSize = 16;
  pane.Wave()._2DFFTOutputRows = 20;  // as a file may hold it
  pane.Open();
  pane.view.Type(IDC_DATA_2DFFT_ROW_OFFSET, "1");
  // 16 - 20 would be -4, so the offset stops at 0.
  EXPECT_EQ(pane.Wave()._2DFFTOutputStartRow, 0);
  EXPECT_EQ(pane.view[IDC_DATA_2DFFT_ROW_OFFSET].text, "0");
  // Exactly one balloon, although 0 + 20 rows still exceed 16: the corrected offset does not raise
  // another.
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_2DFFT_ROW_OFFSET),
            QStringList{"Invalid data!: 2DFFT row_offset+row_size > 2DFFT total row size 16"});
}

// Mended: two corrections that undo each other ran without end.
TEST(DataConfigMends, CorrectionsThatDoNotSettleStop) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  pane.Chip().ChipCount = 2;
  pane.Chip().TxChannelBit[1] = 1;   // two TX channels
  // Set in the record because typing it would have been rounded up to 302.
  pane.Wave().ChirpsPerFrame = 301;  // from a file: not a multiple of 2
  pane.Open();
  pane.view.Type(IDC_DATA_1DFFT_ROWS, "300");
  EXPECT_EQ(pane.Wave()._1DFFTOutputRows, 32);
  // Typing that does not settle announces no change; reaching this line at all shows that the
  // corrections ended.
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 0);
}

TEST(DataConfigMends, ARateBelowOneFromAFileSkipsTheAlignment) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  // A typed 0 would become 1, so only the record can bring this rate in. Multiples of 0 ticks
  // offer nothing to align to.
  pane.Wave().RawSampleRate = 0;
  pane.Open();
  pane.view.Type(IDC_DATA_T3, "407.01");
  // The edit still works with such a rate: the time is stored, only the suggestion is left out.
  EXPECT_EQ(pane.Wave().ChirpStopTimeUS, 407.01);
  EXPECT_TRUE(pane.view.BalloonsAt(IDC_DATA_T3).isEmpty());
}

}  // namespace
