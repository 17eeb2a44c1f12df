/*
 * Checks the record helpers against values worked out by hand. Three tests start from an
 * initialised record, set a few fields and compare the derived channel count, clock or chirp
 * length. The last one fills the chip and wave groups with fixed bytes, so that it can tell taken
 * fields from kept ones without naming them.
 */
#include "dialvex/regconfig/RegParamHelpers.h"

#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Gives every test its own initialised record, so fields a test does not set have their default
// values and no test sees another's changes.
std::unique_ptr<tagRADARPARAMETER> InitRecord() {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  return p;
}

// Two front-ends give 2 x 4 = 8 whatever the TX bits say. Onyx V with 0x7 and 0x5 gives 3 + 2 = 5,
// and a ChipCount of 9 still adds up four slots, 4 x 3 = 12. Rows with nothing to count expect the
// floor of 1.
TEST(RegParamHelpers, ActiveTxChannelCount) {
  const struct {
    const char* name;
    int chipType;
    int chipCount;
    // Slots a row does not list are zero and add no channel.
    int txBits[4];
    int useTourmaline;
    int tourmalineCount;
    int expected;
  } cases[] = {
      {"two front-ends", RADAR_CHIP_QUARTZ_A, 2, {1, 1}, 1, 2, 8},
      {"front-ends on, none counted", RADAR_CHIP_QUARTZ_A, 2, {1, 1}, 1, 0, 1},
      {"Onyx V counts three bits a chip", RADAR_CHIP_ONYX_V, 2, {0x7, 0x5}, 0, 0, 5},
      {"Garnet D without a channel", RADAR_CHIP_GARNET_D, 1, {0}, 0, 0, 1},
      {"Garnet D counts bit 0 only", RADAR_CHIP_GARNET_D, 1, {0x7}, 0, 0, 1},
      {"Quartz B counts two bits a chip", RADAR_CHIP_QUARTZ_B, 2, {0x3, 0x1}, 0, 0, 3},
      {"Quartz C likewise", RADAR_CHIP_QUARTZ_C, 1, {0xF}, 0, 0, 2},
      {"chips past ChipCount", RADAR_CHIP_QUARTZ_B, 1, {0x3, 0x3, 0x3}, 0, 0, 2},
      {"ChipCount past the four slots", RADAR_CHIP_ONYX_V, 9, {0x7, 0x7, 0x7, 0x7}, 0, 0, 12},
  };
  for (const auto& c : cases) {
    auto p = InitRecord();
    p->CHIPCONFIGINFO.ChipType = c.chipType;
    p->CHIPCONFIGINFO.ChipCount = c.chipCount;
    for (int i = 0; i < 4; ++i) p->CHIPCONFIGINFO.TxChannelBit[i] = c.txBits[i];
    p->TOURMALINE_CONFIG_INFO.UseTourmaline = c.useTourmaline;
    p->TOURMALINE_CONFIG_INFO.TourmalineCount = c.tourmalineCount;
    EXPECT_EQ(GetActiveTxChannelCount(p.get()), c.expected) << c.name;
  }
}

TEST(RegParamHelpers, ChipClockByChipType) {
  auto p = InitRecord();
  const struct {
    int chipType;
    double mhz;
  } cases[] = {{RADAR_CHIP_QUARTZ_A, 50.0}, {RADAR_CHIP_QUARTZ_B, 50.0}, {RADAR_CHIP_QUARTZ_C, 50.0},
               {RADAR_CHIP_ONYX_IV, 50.0},  {RADAR_CHIP_ONYX_V, 12.5},   {RADAR_CHIP_GARNET_D, 2.5},
               {RADAR_CHIP_GARNET_EH, 2.5}, {RADAR_CHIP_PERIDOT, 2.5},   {0x777, 2.5}};
  for (const auto& c : cases) {
    p->CHIPCONFIGINFO.ChipType = c.chipType;
    // Exact comparison works because 50, 12.5 and 2.5 have exact binary forms.
    EXPECT_EQ(GetChipClockMHz(p.get()), c.mhz) << std::hex << c.chipType;
  }
}

TEST(RegParamHelpers, ChirpPeriodInClockTicks) {
  auto p = InitRecord();
  // Garnet D at 2.5 MHz: (20 + 420 + 150 + 407) us.
  EXPECT_DOUBLE_EQ(GetChirpPeriodTicks(p.get(), 0), 2492.5);
  EXPECT_DOUBLE_EQ(GetChirpPeriodTicks(p.get(), -1), 2492.5);

  // Four different times, so leaving one out or taking one twice changes the sum: 1 + 2 + 3 + 4 =
  // 10 us, at 50 MHz 500 ticks.
  tagRADAR_WAVE_INFO& last = p->MULTI_WAVE_INFO.WaveInfo[3];
  last.ChirpStartTimeUS = 1;
  last.ChirpUpTimeUS = 2;
  last.ChirpDownTimeUS = 3;
  last.ChirpStopTimeUS = 4;
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  EXPECT_DOUBLE_EQ(GetChirpPeriodTicks(p.get(), 3), 500.0);
  EXPECT_DOUBLE_EQ(GetChirpPeriodTicks(p.get(), 4), 500.0);  // no fifth wave record
}

}  // namespace

// Every byte pattern of after reaches out through the fields that differ,
// and nothing reaches it where before and after agree: no field of the
// chip and wave groups is left out.
TEST(RegParamHelpers, TakeChangedFieldsCoversEveryChipAndWaveField) {
  // Writes raw bytes, so a field added to either record later is covered without a change here.
  // The wave count and selection fields lie outside what it fills.
  auto fill = [](tagRADARPARAMETER* r, int byte) {
    std::memset(static_cast<void*>(&r->CHIPCONFIGINFO), byte, sizeof r->CHIPCONFIGINFO);
    for (tagRADAR_WAVE_INFO& w : r->MULTI_WAVE_INFO.WaveInfo) std::memset(static_cast<void*>(&w), byte, sizeof w);
  };
  auto before = std::make_unique<tagRADARPARAMETER>();
  auto after = std::make_unique<tagRADARPARAMETER>();
  auto out = std::make_unique<tagRADARPARAMETER>();
  // Three different bytes tell the outcomes apart: 0x5A in out was taken from after, 0x11 was
  // kept, and 0 could only have come from before.
  fill(before.get(), 0);
  fill(after.get(), 0x5A);
  fill(out.get(), 0x11);
  TakeChangedChipAndWaveFields(out.get(), *before, *after);
  EXPECT_TRUE(out->CHIPCONFIGINFO == after->CHIPCONFIGINFO);
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) EXPECT_TRUE(out->MULTI_WAVE_INFO.WaveInfo[w] == after->MULTI_WAVE_INFO.WaveInfo[w]) << w;

  fill(out.get(), 0x11);
  auto kept = std::make_unique<tagRADARPARAMETER>();
  fill(kept.get(), 0x11);
  // The same record on both sides leaves no difference, so out must keep its 0x11 bytes.
  TakeChangedChipAndWaveFields(out.get(), *after, *after);
  EXPECT_TRUE(out->CHIPCONFIGINFO == kept->CHIPCONFIGINFO);
  EXPECT_TRUE(out->MULTI_WAVE_INFO.WaveInfo[3] == kept->MULTI_WAVE_INFO.WaveInfo[3]);

  // One field apart: only it moves.
  after->CHIPCONFIGINFO = before->CHIPCONFIGINFO;
  after->CHIPCONFIGINFO.SPIClockMHz[2] = 12.5;
  after->MULTI_WAVE_INFO.WaveInfo[1] = before->MULTI_WAVE_INFO.WaveInfo[1];
  // The other wave records still differ, 0 against 0x5A, and are taken; wave 1 was made equal, so
  // it is the one compared.
  TakeChangedChipAndWaveFields(out.get(), *before, *after);
  kept->CHIPCONFIGINFO.SPIClockMHz[2] = 12.5;
  EXPECT_TRUE(out->CHIPCONFIGINFO == kept->CHIPCONFIGINFO);
  EXPECT_TRUE(out->MULTI_WAVE_INFO.WaveInfo[1] == kept->MULTI_WAVE_INFO.WaveInfo[1]);
}
