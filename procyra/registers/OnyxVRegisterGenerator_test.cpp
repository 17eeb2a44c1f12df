/*
 * Checks the Onyx V register lists through the public update call and not through the generator
 * class, so the entry that picks the generator is covered too. Generate runs the update and copies
 * one chip's segments out of the record; ConfigProgram then decodes the chirp program embedded in
 * the config list. The tests pin the complete lists for a near-default record, then vary single
 * fields, and last feed counts and rates outside their range.
 */
#include "procyra/registers/OnyxVRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGenTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using regtest::Find;
using regtest::Items;
using regtest::ItemsOf;
using regtest::Parse;
using regtest::Program;
using regtest::ReadProgram;
using regtest::ValueAt;
using regtest::Words;

// The frequencies start at -1, a value distinct from the 0 that the generator reports when there
// is no ramp.
struct Lists {
  Items mod, stop, config, start, aon;
  double idle = -1, top = -1;
};

std::unique_ptr<tagRADARPARAMETER> OnyxVRecord() {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_ONYX_V;
  // Bits 5 select TX0 and TX2 and leave TX1 out, so a mix-up between bit positions and a count of
  // transmitters would show.
  c.TxChannelBit[0] = 5;
  c.RxChannelBit[0] = 3;
  c.TxPOutdBm[0][0] = 4.0;
  c.RxGaindB[0][0] = c.RxGaindB[0][1] = 39.0;
  return p;
}

Lists Generate(tagRADARPARAMETER* p, int chip = 0) {
  Lists l;
  VRX_Interface_RadarParameter_UpdateRegister(p, &l.idle, &l.top);
  const tagRADAR_REGISTER_INFO& r = p->RegisterInfo;
  l.mod = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, chip));
  l.stop = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip));
  l.config = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip));
  l.start = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip));
  l.aon = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_AONRAM, chip));
  return l;
}

Program ConfigProgram(const Items& config) {
  // The program begins at the first write to 0x6000F110. Without one the result is an empty
  // Program, so callers check its size or items before indexing.
  for (size_t i = 0; i < config.size(); ++i)
    if (config[i].first == 0x6000F110) return ReadProgram(config, i);
  return Program();
}

// The RF gain writes for TX bits 5, 4.0 dBm and both receivers on at 39.0 dB. The two receiver
// blocks, from 6000E024 and from 6000E038, hold equal codes because the gains are equal.
const char* kRfGain =
    "6000E010:3031 6000E000:631 6000E004:5421 6000E008:773 6000E00C:1711 6000E014:3300 6000E018:3237 "
    "6000E01C:3237 6000E020:3237 6000E024:3471 6000E028:1843 6000E02C:3511 6000E030:2311 6000E034:43 "
    "6000E038:3471 6000E03C:1843 6000E040:3511 6000E044:2311 6000E048:43 6000E04C:9807 6000E050:521F "
    "6000E054:5000 6000E060:EE48 60000A04:B6C1 6000D054:781 6000D048:38 6000D04C:1006 6000D05C:46 6000D038:0 "
    "6000D044:7021";

TEST(OnyxVRegisters, InitRecordLists) {
  auto p = OnyxVRecord();
  Lists l = Generate(p.get());
  EXPECT_EQ(l.stop, Parse("60001008:0 60005000:0 6000F100:0 6000F104:0"));
  EXPECT_TRUE(l.mod.empty());
  EXPECT_TRUE(l.aon.empty());
  EXPECT_EQ(ValueAt(l.config, 0x6000F160), -1);
  const Items output = Parse(
      "60001004:53 60005040:2000001 60005080:10205 60005054:F00FF 60005058:0 60005060:F 60005064:0 "
      "60005094:102 60005098:3FF0000 600050B0:0 600050E0:0 600050E4:3F 600050E8:1F 600050C4:10001 "
      "600050C8:3F001F 600050F0:0 600050F4:1F 600050F8:1F 60001000:4 60001050:F000000 60001018:0 "
      "60002004:40030009 60002008:1010009 60002018:20031 60002018:2003B 60002018:103003B 60000600:0 "
      "60000608:0 60000630:0 60000840:0");
  // The data output has to lead the config list and the RF gain has to end it. The chirp program
  // lies between them and is checked in decoded form.
  EXPECT_EQ(Items(l.config.begin(), l.config.begin() + static_cast<long>(output.size())), output);
  Program prog = ConfigProgram(l.config);
  EXPECT_EQ(prog.contents.size(), 10u);
  EXPECT_EQ(prog.items, (std::vector<uint32_t>{0x00010021, 0x00100502, 0x00012420}));
  // The third word is the idle frequency over nine, in clock units scaled by 2^23: 23500 MHz / 9 =
  // 2611.11 MHz, divided by 50 MHz is 52.2222, and times 2^23 gives 438071751 = 0x1A1C71C7.
  EXPECT_EQ(prog.contents[0], Words(0x3E8, 0x80000000, 0x1A1C71C7, 1, 0x00070200));
  EXPECT_NEAR(l.idle, 23499860143.66, 0.01);
  EXPECT_NEAR(l.top, 27500109672.55, 0.01);
  const Items rf = Parse(kRfGain);
  EXPECT_EQ(Items(l.config.end() - static_cast<long>(rf.size()), l.config.end()), rf);
  EXPECT_EQ(l.start, Parse("60000430:1 60000440:1 60000444:1 60000448:1 6000044C:8 60000450:1 6000084C:FFFF "
                           "60005100:6 60002040:0 60001008:11100 60001008:10001 60005000:10110 6000F008:8314 "
                           "6000F100:101"));

  // With receiver 1 off, its first four codes lose their enable bits, for example 0x1843 becomes
  // 0x1840 and 0x2311 becomes 0x2300, while the fifth stays 0x43.
  p->CHIPCONFIGINFO.RxChannelBit[0] = 1;
  l = Generate(p.get());
  EXPECT_GE(Find(l.config, Parse("6000E038:3470 6000E03C:1840 6000E040:3510 6000E044:2300 6000E048:43")), 0);
}

TEST(OnyxVRegisters, EdgeCases) {
  // 60 GHz: a chirp idle of 6666.67 MHz, word 1118481067 at 50 MHz.
  auto p = OnyxVRecord();
  p->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq = 60e9;
  p->MULTI_WAVE_INFO.WaveInfo[0].TopFreq = 61e9;
  Program prog = ConfigProgram(Generate(p.get()).config);
  EXPECT_EQ(prog.contents[0][2], 1118481067u);

  // TX bits 5: two candidates (TX0 and TX2), no head calibration with one wave.
  p = OnyxVRecord();
  p->CHIPCONFIGINFO.LowPowerLevel = 0;
  prog = ConfigProgram(Generate(p.get()).config);
  ASSERT_EQ(prog.items.size(), 3u);
  // Eight fits two candidates of four contents each, so the second chirp's flags are read from
  // contents[5], four after the first chirp's.
  EXPECT_EQ((prog.items[1] >> 5) & 31, 8u);
  // Transmitter off-flags (bits 144-146) of the two chirps: TX0 on, then TX2 on.
  EXPECT_EQ((prog.contents[1][4] >> 16) & 7, 6u);
  // Word 4 starts at bit 128, so bit 144 is its bit 16. A set flag means off: 6 is binary 110 with
  // only TX0 on, and 3 is binary 011 with only TX2 on.
  EXPECT_EQ((prog.contents[5][4] >> 16) & 7, 3u);

  // The adc_io output switches every lane.
  p = OnyxVRecord();
  p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  Lists l = Generate(p.get());
  // Twelve lane writes come before the eight common start writes; the dsp_spi output has six lane
  // writes instead.
  EXPECT_EQ(l.start.size(), 12u + 8u);
  EXPECT_EQ(ValueAt(l.config, 0x60001000), 1);
  EXPECT_EQ(ValueAt(l.config, 0x60001050), 0x0F000101);
}

TEST(OnyxVRegisters, OutOfRangeRecordsGiveDefinedLists) {
  // One wave count below the valid range and one above it, each combined with too many chips and
  // with zero rates.
  for (int waves : {0, 9}) {
    auto p = OnyxVRecord();
    p->MULTI_WAVE_INFO.WaveCount = waves;
    p->CHIPCONFIGINFO.ChipCount = 9;
    p->CHIPCONFIGINFO.SPIClockMHz[0] = 0;
    p->MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate = 0;
    Lists l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.config, 0x60005060), 60) << waves;
    // An SPI clock of 0 puts 0x3FF where the Init record's list has 0x3B, so the divider still
    // gets a defined value.
    EXPECT_GE(Find(l.config, Parse("60002018:20031 60002018:203FF 60002018:10303FF")), 0);
    EXPECT_GT(ConfigProgram(l.config).contents.size(), 0u);
  }
}

}  // namespace
