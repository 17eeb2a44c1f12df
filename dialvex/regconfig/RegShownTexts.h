// String ids of the short texts the register configuration window and its
// dialogs show in lists, headers and titles (the library's string table,
// both languages). Names written to files stay as they are; these are
// what the user reads.
#pragma once

#include "ui/UiStrings.h"

constexpr UINT IDS_REGTEXT_ALL = 60600;
constexpr UINT IDS_REGTEXT_LANES = 60601;          // %1: lane count
constexpr UINT IDS_REGTEXT_VIEW_HEADER = 60602;    // first line of the register view
constexpr UINT IDS_REGTEXT_TITLE_VERSION = 60603;  // %1 title, %2 version, %3 build
constexpr UINT IDS_REGTEXT_COL_INDEX = 60604;
constexpr UINT IDS_REGTEXT_COL_ADDRESS = 60605;
constexpr UINT IDS_REGTEXT_COL_VALUE = 60606;
constexpr UINT IDS_REGTEXT_SEGMENT_FIRST = 60607;  // .. 60612, one per Register Edit type
constexpr UINT IDS_REGTEXT_COL_CHIP = 60613;
constexpr UINT IDS_REGTEXT_COL_TX = 60614;
constexpr UINT IDS_REGTEXT_COL_WAVE = 60615;
constexpr UINT IDS_REGTEXT_UNKNOWN = 60617;
constexpr UINT IDS_REGTEXT_TX_OFF = 60618;
constexpr UINT IDS_REGTEXT_TX_ALL = 60619;
constexpr UINT IDS_REGTEXT_RX_OFF = 60620;
constexpr UINT IDS_REGTEXT_RX_ALL = 60621;
constexpr UINT IDS_REGTEXT_WRITE_PROGRESS = 60622;  // %1 done, %2 count
constexpr UINT IDS_REGTEXT_READ_PROGRESS = 60623;
constexpr UINT IDS_REGTEXT_HEX_ONLY = 60624;
constexpr UINT IDS_REGTEXT_SAVE_FILTER = 60625;
constexpr UINT IDS_REGTEXT_FIRMWARE_FILTER = 60626;
constexpr UINT IDS_REGTEXT_LOAD_FILTER = 60627;
constexpr UINT IDS_REGTEXT_IMPORT_FILTER = 60628;
constexpr UINT IDS_REGTEXT_DATA_FOLDER = 60629;
constexpr UINT IDS_REGTEXT_CHAN = 60630;  // %1: channel
constexpr UINT IDS_REGTEXT_REG_ADDRESS = 60631;
constexpr UINT IDS_REGTEXT_CHANNEL = 60632;  // %1: channel
