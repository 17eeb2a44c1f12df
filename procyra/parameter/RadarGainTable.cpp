/*
 * Holds the TX and RX gain steps as constant rows and answers count, row, nearest-step and default
 * queries on them. A TX query picks a table by chip and package through TxTableOf, which reads
 * tables that BuildTxTable completed on first use by giving unmeasured rows borrowed codes. An RX
 * query goes through RxTableOf straight to the constant arrays, because those rows are complete as
 * written. Indexes pass through RowIndex and value searches through NearestRow, so both sides
 * share one fallback and one tie rule. GetAntennaIsolation joins the two paths. The shared data
 * does not change once built, and callers receive pointers into it.
 */
#include "procyra/parameter/RadarGainTable.h"

#include "procyra/parameter/RadarChipTraits.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// A TX row as written here: the power and, for measured rows, the codes.
struct TxSourceRow {
  // Rows must be listed from high to low power: the borrowing in BuildTxTable and the tie rule in
  // NearestRow both rely on that order.
  double POutdBm;
  // A row written as just {11.8} stays false here with all codes 0, which marks it for borrowing.
  // A row flagged true keeps its codes even when they are all 0, as the single row of kTxOther
  // does.
  bool calibrated = false;
  uint32_t codes[TX_GAIN_CONFIG_CODE_COUNT] = {};
};

// clang-format off
// 35 rows
const TxSourceRow kTxGarnetD[] = {
    {12.0, true, {0x9DC0, 0x3EA0}},  // row 0
    {11.8}, {11.6}, {11.4}, {11.2}, {11.0}, {10.8}, {10.6}, {10.4},
    {10.2}, {10.0}, {9.5}, {9.0}, {8.5}, {8.0}, {7.5}, {7.0},
    {6.5}, {6.0}, {5.5},
    {5.0, true, {0x9580, 0x26A0}},  // row 20
    {4.5}, {4.0}, {3.5}, {3.0}, {2.5}, {2.0}, {1.5}, {1.0},
    {0.5}, {0.0}, {-0.5}, {-1.0}, {-1.5},
    {-2.0, true, {0x9740, 0x26A0}},  // row 34
};
// 30 rows
const TxSourceRow kTxGarnetE[] = {
    {11.0, true, {0x9750, 0xF5C0, 0x37A0, 0x37FF}},  // row 0
    {10.8}, {10.6}, {10.4}, {10.2}, {10.0}, {9.8}, {9.6}, {9.4},
    {9.2}, {9.0}, {8.8}, {8.6}, {8.4}, {8.2}, {8.0}, {7.8},
    {7.6}, {7.4}, {7.2}, {7.0}, {6.8}, {6.6},
    {6.0, true, {0xD770, 0xFFC0, 0x3FA0, 0x7FF}},  // row 23
    {5.0}, {4.0}, {3.0}, {2.0}, {1.0}, {0.0},
};
// 11 rows
const TxSourceRow kTxGarnetEH_AIP[] = {
    {9.0, true, {0x8BC0, 0x3A20, 0xA00, 0x3}},  // row 0
    {8.0}, {7.0},
    {6.0, true, {0x8BC0, 0x2A20, 0x2A00, 0x1}},  // row 3
    {5.0}, {4.0}, {3.0}, {2.0}, {1.0}, {0.0}, {-1.0},
};
// 37 rows
const TxSourceRow kTxGarnetEH_ECO[] = {
    {12.0}, {11.8}, {11.6}, {11.4}, {11.2}, {11.0}, {10.8}, {10.6},
    {10.4}, {10.2}, {10.0}, {9.8}, {9.6}, {9.4}, {9.2}, {9.0},
    {8.8}, {8.6}, {8.4}, {8.2}, {8.0}, {7.8}, {7.6}, {7.4},
    {7.2}, {7.0}, {6.8}, {6.6}, {6.4}, {6.2},
    {6.0, true, {0x9B90, 0x2FA0, 0x3FF0, 0x2}},  // row 30
    {5.0}, {4.0}, {3.0}, {2.0}, {1.0}, {0.0},
};
// 69 rows
const TxSourceRow kTxGarnetEH_Normal[] = {
    {12.0, true, {0x8BC0, 0x3A20, 0xA00, 0x3}},  // row 0
    {11.8}, {11.6}, {11.4}, {11.2}, {11.0}, {10.8}, {10.6}, {10.4},
    {10.2}, {10.0}, {9.8}, {9.6}, {9.4}, {9.2}, {9.0}, {8.8},
    {8.6}, {8.4}, {8.2}, {8.0}, {7.8}, {7.6}, {7.4}, {7.2},
    {7.0}, {6.8}, {6.6}, {6.4}, {6.2},
    {6.0, true, {0x8B80, 0x2E20, 0x2A00, 0x2}},  // row 30
    {5.8}, {5.6}, {5.4}, {5.2}, {5.0}, {4.8}, {4.6}, {4.4},
    {4.2}, {4.0}, {3.8}, {3.6}, {3.4}, {3.2}, {3.0}, {2.8},
    {2.6}, {2.4}, {2.2}, {2.0}, {1.8}, {1.6}, {1.4}, {1.2},
    {1.0}, {0.8}, {0.6}, {0.4}, {0.2}, {0.0}, {-0.2}, {-0.4},
    {-0.6}, {-0.8}, {-1.0}, {-1.2}, {-1.4}, {-1.6},
};
// 12 rows
const TxSourceRow kTxQuartzA[] = {
    {12.0, true, {0x104, 0x108}},  // row 0
    {11.0}, {10.0}, {9.0}, {8.0}, {7.0}, {6.0}, {5.0}, {4.0},
    {2.0}, {1.0},
    {0.0, true, {0x100, 0x126}},  // row 11
};
// 40 rows
const TxSourceRow kTxQuartzBC[] = {
    {12.0, true, {0x127, 0x13CC, 0x13CC, 0x3CC33, 0x3CC33, 0x0}},  // row 0
    {11.8}, {11.6}, {11.4}, {11.2}, {11.0}, {10.8}, {10.6}, {10.4},
    {10.2}, {10.0}, {9.8}, {9.6}, {9.4}, {9.2},
    {9.0, true, {0x127, 0x1322, 0x1322, 0x3EE33, 0x3EE33, 0x0}},  // row 15
    {8.8}, {8.6}, {8.4}, {8.2},
    {8.0, true, {0x127, 0x1311, 0x1311, 0x3FF33, 0x3FF33, 0x0}},  // row 20
    {7.8}, {7.6}, {7.4}, {7.2}, {7.0}, {6.8}, {6.6}, {6.4},
    {5.5}, {5.0}, {4.5}, {4.0}, {3.5}, {3.0}, {2.5}, {2.0},
    {1.5}, {1.0}, {0.5},
};
// 13 rows
const TxSourceRow kTxOnyxIV[] = {
    {12.0, true, {0x544F, 0x5351, 0x531, 0x7163, 0x1A6, 0x0}},  // row 0
    {11.0}, {10.0}, {9.0}, {8.0}, {7.0}, {6.0}, {5.0}, {4.0},
    {3.0}, {2.0}, {1.0}, {0.0},
};
// 2 rows
const TxSourceRow kTxOnyxV[] = {
    {4.0, true, {0x631, 0x5421, 0x773, 0x1711, 0x3300, 0x3237, 0x3237, 0x3237}},  // row 0
    {-11.0, true, {0x631, 0x5421, 0x773, 0x1711, 0x3320, 0x3137, 0x3137, 0x3137}},  // row 1
};
// Chip codes outside the tables: one row, no consumer reads its codes.
const TxSourceRow kTxOther[] = {{0.0, true, {}}};

// The trailing arguments fill RegCode from the front, and aggregate initialization sets the slots
// left over to 0. Nested macros such as QUARTZ_BC_RX expand first, so their sixteen values arrive
// here as separate codes.
#define RX_ROW(g, aux, iso, ...) tagRXGAINCONFIG{g, aux, iso, {__VA_ARGS__}}
#define QUARTZ_BC_RX(a, b, c, d) a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d
#define ONYXV_RX(a, b, c, d, e) a, b, c, d, e, a, b, c, d, e

// RX rows also run from high to low gain, which is what makes a tie in NearestRow go to the higher
// gain.
const tagRXGAINCONFIG kRxGarnetD[] = {
    RX_ROW(29.52, 10.08, -27.5, 0x2B5, 0x2B5, 0x2B5, 0x2B5, 0xC3FC, 0x0),
    RX_ROW(27.43, 11.07, -24.5, 0x21, 0x21, 0x21, 0x21, 0xC3FC, 0x0),
    RX_ROW(23.96, 15.24, -22.0, 0x3EF, 0x3EF, 0x3EF, 0x3EF, 0xC390, 0x0),
    RX_ROW(19.82, 18.98, -17.0, 0x10EF, 0x10EF, 0x10EF, 0x10EF, 0xEBB4, 0x0),
};
const tagRXGAINCONFIG kRxGarnetE[] = {
    RX_ROW(28.5, 0, -26.0, 0x5555, 0xC3FC, 0x0, 0x0),
    RX_ROW(25.5, 0, -23.0, 0x1111, 0xC3FC, 0x0, 0x0),
    RX_ROW(23.0, 0, -21.0, 0x0, 0xC3D8, 0x0, 0x0),
};
const tagRXGAINCONFIG kRxGarnetEH[] = {
    RX_ROW(28.5, 0, -26.0, 0x0, 0x37F0, 0x0, 0x0),
    RX_ROW(25.5, 0, -23.0, 0x3333, 0x37FF, 0x0, 0x0),
    RX_ROW(22.5, 0, -21.0, 0x0, 0x37FF, 0x0, 0x0),
};
// The auxiliary and isolation columns are 0 from here down.
const tagRXGAINCONFIG kRxQuartzA[] = {
    RX_ROW(41.0, 0, 0, 0x752, 0xD490),
    RX_ROW(33.0, 0, 0, 0x752, 0x480),
    RX_ROW(27.0, 0, 0, 0x752, 0x484),
};
// The steps are uneven, so the midpoint between rows 0 and 1 is 46.5 dB: a request for 47 gives
// 62.0, while 46 gives 31.0.
const tagRXGAINCONFIG kRxQuartzBC[] = {
    RX_ROW(62.0, 0, 0, QUARTZ_BC_RX(0x778E, 0x47, 0xF721, 0x323)),
    RX_ROW(31.0, 0, 0, QUARTZ_BC_RX(0x78E, 0x47, 0xF727, 0x323)),
    RX_ROW(28.0, 0, 0, QUARTZ_BC_RX(0x784, 0x47, 0xF727, 0x323)),
    RX_ROW(25.0, 0, 0, QUARTZ_BC_RX(0x78C, 0x47, 0xF727, 0x310)),
};
const tagRXGAINCONFIG kRxOnyxIV[] = {
    RX_ROW(31.9, 0, 0, 0x120, 0x0),
    RX_ROW(25.5, 0, 0, 0x20, 0x0),
};
const tagRXGAINCONFIG kRxOnyxV[] = {
    RX_ROW(39.0, 0, 0, ONYXV_RX(0x3471, 0x1843, 0x3511, 0x2311, 0x43)),
    RX_ROW(33.0, 0, 0, ONYXV_RX(0x3471, 0x1843, 0x3501, 0x2311, 0x43)),
};
// A single zero row keeps lookups for other chip codes valid, since RowIndex falls back to row 0
// and so needs at least one row.
const tagRXGAINCONFIG kRxOther[] = {
    RX_ROW(0, 0, 0, 0x0, 0x0),
};
// clang-format on

template <typename T, size_t N>
constexpr int Count(const T (&)[N]) {
  // N comes from the array type, so passing a pointer fails to compile rather than giving a wrong
  // count.
  return static_cast<int>(N);
}

// A TX table with every row's codes filled in.
struct TxTable {
  // The two vectors run in parallel: calibrated[i] describes rows[i]. The flag lives apart because
  // tagTXGAINCONFIG has no field for it.
  std::vector<tagTXGAINCONFIG> rows;
  std::vector<bool> calibrated;
};

// Rows without measured codes take those of the nearest lower-power
// (higher-index) measured row; without one, those of the lowest-power
// measured row above them.
TxTable BuildTxTable(const TxSourceRow* source, int count) {
  // For kTxGarnetD, row 1 (11.8) skips the adjacent row 0 and takes the codes of row 20 (5.0), and
  // row 21 (4.5) takes those of row 34. In kTxGarnetE nothing is measured below row 23, so row 24
  // (5.0) takes the codes of row 23 (6.0).
  TxTable table;
  table.rows.resize(count);
  table.calibrated.resize(count);
  // The scan does not stop at the first hit, so it ends on the highest measured index, which is
  // the lowest measured power. It stays -1 if no row is measured.
  int lowestMeasured = -1;
  for (int i = 0; i < count; ++i)
    if (source[i].calibrated) lowestMeasured = i;
  for (int i = 0; i < count; ++i) {
    int from = -1;
    // The search starts at the row itself, so a measured row finds its own codes. The from < 0
    // condition ends it at the first hit; without that, a later measured row would overwrite the
    // nearest one.
    for (int j = i; j < count && from < 0; ++j)
      if (source[j].calibrated) from = j;
    if (from < 0) from = lowestMeasured;
    table.rows[i].POutdBm = source[i].POutdBm;
    // The power comes from the row itself and only the codes are borrowed. A table with no
    // measured row would get 0 for its codes.
    for (int k = 0; k < TX_GAIN_CONFIG_CODE_COUNT; ++k) table.rows[i].RegCode[k] = from >= 0 ? source[from].codes[k] : 0;
    // This records the source flag, not whether codes were found, so that borrowed rows can still
    // be told apart afterwards.
    table.calibrated[i] = source[i].calibrated;
  }
  return table;
}

// The order must match the initializer list in TxTableById, which is indexed by these values.
// TX_TABLE_COUNT has to stay last because it sizes that array.
enum TxTableId { TX_GARNET_D, TX_GARNET_E, TX_GARNET_EH_AIP, TX_GARNET_EH_ECO, TX_GARNET_EH_NORMAL,
                 TX_QUARTZ_A, TX_QUARTZ_BC, TX_ONYX_IV, TX_ONYX_V, TX_OTHER, TX_TABLE_COUNT };

const TxTable& TxTableById(int id) {
  // A function-local static is built once, on the first call, and C++ makes that initialization
  // thread-safe. The vectors are const from then on, so pointers to their rows do not move.
  static const TxTable tables[TX_TABLE_COUNT] = {
      BuildTxTable(kTxGarnetD, Count(kTxGarnetD)),
      BuildTxTable(kTxGarnetE, Count(kTxGarnetE)),
      BuildTxTable(kTxGarnetEH_AIP, Count(kTxGarnetEH_AIP)),
      BuildTxTable(kTxGarnetEH_ECO, Count(kTxGarnetEH_ECO)),
      BuildTxTable(kTxGarnetEH_Normal, Count(kTxGarnetEH_Normal)),
      BuildTxTable(kTxQuartzA, Count(kTxQuartzA)),
      BuildTxTable(kTxQuartzBC, Count(kTxQuartzBC)),
      BuildTxTable(kTxOnyxIV, Count(kTxOnyxIV)),
      BuildTxTable(kTxOnyxV, Count(kTxOnyxV)),
      BuildTxTable(kTxOther, Count(kTxOther)),
  };
  return tables[id];
}

const TxTable& TxTableOf(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package) {
  // Switching on the int value lets a code that matches no enumerator, such as one cast from a
  // record field, reach the default case.
  switch (static_cast<int>(chip)) {
    case RADAR_CHIP_GARNET_D: return TxTableById(TX_GARNET_D);
    case RADAR_CHIP_GARNET_E: return TxTableById(TX_GARNET_E);
    case RADAR_CHIP_GARNET_EH:
      if (package == RADAR_PACKAGE_AIP) return TxTableById(TX_GARNET_EH_AIP);
      if (package == RADAR_PACKAGE_ECO_QFN) return TxTableById(TX_GARNET_EH_ECO);
      // Packages other than the two tested above share this table.
      return TxTableById(TX_GARNET_EH_NORMAL);
    case RADAR_CHIP_QUARTZ_A: return TxTableById(TX_QUARTZ_A);
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C: return TxTableById(TX_QUARTZ_BC);
    case RADAR_CHIP_ONYX_IV: return TxTableById(TX_ONYX_IV);
    case RADAR_CHIP_ONYX_V: return TxTableById(TX_ONYX_V);
    default: return TxTableById(TX_OTHER);
  }
}

// A view that does not own its rows; they belong to the constant arrays above.
struct RxTable {
  const tagRXGAINCONFIG* rows;
  int count;
};

RxTable RxTableOf(eRADAR_CHIP_TYPE chip) {
  switch (static_cast<int>(chip)) {
    case RADAR_CHIP_GARNET_D: return {kRxGarnetD, Count(kRxGarnetD)};
    case RADAR_CHIP_GARNET_E: return {kRxGarnetE, Count(kRxGarnetE)};
    case RADAR_CHIP_GARNET_EH: return {kRxGarnetEH, Count(kRxGarnetEH)};
    case RADAR_CHIP_QUARTZ_A: return {kRxQuartzA, Count(kRxQuartzA)};
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C: return {kRxQuartzBC, Count(kRxQuartzBC)};
    case RADAR_CHIP_ONYX_IV: return {kRxOnyxIV, Count(kRxOnyxIV)};
    case RADAR_CHIP_ONYX_V: return {kRxOnyxV, Count(kRxOnyxV)};
    default: return {kRxOther, Count(kRxOther)};
  }
}

// Default TX power and RX gain per chip type; the package is not consulted.
struct ChipDefaults {
  int chip;
  double txPOutdBm;
  double rxGaindB;
};
// Garnet EH needs no entry per package because 6 dBm is a measured step in its three tables: row 3
// for AIP and row 30 in the other two.
const ChipDefaults kDefaults[] = {
    {RADAR_CHIP_GARNET_D, 5, 29.52}, {RADAR_CHIP_GARNET_E, 6, 28.5}, {RADAR_CHIP_GARNET_EH, 6, 28.5},
    {RADAR_CHIP_QUARTZ_A, 12, 41},   {RADAR_CHIP_QUARTZ_B, 8, 25},   {RADAR_CHIP_QUARTZ_C, 9, 28},
    {RADAR_CHIP_ONYX_IV, 12, 25.5},  {RADAR_CHIP_ONYX_V, 4, 39},
};

const ChipDefaults* DefaultsOf(eRADAR_CHIP_TYPE chip) {
  for (const ChipDefaults& d : kDefaults)
    if (d.chip == static_cast<int>(chip)) return &d;
  // Null means the chip has no entry, and both callers turn it into 0.0.
  return nullptr;
}

// Index into a table of count rows: outside the table (either side) is row 0.
int RowIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }

// The first row with the strictly smallest distance to value.
template <typename Row, typename Value>
int NearestRow(const Row* rows, int count, double value, Value valueOf) {
  int best = 0;
  double bestDistance = DBL_MAX;
  for (int i = 0; i < count; ++i) {
    double distance = std::fabs(valueOf(rows[i]) - value);
    // Strict comparison keeps the earlier row on a tie: 4.75 on Garnet D is 0.25 from both 5.0 and
    // 4.5 and stays at row 20. A NaN or infinite value never passes this test, so the result is
    // row 0.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

int GetTxGainConfigCount(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package) {
  return static_cast<int>(TxTableOf(chip, package).rows.size());
}

const tagTXGAINCONFIG* GetTxGainConfig(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index) {
  const TxTable& table = TxTableOf(chip, package);
  return &table.rows[RowIndex(index, static_cast<int>(table.rows.size()))];
}

bool IsTxGainConfigCalibrated(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index) {
  const TxTable& table = TxTableOf(chip, package);
  return table.calibrated[RowIndex(index, static_cast<int>(table.rows.size()))];
}

const tagTXGAINCONFIG* GetMeasuredTxGainConfig(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, int index) {
  // Both calls fold an outside index to row 0 in the same way, so the flag and the row agree.
  // Index 1000 gives row 0 where that row is measured, and null on the Garnet EH ECO table, where
  // it is not.
  return IsTxGainConfigCalibrated(chip, package, index) ? GetTxGainConfig(chip, package, index) : nullptr;
}

int GetMatchTxGainConfigIndexByPOut(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, double dBm) {
  const TxTable& table = TxTableOf(chip, package);
  return NearestRow(table.rows.data(), static_cast<int>(table.rows.size()), dBm,
                    [](const tagTXGAINCONFIG& row) { return row.POutdBm; });
}

double GetDefaultTxGainPOutdBm(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE) {
  const ChipDefaults* d = DefaultsOf(chip);
  return d ? d->txPOutdBm : 0.0;
}

int GetRxGainConfigCount(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE) { return RxTableOf(chip).count; }

const tagRXGAINCONFIG* GetRxGainConfig(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE, int index) {
  RxTable table = RxTableOf(chip);
  // The view is a local copy, but the address points into a constant array and outlives it.
  return &table.rows[RowIndex(index, table.count)];
}

int GetMatchRxGainConfigIndexByGain(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE, double dB) {
  RxTable table = RxTableOf(chip);
  return NearestRow(table.rows, table.count, dB, [](const tagRXGAINCONFIG& row) { return row.GaindB; });
}

double GetDefaultRxGainGaindB(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE) {
  const ChipDefaults* d = DefaultsOf(chip);
  return d ? d->rxGaindB : 0.0;
}

double GetAntennaIsolation(eRADAR_CHIP_TYPE chip, eRADAR_PACKAGE_TYPE package, double txPOutdBm, double rxGaindB) {
  if (!RadarChip_IsGarnet(chip)) return 0.0;
  // Both inputs are snapped to table steps first, so the result moves in jumps and a request
  // beyond a table's ends counts as its end row. For Garnet EH in the AIP package, 9.4 dBm snaps
  // to 9.0 and 26 dB to 25.5, whose reference is -23, giving 9 + 23 + 2 = 34.
  const tagTXGAINCONFIG* tx = GetTxGainConfig(chip, package, GetMatchTxGainConfigIndexByPOut(chip, package, txPOutdBm));
  const tagRXGAINCONFIG* rx = GetRxGainConfig(chip, package, GetMatchRxGainConfigIndexByGain(chip, package, rxGaindB));
  return tx->POutdBm - rx->IsolationRefdBm + 2.0;
}
