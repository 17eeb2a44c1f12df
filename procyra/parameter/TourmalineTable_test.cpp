/*
 * Checks the gain and phase tables, the nearest-step search, the word lookups in both directions
 * and the channel and front-end blocks built from them. Most expected words are written out as
 * literals, so a changed table entry that they cover shows up here. The front-end test instead
 * compares its blocks with those of the single-channel function, which ChannelBlock checks against
 * literals. kResetChannel, the enabled block for gain 0 and phase 0, is the shared reference of
 * both.
 */
#include "procyra/parameter/TourmalineTable.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Block = std::array<uint16_t, 18>;
using Words = std::array<uint16_t, 4>;

TEST(TourmalineTable, ValueTables) {
  // Starts at an impossible length, so the check below proves that the call sets it.
  int count = -1;
  const double* gain = TourmalineTable_GetGainValueTable(count);
  ASSERT_EQ(count, 16);
  // Exact comparison of doubles works because both sides come from the same decimal literal,
  // without arithmetic in between.
  EXPECT_EQ(gain[0], 21.18300056);
  EXPECT_EQ(gain[10], 0.908218622);
  EXPECT_EQ(gain[15], -9.35751915);
  const double* phase = TourmalineTable_GetPhaseValueTable(count);
  ASSERT_EQ(count, 64);
  EXPECT_EQ(phase[0], -56.26563644);
  EXPECT_EQ(phase[22], -177.0176392);
  EXPECT_EQ(phase[23], 177.4502869);
  EXPECT_EQ(phase[54], 1.621573567);
  EXPECT_EQ(phase[63], -49.97596359);
}

struct NearestCase {
  bool phase;
  double value;
  int index;
};

// Values outside the gain table end at its first or last step. For phase, 180 and -180 are the
// same direction but give steps 23 and 22, because distances are plain differences: 2.55 degrees
// to 177.45 and 2.98 degrees to -177.02.
TEST(TourmalineTable, NearestStep) {
  const NearestCase cases[] = {
      {false, 0.0, 10},  // 0.908 is nearer than -0.915
      {false, 21.0, 0},  {false, 30.0, 0},   {false, -20.0, 15},
      {false, (19.18181801 + 16.95267868) / 2, 1},  // half-way: the lower index
      {true, 0.0, 54},   {true, 180.0, 23},  {true, -180.0, 22}, {true, -179.9, 22},  // no wrap-around
      {true, 177.4502869, 23}, {true, -50.0, 63}, {true, -56.0, 0},
  };
  int gainCount = 0, phaseCount = 0;
  const double* gain = TourmalineTable_GetGainValueTable(gainCount);
  const double* phase = TourmalineTable_GetPhaseValueTable(phaseCount);
  for (const NearestCase& c : cases) {
    int got = c.phase ? TourmalineTable_GetPhaseIndex(phase, phaseCount, c.value)
                      : TourmalineTable_GetGainIndex(gain, gainCount, c.value);
    EXPECT_EQ(got, c.index) << (c.phase ? "phase " : "gain ") << c.value;
  }
}

// The null table proves that counts of 1, 0 and below return before any read. Two entries are the
// smallest table searched; 1.5 lies exactly between them and goes to the lower index.
TEST(TourmalineTable, CountBelowTwoReadsNothing) {
  EXPECT_EQ(TourmalineTable_GetGainIndex(nullptr, 0, 5.0), 0);
  EXPECT_EQ(TourmalineTable_GetGainIndex(nullptr, 1, -5.0), 0);
  EXPECT_EQ(TourmalineTable_GetPhaseIndex(nullptr, -3, 90.0), 0);
  const double two[] = {1.0, 2.0};
  EXPECT_EQ(TourmalineTable_GetGainIndex(two, 2, 1.9), 1);
  EXPECT_EQ(TourmalineTable_GetGainIndex(two, 2, 1.5), 0);
}

struct WordsCase {
  bool phase;
  int index;
  Words words;
};

// Indices below 0 give step 0, and those past the end give the last step, 15 for gain and 63 for
// phase. Phase step 19 is included because its third word, 0x07FB, does not follow the pattern of
// its neighbours.
TEST(TourmalineTable, StepWordsClampTheIndex) {
  const WordsCase cases[] = {
      {false, -5, {0x0000, 0x0010, 0x0E80, 0x8016}}, {false, 0, {0x0000, 0x0010, 0x0E80, 0x8016}},
      {false, 10, {0x0280, 0x0090, 0x0E40, 0x8096}}, {false, 99, {0x03C0, 0x0010, 0x0E80, 0x8096}},
      {true, -1, {0x0000, 0x0002, 0x0000, 0x0000}},  {true, 19, {0x0003, 0x00F6, 0x07FB, 0x0000}},
      {true, 54, {0x000F, 0xB4B6, 0x0000, 0x0100}},  {true, 300, {0x000F, 0xB4B6, 0x1FF0, 0x0100}},
  };
  for (const WordsCase& c : cases) {
    // No expected row contains 0xDEAD, so a word the call failed to write would be noticed.
    Words w{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
    if (c.phase)
      TourmalineTable_GetPhaseRegisterInfo(c.index, w.data());
    else
      TourmalineTable_GetGainRegisterInfo(c.index, w.data());
    EXPECT_EQ(w, c.words) << (c.phase ? "phase " : "gain ") << c.index;
  }
}

// All zeros is no phase step: row 0 has 0x0002 as its second word and row 32 has 0x0100 as its
// last. Words of a phase step are not found in the gain table either, since each lookup searches
// its own table.
TEST(TourmalineTable, StepFromWords) {
  const Words phase54{0x000F, 0xB4B6, 0x0000, 0x0100};
  const Words zeros{0, 0, 0, 0};
  const Words gain0{0x0000, 0x0010, 0x0E80, 0x8016};
  const Words gain15{0x03C0, 0x0010, 0x0E80, 0x8096};
  EXPECT_EQ(TourmalineTable_GetPhaseIndexByRegisterInfo(phase54.data()), 54);
  EXPECT_EQ(TourmalineTable_GetPhaseIndexByRegisterInfo(zeros.data()), -1);
  EXPECT_EQ(TourmalineTable_GetGainIndexByRegisterInfo(gain0.data()), 0);
  EXPECT_EQ(TourmalineTable_GetGainIndexByRegisterInfo(gain15.data()), 15);
  EXPECT_EQ(TourmalineTable_GetGainIndexByRegisterInfo(phase54.data()), -1);
  // Every step's words lead back to the step.
  for (int i = 0; i < 64; ++i) {
    Words w;
    // The round trip also proves that the rows are unique: of two equal rows the lookup would
    // return the lower index, and the higher one would fail here.
    TourmalineTable_GetPhaseRegisterInfo(i, w.data());
    EXPECT_EQ(TourmalineTable_GetPhaseIndexByRegisterInfo(w.data()), i);
  }
  for (int i = 0; i < 16; ++i) {
    Words w;
    TourmalineTable_GetGainRegisterInfo(i, w.data());
    EXPECT_EQ(TourmalineTable_GetGainIndexByRegisterInfo(w.data()), i);
  }
}

// Gain step 10 sits at positions 6, 8, 10, 11 and phase step 54 at 4, 5, 7, 13; the remaining
// words are the enable set, the fixed 0x0001 at position 12 and zeros.
const Block kResetChannel = {0x8007, 0x8008, 0xA00C, 0x0049, 0x000F, 0xB4B6, 0x0280, 0x0000, 0x0090,
                             0x3000, 0x0E40, 0x8096, 0x0001, 0x0100, 0x0000, 0x0000, 0x0000, 0x0000};

TEST(TourmalineTable, ChannelBlock) {
  Block enabled;
  // Junk in all 18 words shows that the function writes the whole block, including the positions
  // that end up zero.
  enabled.fill(0xBEEF);
  TourmalineTable_GetChannelRegisterInfo(3, 1, 0.0, 0.0, enabled.data());
  EXPECT_EQ(enabled, kResetChannel);
  EXPECT_EQ(TourmalineTable_IsChannelEnable(enabled.data()), 1);

  Block disabled;
  TourmalineTable_GetChannelRegisterInfo(0, 0, 0.0, 0.0, disabled.data());
  // Only the five enable positions may differ; the gain, phase and fixed words are the same as in
  // the enabled block.
  Block expected = kResetChannel;
  expected[0] = 0x0006;
  expected[1] = 0x0006;
  expected[2] = 0x0008;
  expected[3] = 0x0027;
  expected[9] = 0x0000;
  EXPECT_EQ(disabled, expected);
  EXPECT_EQ(TourmalineTable_IsChannelEnable(disabled.data()), 0);

  // Gain step 0 and phase step 22 land at their positions.
  Block other;
  // 25.0 lies above the table's 21.18 and therefore takes step 0.
  TourmalineTable_GetChannelRegisterInfo(1, 1, 25.0, -180.0, other.data());
  const Block want = {0x8007, 0x8008, 0xA00C, 0x0049, 0x000F, 0x96F6, 0x0000, 0x0000, 0x0010,
                      0x3000, 0x0E80, 0x8016, 0x0001, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
  EXPECT_EQ(other, want);

  // One changed enable word makes the channel count as disabled.
  Block changed = kResetChannel;
  // Position 9 is the last one compared, so this fails if the check stops after the four adjacent
  // words.
  changed[9] = 0x3001;
  EXPECT_EQ(TourmalineTable_IsChannelEnable(changed.data()), 0);
}

TEST(TourmalineTable, EnableWords) {
  std::array<uint16_t, 5> w{};
  // 7 stands for any nonzero value; the flag is not limited to 1.
  TourmalineTable_GetEnableRegisterInfo(7, w.data());
  EXPECT_EQ(w, (std::array<uint16_t, 5>{0x8007, 0x8008, 0xA00C, 0x0049, 0x3000}));
  TourmalineTable_GetEnableRegisterInfo(0, w.data());
  EXPECT_EQ(w, (std::array<uint16_t, 5>{0x0006, 0x0006, 0x0008, 0x0027, 0x0000}));
  EXPECT_EQ(std::vector<int>(gEnableRegisterIndex, gEnableRegisterIndex + 5), (std::vector<int>{0, 1, 2, 3, 9}));
  EXPECT_EQ(std::vector<int>(gGainRegisterIndex, gGainRegisterIndex + 4), (std::vector<int>{6, 8, 10, 11}));
  EXPECT_EQ(std::vector<int>(gPhaseRegisterIndex, gPhaseRegisterIndex + 4), (std::vector<int>{4, 5, 7, 13}));
}

struct GlobalCase {
  int count;
  int index;
  int rotation;
  Words global;
};

TEST(TourmalineTable, FrontEndWords) {
  // The front-end index matters only with rotation and more than one front-end. A count of 0 is
  // handled like a single front-end.
  const GlobalCase cases[] = {
      {1, 0, 0, {0x0000, 0x8B08, 0xFFFF, 0xFFFF}}, {2, 1, 0, {0x0000, 0x8B08, 0xFFFF, 0xFFFF}},
      {1, 0, 1, {0x0000, 0x8B08, 0x1122, 0x4488}}, {2, 0, 1, {0x0000, 0x8B08, 0x0102, 0x0408}},
      {2, 1, 1, {0x0000, 0x8B08, 0x1020, 0x4080}}, {0, 0, 1, {0x0000, 0x8B08, 0x1122, 0x4488}},
  };
  // Channel 0 yields kResetChannel, channel 1 is its disabled form, channel 2 uses gain step 0 and
  // channel 3 phase step 23, so channels mixed up by the function would be noticed.
  const int enable[4] = {1, 0, 1, 1};
  const double gain[4] = {0.0, 0.0, 21.0, 0.0};
  const double phase[4] = {0.0, 0.0, 0.0, 180.0};
  for (const GlobalCase& c : cases) {
    uint16_t blocks[4][18];
    Words global;
    TourmalineTable_GetRegisterInfo(c.count, c.index, c.rotation, enable, gain, phase, blocks, global.data());
    EXPECT_EQ(global, c.global) << c.count << "/" << c.index << "/" << c.rotation;
    for (int ch = 0; ch < 4; ++ch) {
      Block want;
      TourmalineTable_GetChannelRegisterInfo(ch, enable[ch], gain[ch], phase[ch], want.data());
      EXPECT_TRUE(std::equal(want.begin(), want.end(), blocks[ch])) << "channel " << ch;
    }
    EXPECT_TRUE(std::equal(kResetChannel.begin(), kResetChannel.end(), blocks[0]));
    EXPECT_EQ(TourmalineTable_IsChannelEnable(blocks[1]), 0);
  }
}

}  // namespace
