/*
 * Turns a wanted gain and phase into the register words of a four-channel front-end, and words
 * back into table steps. A value is first matched to the nearest table entry; that step selects a
 * row of four words, which the position arrays then scatter over the channel's 18-word block. A
 * block is always built from the enabled template first, then overwritten with gain and phase
 * words and, for a disabled channel, with the disabled words. The reverse lookups compare whole
 * rows exactly. All shared data is constant, so calls do not affect each other.
 */
#include "procyra/parameter/TourmalineTable.h"

#include <cmath>
#include <cstring>

// Entry i is the block position of word i of a row, so the order here must match the word tables.
// The three sets do not overlap; together they cover positions 0 to 11 and 13. Position 12 holds a
// fixed word and 14 to 17 stay zero.
const int gEnableRegisterIndex[5] = {0, 1, 2, 3, 9};
const int gGainRegisterIndex[4] = {6, 8, 10, 11};
const int gPhaseRegisterIndex[4] = {4, 5, 7, 13};

namespace {

// Stored in the order of gEnableRegisterIndex, not as a run of block positions: the fifth word,
// 0x3000, goes to position 9. The disabled set below must keep the same length, because one copy
// size serves both.
const uint16_t kEnabledWords[5] = {0x8007, 0x8008, 0xA00C, 0x0049, 0x3000};
const uint16_t kDisabledWords[5] = {0x0006, 0x0006, 0x0008, 0x0027, 0x0000};
// Words 0 and 1 are sent in every case; TX rotation replaces only words 2 and 3.
const uint16_t kDefaultGlobal[4] = {0x0000, 0x8B08, 0xFFFF, 0xFFFF};

// clang-format off
const double kGainValues[] = {
    21.18300056, 19.18181801, 16.95267868, 15.09490204,
    13.27464676, 11.28884888, 9.301386833, 7.195687294,
    5.027029514, 3.22322464, 0.908218622, -0.91530329,
    -2.834733009, -5.069753647, -7.263895988, -9.35751915,
};
// Row i belongs to kGainValues[i], so both tables must be edited together. The first word is the
// step number shifted left by six (step 10 gives 0x0280), which keeps the rows distinct even where
// the other three words repeat, as in rows 0, 1 and 4.
const uint16_t kGainWords[][4] = {
    {0x0000, 0x0010, 0x0E80, 0x8016},  // 0
    {0x0040, 0x0010, 0x0E80, 0x8016},  // 1
    {0x0080, 0x00B0, 0x0E00, 0x8016},  // 2
    {0x00C0, 0x0090, 0x0E00, 0x8016},  // 3
    {0x0100, 0x0010, 0x0E80, 0x8016},  // 4
    {0x0140, 0x0050, 0x0E40, 0x8016},  // 5
    {0x0180, 0x0030, 0x0E00, 0x8016},  // 6
    {0x01C0, 0x0010, 0x8E80, 0x8016},  // 7
    {0x0200, 0x0090, 0x0EC0, 0x8096},  // 8
    {0x0240, 0x00D0, 0x0EC0, 0x8096},  // 9
    {0x0280, 0x0090, 0x0E40, 0x8096},  // 10
    {0x02C0, 0x0090, 0x0EC0, 0x8096},  // 11
    {0x0300, 0x0070, 0x0EC0, 0x8096},  // 12
    {0x0340, 0x0050, 0x0EC0, 0x8096},  // 13
    {0x0380, 0x0010, 0x0E80, 0x8096},  // 14
    {0x03C0, 0x0010, 0x0E80, 0x8096},  // 15
};
// The steps are uneven, between 4 and 7 degrees apart, so an index cannot be calculated from an
// angle and has to be searched for.
const double kPhaseValues[] = {
    -56.26563644, -61.60620499, -67.09450531, -72.52267456,
    -77.9151535, -83.60784149, -89.42072296, -95.21047211,
    -101.0861359, -106.6894684, -111.5726089, -116.467186,
    -121.8512878, -127.429451, -132.9629211, -138.4339142,
    -144.1903229, -150.0941925, -155.9710388, -160.5848999,
    -165.6966248, -172.550766, -177.0176392, 177.4502869,
    171.7583618, 166.1089935, 160.5815125, 154.7521362,
    148.7748413, 142.887146, 136.9298706, 131.2700958,
    125.8769989, 120.4758606, 114.90448, 109.4550858,
    104.0484924, 98.35675049, 92.57138062, 86.77851868,
    80.94631195, 75.36586761, 70.51462555, 63.72307205,
    58.38412857, 52.88398743, 47.40952682, 42.02578735,
    36.3441391, 30.48422432, 24.64748192, 18.73706436,
    12.16827488, 7.177471161, 1.621573567, -3.879113674,
    -9.542162895, -15.11766624, -20.65175056, -26.4996891,
    -32.45037079, -38.36600876, -44.34910583, -49.97596359,
};
// Row i belongs to kPhaseValues[i]. The third word mostly widens from row to row, but rows 19, 20,
// 52 and 53 break the pattern, so the words have to be looked up. Rows 18 and 19 differ only in
// 0x07F0 against 0x07FB, which is why the reverse lookup needs an exact match.
const uint16_t kPhaseWords[][4] = {
    {0x0000, 0x0002, 0x0000, 0x0000},  // 0
    {0x0000, 0x0002, 0x0010, 0x0000},  // 1
    {0x0000, 0x0002, 0x0030, 0x0000},  // 2
    {0x0000, 0x0002, 0x0070, 0x0000},  // 3
    {0x0000, 0x0002, 0x00F0, 0x0000},  // 4
    {0x0000, 0x0002, 0x01F0, 0x0000},  // 5
    {0x0000, 0x0002, 0x03F0, 0x0000},  // 6
    {0x0000, 0x0002, 0x07F0, 0x0000},  // 7
    {0x0000, 0x0002, 0x0FF0, 0x0000},  // 8
    {0x0000, 0x0002, 0x1FF0, 0x0000},  // 9
    {0x0000, 0x0002, 0x3FF0, 0x0000},  // 10
    {0x0003, 0x00F6, 0x0000, 0x0000},  // 11
    {0x0003, 0x00F6, 0x0010, 0x0000},  // 12
    {0x0003, 0x00F6, 0x0030, 0x0000},  // 13
    {0x0003, 0x00F6, 0x0070, 0x0000},  // 14
    {0x0003, 0x00F6, 0x00F0, 0x0000},  // 15
    {0x0003, 0x00F6, 0x01F0, 0x0000},  // 16
    {0x0003, 0x00F6, 0x03F0, 0x0000},  // 17
    {0x0003, 0x00F6, 0x07F0, 0x0000},  // 18
    {0x0003, 0x00F6, 0x07FB, 0x0000},  // 19
    {0x0003, 0x00F6, 0x0FFB, 0x0000},  // 20
    {0x0003, 0x00F6, 0x3FF0, 0x0000},  // 21
    {0x000F, 0x96F6, 0x0000, 0x0000},  // 22
    {0x000F, 0x96F6, 0x0010, 0x0000},  // 23
    {0x000F, 0x96F6, 0x0030, 0x0000},  // 24
    {0x000F, 0x96F6, 0x0070, 0x0000},  // 25
    {0x000F, 0x96F6, 0x00F0, 0x0000},  // 26
    {0x000F, 0x96F6, 0x01F0, 0x0000},  // 27
    {0x000F, 0x96F6, 0x03F0, 0x0000},  // 28
    {0x000F, 0x96F6, 0x07F0, 0x0000},  // 29
    {0x000F, 0x96F6, 0x0FF0, 0x0000},  // 30
    {0x000F, 0x96F6, 0x1FF0, 0x0000},  // 31
    {0x0000, 0x0000, 0x0000, 0x0100},  // 32
    {0x0000, 0x0000, 0x0010, 0x0100},  // 33
    {0x0000, 0x0000, 0x0030, 0x0100},  // 34
    {0x0000, 0x0000, 0x0070, 0x0100},  // 35
    {0x0000, 0x0000, 0x00F0, 0x0100},  // 36
    {0x0000, 0x0000, 0x01F0, 0x0100},  // 37
    {0x0000, 0x0000, 0x03F0, 0x0100},  // 38
    {0x0000, 0x0000, 0x07F0, 0x0100},  // 39
    {0x0000, 0x0000, 0x0FF0, 0x0100},  // 40
    {0x0000, 0x0000, 0x1FF0, 0x0100},  // 41
    {0x0000, 0x0000, 0x3FF0, 0x0100},  // 42
    {0x0003, 0x00B6, 0x0000, 0x0100},  // 43
    {0x0003, 0x00B6, 0x0010, 0x0100},  // 44
    {0x0003, 0x00B6, 0x0030, 0x0100},  // 45
    {0x0003, 0x00B6, 0x0070, 0x0100},  // 46
    {0x0003, 0x00B6, 0x00F0, 0x0100},  // 47
    {0x0003, 0x00B6, 0x01F0, 0x0100},  // 48
    {0x0003, 0x00B6, 0x03F0, 0x0100},  // 49
    {0x0003, 0x00B6, 0x07F0, 0x0100},  // 50
    {0x0003, 0x00B6, 0x0FF0, 0x0100},  // 51
    {0x0003, 0x00B6, 0x1FF4, 0x0100},  // 52
    {0x0003, 0x00B6, 0x3FF8, 0x0100},  // 53
    {0x000F, 0xB4B6, 0x0000, 0x0100},  // 54
    {0x000F, 0xB4B6, 0x0010, 0x0100},  // 55
    {0x000F, 0xB4B6, 0x0030, 0x0100},  // 56
    {0x000F, 0xB4B6, 0x0070, 0x0100},  // 57
    {0x000F, 0xB4B6, 0x00F0, 0x0100},  // 58
    {0x000F, 0xB4B6, 0x01F0, 0x0100},  // 59
    {0x000F, 0xB4B6, 0x03F0, 0x0100},  // 60
    {0x000F, 0xB4B6, 0x07F0, 0x0100},  // 61
    {0x000F, 0xB4B6, 0x0FF0, 0x0100},  // 62
    {0x000F, 0xB4B6, 0x1FF0, 0x0100},  // 63
};
// clang-format on

static_assert(sizeof(kGainValues) / sizeof(kGainValues[0]) == TOURMALINE_GAIN_STEP_COUNT);
// The array sizes come from the initialisers, while loops and clamping use the header's constants.
// A missing row would otherwise be read past the end; here it stops the build.
static_assert(sizeof(kGainWords) / sizeof(kGainWords[0]) == TOURMALINE_GAIN_STEP_COUNT);
static_assert(sizeof(kPhaseValues) / sizeof(kPhaseValues[0]) == TOURMALINE_PHASE_STEP_COUNT);
static_assert(sizeof(kPhaseWords) / sizeof(kPhaseWords[0]) == TOURMALINE_PHASE_STEP_COUNT);

// A linear search, so the table need not be sorted, and the phase table with its wrap is not. The
// strict comparison keeps the first of two equally near entries. A NaN or infinite value never
// compares as nearer and therefore yields index 0.
int NearestIndex(const double* table, int count, double value) {
  if (count < 2) return 0;
  int best = 0;
  double bestDistance = std::fabs(value - table[0]);
  for (int i = 1; i < count; ++i) {
    double distance = std::fabs(value - table[i]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Needs a count of at least 1; with 0 it would return -1 for a non-negative index.
int ClampIndex(int index, int count) { return index < 0 ? 0 : (index >= count ? count - 1 : index); }

// Comparing bytes is enough because uint16_t has no padding. The size must come from steps[i], a
// real array of 8 bytes; words is only a pointer here.
int StepOfWords(const uint16_t (*steps)[4], int count, const uint16_t words[4]) {
  for (int i = 0; i < count; ++i)
    if (std::memcmp(steps[i], words, sizeof(steps[i])) == 0) return i;
  return -1;
}

// The enabled channel block: enabled words, gain step 0, 0x0005 at
// position 4, 0x0001 at position 12, zero elsewhere.
void FillEnabledTemplate(uint16_t block[18]) {
  // Clearing comes first, as the lines below set only some positions; 14 to 17 get their value
  // from this loop alone.
  for (int i = 0; i < TOURMALINE_BLOCK_WORD_COUNT; ++i) block[i] = 0;
  for (int i = 0; i < 5; ++i) block[gEnableRegisterIndex[i]] = kEnabledWords[i];
  for (int i = 0; i < 4; ++i) block[gGainRegisterIndex[i]] = kGainWords[0][i];
  // Position 4 is also the first phase position, so the channel function overwrites this word.
  // Position 12 is in none of the index arrays, so its word survives in enabled and disabled
  // blocks alike.
  block[4] = 0x0005;
  block[12] = 0x0001;
}

}  // namespace

const double* TourmalineTable_GetGainValueTable(int& count) {
  count = TOURMALINE_GAIN_STEP_COUNT;
  return kGainValues;
}

const double* TourmalineTable_GetPhaseValueTable(int& count) {
  count = TOURMALINE_PHASE_STEP_COUNT;
  return kPhaseValues;
}

int TourmalineTable_GetGainIndex(const double* table, int count, double value) {
  return NearestIndex(table, count, value);
}

// Callers should bring the angle into -180 to 180 first: 270 selects step 23 (177.45), while the
// same direction given as -90 selects step 6 (-89.42).
int TourmalineTable_GetPhaseIndex(const double* table, int count, double value) {
  return NearestIndex(table, count, value);
}

void TourmalineTable_GetGainRegisterInfo(int index, uint16_t words[4]) {
  std::memcpy(words, kGainWords[ClampIndex(index, TOURMALINE_GAIN_STEP_COUNT)], sizeof(kGainWords[0]));
}

void TourmalineTable_GetPhaseRegisterInfo(int index, uint16_t words[4]) {
  std::memcpy(words, kPhaseWords[ClampIndex(index, TOURMALINE_PHASE_STEP_COUNT)], sizeof(kPhaseWords[0]));
}

// A result of -1 must be checked before it is used as an index: the word getters clamp it and
// would return step 0.
int TourmalineTable_GetGainIndexByRegisterInfo(const uint16_t words[4]) {
  return StepOfWords(kGainWords, TOURMALINE_GAIN_STEP_COUNT, words);
}

int TourmalineTable_GetPhaseIndexByRegisterInfo(const uint16_t words[4]) {
  return StepOfWords(kPhaseWords, TOURMALINE_PHASE_STEP_COUNT, words);
}

void TourmalineTable_GetEnableRegisterInfo(int enable, uint16_t words[5]) {
  std::memcpy(words, enable ? kEnabledWords : kDisabledWords, sizeof(kEnabledWords));
}

// Anything but an exact match counts as disabled, including a block that holds neither the enabled
// nor the disabled set.
int TourmalineTable_IsChannelEnable(const uint16_t block[18]) {
  for (int i = 0; i < 5; ++i)
    if (block[gEnableRegisterIndex[i]] != kEnabledWords[i]) return 0;
  return 1;
}

// For gain 0.0 the nearest step is 10, so 0x0280, 0x0090, 0x0E40, 0x8096 go to positions 6, 8, 10,
// 11. For phase 0.0 it is step 54, so 0x000F, 0xB4B6, 0x0000, 0x0100 go to 4, 5, 7, 13.
void TourmalineTable_GetChannelRegisterInfo(int, int enable, double gain, double phase, uint16_t block[18]) {
  FillEnabledTemplate(block);
  uint16_t words[4];
  TourmalineTable_GetGainRegisterInfo(NearestIndex(kGainValues, TOURMALINE_GAIN_STEP_COUNT, gain), words);
  for (int i = 0; i < 4; ++i) block[gGainRegisterIndex[i]] = words[i];
  TourmalineTable_GetPhaseRegisterInfo(NearestIndex(kPhaseValues, TOURMALINE_PHASE_STEP_COUNT, phase), words);
  for (int i = 0; i < 4; ++i) block[gPhaseRegisterIndex[i]] = words[i];
  // Has to follow the template, which always writes the enabled words. Gain and phase words stay
  // in a disabled block.
  if (!enable)
    for (int i = 0; i < 5; ++i) block[gEnableRegisterIndex[i]] = kDisabledWords[i];
}

void TourmalineTable_GetRegisterInfo(int frontEndCount, int frontEndIndex, int txRotation, const int enable[4],
                                     const double gain[4], const double phase[4], uint16_t blocks[4][18],
                                     uint16_t global[4]) {
  for (int ch = 0; ch < 4; ++ch) TourmalineTable_GetChannelRegisterInfo(ch, enable[ch], gain[ch], phase[ch], blocks[ch]);
  // Copied before the early return, so global is completely filled with and without rotation.
  std::memcpy(global, kDefaultGlobal, sizeof(kDefaultGlobal));
  if (!txRotation) return;
  // With two front-ends each takes its half of the one-front-end words
  // (masks 0x0F0F and 0xF0F0).
  if (frontEndCount > 1) {
    // 0x1122 splits into 0x0102 and 0x1020, and 0x4488 into 0x0408 and 0x4080. Every index other
    // than 0 gets the second half.
    global[2] = frontEndIndex == 0 ? 0x0102 : 0x1020;
    global[3] = frontEndIndex == 0 ? 0x0408 : 0x4080;
  } else {
    global[2] = 0x1122;
    global[3] = 0x4488;
  }
}
