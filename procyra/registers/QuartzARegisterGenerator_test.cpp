/*
 * Checks the generated register lists word by word, from the chirp sequencer alone up to whole
 * lists for Quartz A and Onyx IV. Most tests start from an initialised 76 to 77 GHz record, change
 * a few fields, run the full register update and compare the lists of one chip with literal
 * values. A few drive the sequencer or a generator class directly to reach return values and
 * single steps. The start guard word outlives a test, so the one that changes it must put it back.
 */
#include "procyra/registers/QuartzARegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGen.h"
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
using regtest::ReadProgramV1;
using regtest::ValueAt;
using regtest::Words;

// A copy of one chip's lists, so the values remain usable after the record is updated again. The
// frequencies start at -1, which no valid update reports.
struct Lists {
  Items mod, stop, config, start, aon, fpga;
  double idle = -1, top = -1;
};

std::unique_ptr<tagRADARPARAMETER> Record(int chipType, double txdBm, double rxdB) {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = chipType;
  // All four receiver bits are set for both chip types; the Onyx IV generator drops the fourth one
  // itself.
  c.RxChannelBit[0] = 0xF;
  c.TxPOutdBm[0][0] = txdBm;
  c.RxGaindB[0][0] = rxdB;
  p->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq = 76e9;
  p->MULTI_WAVE_INFO.WaveInfo[0].TopFreq = 77e9;
  return p;
}
std::unique_ptr<tagRADARPARAMETER> QuartzARecord() { return Record(RADAR_CHIP_QUARTZ_A, 12.0, 41.0); }
std::unique_ptr<tagRADARPARAMETER> OnyxIVRecord() { return Record(RADAR_CHIP_ONYX_IV, 12.0, 25.5); }

Lists Generate(tagRADARPARAMETER* p, int chip = 0) {
  Lists l;
  // Goes through the public update, so the choice of generator by chip type is covered as well. A
  // record may be updated several times; some tests do so to read chip 0 and then chip 1.
  VRX_Interface_RadarParameter_UpdateRegister(p, &l.idle, &l.top);
  const tagRADAR_REGISTER_INFO& r = p->RegisterInfo;
  l.mod = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, chip));
  l.stop = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip));
  l.config = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip));
  l.start = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip));
  l.aon = ItemsOf(r.GetList(RADAR_REGISTER_SEGMENT_AONRAM, chip));
  l.fpga = ItemsOf(r.GetFPGAList());
  return l;
}

Program ProgramIn(const Items& list) {
  // A chirp program starts with the first write to 0x6000F110. If there is none, an empty program
  // comes back and the size checks of the caller fail.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].first == 0x6000F110) return ReadProgramV1(list, i);
  return Program();
}

TEST(SocPatGenV1, FrameHeadIsOneLongStepAndLoadsInTwoChunks) {
  for (int chip : {0, 1}) {
    auto g = std::make_unique<CSocPatGen_Generator_V1>();
    g->m_chipIndex = chip;
    g->m_chipType = RADAR_CHIP_QUARTZ_A;
    g->m_clockMHz = 100;
    tagSOCPATGEN_GROUP& group = g->m_groups[0];
    group.PreFreqMHz = group.NopFreqMHz = 76000;
    group.PreTimeUS = 10;
    group.Repeat = 1;
    group.ChirpCount = 0;
    tagSOCPATGEN_PROGRAM program;
    program.list = nullptr;
    CPtrListCtrl list;
    program.list = &list;
    program.chunked = 1;
    program.maxContents = 32;
    EXPECT_EQ(g->GeneratePre(&program, group), 1);
    // 10 us at 100 MHz are 1000 clocks, 0x3E8, and 76000 MHz is 0x5F00000. The two chips differ
    // only in bit 30 of the frequency word, 0x15F00000 against 0x55F00000.
    EXPECT_EQ(ItemsOf(&list), Parse(chip == 0 ? "6000F110:1 6000F114:80000000 6000F118:3E8 6000F11C:15F00000 "
                                                "6000F104:1010000 6000F104:0 6000F110:80200000 6000F104:2010000 6000F104:0"
                                              : "6000F110:1 6000F114:80000000 6000F118:3E8 6000F11C:55F00000 "
                                                "6000F104:1010000 6000F104:0 6000F110:80200000 6000F104:2010000 6000F104:0"));
  }
}

TEST(SocPatGenV1, CalibrationProgram) {
  auto g = std::make_unique<CSocPatGen_Generator_V1>();
  g->m_chipType = RADAR_CHIP_QUARTZ_A;
  g->m_clockMHz = 100;
  CPtrListCtrl list;
  EXPECT_EQ(g->GenerateCalibration(75900, 100000, 144000, 200, 100, 240, &list), 1);
  Program p = ReadProgramV1(ItemsOf(&list));
  EXPECT_EQ(p.end, static_cast<size_t>(list.GetCount()));
  ASSERT_EQ(p.contents.size(), 4u);
  // The hold: 100000 us at 100 MHz are 10000000 clocks, 0x989680, at the start word for 75900 MHz.
  EXPECT_EQ(p.contents[0], Words(1, 0, 0x989680, 0x15EE0000, 0x80010002));
  // The sweep: 240 steps of 60000 clocks make 144000 us. A step of 0x4000 is 12.5 MHz.
  EXPECT_EQ(p.contents[1], Words(0xF0, 0x4000, 0xEA60, 0x15EE0000, 0x80090003));
  // The return starts at 0x629C000, which is 239 steps above the start, as the last step is held
  // and not passed. It falls in 20000 steps of -195 (0x0FFFFF3D in 28 bits): 3915776 / 20000 =
  // 195.79, cut down so that it cannot undershoot.
  EXPECT_EQ(p.contents[2], Words(0x4E20, 0x0FFFFF3D, 1, 0x1629C000, 0x80110002));
  EXPECT_EQ(p.contents[3], Words(1, 0, 0x2710, 0x15EE0000, 0x80190002));
  // The upper half of an item is its repeat count, bits 10 to 14 the first content and bits 5 to 9
  // the number of contents. Here contents 0 to 2 run once, then content 3.
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x00010061, 0x00010C21}));

  // Without a return the park takes slot 2.
  list.DeleteAll();
  g->GenerateCalibration(75900, 100000, 144000, 0, 100, 240, &list);
  p = ReadProgramV1(ItemsOf(&list));
  ASSERT_EQ(p.contents.size(), 3u);
  EXPECT_EQ(p.contents[2][4], 0x80190002u);
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x00010041, 0x00010821}));
}

TEST(SocPatGenV1, RampsNeverPassTheirStopAndUnusedSegmentsTakeNoNumber) {
  auto g = std::make_unique<CSocPatGen_Generator_V1>();
  g->m_chipType = RADAR_CHIP_QUARTZ_A;
  g->m_clockMHz = 100;
  tagSOCPATGEN_GROUP& group = g->m_groups[0];
  group.PreFreqMHz = group.NopFreqMHz = 76000;
  group.PreTimeUS = 20;
  group.NopTimeUS = 76;
  group.Repeat = 32;
  tagSOCPATGEN_CHIRP& chirp = group.Chirps[0];
  chirp.IdleFreqMHz = 76000;
  chirp.TopFreqMHz = 77000;
  chirp.StartTimeUS = 20;
  chirp.UpTimeUS = 420;
  // No down ramp, so the chirp consists of three segments instead of four.
  chirp.DownTimeUS = 0;
  chirp.StopTimeUS = 407;
  chirp.StepWidth = 1;
  group.ChirpCount = 1;
  g->m_groupCount = 1;
  CPtrListCtrl list;
  double idle = 0, top = 0;
  EXPECT_EQ(g->Generate(&idle, &top, &list), 1);
  Program p = ReadProgramV1(ItemsOf(&list));
  // Calibration: 30 us, up, 30 us; head; start, up, stop; tail.
  ASSERT_EQ(p.contents.size(), 3u + 1u + 3u + 1u);
  // The up ramp is followed directly by the stop segment: no content with 0x8010, the down ramp's
  // mark in the full chirp, lies between them.
  EXPECT_EQ(p.contents[5][4] >> 16, 0x8008u);
  EXPECT_EQ(p.contents[6][4] >> 16, 0x8018u);
  // The step width is cut to a whole number, so the ramp may end below 77000 MHz but not above it.
  EXPECT_LE(top, 77000.0);
  EXPECT_EQ(idle, 76000.0);
  EXPECT_EQ(p.contents[5][3] & 0x0FFFFFFF, 99614720u);  // 76000 MHz exactly
}

TEST(QuartzARegisters, InitRecordLists) {
  auto p = QuartzARecord();
  Lists l = Generate(p.get());
  // 3 leading writes, the sequencer block of 22, a program of 42 and 3 closing writes.
  ASSERT_EQ(l.mod.size(), 70u);
  EXPECT_EQ(l.mod.front(), std::make_pair(0x6000EC00u, 1u));
  EXPECT_EQ(ValueAt(l.mod, 0x6000F050), 0x5EE0000);
  // The delay 0x47D9C is 294300 us, the sum of the calibration times plus 50000.
  EXPECT_EQ(Items(l.mod.end() - 3, l.mod.end()), Parse("6000F160:2E9AE 6000F100:101 FFFFFFFD:47D9C"));
  ASSERT_EQ(l.stop.size(), 24u);
  EXPECT_EQ(Items(l.stop.end() - 2, l.stop.end()), Parse("60000034:100 60000034:0"));
  EXPECT_EQ(ValueAt(l.stop, 0x6000F044), 0xA011);
  EXPECT_EQ(ValueAt(l.stop, 0x6000F050), 0x5EE0000);
  // The default data type writes no sample window, so the SPI link comes first. 0x23 is the
  // divider 36 less one.
  EXPECT_EQ(Items(l.config.begin(), l.config.begin() + 3), Parse("60000018:20031 60000018:20023 60000018:1030023"));
  Program prog = ProgramIn(l.config);
  // Contents 0 to 3 once, the frame head (4) once, the chirp (5 to 8) 32 times, the tail (9) once.
  EXPECT_EQ(prog.items, (std::vector<uint32_t>{0x00010081, 0x00011022, 0x00201483, 0x00012421}));
  ASSERT_EQ(prog.contents.size(), 10u);
  // The up ramp: 42000 steps of 31. 1000 MHz are 1310720 units, and 1310720 / 42000 = 31.2 is cut
  // to 31.
  EXPECT_EQ(prog.contents[6], Words(0xA410, 0x3000001F, 1, 0x15F00000, 0x80080000));
  // The down ramp starts where the up ramp ended, 0x5F00000 + 41999 x 31 = 0x603DDD1, and falls by
  // 86 per clock.
  EXPECT_EQ(prog.contents[7], Words(0x3A98, 0x1FFFFFAA, 1, 0x1603DDD1, 0x80100000));
  EXPECT_EQ(l.idle, 76000000000.0);
  // The cut step leaves the ramp about 6.7 MHz short of 77 GHz, and the update reports the
  // frequency reached, not the one requested.
  EXPECT_NEAR(l.top, 76993323516.85, 0.01);
  const size_t afterProgram = prog.end;
  EXPECT_EQ(l.config[afterProgram], std::make_pair(0x6000F160u, 0x2E9AEu));
  // Everything after the program and the settle word must be RF gain writes, so an extra or
  // missing item at the end fails the comparison too.
  Items rf(l.config.begin() + static_cast<long>(afterProgram) + 1, l.config.end());
  Items expectRf;
  for (uint32_t k = 0; k < 4; ++k)
    for (auto [a, v] : Parse("6000E244:5 6000E248:13 6000E24C:1016 6000E25C:86")) expectRf.emplace_back(a + 0x200 * k, v);
  for (auto item : Parse("6000EA00:A427 6000EA04:A04 6000EA08:208 6000EA0C:104 6000EA10:108")) expectRf.push_back(item);
  for (uint32_t k = 0; k < 4; ++k)
    for (auto [a, v] : Items{{0x6000EA14 + 12 * k, 0x130}, {0x6000EA18 + 12 * k, 0x752}, {0x6000EA1C + 12 * k, 0x123},
                             {0x6000E254 + 0x200 * k, 0xD490}})
      expectRf.emplace_back(a, v);
  expectRf.emplace_back(0x6000EA44, 0x14E);
  EXPECT_EQ(rf, expectRf);
  EXPECT_EQ(l.start, Parse("6000F100:101"));
  EXPECT_TRUE(l.fpga.empty());
  EXPECT_TRUE(l.aon.empty());
}

TEST(QuartzARegisters, DevelopmentBoardsGetTheStartGuardAndTheFpgaSwitch) {
  // Source 1 stands for the ordinary case; 3 and 4 are the development boards.
  for (int source : {1, 3, 4}) {
    for (int chipType : {RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV}) {
      auto p = chipType == RADAR_CHIP_QUARTZ_A ? QuartzARecord() : OnyxIVRecord();
      p->CHIPCONFIGINFO.SourceType = source;
      Lists l = Generate(p.get());
      const bool board = source != 1;
      const std::pair<uint32_t, uint32_t> guard{0x60000030u, RegGen_GetStartGuardWord()};
      // The guard must be the last item on a board and absent elsewhere, with the sequencer start
      // directly before it or itself last.
      EXPECT_EQ(l.start.back() == guard, board) << source << "/" << chipType;
      EXPECT_EQ(l.start[l.start.size() - (board ? 2 : 1)], std::make_pair(0x6000F100u, 0x101u));
      // Quartz A: the board switch; Onyx IV on dsp_spi: the same single item.
      EXPECT_EQ(l.fpga, board ? Parse("6000A008:1") : Items());
    }
  }
  CPtrListCtrl list;
  // An item left over from earlier use must be gone after the call.
  RegGen_Add(&list, 1, 2);
  GenerateFPGARegister_Quartz(&list);
  EXPECT_EQ(ItemsOf(&list), Parse("6000A008:1"));
  GenerateFPGARegister_Quartz(nullptr);

  RegGen_SetStartGuardWord(0x12345678);
  auto p = QuartzARecord();
  p->CHIPCONFIGINFO.SourceType = 3;
  EXPECT_EQ(Generate(p.get()).start.back(), std::make_pair(0x60000030u, 0x12345678u));
  // The word is process-wide, so without this line later tests would see 0x12345678.
  RegGen_SetStartGuardWord(REGGEN_DEFAULT_START_GUARD_WORD);
}

tagRADAR_WAVE_INFO& W(tagRADARPARAMETER* p, int w) { return p->MULTI_WAVE_INFO.WaveInfo[w]; }

TEST(QuartzARegisters, EdgeCases) {
  auto p = QuartzARecord();
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_FFT;
  W(p.get(), 0).RawSampleRate = 2;
  W(p.get(), 0).RawSampleOffset = 10;
  W(p.get(), 0).RawSampleSize = 256;
  // 10 / 2 = 5 is the offset, and 5 + 256 = 261 = 0x105 the end of the window.
  EXPECT_EQ(ValueAt(Generate(p.get()).config, 0x60005004), 0x00050105);

  p = QuartzARecord();
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
  W(p.get(), 0).RawSampleRate = 1;
  Lists l = Generate(p.get());
  // At rate 1 the raw branch writes one sample less than the 256 of the record.
  EXPECT_EQ(ValueAt(l.config, 0x60005024), 255);
  EXPECT_EQ(ValueAt(l.config, 0x6000502C), 0x12);

  p = QuartzARecord();
  p->CHIPCONFIGINFO.SPIClockMHz[0] = 50;
  Lists spi = Generate(p.get());
  // 600 / 50 = 12 lies below Quartz A's lower limit of 20, so 20 - 1 = 0x13 is written.
  EXPECT_EQ(Items(spi.config.begin(), spi.config.begin() + 3), Parse("60000018:20031 60000018:20013 60000018:1030013"));

  // Two chips: roles, chip 1's TX codes without bit 8, its tail 1 us shorter.
  p = QuartzARecord();
  p->CHIPCONFIGINFO.ChipCount = 2;
  p->CHIPCONFIGINFO.LowPowerLevel = 0;
  p->CHIPCONFIGINFO.TxPOutdBm[1][0] = 12.0;
  Lists c0 = Generate(p.get(), 0), c1 = Generate(p.get(), 1);
  EXPECT_EQ(ValueAt(c0.config, 0x6000EA00), 0xCC24);
  EXPECT_EQ(ValueAt(c1.config, 0x6000EA00), 0xC227);
  // 0x104 and 0x108 on chip 0 lose only bit 8, so the power setting itself stays.
  EXPECT_EQ(ValueAt(c1.config, 0x6000EA0C), 0x4);
  EXPECT_EQ(ValueAt(c1.config, 0x6000EA10), 0x8);
  // 76 us and 75 us at 100 MHz.
  EXPECT_EQ(ProgramIn(c0.config).contents.back()[2], 7600u);
  EXPECT_EQ(ProgramIn(c1.config).contents.back()[2], 7500u);
  CQuartzARegisterGenerator gen(p.get());
  // Full power with two chips is raised to level 1 in the generator's own copy.
  EXPECT_EQ(gen.Param().CHIPCONFIGINFO.LowPowerLevel, 1);

  // Mode 3, three waves, 64 chirps: three groups, each repeated 21 times.
  p = QuartzARecord();
  p->MULTI_WAVE_INFO.WaveCount = 3;
  p->MULTI_WAVE_INFO.WaveCombineMode = 3;
  for (int w = 1; w < 3; ++w) W(p.get(), w).IdleFreq = 76e9 + w * 1e8, W(p.get(), w).TopFreq = 77e9;
  W(p.get(), 0).ChirpsPerFrame = 64;
  Program prog = ProgramIn(Generate(p.get()).config);
  std::vector<uint32_t> repeats;
  // Items that run once, such as head and tail, have 1 in the upper half and are skipped, which
  // leaves the three chirp groups.
  for (uint32_t item : prog.items)
    if ((item >> 16) != 1) repeats.push_back(item >> 16);
  EXPECT_EQ(repeats, (std::vector<uint32_t>{21, 21, 21}));

  // 2dfft: CHIPCONFIG starts with the SPI link.
  p = QuartzARecord();
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT;
  EXPECT_EQ(Generate(p.get()).config.front(), std::make_pair(0x60000018u, 0x20031u));
}

TEST(QuartzARegisters, FourDifferentWavesOverflowTheSequencer) {
  auto p = QuartzARecord();
  p->MULTI_WAVE_INFO.WaveCount = 4;
  p->MULTI_WAVE_INFO.WaveCombineMode = 0;
  // Different idle frequencies keep the chirps distinct, so the four cannot share contents.
  for (int w = 0; w < 4; ++w) W(p.get(), w).IdleFreq = 76e9 + w * 1e8, W(p.get(), w).TopFreq = 77e9;
  regtest::LogCapture log;
  Lists l = Generate(p.get());
  // The overflow is logged once for the whole update, not once per content dropped.
  EXPECT_EQ(log.Count(3), 1);
  Program prog = ProgramIn(l.config);
  EXPECT_EQ(prog.contents.size(), 32u);  // of 34
  for (uint32_t n = 0; n < 32; ++n) EXPECT_EQ(prog.contentNumbers[n], n);
  // The chirp loop (32 contents) does not fit its 5-bit count: not written.
  for (uint32_t item : prog.items) EXPECT_LE(((item >> 10) & 31) + ((item >> 5) & 31), 32u);
  EXPECT_EQ(prog.items.size(), 1u);  // only the frame head
  CPtrListCtrl list;
  auto gen = std::make_unique<CQuartzARegisterGenerator>(p.get());
  // The update only logs the overflow; a direct call also shows it through the result 0. The null
  // frequency pointers must be accepted.
  EXPECT_EQ(gen->GenerateChirpProgram(0, &list, nullptr, nullptr), 0);
}

TEST(OnyxIVRegisters, InitRecordLists) {
  auto p = OnyxIVRecord();
  Lists l = Generate(p.get());
  // The same 42-item program and 3 closing writes as on Quartz A, but with 8 leading writes before
  // the block of 22.
  ASSERT_EQ(l.mod.size(), 75u);
  EXPECT_EQ(l.mod.front(), std::make_pair(0x6000E060u, 0xEE48u));
  EXPECT_EQ(ValueAt(l.mod, 0x6000F050), 0x1F8C000);
  // 0x31DA8 is 204200 us, shorter than on Quartz A because of the 10000 us hold.
  EXPECT_EQ(l.mod.back(), std::make_pair(0xFFFFFFFDu, 0x31DA8u));
  EXPECT_EQ(ValueAt(l.stop, 0x6000F008), 0x8080);
  EXPECT_EQ(ValueAt(l.stop, 0x6000F050), 0x1F8C000);
  EXPECT_EQ(Items(l.config.begin(), l.config.begin() + 9),
            Parse("60005030:0 60005008:100000F 60005004:4 60005014:10 6000501C:0 60005020:0 60000018:20031 "
                  "60000018:20023 60000018:1030023"));
  Program prog = ProgramIn(l.config);
  // The settle word directly follows the program and closes the list, as the RF writes belong to
  // the start list on this chip.
  EXPECT_EQ(prog.end + 1, l.config.size());
  EXPECT_EQ(l.config.back(), std::make_pair(0x6000F160u, 0x2E9AEu));
  // A third of 76 GHz is not a whole number of units; cutting the fraction and multiplying by
  // three loses about 1526 Hz.
  EXPECT_NEAR(l.idle, 75999998474.12, 0.01);
  // The up step is 436906.67 / 42000 = 10.4, cut to 10, which ends the ramp about 39 MHz below 77
  // GHz.
  EXPECT_NEAR(l.top, 76961279296.88, 0.01);
  Items start;
  for (uint32_t k = 0; k < 3; ++k)
    for (auto [a, v] : Parse("6000D138:0 6000D144:D 6000D148:13 6000D14C:E06 6000D154:4781 6000D15C:86"))
      start.emplace_back(a + 0x100 * k, v);
  for (auto item : Parse("6000E06C:1 6000E04C:FEAE 6000E078:A 6000D254:4781 6000D25C:8A 6000E004:544F 6000E008:5351 "
                         "6000E00C:531 6000E010:1111 6000E014:7163 6000E018:1A6 6000E028:20 6000E03C:20 6000E050:20"))
    start.push_back(item);
  for (uint32_t k = 0; k < 3; ++k)
    for (auto [a, v] : Parse("6000E01C:F13 6000E020:A411 6000E024:145 6000E028:520 6000E02C:1A3"))
      start.emplace_back(a + 20 * k, v);
  for (auto item : Parse("60000888:C 60000714:1 6000F100:101")) start.push_back(item);
  EXPECT_EQ(l.start, start);

  p->CHIPCONFIGINFO.ChipCount = 2;
  Lists c1 = Generate(p.get(), 1);
  // Chip 1 does not transmit: all five codes lose their enable bits (0x544F becomes 0x5441) and
  // the word between them turns from 0x1111 into 0x1100.
  EXPECT_GE(Find(c1.start, Parse("6000E004:5441 6000E008:5350 6000E00C:530 6000E010:1100 6000E014:7063 6000E018:A6")), 0);
}

TEST(OnyxIVRegisters, EdgeCasesAndTheFpgaList) {
  auto p = OnyxIVRecord();
  p->CHIPCONFIGINFO.SPIClockMHz[0] = 50;
  // The limit is 12 here, so 50 MHz is reached exactly and 0xB is written.
  EXPECT_GE(Find(Generate(p.get()).config, Parse("60000018:20031 60000018:2000B 60000018:103000B")), 0);

  p = OnyxIVRecord();
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RDM;
  Lists l = Generate(p.get());
  EXPECT_EQ(ValueAt(l.config, 0x60005030), 2);
  // 32 columns from 0: the last one, 31, in the upper half. The row range below has the same form.
  EXPECT_EQ(ValueAt(l.config, 0x60005010), 0x1F0000);
  EXPECT_EQ(ValueAt(l.config, 0x60005024), 0x1F0000);
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
  l = Generate(p.get());
  // ValueAt gives -1 for an address that is not in the list, so neither range may be written for
  // this data type.
  EXPECT_EQ(ValueAt(l.config, 0x60005010), -1);
  EXPECT_EQ(ValueAt(l.config, 0x60005024), -1);

  struct Case {
    int source, output, rxBits, offset, rate;
    const char* fpga;
  };
  // The receiver masks 3, 4 and 8 select 1, 3 and 4 in bits 8 and up of 0x60006020. Offset 10 at
  // rate 4 gives 2, as the division drops the rest.
  const Case cases[] = {
      {4, 1, 3, 10, 4, "60006000:2 60006004:100 60006008:4 6000600C:0 60006020:110 6000A008:0"},
      {3, 1, 4, 60, 4, "60006000:F 60006004:100 60006008:4 6000600C:0 60006020:310 6000A008:0"},
      {3, 1, 8, 60, 4, "60006000:F 60006004:100 60006008:4 6000600C:0 60006020:410 6000A008:0"},
      {4, 2, 3, 60, 4, "6000A008:1"},
      {1, 1, 3, 60, 4, ""},
      // A rate of 0 in the caller's record counts as 1.
      {3, 1, 1, 60, 0, "60006000:3C 60006004:100 60006008:0 6000600C:0 60006020:110 6000A008:0"},
  };
  for (const Case& c : cases) {
    p = OnyxIVRecord();
    p->CHIPCONFIGINFO.SourceType = c.source;
    p->CHIPCONFIGINFO.DspOutputType = c.output;
    p->CHIPCONFIGINFO.RxChannelBit[0] = c.rxBits;
    W(p.get(), 0).RawSampleOffset = c.offset;
    W(p.get(), 0).RawSampleRate = c.rate;
    EXPECT_EQ(Generate(p.get()).fpga, Parse(c.fpga)) << c.fpga;
  }
}

TEST(QuartzARegisters, OutOfRangeRecordsGiveDefinedLists) {
  for (int chipType : {RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV}) {
    auto p = chipType == RADAR_CHIP_QUARTZ_A ? QuartzARecord() : OnyxIVRecord();
    // No waves, too many chips, no SPI clock and a sample rate of 0: used unclamped, these would
    // divide by zero or index past an array.
    p->MULTI_WAVE_INFO.WaveCount = 0;
    p->CHIPCONFIGINFO.ChipCount = 9;
    p->CHIPCONFIGINFO.SPIClockMHz[0] = 0;
    p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    p->CHIPCONFIGINFO.SourceType = 3;
    W(p.get(), 0).RawSampleRate = 0;
    Lists l = Generate(p.get());
    // A clock of 0 falls back to the chip's lowest divider.
    const uint32_t lo = chipType == RADAR_CHIP_QUARTZ_A ? 20 : 12;
    EXPECT_GE(Find(l.config, Items{{0x60000018, 0x20031}, {0x60000018, 0x20000 + lo - 1}}), 0) << chipType;
    // The wave count of 0 counts as 1, so there is still a program to find.
    EXPECT_GT(ProgramIn(l.config).contents.size(), 0u);
    EXPECT_FALSE(std::isnan(l.top));
  }
}

}  // namespace
