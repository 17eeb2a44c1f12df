// The Data Output pane's bounds: what each edit lists after a load, and
// what a violation looks like to the user.
#include "dialvex/regconfig/DataConfigTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pins each bound an untouched record produces on Garnet D, text and number together, so a change
// in a formula, a label or the number format shows up here.
TEST(DataConfigRanges, DefaultGarnetDRecord) {
  DataConfigPane pane;
  pane.Open();
  // Several numbers are derived and move with the defaults: 1100 is start tick 50 plus 1050 ramp
  // ticks, 105 is a quarter of the 420 us rise, 46 is 2 * 22 + 2, and 255 and 256 follow the
  // transform size. The rise time row also shows that its two suggested minimums are listed
  // together, in the order they were set.
  struct Row {
    int id;
    eDATA_BOUND_KIND kind;
    const char* bounds;
  } rows[] = {
      {IDC_DATA_RAW_OFFSET, DATA_MUST_MIN, "MinValue 0"},
      {IDC_DATA_RAW_OFFSET, DATA_MUST_MAX, "MaxValue 1023"},
      {IDC_DATA_RAW_OFFSET, DATA_SUGGEST_MIN, "Min Raw sample offset 50"},
      {IDC_DATA_RAW_OFFSET, DATA_SUGGEST_MAX, "Max Raw sample offset 1100"},
      {IDC_DATA_T0, DATA_MUST_MIN, "Min chirp start_time 20"},
      // Doubles show with up to 10 decimals, as the numeric edit prints them.
      {IDC_DATA_T0, DATA_MUST_MAX, "Min chirp start_time 1342177.2749999999"},
      {IDC_DATA_T1, DATA_MUST_MIN, "Min chirp rise_time 1"},
      {IDC_DATA_T1, DATA_SUGGEST_MIN,
       "Chirp rise_time too short, samples beyond this time will be used. 413.6; Min chirp rise_time 100"},
      {IDC_DATA_T1, DATA_MUST_MAX, "Min chirp rise_time 1342177.2749999999"},
      {IDC_DATA_T2, DATA_MUST_MIN, "Chirp falling time must >= 1/4 rising time, min. 105"},
      {IDC_DATA_T3, DATA_MUST_MIN, "Min chirp stop_time 1"},
      {IDC_DATA_T3, DATA_SUGGEST_MIN, "Min chirp stop_time 125"},
      {IDC_DATA_CHIRPS, DATA_MUST_MIN, "Min chirp # per frame 1"},
      {IDC_DATA_CHIRPS, DATA_MUST_MAX, "Max chirp # per frame 255"},
      {IDC_DATA_T_PRE, DATA_MUST_MIN, "Min T_PRE 16"},
      {IDC_DATA_T_PRE, DATA_MUST_MAX, "Min T_PRE 5368709.1150000002"},
      {IDC_DATA_T_NOP, DATA_MUST_MIN, "Min T_NOP 46"},
      {IDC_DATA_T_2PD, DATA_MUST_MIN, "Min T_2PD 22"},
      {IDC_DATA_T_2PD, DATA_MUST_MAX, "Min T_2PD 327.675"},
      {IDC_DATA_1DFFT_ROW_OFFSET, DATA_MUST_MAX, "MaxValue 30"},
      {IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX, "MaxValue 1024"},
      {IDC_DATA_1DFFT_COL_OFFSET, DATA_MUST_MAX, "MaxValue 255"},
      {IDC_DATA_1DFFT_COLS, DATA_MUST_MAX, "MaxValue 256"},
  };
  // The id and kind are printed on failure because the rows share one assertion.
  for (const Row& r : rows) EXPECT_EQ(pane.view.Bounds(r.id, r.kind), r.bounds) << r.id << " " << r.kind;
}

// Follows a hard bound through all its effects: the balloon names the limit and the change, the
// edit shows the limit, and the record stores the limit instead of the typed number.
TEST(DataConfigRanges, AMustViolationWritesTheBoundBackAndStoresIt) {
  DataConfigPane pane;
  pane.Open();
  pane.view.Type(IDC_DATA_T0, "10");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T0), QStringList{"Data Invalid: Min chirp start_time Must >= 20\n10 raised to 20"});
  EXPECT_EQ(pane.view[IDC_DATA_T0].text, "20");
  EXPECT_EQ(pane.Wave().ChirpStartTimeUS, 20.0);

  // The bound written back is what the record gets.
  pane.view.Type(IDC_DATA_T2, "9");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T2),
            QStringList{"Data Invalid: Chirp falling time must >= 1/4 rising time, min. Must >= 105\n9 raised to 105"});
  EXPECT_EQ(pane.Wave().ChirpDownTimeUS, 105.0);
  EXPECT_EQ(pane.view.Count<RegSetNote::ParamChanged>(), 1);

  // A validating refresh that corrects a stored value says what it was.
  pane.Wave().Frame2PDTimeUS = 0;
  // The 0 was put straight into the record, past the edit, so the correction can only come from
  // this refresh. The balloon must still quote the old value.
  pane.controller->RefreshPane(-1, 0, 1);
  EXPECT_EQ(pane.view[IDC_DATA_T_2PD].text, "22");
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T_2PD), QStringList{"Data Invalid: Min T_2PD Must >= 22\n0 raised to 22"});
}

TEST(DataConfigRanges, ChipFamiliesBoundDifferently) {
  // Covers a ceiling, a chip-specific limit and a floor. The long decimals are how 42949672.95
  // prints as a double with up to 10 decimals.
  struct Case {
    const char* name;
    int chip;
    int id;
    const char* typed;
    const char* balloon;
    const char* shown;
  } cases[] = {
      {"Quartz B up time", RADAR_CHIP_QUARTZ_B, IDC_DATA_T1, "50000000",
       "Data Invalid: Min chirp rise_time Must <= 42949672.950000003\n50000000 lowered to 42949672.950000003",
       "42949672.950000003"},
      {"Garnet D chirps", RADAR_CHIP_GARNET_D, IDC_DATA_CHIRPS, "300",
       "Data Invalid: Max chirp # per frame Must <= 255\n300 lowered to 255", "255"},
      {"Quartz C start time", RADAR_CHIP_QUARTZ_C, IDC_DATA_T0, "1",
       "Data Invalid: Min chirp start_time Must >= 2\n1 raised to 2", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataConfigPane pane;
    // The chip has to be set before Open, because loading the pane builds the bounds from the
    // record. A new pane for each case keeps balloons and bounds from carrying over.
    pane.Chip().ChipType = c.chip;
    pane.Open();
    pane.view.Type(c.id, c.typed);
    // value(0) gives an empty string when no balloon appeared, so a missing one fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(pane.view.BalloonsAt(c.id).value(0), c.balloon);
    EXPECT_EQ(pane.view[c.id].text, c.shown);
  }
  DataConfigPane peridot;
  peridot.Chip().ChipType = RADAR_CHIP_PERIDOT;
  peridot.Open();
  // Peridot belongs to none of the families with a chirp limit, so there is no bound to list.
  EXPECT_EQ(peridot.view.Bounds(IDC_DATA_CHIRPS, DATA_MUST_MAX), "");
}

// Checks that editing one field moves the bound of another. The low-power level must be nonzero,
// otherwise the T_NOP minimum stays at 1 and doesn't depend on T_2PD.
TEST(DataConfigRanges, GarnetNopMinimumFollowsThePowerDownTime) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  pane.Chip().LowPowerLevel = 1;
  pane.Open();
  pane.view.Type(IDC_DATA_T_2PD, "30");
  EXPECT_EQ(pane.Wave().Frame2PDTimeUS, 30.0);
  // 2 * 30 + 2 = 62, set again by the edit of T_2PD without a reload.
  EXPECT_EQ(pane.view.Bounds(IDC_DATA_T_NOP, DATA_MUST_MIN), "Min T_NOP 62");
  // The default 76 still holds.
  EXPECT_TRUE(pane.view.BalloonsAt(IDC_DATA_T_NOP).isEmpty());
  // One below the new minimum, so it is raised to 62; under the bound from before the edit, 2 * 22
  // + 2 = 46, it would have passed.
  pane.view.Type(IDC_DATA_T_NOP, "61");
  EXPECT_EQ(pane.Wave().FrameNOPTimeUS, 62.0);
}

TEST(DataConfigRanges, GarnetRowBoundsDependOnTheOffsets) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_GARNET_E;
  pane.Wave().ChirpsPerFrame = 512;
  pane.Open();
  // With 512 chirps the chip's limit decides, not the chirp count: min(255, 511) - 1 = 254.
  EXPECT_EQ(pane.view.Bounds(IDC_DATA_1DFFT_ROW_OFFSET, DATA_MUST_MAX), "MaxValue 254");
  EXPECT_EQ(pane.view.Bounds(IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX), "MaxValue 1024");
  // A nonzero first row is enough to lower the row limit from 1024 to 255, and the edit alone must
  // bring the new bound.
  pane.view.Type(IDC_DATA_1DFFT_ROW_OFFSET, "4");
  EXPECT_EQ(pane.view.Bounds(IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX), "MaxValue 255");
}

TEST(DataConfigRanges, RawOffsetOnQuartzBScalesWithTheRate) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  pane.Wave().RawSampleRate = 2;
  pane.Open();
  // The rate multiplies the chip's limit: 2 * 8191 = 16382.
  EXPECT_EQ(pane.view.Bounds(IDC_DATA_RAW_OFFSET, DATA_MUST_MAX), "MaxValue 16382");
  // Before the up-ramp (20 us at 50 MHz): a warning, and the value stays.
  pane.view.Type(IDC_DATA_RAW_OFFSET, "900");
  // Contrast with a hard bound: the text says "Suggest", there is no second line about a raised
  // value, and the record keeps the 900.
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_RAW_OFFSET),
            QStringList{"Data Invalid: Min Raw sample offset Suggest >= 1000"});
  EXPECT_EQ(pane.Wave().RawSampleOffset, 900);
}

// No text is typed here. The warning comes from the low-power check that the T_PRE setter makes on
// Quartz B and C while it sets the bounds.
TEST(DataConfigRanges, LowPowerPreTimeWarnsWhenTheBoundsAreSet) {
  DataConfigPane pane;
  pane.Chip().ChipType = RADAR_CHIP_QUARTZ_C;
  pane.Chip().LowPowerLevel = 3;
  pane.Wave().FramePreTimeUS = 200;
  pane.Open(0, true);
  // 200 us is well above the hard minimum of 1, so the low-power message is the only balloon
  // expected.
  EXPECT_EQ(pane.view.BalloonsAt(IDC_DATA_T_PRE),
            QStringList{"T_PRE not recommended: T_PRE MUST > 300.0us in L3/L4 mode"});
}

}  // namespace
