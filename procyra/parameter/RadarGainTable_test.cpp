/*
 * Checks the gain tables through their public functions, with GoogleTest cases kept as lists of
 * chip code, package and expected result. The first tests fix the shape of the tables: row counts,
 * powers, falling order and measured codes. The next ones build on that shape to check borrowed
 * codes, nearest-step searches and outside indexes. The last ones cover RX rows, the per-chip
 * defaults and the isolation figure, which combines both kinds of lookup. The tests share no
 * mutable state and can run in any order.
 */
#include "procyra/parameter/RadarGainTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

constexpr eRADAR_PACKAGE_TYPE kNormal = RADAR_PACKAGE_NORMAL;
constexpr eRADAR_PACKAGE_TYPE kAIP = RADAR_PACKAGE_AIP;
constexpr eRADAR_PACKAGE_TYPE kECO = RADAR_PACKAGE_ECO_QFN;

// Lets the cases use raw numbers, including ones such as -1 and 0x7777 that are expected to land
// on the one-row fallback tables.
eRADAR_CHIP_TYPE Chip(int code) { return static_cast<eRADAR_CHIP_TYPE>(code); }

struct CountCase {
  int chip;
  eRADAR_PACKAGE_TYPE package;
  int txRows;
  int rxRows;
};

TEST(RadarGainTable, RowCountsPerChipAndPackage) {
  // Chips 0x000 and 0x100 repeat with other packages to show that their counts do not depend on
  // it, while 0x200 must give 11, 37 or 69 TX rows with the same 3 RX rows.
  const CountCase cases[] = {
      {0x000, kNormal, 35, 4}, {0x000, kAIP, 35, 4},    {0x100, kNormal, 30, 3}, {0x100, kAIP, 30, 3},
      {0x100, kECO, 30, 3},    {0x200, kAIP, 11, 3},    {0x200, kECO, 37, 3},    {0x200, kNormal, 69, 3},
      {0x102, kNormal, 12, 3}, {0x202, kNormal, 40, 4}, {0x302, kNormal, 40, 4}, {0x203, kNormal, 13, 2},
      {0x303, kNormal, 2, 2},  {0x110, kNormal, 1, 1},  {0x210, kNormal, 1, 1},  {0x120, kNormal, 1, 1},
      {0x300, kNormal, 1, 1},  {-1, kNormal, 1, 1},
  };
  for (const CountCase& c : cases) {
    // The trace names the failing case, since the expectations below sit in a loop and share their
    // line numbers.
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << " package " << c.package);
    EXPECT_EQ(GetTxGainConfigCount(Chip(c.chip), c.package), c.txRows);
    EXPECT_EQ(GetRxGainConfigCount(Chip(c.chip), c.package), c.rxRows);
  }
}

struct TxRowCase {
  int chip;
  eRADAR_PACKAGE_TYPE package;
  int row;
  double pout;
};

// Powers at the ends and at the step changes of every table.
TEST(RadarGainTable, TxRowPowers) {
  // A row added or lost shifts the ones after it, so checking a late row such as 34 also guards
  // the rows before it.
  const TxRowCase cases[] = {
      {0x000, kNormal, 0, 12.0},  {0x000, kNormal, 10, 10.0}, {0x000, kNormal, 11, 9.5},  {0x000, kNormal, 34, -2.0},
      {0x100, kNormal, 22, 6.6},  {0x100, kNormal, 23, 6.0},  {0x100, kNormal, 29, 0.0},  {0x200, kAIP, 10, -1.0},
      {0x200, kECO, 30, 6.0},     {0x200, kECO, 31, 5.0},     {0x200, kECO, 36, 0.0},     {0x200, kNormal, 68, -1.6},
      {0x200, kNormal, 34, 5.2},  {0x102, kNormal, 8, 4.0},   {0x102, kNormal, 9, 2.0},   {0x102, kNormal, 11, 0.0},
      {0x202, kNormal, 28, 6.4},  {0x302, kNormal, 29, 5.5},  {0x202, kNormal, 39, 0.5},  {0x203, kNormal, 12, 0.0},
      {0x303, kNormal, 1, -11.0}, {0x120, kNormal, 0, 0.0},
  };
  for (const TxRowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " row " << c.row);
    EXPECT_DOUBLE_EQ(GetTxGainConfig(Chip(c.chip), c.package, c.row)->POutdBm, c.pout);
  }
}

// Every table falls strictly from row to row.
TEST(RadarGainTable, TxTablesFallStrictly) {
  // The one-row fallback codes are left out because there is no pair of rows to compare. The
  // falling order matters beyond looks: it makes a higher index mean lower power, which the
  // borrowing of codes and the tie rule depend on.
  const int chips[] = {0x000, 0x100, 0x200, 0x102, 0x202, 0x302, 0x203, 0x303};
  const eRADAR_PACKAGE_TYPE packages[] = {kNormal, kAIP, kECO};
  for (int chip : chips)
    for (eRADAR_PACKAGE_TYPE p : packages) {
      // The count is read again for each package because the tables of 0x200 differ in length.
      int n = GetTxGainConfigCount(Chip(chip), p);
      for (int i = 1; i < n; ++i)
        EXPECT_LT(GetTxGainConfig(Chip(chip), p, i)->POutdBm, GetTxGainConfig(Chip(chip), p, i - 1)->POutdBm)
            << "chip 0x" << std::hex << chip << " row " << std::dec << i;
    }
}

struct CodeCase {
  int chip;
  eRADAR_PACKAGE_TYPE package;
  int row;
  std::vector<uint32_t> codes;  // the codes the chip type uses; the rest are 0
};

TEST(RadarGainTable, MeasuredTxRowCodes) {
  // 0x202 and 0x302 take turns in the cases because both codes are expected to reach the same
  // table.
  const CodeCase cases[] = {
      {0x000, kNormal, 0, {0x9DC0, 0x3EA0}},
      {0x000, kNormal, 20, {0x9580, 0x26A0}},
      {0x000, kNormal, 34, {0x9740, 0x26A0}},
      {0x100, kNormal, 0, {0x9750, 0xF5C0, 0x37A0, 0x37FF}},
      {0x100, kNormal, 23, {0xD770, 0xFFC0, 0x3FA0, 0x7FF}},
      {0x200, kAIP, 0, {0x8BC0, 0x3A20, 0xA00, 0x3}},
      {0x200, kAIP, 3, {0x8BC0, 0x2A20, 0x2A00, 0x1}},
      {0x200, kECO, 30, {0x9B90, 0x2FA0, 0x3FF0, 0x2}},
      {0x200, kNormal, 0, {0x8BC0, 0x3A20, 0xA00, 0x3}},
      {0x200, kNormal, 30, {0x8B80, 0x2E20, 0x2A00, 0x2}},
      {0x102, kNormal, 0, {0x104, 0x108}},
      {0x102, kNormal, 11, {0x100, 0x126}},
      {0x202, kNormal, 0, {0x127, 0x13CC, 0x13CC, 0x3CC33, 0x3CC33, 0x0}},
      {0x302, kNormal, 15, {0x127, 0x1322, 0x1322, 0x3EE33, 0x3EE33, 0x0}},
      {0x202, kNormal, 20, {0x127, 0x1311, 0x1311, 0x3FF33, 0x3FF33, 0x0}},
      {0x203, kNormal, 0, {0x544F, 0x5351, 0x531, 0x7163, 0x1A6, 0x0}},
      {0x303, kNormal, 0, {0x631, 0x5421, 0x773, 0x1711, 0x3300, 0x3237, 0x3237, 0x3237}},
      {0x303, kNormal, 1, {0x631, 0x5421, 0x773, 0x1711, 0x3320, 0x3137, 0x3137, 0x3137}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " row " << c.row);
    const tagTXGAINCONFIG* row = GetTxGainConfig(Chip(c.chip), c.package, c.row);
    // Matching codes alone would not prove that a row is measured, since a borrowing row carries
    // the same ones.
    EXPECT_TRUE(IsTxGainConfigCalibrated(Chip(c.chip), c.package, c.row));
    // The loop covers all eight slots, not just the listed codes, so unused slots must read 0. A
    // case with two codes checks slots 2 to 7 against 0.
    for (int k = 0; k < TX_GAIN_CONFIG_CODE_COUNT; ++k)
      EXPECT_EQ(row->RegCode[k], k < static_cast<int>(c.codes.size()) ? c.codes[k] : 0u) << "code " << k;
  }
}

struct BorrowCase {
  int chip;
  eRADAR_PACKAGE_TYPE package;
  int row;
  int codesOfRow;  // the measured row whose codes it carries
};

// Rows without measured codes take the nearest lower-power measured row's
// codes, or below the lowest measured row that row's codes; the power
// stays the row's own.
TEST(RadarGainTable, UnmeasuredTxRowsBorrowCodes) {
  // Row 1 of 0x000 must skip the adjacent row 0 and use row 20, because row 0 has more power. Row
  // 24 of 0x100 looks back to row 23 instead, as nothing measured follows it, and row 12 of 0x203
  // goes back to row 0, the one measured row there.
  const BorrowCase cases[] = {
      {0x000, kNormal, 1, 20}, {0x000, kNormal, 19, 20}, {0x000, kNormal, 21, 34}, {0x000, kNormal, 33, 34},
      {0x100, kNormal, 1, 23}, {0x100, kNormal, 24, 23}, {0x100, kNormal, 29, 23}, {0x200, kAIP, 1, 3},
      {0x200, kAIP, 10, 3},    {0x200, kECO, 0, 30},     {0x200, kECO, 36, 30},    {0x200, kNormal, 68, 30},
      {0x102, kNormal, 8, 11}, {0x202, kNormal, 1, 15},  {0x202, kNormal, 16, 20}, {0x302, kNormal, 39, 20},
      {0x203, kNormal, 12, 0},
  };
  for (const BorrowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " row " << c.row);
    EXPECT_FALSE(IsTxGainConfigCalibrated(Chip(c.chip), c.package, c.row));
    const tagTXGAINCONFIG* row = GetTxGainConfig(Chip(c.chip), c.package, c.row);
    // This compares row with row; the literal code values are held by MeasuredTxRowCodes.
    const tagTXGAINCONFIG* from = GetTxGainConfig(Chip(c.chip), c.package, c.codesOfRow);
    for (int k = 0; k < TX_GAIN_CONFIG_CODE_COUNT; ++k) EXPECT_EQ(row->RegCode[k], from->RegCode[k]) << "code " << k;
    // Powers fall strictly, so equal powers here would mean that the power had been borrowed along
    // with the codes.
    EXPECT_NE(row->POutdBm, from->POutdBm);
  }
}

// Used for both directions: value is a power in dBm in the TX test and a gain in dB in the RX
// test.
struct MatchCase {
  int chip;
  eRADAR_PACKAGE_TYPE package;
  double value;
  int row;
};

TEST(RadarGainTable, NearestTxStep) {
  // Requests beyond the ends settle on the end rows, as 13.0 and -5.0 do on 0x000. 10.05 is 0.05
  // from 10.0 and 0.15 from 10.2, so it gives row 10. The three 6.0 cases on 0x200 show the same
  // power sitting at a different index depending on the package.
  const MatchCase cases[] = {
      {0x000, kNormal, 5.0, 20},  {0x000, kNormal, 4.75, 20},  // half-way: the higher power
      {0x000, kNormal, 13.0, 0},  {0x000, kNormal, -5.0, 34},   {0x000, kNormal, 10.05, 10},
      {0x102, kNormal, 3.0, 8},   // 4.0 and 2.0 equally near
      {0x303, kNormal, -3.5, 0},  // 4.0 and -11.0 equally near
      {0x200, kAIP, 6.0, 3},      {0x200, kECO, 6.0, 30},       {0x200, kNormal, 6.0, 30},
      {0x120, kNormal, 20.0, 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " value " << c.value);
    EXPECT_EQ(GetMatchTxGainConfigIndexByPOut(Chip(c.chip), c.package, c.value), c.row);
  }
}

TEST(RadarGainTable, NearestRxStep) {
  // 40.0 on 0x202 is 22 from 62.0 but 9 from 31.0, so it gives row 1. 28.8 on 0x203 lies just
  // above the midpoint 28.7 of 31.9 and 25.5 and so gives row 0, whereas 36.0 on 0x303 is an exact
  // tie.
  const MatchCase cases[] = {
      {0x000, kNormal, 29.52, 0}, {0x000, kNormal, 0.0, 3},   {0x202, kNormal, 30.0, 1}, {0x202, kNormal, 40.0, 1},
      {0x302, kNormal, 62.0, 0},  {0x102, kNormal, 30.0, 1},  // 33 and 27 equally near: the higher gain
      {0x303, kNormal, 36.0, 0},  {0x203, kNormal, 28.8, 0},  {0x110, kNormal, 99.0, 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " value " << c.value);
    EXPECT_EQ(GetMatchRxGainConfigIndexByGain(Chip(c.chip), c.package, c.value), c.row);
  }
}

// Outside a table, either side, the lookups answer row 0 and never read
// before or past the table.
TEST(RadarGainTable, IndexOutsideTableGivesRowZero) {
  // 35 is the row count of the Garnet D table and so the first index past its end. The two INT
  // limits check that the range test holds at the extremes of the type.
  const int indexes[] = {35, 1000, -1, -35, INT_MIN, INT_MAX};
  for (int index : indexes) {
    EXPECT_DOUBLE_EQ(GetTxGainConfig(RADAR_CHIP_GARNET_D, kNormal, index)->POutdBm, 12.0) << index;
    EXPECT_DOUBLE_EQ(GetRxGainConfig(RADAR_CHIP_QUARTZ_B, kNormal, index)->GaindB, 62.0) << index;
    EXPECT_DOUBLE_EQ(GetTxGainConfig(Chip(0x120), kNormal, index)->POutdBm, 0.0) << index;
  }
  // Index 4 is the first one past the four rows and index 3 is the last valid one, so this pair
  // fixes the upper bound exactly.
  EXPECT_DOUBLE_EQ(GetRxGainConfig(RADAR_CHIP_QUARTZ_B, kNormal, 4)->GaindB, 62.0);
  EXPECT_DOUBLE_EQ(GetRxGainConfig(RADAR_CHIP_QUARTZ_B, kNormal, 3)->GaindB, 25.0);
}

TEST(RadarGainTable, RxRows) {
  const tagRXGAINCONFIG* d = GetRxGainConfig(RADAR_CHIP_GARNET_D, kNormal, 3);
  EXPECT_DOUBLE_EQ(d->GaindB, 19.82);
  EXPECT_DOUBLE_EQ(d->RxAuxdB, 18.98);
  EXPECT_DOUBLE_EQ(d->IsolationRefdBm, -17.0);
  const uint32_t dCodes[] = {0x10EF, 0x10EF, 0x10EF, 0x10EF, 0xEBB4, 0x0};
  // The sixth code is compared as well, although it is 0 in this row.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d->RegCode[k], dCodes[k]);

  // Quartz B and C: four equal groups of four.
  const tagRXGAINCONFIG* q = GetRxGainConfig(RADAR_CHIP_QUARTZ_C, kNormal, 3);
  const uint32_t qGroup[] = {0x78C, 0x47, 0xF727, 0x310};
  // The remainder walks the group again for each repeat: slot 6 must equal qGroup[2], which is
  // 0xF727.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(q->RegCode[k], qGroup[k % 4]) << k;
  // Onyx V: two equal groups of five.
  const tagRXGAINCONFIG* o = GetRxGainConfig(RADAR_CHIP_ONYX_V, kNormal, 1);
  const uint32_t oGroup[] = {0x3471, 0x1843, 0x3501, 0x2311, 0x43};
  // Slot 7 maps to oGroup[2], 0x3501, the one code that differs between the two Onyx V rows.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(o->RegCode[k], oGroup[k % 5]) << k;
  EXPECT_DOUBLE_EQ(GetRxGainConfig(RADAR_CHIP_GARNET_EH, kNormal, 2)->IsolationRefdBm, -21.0);
  EXPECT_DOUBLE_EQ(GetRxGainConfig(RADAR_CHIP_ONYX_IV, kNormal, 0)->GaindB, 31.9);
}

struct DefaultCase {
  int chip;
  double tx;
  double rx;
};

// The defaults ignore the package, and each default power is a row whose
// codes were measured for it.
TEST(RadarGainTable, DefaultsPerChipType) {
  // The last four codes have no default entry and expect 0. They still pass the row checks below
  // because the fallback table's single row has power 0.0 and counts as measured.
  const DefaultCase cases[] = {
      {0x000, 5, 29.52}, {0x100, 6, 28.5}, {0x200, 6, 28.5}, {0x102, 12, 41}, {0x202, 8, 25}, {0x302, 9, 28},
      {0x203, 12, 25.5}, {0x303, 4, 39},   {0x110, 0, 0},    {0x210, 0, 0},   {0x120, 0, 0},  {0x7777, 0, 0},
  };
  for (const DefaultCase& c : cases)
    for (eRADAR_PACKAGE_TYPE p : {kNormal, kAIP, kECO}) {
      SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " package " << p);
      EXPECT_DOUBLE_EQ(GetDefaultTxGainPOutdBm(Chip(c.chip), p), c.tx);
      EXPECT_DOUBLE_EQ(GetDefaultRxGainGaindB(Chip(c.chip), p), c.rx);
      // The nearest-step search returns some row for whatever power it is given, so the exact
      // power comparison after it is what catches a default lying between two steps.
      int row = GetMatchTxGainConfigIndexByPOut(Chip(c.chip), p, c.tx);
      EXPECT_DOUBLE_EQ(GetTxGainConfig(Chip(c.chip), p, row)->POutdBm, c.tx);
      EXPECT_TRUE(IsTxGainConfigCalibrated(Chip(c.chip), p, row));
    }
}

struct IsolationCase {
  int chip;
  eRADAR_PACKAGE_TYPE package;
  double tx;
  double rx;
  double isolation;
};

TEST(RadarGainTable, AntennaIsolation) {
  // Inputs need not be exact steps: 4.8 is nearer to 5.0 than to 4.5, and 20.0 is nearest to
  // 19.82. The chips outside the Garnet family expect 0.0 even when given their own default power
  // and gain.
  const IsolationCase cases[] = {
      {0x000, kNormal, 5.0, 29.52, 34.5},  // 5 - (-27.5) + 2
      {0x000, kNormal, 4.8, 20.0, 24.0},   // row 20 (5.0) and RX row 3: 5 + 17 + 2
      {0x100, kNormal, 6.0, 28.5, 34.0},   // 6 + 26 + 2
      {0x200, kAIP, 9.0, 22.5, 32.0},      // 9 + 21 + 2
      {0x102, kNormal, 12, 41, 0.0},       {0x302, kNormal, 9, 28, 0.0}, {0x203, kNormal, 12, 25.5, 0.0},
      {0x303, kNormal, 4, 39, 0.0},        {0x120, kNormal, 0, 0, 0.0},  {0x110, kNormal, 0, 0, 0.0},
  };
  for (const IsolationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip);
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so rounding in the
    // sum does not fail a case.
    EXPECT_DOUBLE_EQ(GetAntennaIsolation(Chip(c.chip), c.package, c.tx, c.rx), c.isolation);
  }
}

}  // namespace
