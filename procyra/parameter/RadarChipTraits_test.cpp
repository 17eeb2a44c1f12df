/*
 * Compares the chip and data-kind tables with second copies of the same facts, so a changed table
 * entry fails until both places agree. The first chip test also ties the table to the keyword
 * functions and the channel-count getters, which must name the same chips. Codes outside the
 * tables are checked to fall back to the unknown records. A last test keeps the codes unique,
 * which the first-match lookups rely on.
 */
#include "procyra/parameter/RadarChipTraits.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// What each chip type is, written out independently of the table.
struct ChipRow {
  // Codes are plain numbers here and not the RADAR_CHIP constants, so a renumbered constant is
  // noticed too.
  int code;
  const char* keyword;
  eRadarChipFamily family;
  int tx, rx;
  bool soc, realSamples, secondGeneration;
  int sequencer;
  double timingClock, registerClock, spiClockBase;
};
// The row count matters as well: the first test compares it with the table's size, so a new chip
// needs a row here.
const ChipRow kChips[] = {
    {0x000, "Sensor_GarnetD", eRadarChipFamily::Garnet, 1, 2, false, false, false, 0, 2.5, 200, 50},
    {0x100, "Sensor_GarnetE", eRadarChipFamily::Garnet, 1, 2, false, false, false, 0, 2.5, 25, 50},
    {0x200, "Sensor_GarnetEH", eRadarChipFamily::Garnet, 1, 2, false, false, false, 0, 2.5, 25, 50},
    {0x102, "Sensor_QuartzA", eRadarChipFamily::Quartz, 1, 4, true, false, false, 1, 50, 100, 600},
    {0x202, "Sensor_QuartzB", eRadarChipFamily::Quartz, 2, 4, true, true, true, 2, 50, 100, 1000},
    {0x302, "Sensor_QuartzC", eRadarChipFamily::Quartz, 2, 4, true, true, true, 3, 50, 100, 1000},
    {0x203, "Sensor_OnyxIV", eRadarChipFamily::Onyx, 1, 3, true, false, false, 1, 50, 100, 600},
    {0x303, "Sensor_OnyxV", eRadarChipFamily::Onyx, 3, 2, true, true, true, 2, 12.5, 50, 1000},
    {0x110, "Sensor_Malachite2VA", eRadarChipFamily::Malachite, 1, 2, false, false, false, 0, 2.5, 200, 0},
    {0x210, "Sensor_Malachite2VB", eRadarChipFamily::Malachite, 1, 2, false, false, false, 0, 2.5, 200, 0},
    {0x120, "Sensor_Peridot", eRadarChipFamily::Peridot, 1, 2, false, false, false, 0, 2.5, 200, 0},
};

TEST(RadarChipTraits, EveryChipTypeHasItsFacts) {
  for (const ChipRow& r : kChips) {
    // Names the chip in a failure message, as all rows run through the same checks.
    SCOPED_TRACE(r.keyword);
    const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(r.code);
    // Fails for a code missing from the table, since the fallback record carries -1.
    EXPECT_EQ(t.code, r.code);
    EXPECT_EQ(t.family, r.family);
    // Holds for the chips of the table, such as 0x302 & 0xFF = 0x02 for Quartz. It cannot replace
    // the lookup, as the code 0x300 shows in the next test.
    EXPECT_EQ(static_cast<int>(t.family), r.code & 0xFF) << "the family is the code's low byte";
    EXPECT_EQ(t.txChannels, r.tx);
    EXPECT_EQ(t.rxChannels, r.rx);
    EXPECT_EQ(t.systemOnChip, r.soc);
    EXPECT_EQ(t.realSamples, r.realSamples);
    EXPECT_EQ(t.secondGeneration, r.secondGeneration);
    EXPECT_EQ(t.sequencerVersion, r.sequencer);
    EXPECT_EQ(t.timingClockMHz, r.timingClock);
    EXPECT_EQ(t.registerClockMHz, r.registerClock);
    EXPECT_EQ(t.spiClockBaseMHz, r.spiClockBase);
    EXPECT_EQ(RadarChip_IsGarnet(r.code), r.family == eRadarChipFamily::Garnet);
    // The table and the keywords name the same chips.
    EXPECT_EQ(RadarParameter_ParseChipTypeName(r.keyword), r.code);
    // Together with the parse above this closes the circle: keyword to code and code back to the
    // same keyword.
    EXPECT_STREQ(RadarKeyword_Write(eRadarKeywordSet::ChipType, r.code), r.keyword);
    // The record's channel counts come from the same table.
    EXPECT_EQ(RadarParameter_GetChipTypeTxChannels(r.code), r.tx);
    EXPECT_EQ(RadarParameter_GetChipTypeRxChannels(r.code), r.rx);
    EXPECT_EQ(RadarParameter_IsGarnetChip(r.code), r.family == eRadarChipFamily::Garnet);
  }
  // The loop proves that the listed chips are in the table; equal sizes, with unique codes, prove
  // that the table holds no others.
  EXPECT_EQ(std::size(kRadarChipTraits), std::size(kChips));
}

TEST(RadarChipTraits, UnknownCodesCountOneTxTwoRxAndBelongToNoFamily) {
  // 0x300 has only variant bits set, like the Garnets, but is no chip.
  for (int code : {0x300, 0x001, 0x999, -1}) {
    SCOPED_TRACE(code);
    // The lookup returns a reference to a shared fallback record, not an error, so callers get
    // usable counts and clocks for an unknown code.
    const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(code);
    EXPECT_EQ(t.family, eRadarChipFamily::Unknown);
    EXPECT_EQ(t.txChannels, 1);
    EXPECT_EQ(t.rxChannels, 2);
    EXPECT_FALSE(t.systemOnChip);
    EXPECT_FALSE(t.realSamples);
    EXPECT_FALSE(t.secondGeneration);
    EXPECT_EQ(t.sequencerVersion, 0);
    EXPECT_EQ(t.timingClockMHz, 2.5);
    EXPECT_EQ(t.registerClockMHz, 200.0);
    EXPECT_EQ(t.spiClockBaseMHz, 0.0);
    EXPECT_FALSE(RadarChip_IsGarnet(code));
    EXPECT_FALSE(RadarParameter_IsGarnetChip(code));
    // The keyword writer has its own answer for codes it does not know, which must stay in step
    // with the table.
    EXPECT_STREQ(RadarKeyword_Write(eRadarKeywordSet::ChipType, code), "Unknown");
  }
}

// What the stream filters, the boards and the panes ask of a chip, written
// out independently of the table; the last row is a code outside it.
TEST(RadarChipTraits, EveryChipTypeHasItsStreamBoardAndPaneFacts) {
  // Kept apart from ChipRow because these facts concern the data stream, the board and the panes.
  struct Row {
    int code;
    double spiClockList;
    bool garnetE, rawOneWord, unframedSelfTest, boardWindow, txPerChannel, rxPerChannel;
    bool firstGenerationSoc, secondGenerationQuartz;
  };
  // The row for 0x300 expects the fallback's list clock of 50 and no flags.
  const Row rows[] = {
      {0x000, 50, false, false, false, false, false, false, false, false},
      {0x100, 50, true, false, false, false, false, false, false, false},
      {0x200, 50, true, false, false, false, false, false, false, false},
      {0x102, 1000, false, false, false, true, false, false, true, false},
      {0x202, 1000, false, true, true, false, true, true, false, true},
      {0x302, 1000, false, true, true, false, true, true, false, true},
      {0x203, 600, false, true, true, true, false, false, true, false},
      {0x303, 1000, false, true, false, false, false, true, false, false},
      {0x110, 50, false, false, false, false, false, false, false, false},
      {0x210, 50, false, false, false, false, false, false, false, false},
      {0x120, 50, false, false, false, true, false, false, false, false},
      {0x300, 50, false, false, false, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(r.code);
    // Quartz A shows why this clock is separate from spiClockBaseMHz: it has 1000 here and 600
    // there.
    EXPECT_EQ(t.spiClockListMHz, r.spiClockList);
    EXPECT_EQ(t.garnetEDesign, r.garnetE);
    EXPECT_EQ(t.rawOneWord, r.rawOneWord);
    EXPECT_EQ(t.unframedSelfTest, r.unframedSelfTest);
    EXPECT_EQ(t.boardRegisterWindow, r.boardWindow);
    EXPECT_EQ(t.txPowerPerChannel, r.txPerChannel);
    EXPECT_EQ(t.rxGainPerChannel, r.rxPerChannel);
    // The expected value comes from the record itself, since the first test already checks
    // realSamples against an independent row.
    EXPECT_EQ(RadarChip_HasRealSamples(r.code), t.realSamples);
    EXPECT_EQ(RadarChip_IsGarnetEDesign(r.code), r.garnetE);
    EXPECT_EQ(RadarChip_SendsRawOneWord(r.code), r.rawOneWord);
    EXPECT_EQ(RadarChip_HasUnframedSelfTest(r.code), r.unframedSelfTest);
    EXPECT_EQ(RadarChip_BehindBoardWindow(r.code), r.boardWindow);
    // This and the next check cover combined conditions. Onyx V is second generation but no
    // Quartz, so both helpers must be false for it.
    EXPECT_EQ(RadarChip_IsFirstGenerationSoc(r.code), r.firstGenerationSoc);
    EXPECT_EQ(RadarChip_IsSecondGenerationQuartz(r.code), r.secondGenerationQuartz);
  }
}

TEST(RadarDataKindTraits, EveryDataKindHasItsShape) {
  struct Row {
    int code;
    const char* keyword;
    eRadarDataShape shape;
    bool peaksOnly;
  };
  // Only code 4 sets peaksOnly; it shares its shape with 3 and 6. The rows 8 and -1 lie just
  // outside the known codes and expect the unknown shape.
  const Row rows[] = {
      {0, "io_raw", eRadarDataShape::Raw, false},
      {1, "ds_raw", eRadarDataShape::Raw, false},
      {2, "1dfft", eRadarDataShape::RangeSpectrum, false},
      {3, "2dfft", eRadarDataShape::RangeDoppler, false},
      {4, "2dfft_peak", eRadarDataShape::RangeDoppler, true},
      {5, "has_raw", eRadarDataShape::Raw, false},
      {6, "has_rdm", eRadarDataShape::RangeDoppler, false},
      {7, "has_fft", eRadarDataShape::RangeSpectrum, false},
      {8, "Unknown", eRadarDataShape::Unknown, false},
      {-1, "Unknown", eRadarDataShape::Unknown, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    const tagRADAR_DATA_KIND_TRAITS& t = RadarDataKindTraits(r.code);
    EXPECT_EQ(t.shape, r.shape);
    EXPECT_EQ(t.peaksOnly, r.peaksOnly);
    EXPECT_STREQ(RadarParameter_GetDataTypeName(r.code), r.keyword);
    // The three helpers are compared with the same shape, so at most one of them may be true for a
    // row, and none for an unknown code.
    EXPECT_EQ(RadarDataKind_IsRaw(r.code), r.shape == eRadarDataShape::Raw);
    EXPECT_EQ(RadarDataKind_IsRangeSpectrum(r.code), r.shape == eRadarDataShape::RangeSpectrum);
    EXPECT_EQ(RadarDataKind_IsRangeDoppler(r.code), r.shape == eRadarDataShape::RangeDoppler);
  }
}

TEST(RadarChipTraits, CodesAreUnique) {
  std::set<int> chips, kinds;
  // insert reports false in second for a value already present. A repeated code would hide its
  // later row, because the lookup stops at the first match.
  for (const auto& t : kRadarChipTraits) EXPECT_TRUE(chips.insert(t.code).second) << t.code;
  for (const auto& t : kRadarDataKindTraits) EXPECT_TRUE(kinds.insert(t.code).second) << t.code;
}

}  // namespace
