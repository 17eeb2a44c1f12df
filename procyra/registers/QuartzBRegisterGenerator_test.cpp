/*
 * Runs the register update on a default Quartz B record with a few fields edited and compares the
 * resulting lists, in full or by single registers. QuartzBRecord makes the record, Generate runs
 * the update and gathers one chip's four lists and the two frequencies in a Lists, and
 * ConfigProgram reads the chirp program back out of the config list. That last step relies on a
 * fixed 48 items ahead of the program, so adding or removing a timing or data-output write shifts
 * what the program checks see. Where the lists do not show a value, a generator is built directly
 * and its clamped copy is read.
 */
#include "procyra/registers/QuartzBRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGenTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// The frequencies start at -1 so that a test can tell a 0 written by the update from a value that
// was left alone.
struct Lists {
  Items mod, stop, config, start;
  double idle = -1, top = -1;
};

std::unique_ptr<tagRADARPARAMETER> QuartzBRecord() {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  p->CHIPCONFIGINFO.TxChannelBit[0] = 3;
  p->CHIPCONFIGINFO.RxChannelBit[0] = 0xF;
  p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 64;
  return p;
}

// The update works on the whole record; chip merely selects which lists are picked afterwards.
Lists Generate(tagRADARPARAMETER* p, int chip = 0) {
  Lists l;
  VRX_Interface_RadarParameter_UpdateRegister(p, &l.idle, &l.top);
  const tagRADAR_REGISTER_INFO& r = p->RegisterInfo;
  l.mod = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, chip));
  l.stop = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip));
  l.config = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip));
  l.start = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip));
  return l;
}

// The chirp program inside CHIPCONFIG: after 18 timing and 30 data-output items.
Program ConfigProgram(const Lists& l) { return ReadProgram(l.config, 48); }

TEST(QuartzBRegisters, InitRecordLists) {
  auto p = QuartzBRecord();
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = p->CHIPCONFIGINFO.TxPOutdBm[0][1] = 12.0;
  for (int k = 0; k < 4; ++k) p->CHIPCONFIGINFO.RxGaindB[0][k] = 31.0;
  Lists l = Generate(p.get());

  EXPECT_EQ(l.stop, Parse("60000410:3 60001080:0 60000484:10 60009004:0 60005000:0 6000F100:0 6000F104:0 6000F000:0"));
  const Items timing = Parse(
      "6000F004:26666 6000F008:4770072 6000F00C:F0001000 6000F010:B3332CCC 6000F018:368300 6000F01C:33F "
      "6000F020:7E88244F 6000F024:640D 6000F028:6E555 6000F02C:D247 6000F030:1902421 6000F034:22828 "
      "6000F038:3451000 6000F044:2A021 6000F048:1 6000F054:1D40000 6000F060:1E28000 6000F064:40001F4");
  const Items output = Parse(
      "60009004:1110001 60009014:20000 60009028:0 60005040:2000001 60005080:30205 60005054:F00FF 60005058:0 "
      "60005060:F 60005064:0 60005094:102 60005098:3FF0000 600050B0:0 600050E0:0 600050E4:3F 600050E8:1F "
      "600050C4:1 600050C8:3F001F 600050F0:0 600050F4:1F 600050F8:1F 60001000:4030F 60001108:215000 "
      "60002018:20031 60002018:2003B 60002018:103003B 60000600:0 60000608:0 60000630:0 60000840:0 6000084C:FFFF");
  // Stops the test here on a short list, because the iterator ranges below would otherwise run
  // past its end.
  ASSERT_GE(l.config.size(), 48u);
  EXPECT_EQ(Items(l.config.begin(), l.config.begin() + 18), timing);
  EXPECT_EQ(Items(l.config.begin() + 18, l.config.begin() + 48), output);

  Program prog = ConfigProgram(l);
  ASSERT_EQ(prog.contents.size(), 14u);
  // An item holds its repeat in the upper 16 bits, the index of its first content from bit 10 and
  // its content count in bits 5..9. The four items start at 0, 4, 5 and 13 and take 4 + 1 + 8 + 1
  // = 14 contents. The third is the chirp loop: 0x20 = 32 repeats, which is 64 chirps shared by
  // two transmitters.
  EXPECT_EQ(prog.items, (std::vector<uint32_t>{0x00010081, 0x00011022, 0x00201503, 0x00013421}));
  // Content 4 is the one that the second item points at. Its first word is a duration in clock
  // cycles: 0x7D0 = 2000, or 20 us at 100 MHz.
  EXPECT_EQ(prog.contents[4], Words(0x7D0, 0x80000000, 0x01D60000, 1, 0x00070200));
  // Exactly one item follows the program, the settle word checked next.
  EXPECT_EQ(prog.end + 1, l.config.size());
  EXPECT_EQ(l.config.back(), std::make_pair(0x6000F160u, 0x2E9AEu));
  // The out values are the frequencies reached after rounding to register steps, which is why they
  // are not round numbers.
  EXPECT_NEAR(l.idle, 23500171661.38, 0.01);
  EXPECT_NEAR(l.top, 27505336761.47, 0.01);

  EXPECT_EQ(l.mod.size(), 124u);
  EXPECT_EQ(Items(l.mod.end() - 3, l.mod.end()), Parse("6000F160:2E9AE 6000F100:101 FFFFFFFD:1688C"));
  EXPECT_EQ(Items(l.mod.begin(), l.mod.begin() + 6),
            Parse("6000C000:0 6000C03C:F04 6000C044:3F 6000C034:4644 6000C000:101 FFFFFFFD:3E8"));
  EXPECT_GE(Find(l.mod, Parse("6000E050:127 6000E014:13CC 6000E01C:13CC 6000E010:3CC33 6000E018:3CC33")), 0);
  // The four receivers repeat the same values at a stride of 0x200 in one block and 0xC in the
  // other; k = 2 gives 0x6000D454 and 0x6000E03C.
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t e = k == 3 ? 0x6000E048 : 0x6000E024 + 0xC * k;
    Items rx = {{0x6000D054 + 0x200 * k, 0x78E}, {0x6000D05C + 0x200 * k, 0x47}, {e, 0xF727}, {e + 4, 0x323}};
    EXPECT_GE(Find(l.mod, rx), 0) << k;
  }
  // Looked up as one run because the order counts: bit 31 of 0x6000F000 is set and cleared twice
  // with a delay after each write, and 0x6000F100 and 0x6000F104 are zeroed after that.
  EXPECT_GE(Find(l.mod, Parse("6000F054:1D40000 6000F060:1DE0000 6000F064:C8 6000F000:80000001 FFFFFFFD:3E8 "
                              "6000F000:1 FFFFFFFD:3E8 6000F000:80000001 FFFFFFFD:3E8 6000F000:1 FFFFFFFD:3E8 "
                              "6000F100:0 6000F104:0 60001104:5061")),
            0);
  // The calibration program has no fixed position in this list, so its first write is searched for
  // and the index is handed to ReadProgram. Its two items take 3 + 1 contents.
  Program cal = ReadProgram(l.mod, Find(l.mod, Parse("6000F110:F4240")));
  EXPECT_EQ(cal.items, (std::vector<uint32_t>{0x00010061, 0x00010C21}));

  EXPECT_EQ(l.start, Parse("60001080:0 60000484:10 60005000:10110 6000F000:33 FFFFFFFD:3E8 6000F000:0 "
                           "FFFFFFFD:200B20 6000F000:33 FFFFFFFD:3E8 6000F100:101 60002034:10000 FFFFFFFD:3E8 "
                           "60002034:0"));
  EXPECT_TRUE(ItemsOf(p->RegisterInfo.GetFPGAList()).empty());
  EXPECT_TRUE(ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_AONRAM, 0)).empty());
}

TEST(QuartzBRegisters, SecondChipOfTwo) {
  auto p = QuartzBRecord();
  p->CHIPCONFIGINFO.ChipCount = 2;
  p->CHIPCONFIGINFO.TxChannelBit[1] = 1;
  p->CHIPCONFIGINFO.RxChannelBit[1] = 0xF;
  Lists l0 = Generate(p.get(), 0), l1 = Generate(p.get(), 1);
  // Both registers are written several times in the calibration list, so the loop checks each
  // write instead of a single value; on the second chip they all have to be 0.
  for (uint32_t reg : {0x6000F000u, 0x6000F054u}) {
    for (auto [a, v] : l1.mod) {
      if (a != reg) continue;
      EXPECT_EQ(v, 0u) << std::hex << reg;
    }
  }
  EXPECT_EQ(ValueAt(l1.start, 0x6000F000), 0);
  EXPECT_EQ(ValueAt(l0.start, 0x6000F000), 0x33);
  // The second chip differs from the first in bits 26 and 27, which are clear: 0x72 against 0x7E
  // in the top byte.
  EXPECT_EQ(ValueAt(l1.config, 0x6000F020), 0x7288244F);
  EXPECT_EQ(ValueAt(l0.config, 0x6000F020), 0x7E88244F);
  // Head: wait flag (bit 124) on chip 1 only; chip 1's tail 1 us shorter.
  Program p0 = ConfigProgram(l0), p1 = ConfigProgram(l1);
  // Finds the first content with bit 63 set, the top bit of its second word. Without such a
  // content it returns zeros, and the wait-flag check for chip 1 then fails. The flag itself is
  // bit 28 of word 3, since 3 * 32 + 28 = 124.
  auto headOf = [](const Program& prog) {
    for (const auto& w : prog.contents)
      if (w[1] >> 31) return w;
    return std::array<uint32_t, 5>{};
  };
  EXPECT_EQ((headOf(p1)[3] >> 28) & 1, 1u);
  EXPECT_EQ((headOf(p0)[3] >> 28) & 1, 0u);
  // Tails are counted in clock cycles, so the 100 cycles between 7600 and 7500 are 1 us at 100
  // MHz.
  EXPECT_EQ(p0.contents.back()[0], 7600u);
  EXPECT_EQ(p1.contents.back()[0], 7500u);
}

// The reference points into the record passed in, so it has to be fetched again once p is given a
// new record.
tagRADAR_WAVE_INFO& W0(tagRADARPARAMETER* p) { return p->MULTI_WAVE_INFO.WaveInfo[0]; }

TEST(QuartzBRegisters, EdgeCases) {
  // SPI clock 25 MHz: divider 40.
  auto p = QuartzBRecord();
  p->CHIPCONFIGINFO.SPIClockMHz[0] = 25;
  Lists l = Generate(p.get());
  // The register takes the divider less one: 40 - 1 = 39 = 0x27, written once alone and once with
  // 0x1030000 added.
  EXPECT_GE(Find(l.config, Parse("60002018:20031 60002018:20027 60002018:1030027")), 0);

  // Sample rate 4 gives 1, rate 1 gives 0x100.
  for (auto [rate, value] : {std::pair{4, 0x2000001}, std::pair{1, 0x2000100}}) {
    p = QuartzBRecord();
    W0(p.get()).RawSampleRate = rate;
    EXPECT_EQ(ValueAt(Generate(p.get()).config, 0x60005040), value) << rate;
  }

  // Level 4 with a tail shorter than link time + 2000 us: level 2, no sleep
  // registers, one tail content.
  p = QuartzBRecord();
  p->CHIPCONFIGINFO.LowPowerLevel = 4;
  l = Generate(p.get());
  EXPECT_EQ(ValueAt(l.config, 0x60000600), 0);
  EXPECT_EQ(ValueAt(l.config, 0x60000608), 0);
  EXPECT_EQ(ValueAt(l.config, 0x60000630), 0);
  Program prog = ConfigProgram(l);
  // The last item is the frame tail. It has one content when the chip stays awake and three when
  // part of the tail is slept through, as the level 3 case below shows.
  EXPECT_EQ((prog.items.back() >> 5) & 31, 1u);

  // Level 3 with room to sleep: awake = link time + 2000 us, the rest sleeps.
  p = QuartzBRecord();
  p->CHIPCONFIGINFO.LowPowerLevel = 3;
  W0(p.get()).FrameNOPTimeUS = 10000;
  {
    CQuartzBRegisterGenerator gen(p.get());
    double rate = 0, link = 0;
    // The link time depends on the record's output settings, so the expected times are computed
    // from it and not written as constants.
    VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p.get(), 0, 0, &rate, &link);
    EXPECT_EQ(gen.Param().CHIPCONFIGINFO.LowPowerLevel, 3);
    EXPECT_DOUBLE_EQ(gen.Param().MULTI_WAVE_INFO.WaveInfo[0].FrameNOPTimeUS, link + 2000);
    // The awake and the sleeping part together still make up the configured 10000 us, so the frame
    // period does not change.
    EXPECT_DOUBLE_EQ(gen.SuspendTimeUS(), 10000 - link - 2000);
    l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.config, 0x60000600), 0x40);
    // The sleep register counts in units of 8 us; a sleep of 4000 us would be written as 500.
    EXPECT_EQ(ValueAt(l.config, 0x60000608), std::llround((10000 - link - 2000) / 8));
    EXPECT_EQ(ValueAt(l.config, 0x60000630), 9);
    EXPECT_EQ(ValueAt(l.config, 0x60000840), 0x33);
    EXPECT_EQ((ConfigProgram(l).items.back() >> 5) & 31, 3u);
  }

  // No transmitter anywhere: one chirp with TX mask 0.
  p = QuartzBRecord();
  p->CHIPCONFIGINFO.TxChannelBit[0] = 0;
  p->CHIPCONFIGINFO.LowPowerLevel = 0;
  prog = ConfigProgram(Generate(p.get()));
  ASSERT_EQ(prog.items.size(), 4u);
  EXPECT_EQ((prog.items[2] >> 5) & 31, 4u);  // one chirp of four contents
  EXPECT_EQ(prog.items[2] >> 16, 64u);       // Repeat = 64 / max(1, 0)
  // Contents 5 to 8 are the chirp's four, after the four contents of the first item and the single
  // one of the second.
  for (int j = 5; j < 9; ++j) EXPECT_EQ((prog.contents[j][4] >> 16) & 7, 7u) << j;  // all three off
}

TEST(QuartzBRegisters, AdcWindowPhases) {
  struct Case {
    int chipType, offset, size, rate;
    int mask;
  };
  // Init chirp at 50 MHz: phase ends 1000, 22000, 29500, 49850 cycles.
  const Case cases[] = {
      {RADAR_CHIP_QUARTZ_B, 60, 256, 4, 0x3},
      {RADAR_CHIP_QUARTZ_B, 1200, 256, 4, 0x2},
      {RADAR_CHIP_QUARTZ_B, 1200, 8000, 4, 0xE},
      {RADAR_CHIP_QUARTZ_B, 60, 20000, 4, 0},   // ends after the chirp
      {RADAR_CHIP_QUARTZ_B, 49900, 1, 1, 0},    // starts after the chirp
      {RADAR_CHIP_QUARTZ_A, 1000, 1, 1, 0x2},   // no start margin
      {RADAR_CHIP_QUARTZ_B, 1000, 1, 1, 0x3},   // 100 cycles of margin
  };
  for (const Case& c : cases) {
    tagRADAR_WAVE_INFO w;
    w.ChirpStartTimeUS = 20;
    w.ChirpUpTimeUS = 420;
    w.ChirpDownTimeUS = 150;
    w.ChirpStopTimeUS = 407;
    w.RawSampleOffset = c.offset;
    w.RawSampleSize = c.size;
    w.RawSampleRate = c.rate;
    EXPECT_EQ(GetAdcWindowChirpPhases(c.chipType, &w), c.mask) << c.offset << "/" << c.size;
  }
  // A null wave has to give an empty mask and must not be read.
  EXPECT_EQ(GetAdcWindowChirpPhases(RADAR_CHIP_QUARTZ_B, nullptr), 0);
}

TEST(QuartzBRegisters, ShortenedTailsAreNotKeptWhenTheLevelFallsToTwo) {
  auto p = QuartzBRecord();
  p->CHIPCONFIGINFO.LowPowerLevel = 3;
  p->MULTI_WAVE_INFO.WaveCount = 2;
  W0(p.get()).FrameNOPTimeUS = p->MULTI_WAVE_INFO.WaveInfo[1].FrameNOPTimeUS = 5000;
  // The generator is built directly because the level and tails it settled on live in its private
  // copy, which the caller's record never shows.
  CQuartzBRegisterGenerator gen(p.get());
  EXPECT_EQ(gen.Param().CHIPCONFIGINFO.LowPowerLevel, 2);
  EXPECT_EQ(gen.Param().MULTI_WAVE_INFO.WaveInfo[0].FrameNOPTimeUS, 5000);
  EXPECT_EQ(gen.Param().MULTI_WAVE_INFO.WaveInfo[1].FrameNOPTimeUS, 5000);
  EXPECT_EQ(gen.SuspendTimeUS(), 0);
  Lists l = Generate(p.get());
  EXPECT_EQ(ValueAt(l.config, 0x60000608), 0);
  Program prog = ConfigProgram(l);
  EXPECT_EQ(prog.contents.back()[0], 500000u);  // 5000 us tail
  // The caller's record keeps its level.
  EXPECT_EQ(p->CHIPCONFIGINFO.LowPowerLevel, 3);
}

TEST(QuartzBRegisters, OutValuesAreZeroWithoutARamp) {
  auto p = QuartzBRecord();
  // With both ramp times at 0 the first chirp has no ramp, so the update must overwrite the
  // initial -1 values with 0.
  W0(p.get()).ChirpUpTimeUS = 0;
  W0(p.get()).ChirpDownTimeUS = 0;
  Lists l = Generate(p.get());
  EXPECT_EQ(l.idle, 0);
  EXPECT_EQ(l.top, 0);
}

TEST(QuartzBRegisters, OutOfRangeRecordsGiveDefinedLists) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*edit)(tagRADARPARAMETER*);
    uint32_t reg;
    int64_t value;
  };
  // Static, because a lambda may name it without a capture; capturing a local would stop the
  // conversion to the function pointer in Case.
  static double s_nan = std::numeric_limits<double>::quiet_NaN();
  // The expected values show how each field is limited. At 150 MHz the LVDS term is 5120 = 5 *
  // 1024, so its low ten bits are 0. A rate of 0 counts as 1 and leaves the offset at 60 / 1 = 60,
  // where the default rate of 4 gives 15. An unusable wave count still yields wave 0's window.
  const Case cases[] = {
      {"SPI 0", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = 0; }, 0x60002018, 0x20031},
      {"LVDS 0", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.LVDSClockMHz[0] = 0; }, 0x60001108, 0x31F3FF},
      {"LVDS NaN", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.LVDSClockMHz[0] = s_nan; }, 0x60001108, 0x31F3FF},
      {"LVDS 150", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.LVDSClockMHz[0] = 150; }, 0x60001108, 0x31F000 | (5120 & 0x3FF)},
      {"LVDS negative", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.LVDSClockMHz[0] = -600; }, 0x60001108, 0x310000 | ((-5120) & 0x3FF)},
      {"small FFT", [](tagRADARPARAMETER* p) { W0(p)._1DFFTCalcSize = 32; }, 0x60005094, 0x100},
      {"rate 0", [](tagRADARPARAMETER* p) { W0(p).RawSampleRate = 0; }, 0x60005060, 60},
      {"no waves", [](tagRADARPARAMETER* p) { p->MULTI_WAVE_INFO.WaveCount = 0; }, 0x60005054, 0xF00FF},
      {"nine waves", [](tagRADARPARAMETER* p) { p->MULTI_WAVE_INFO.WaveCount = 9; }, 0x60005054, 0xF00FF},
      {"nine chips", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.ChipCount = 9; }, 0x6000F020, 0x7E88244F},
  };
  for (const Case& c : cases) {
    auto p = QuartzBRecord();
    c.edit(p.get());
    Lists l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.config, c.reg), c.value) << c.name;
    EXPECT_FALSE(std::isnan(l.idle)) << c.name;
  }
  auto p = QuartzBRecord();
  p->CHIPCONFIGINFO.SPIClockMHz[0] = 0;
  // A clock of 0 ends at the largest divider, 1024 (0x3FF + 1), and NaN at the smallest, 20 (0x13
  // + 1).
  EXPECT_GE(Find(Generate(p.get()).config, Parse("60002018:20031 60002018:203FF 60002018:10303FF")), 0);
  p->CHIPCONFIGINFO.SPIClockMHz[0] = s_nan;
  EXPECT_GE(Find(Generate(p.get()).config, Parse("60002018:20031 60002018:20013 60002018:1030013")), 0);

  // A mode without frame layout: an empty program (no calibration of unset chirps).
  regtest::LogCapture log;
  p = QuartzBRecord();
  p->MULTI_WAVE_INFO.WaveCombineMode = 7;
  Lists l = Generate(p.get());
  // The 48 fixed items are still written, followed by nothing but the settle word.
  EXPECT_EQ(l.config.size(), 48u + 1u);
  EXPECT_EQ(l.idle, 0);
  // The empty program has to be reported with at least one message of level 3.
  EXPECT_GE(log.Count(3), 1);
}

TEST(QuartzBRegisters, WaveModesBuildTheirGroups) {
  struct Case {
    int mode;
    std::vector<uint32_t> loopCounts;  // contents of each chirp-loop item
  };
  // Two waves (the second without down ramp), TX0 and TX1 on one chip.
  const Case cases[] = {{0, {14}}, {1, {14}}, {2, {7, 7}}, {3, {8, 6}}};
  // A chirp takes four contents, or three without a down ramp. Modes 0 and 1 put both waves and
  // both transmitters in one loop, 4 + 4 + 3 + 3 = 14. Mode 2 has a loop per transmitter with 4 +
  // 3 = 7, and mode 3 a loop per wave with 2 * 4 = 8 and 2 * 3 = 6.
  for (const Case& c : cases) {
    auto p = QuartzBRecord();
    p->CHIPCONFIGINFO.LowPowerLevel = 0;
    p->MULTI_WAVE_INFO.WaveCount = 2;
    p->MULTI_WAVE_INFO.WaveInfo[1].ChirpDownTimeUS = 0;
    p->MULTI_WAVE_INFO.WaveCombineMode = c.mode;
    Program prog = ConfigProgram(Generate(p.get()));
    std::vector<uint32_t> loops;
    // Items that run once are the parts around the chirps; a repeat other than 1 marks a chirp
    // loop.
    for (uint32_t item : prog.items)
      if ((item >> 16) != 1) loops.push_back((item >> 5) & 31);
    EXPECT_EQ(loops, c.loopCounts) << "mode " << c.mode;
  }
}

}  // namespace
