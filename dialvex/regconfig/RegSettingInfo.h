// The register configuration window's information texts, without widgets:
// the statistics lines, the chip label, the register view's lines with the
// ones that changed since the previous display, and the firmware text of
// one chip.
//
// Pure functions over a record the caller owns (the statistics bring the
// record's frame times up to date first). GUI thread, like the window.
#pragma once

#include "ui/UiWinTypes.h"

#include <QString>

#include <string>
#include <vector>

struct tagRADARPARAMETER;

// Statistics strings; the link name is formatted into 60054 and 60055.
constexpr UINT IDS_STAT_CW = 60051;
constexpr UINT IDS_STAT_CHIRP = 60052;
constexpr UINT IDS_STAT_TIMING = 60053;
constexpr UINT IDS_STAT_LINK_SPEED = 60054;
constexpr UINT IDS_STAT_LINK_TIME = 60055;
constexpr UINT IDS_STAT_SPI = 60056;
constexpr UINT IDS_STAT_LVDS = 60057;
constexpr UINT IDS_STAT_UART = 60058;
constexpr UINT IDS_STAT_PC = 60059;

struct tagREG_STATISTICS {
  QString radio;       // sample clock, bandwidth or carrier, speed and range
  QString timing;      // chirps per second, chirp, sampling and frame times
  QString linkSpeed;   // "<link> max speed:...b/s\r\n", empty without a link
  QString linkTime;    // "<link> trans time:...us\r\n", empty without a link
  QString pc;          // the PC's peak and mean data rates, or empty
  bool linkOverload = false;  // the link needs more than it carries: both link lines red
};

// The statistics of wave w, for chip index chip (-1: chip 0). Writes the
// record's FrameTimeUS and SamplesPerChirp. A rate or a count that comes
// out non-finite (all chirp and frame times 0) is shown as 0.
tagREG_STATISTICS RegStatistics(tagRADARPARAMETER* record, int wave, int chip);

// "Sensor_GarnetEH + ECO_QFN + Tourmaline": the chip name, the package and
// the front-end.
QString RegChipLabel(const tagRADARPARAMETER* record);

// One line of the register view.
struct tagREG_VIEW_LINE {
  std::string text;
  bool red = false;
};
struct tagREG_VIEW_TEXT {
  std::vector<tagREG_VIEW_LINE> lines;  // shown one per line; "" is an empty line
  int firstChange = 0;                  // index of the first red line, else 0
};

// What the register view shows for newText when it showed oldText before:
// the heading "Addr(0x)=Value(0x)" and an empty line, then each block of
// newText (blocks end at "\r\n\r\n"; lines starting with '#' are left out)
// followed by an empty line. An item line is red when the old block of the
// same kind (matched by its header, whatever the chip number) has no line
// at that index or a different one (case ignored). Empty oldText: nothing
// is red.
tagREG_VIEW_TEXT RegCompareRegisterText(const std::string& oldText, const std::string& newText);
// The lines as one text ("\r\n" after each line).
std::string RegViewPlainText(const tagREG_VIEW_TEXT& view);

// The items of chip index chip (-1: chip 0) in the record's lists, section
// after section, one line each in the item format of RegisterBitType, with
// no headers and no empty lines; delay items like any other.
std::string RegFirmwareText(const tagRADARPARAMETER* record, int chip);
// Writes text as the whole file at path; false (and a log line) when the
// file cannot be written, with *error (may be null) the write's errno.
bool RegWriteFirmwareFile(const std::string& path, const std::string& text, int* error = nullptr);
