/*
 * Runs Quartz C records through the register update and compares the resulting lists with expected
 * address:value pairs in hexadecimal, order included. A test starts from the default record,
 * changes a few fields and calls Generate, which updates the whole record but returns the five
 * lists of one chip. ConfigProgram then decodes the sequencer program that closes CHIPCONFIG, so
 * tests can look at single items and contents. EdgeCases also builds the generator directly,
 * because the clamped copy inside it is not visible through the record.
 */
#include "procyra/registers/QuartzCRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGenTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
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

struct Lists {
  Items mod, stop, config, start, aon;
  // Start at -1 so that a written 0, the result for a first chirp without a ramp, differs from a
  // value that was left untouched.
  double idle = -1, top = -1;
};

std::unique_ptr<tagRADARPARAMETER> QuartzCRecord() {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_C;
  p->CHIPCONFIGINFO.TxChannelBit[0] = 3;
  p->CHIPCONFIGINFO.RxChannelBit[0] = 0xF;
  return p;
}

// The update rewrites the lists inside the record, so a test may change fields and call this again
// on the same record. All fields must be set before the call, and the chip argument selects only
// which lists are returned.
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

// The program inside CHIPCONFIG: it starts with the first data-register write.
Program ConfigProgram(const Items& config) {
  // Stops at the first match because a program writes this register repeatedly; starting later
  // would lose contents. Without such a write the result is an empty Program.
  for (size_t i = 0; i < config.size(); ++i)
    if (config[i].first == 0x6000F110) return ReadProgram(config, i);
  return Program();
}

bool AnyCalibrationContent(const Items& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].first == 0x6000F11C && (list[i].second >> 31)) return true;
  return false;
}

TEST(QuartzCRegisters, InitRecordLists) {
  auto p = QuartzCRecord();
  Lists l = Generate(p.get());
  EXPECT_EQ(l.stop, Parse("60000410:0 60001000:C000000 60005000:0 6000F100:0 6000F104:0 6000F000:0"));
  const Items dataPath = Parse(
      "60009000:1112001 60009014:20000 60009008:0 60005054:780FF 60005060:F 60005080:22030205 60005094:FFC00012 "
      "600050B0:0 600050E4:3F 600050E8:1F 600050C4:3F1F0001 600050F4:1F 600050F8:1F 60001108:215000 "
      "60002008:F1000004 60002018:20031 60002018:2003B 60002018:103003B 60007000:7000642 60000600:0 60000608:0 "
      "60000840:FFFF0000");
  // The block holds 22 pairs, so starting at index 18 it ends at 39. The transmit assignment
  // expected at 40 therefore has to follow directly, with nothing in between.
  EXPECT_EQ(Find(l.config, dataPath), 18);
  EXPECT_EQ(Find(l.config, Parse("60005140:111000 60001200:11 60001204:1 60001208:2 60001220:540")), 40);
  Program prog = ConfigProgram(l.config);
  // Bits 26 and up of an item count its contents, bits 20 to 25 give the first one. 0x10008001 is
  // 4 contents from 0 (chirp calibration), 0x04410001 is 1 from 4 (head), 0x10518020 is 4 from 5
  // (loop) and 0x04908001 is 1 from 9 (tail), so the ten contents are used without gaps.
  EXPECT_EQ(prog.items, (std::vector<uint32_t>{0x10008001, 0x04410001, 0x10518020, 0x04908001}));
  EXPECT_EQ(prog.end + 1, l.config.size());
  EXPECT_EQ(l.config.back(), std::make_pair(0x6000F160u, 0x2E9AEu));
  EXPECT_NEAR(l.idle, 23500171661.38, 0.01);
  EXPECT_NEAR(l.top, 27505336761.47, 0.01);
  EXPECT_EQ(l.start, Parse("60001080:0 60001360:10 60001088:555555 6000900C:100 6000900C:0 60001000:B02030F "
                           "60005000:10100 6000F000:33 FFFFFFFD:3E8 6000F100:101 60002034:10000 FFFFFFFD:3E8 "
                           "60002034:0"));
  ASSERT_EQ(l.mod.size(), 123u);
  EXPECT_EQ(l.mod.front(), std::make_pair(0x6000C03Cu, 0xF04u));
  EXPECT_EQ(l.mod.back(), std::make_pair(0xFFFFFFFDu, 0x1688Cu));
  EXPECT_EQ(ValueAt(l.mod, 0x6000F054), 0x1D40000);
  EXPECT_TRUE(l.aon.empty());
  EXPECT_TRUE(ItemsOf(p->RegisterInfo.GetFPGAList()).empty());
}

TEST(QuartzCRegisters, WaveSelectOfTwoWaves) {
  struct Case {
    int mode;
    int select0, select1;
    const char* expect;
  };
  const Case cases[] = {
      {0, 0, 1, "60005140:333001 60001200:11 60001204:1 60001208:2 60001220:553"},
      {1, 0, 0, "60005140:323001 60001200:31 60001204:3 60001208:C 60001220:13"},
  };
  for (const Case& c : cases) {
    auto p = QuartzCRecord();
    p->MULTI_WAVE_INFO.WaveCount = 2;
    p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT;
    p->MULTI_WAVE_INFO.WaveCombineMode = c.mode;
    p->MULTI_WAVE_INFO.TxWaveSelect[0][0] = c.select0;
    p->MULTI_WAVE_INFO.TxWaveSelect[0][1] = c.select1;
    Lists l = Generate(p.get());
    EXPECT_GE(Find(l.config, Parse(c.expect)), 0) << "mode " << c.mode;
    // The four writes checked below are expected in mode 0 only, where the two waves have
    // different transmit selections.
    if (c.mode != 0) continue;
    EXPECT_GE(Find(l.config, Parse("60005120:200780FF 60005124:F 60005128:2000003F 6000512C:FFC00010")), 0);
  }
}

TEST(QuartzCRegisters, LevelFourKeepsTheAlwaysOnCopy) {
  auto p = QuartzCRecord();
  p->CHIPCONFIGINFO.LowPowerLevel = 4;
  double rate = 0, link = 0;
  VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p.get(), 0, 0, &rate, &link);
  // The tail is set relative to the link time, so the expected sleep value is a constant: 3000 us
  // less the 2000 us that stay awake leaves 1000, and 1000 / 8 = 125 = 0x7D, the value expected at
  // 0x60000608.
  p->MULTI_WAVE_INFO.WaveInfo[0].FrameNOPTimeUS = link + 3000;
  regtest::LogCapture log;
  Lists l = Generate(p.get());
  EXPECT_GE(Find(l.config, Parse("60000600:103F0086 60000608:7D 60000840:FFFF0000")), 0);
  for (const Items* list : {&l.mod, &l.config}) EXPECT_FALSE(AnyCalibrationContent(*list));
  // MODCALIBRATION ends with the receive chain.
  EXPECT_EQ(l.mod.back(), std::make_pair(0x6000D644u, 0x702Du));
  // -1 means that the address is absent, as no 32-bit register value can be negative here. At this
  // level MODCALIBRATION carries no sequencer start of its own.
  EXPECT_EQ(ValueAt(l.mod, 0x6000F160), -1);
  // Tail: the sleep contents follow it.
  EXPECT_EQ((ConfigProgram(l.config).items.back() >> 26) & 63, 3u);

  const size_t n = l.mod.size() + l.stop.size() + l.config.size() + l.start.size();
  // One leading write holds the pair count n, then each pair takes two writes, its address and its
  // value. Pair i has its address at 0x60008008 + 8 * i, so the fifth pair (i = 4) sits at list
  // index 9 and goes to 0x60008028.
  ASSERT_EQ(l.aon.size(), 2 * n + 1);
  EXPECT_EQ(l.aon[0], std::make_pair(0x60008000u, static_cast<uint32_t>(n)));
  EXPECT_EQ(Items(l.aon.begin() + 1, l.aon.begin() + 5), Parse("60008008:6000C03C 6000800C:F04 60008010:6000C044 60008014:3F"));
  EXPECT_EQ(Items(l.aon.begin() + 9, l.aon.begin() + 11), Parse("60008028:FFFFFD 6000802C:3E8"));
  // Every copied pair in list order.
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (const Items* list : {&l.mod, &l.stop, &l.config, &l.start}) all.insert(all.end(), list->begin(), list->end());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t a = all[i].first;
    // Entries with 0xFFFF in the upper half of the address are stored with their top byte cleared,
    // so FFFFFFFD becomes 00FFFFFD; real register addresses are copied unchanged.
    EXPECT_EQ(l.aon[1 + 2 * i], std::make_pair(0x60008008u + 8 * static_cast<uint32_t>(i), (a >> 16) == 0xFFFF ? a & 0xFFFFFF : a));
    EXPECT_EQ(l.aon[2 + 2 * i].second, all[i].second);
  }
  bool logged = false;
  for (auto& [level, text] : log.Lines()) logged = logged || (level == 2 && text == "Write Aon Ram Register Start!\r\n");
  EXPECT_TRUE(logged);
}

// Refers into the record itself, so assignments change the record and the reference must not
// outlive it.
tagRADAR_WAVE_INFO& W(tagRADARPARAMETER* p, int w) { return p->MULTI_WAVE_INFO.WaveInfo[w]; }

TEST(QuartzCRegisters, EdgeCases) {
  // WaveCount 4 is generated as 3, 0 as 1.
  for (auto [count, used] : {std::pair{4, 3}, std::pair{0, 1}}) {
    auto p = QuartzCRecord();
    p->MULTI_WAVE_INFO.WaveCount = count;
    // The generator copies the record when it is built, so every field has to be set before this
    // line. Its clamping shows in Param() and leaves the caller's WaveCount as it was.
    CQuartzCRegisterGenerator gen(p.get());
    EXPECT_EQ(gen.Param().MULTI_WAVE_INFO.WaveCount, used);
    Lists l = Generate(p.get());
    // Bits 4 and 5 hold the wave count minus one: 0x540 from the default record gives 0 for one
    // wave, 0x553 gives 1 for two.
    EXPECT_EQ(ValueAt(l.config, 0x60001220) >> 4 & 3, used - 1);
  }

  // CW: flat ramps with step mode 0.
  {
    auto p = QuartzCRecord();
    p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_CW;
    Program prog = ConfigProgram(Generate(p.get()).config);
    for (const auto& w : prog.contents) EXPECT_EQ((w[1] >> 28) & 3, 0u);
  }

  // Level 3, one wave with room: the tail shortens and sleeps; two waves:
  // the level falls to 2 with no reduction.
  for (int waves : {1, 2}) {
    auto p = QuartzCRecord();
    p->CHIPCONFIGINFO.LowPowerLevel = 3;
    p->MULTI_WAVE_INFO.WaveCount = waves;
    W(p.get(), 0).FrameNOPTimeUS = W(p.get(), 1).FrameNOPTimeUS = 10000;
    double rate = 0, link = 0;
    VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p.get(), 0, 0, &rate, &link);
    CQuartzCRegisterGenerator gen(p.get());
    Lists l = Generate(p.get());
    if (waves == 1) {
      EXPECT_EQ(gen.Param().CHIPCONFIGINFO.LowPowerLevel, 3);
      EXPECT_EQ(ValueAt(l.config, 0x60000600), 0x00090086);
      // Same rule as at level 4: what remains of the 10000 us tail after the link transfer and
      // 2000 us awake, divided by 8 and rounded.
      EXPECT_EQ(ValueAt(l.config, 0x60000608), std::llround((10000 - link - 2000) / 8));
      EXPECT_EQ(ValueAt(l.config, 0x60000840), 0xFFFF0033);
      EXPECT_EQ((ConfigProgram(l.config).items.back() >> 26) & 63, 3u);
    } else {
      EXPECT_EQ(gen.Param().CHIPCONFIGINFO.LowPowerLevel, 2);
      // After the fall to level 2 nothing sleeps, so both tails must keep their full 10000 us and
      // the sleep register must be 0.
      EXPECT_EQ(gen.NopReductionUS(), 0);
      EXPECT_EQ(gen.Param().MULTI_WAVE_INFO.WaveInfo[1].FrameNOPTimeUS, 10000);
      EXPECT_EQ(gen.Param().MULTI_WAVE_INFO.WaveInfo[0].FrameNOPTimeUS, 10000);
      EXPECT_EQ(ValueAt(l.config, 0x60000608), 0);
    }
  }

  // A chip with address 0 keeps empty lists.
  {
    auto p = QuartzCRecord();
    p->CHIPCONFIGINFO.ChipCount = 2;
    p->CHIPCONFIGINFO.ChipAddr[1] = 0;
    Lists l = Generate(p.get(), 1);
    EXPECT_TRUE(l.mod.empty() && l.stop.empty() && l.config.empty() && l.start.empty() && l.aon.empty());
  }

  // Mode 2, two chips on TX0: chip 0 gets two groups, the first with TX0 and
  // TxFlags 3, the second with mask 2 at level 0.
  {
    auto p = QuartzCRecord();
    p->CHIPCONFIGINFO.ChipCount = 2;
    p->CHIPCONFIGINFO.TxChannelBit[0] = p->CHIPCONFIGINFO.TxChannelBit[1] = 1;
    p->MULTI_WAVE_INFO.WaveCombineMode = 2;
    Program prog = ConfigProgram(Generate(p.get(), 0).config);
    ASSERT_EQ(prog.items.size(), 7u);  // chirp calibration, then head, loop, tail twice
    // Frame heads: TX bits 120/121 off-flags: group 1 both on (level 0), group 2 TX0 off.
    std::vector<uint32_t> heads;
    // Bit 31 of word 1 picks out the frame heads. Word 3 starts at bit 96 of a content, so flags
    // 120 and 121 are its bits 24 and 25; a set flag switches the transmitter off, which makes 1
    // mean TX0 off and TX1 on.
    for (const auto& w : prog.contents)
      if (w[1] >> 31) heads.push_back((w[3] >> 24) & 3);
    EXPECT_EQ(heads, (std::vector<uint32_t>{0u, 1u}));
  }

  // The chirp gain codes follow the wave's TX power, the RF-gain block the chip's.
  {
    auto p = QuartzCRecord();
    p->CHIPCONFIGINFO.TxPOutdBm[0][0] = p->CHIPCONFIGINFO.TxPOutdBm[0][1] = 12.0;
    W(p.get(), 0).TxPOutdBm[0][0] = W(p.get(), 0).TxPOutdBm[0][1] = 5.0;
    Lists l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.mod, 0x6000E050), 0x127);
    Program prog = ConfigProgram(l.config);
    // Content 4 is the frame head, right after the four calibration contents. Both transmitters
    // run at the wave's 5 dBm and share the code 0x1E; raising TX0 alone to 12 dBm must then
    // change the low six bits.
    EXPECT_EQ(prog.contents[4][4], 0x1E1Eu);
    W(p.get(), 0).TxPOutdBm[0][0] = 12.0;
    prog = ConfigProgram(Generate(p.get()).config);
    EXPECT_NE(prog.contents[4][4] & 0x3F, 0x1Eu);
  }
}

TEST(QuartzCRegisters, OversizedProgramsAreCutWithOneLine) {
  // Four chips with two TX each and three waves in mode 0: 24 chirps.
  auto p = QuartzCRecord();
  p->CHIPCONFIGINFO.ChipCount = 4;
  for (int c = 0; c < 4; ++c) p->CHIPCONFIGINFO.TxChannelBit[c] = 3;
  p->MULTI_WAVE_INFO.WaveCount = 3;
  W(p.get(), 1).IdleFreq = 24e9;
  W(p.get(), 2).IdleFreq = 24.5e9;
  regtest::LogCapture log;
  Lists l = Generate(p.get(), 0);
  EXPECT_EQ(log.Count(3), 4);  // one line per chip
  Program prog = ConfigProgram(l.config);
  EXPECT_EQ(prog.contents.size(), 64u);
  for (size_t i = 0; i < prog.items.size(); ++i) {
    // Cutting must also keep the items consistent: none may refer to a content beyond the 64 that
    // exist, or the sequencer would be pointed at entries that were never written.
    const uint32_t first = (prog.items[i] >> 20) & 63, count = prog.items[i] >> 26;
    EXPECT_LE(first + count, 64u);
  }
  EXPECT_EQ(prog.end + 1, l.config.size());
}

TEST(QuartzCRegisters, OutOfRangeRecordsGiveDefinedLists) {
  auto p = QuartzCRecord();
  p->CHIPCONFIGINFO.ChipCount = 9;
  p->MULTI_WAVE_INFO.WaveCount = 9;
  p->CHIPCONFIGINFO.SPIClockMHz[0] = 0;
  p->CHIPCONFIGINFO.LVDSClockMHz[0] = 0;
  W(p.get(), 0).RawSampleRate = 0;
  W(p.get(), 0)._1DFFTCalcSize = 16;
  p->MULTI_WAVE_INFO.WaveCombineMode = 9;
  // ChipCount 9 also passes through the clamp in the update, which keeps the chip loop within the
  // lists that the record has.
  Lists l = Generate(p.get());
  EXPECT_EQ(ValueAt(l.config, 0x60001108), 0x31F3FF);
  EXPECT_EQ(ValueAt(l.config, 0x60005060), 60);
  EXPECT_EQ(ValueAt(l.config, 0x60005094), 0xFFC00010);
  // 0 and not the initial -1, so the value was written although the sample rate of 0 leaves no
  // ramp to report.
  EXPECT_EQ(l.idle, 0);
  EXPECT_EQ(ConfigProgram(l.config).contents.size(), 0u);
}

}  // namespace
