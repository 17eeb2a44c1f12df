/*
 * Derives two figures from the parameter record that the record doesn't hold directly: how many
 * transmit channels are on, and how fast the chip's tick counter runs.
 */
#include "dialvex/regconfig/DataConfigNeeds.h"

#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <bit>

int GetActiveTxChannelCount(const tagRADARPARAMETER* param) {
  const tagRADAR_CHIP_CONFIG_INFO& c = param->CHIPCONFIGINFO;
  if (param->TOURMALINE_CONFIG_INFO.UseTourmaline)
    return std::max(param->TOURMALINE_CONFIG_INFO.TourmalineCount * 4, 1);
  // The number of low mask bits that stand for channels on this chip; higher bits are ignored. On
  // Quartz B, masks 3 and 5 count 2 + 1 = 3.
  const int bits = c.ChipType == RADAR_CHIP_ONYX_V                                         ? 3
                   : c.ChipType == RADAR_CHIP_QUARTZ_B || c.ChipType == RADAR_CHIP_QUARTZ_C ? 2
                                                                                             : 1;
  int count = 0;
  // The clamp keeps a bad chip count from indexing past TxChannelBit.
  for (int chip = 0; chip < std::clamp(c.ChipCount, 0, RADAR_MAX_CHIP_COUNT); ++chip)
    count += std::popcount(static_cast<uint32_t>(c.TxChannelBit[chip]) & ((1u << bits) - 1));
  // At least 1 is returned even with every channel off.
  return std::max(count, 1);
}

// Equals ticks per microsecond: 20 us at 50 MHz is 1000 ticks.
double GetChipClockMHz(const tagRADARPARAMETER* param) {
  switch (param->CHIPCONFIGINFO.ChipType) {
    case RADAR_CHIP_QUARTZ_A:
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C:
    case RADAR_CHIP_ONYX_IV: return 50.0;
    case RADAR_CHIP_ONYX_V: return 12.5;
    default: return 2.5;
  }
}
