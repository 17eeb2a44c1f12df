#include "procyra/parameter/RadarEnums.h"
#include "procyra/registers/SocPatGen.h"
#include "procyra/registers/SocPatGenTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using regtest::Items;
using regtest::ItemsOf;
using regtest::Program;
using regtest::ReadProgram;
using regtest::Words;

template <class Gen>
std::unique_ptr<Gen> MakeGenerator(int chipType, int chip = 0) {
  auto g = std::make_unique<Gen>();
  g->m_chipIndex = chip;
  g->m_chipType = chipType;
  g->m_clockMHz = 100;
  g->m_stepMHz = 100.0 / 131072.0;
  g->m_groupCount = 0;
  return g;
}

// The chirp of the default wave: 23.5 to 27.5 GHz, 20/420/150/407 us, sawtooth.
tagSOCPATGEN_CHIRP DefaultChirp(int lowPower = 1) {
  tagSOCPATGEN_CHIRP c;
  c.IdleFreqMHz = 23500;
  c.TopFreqMHz = 27500;
  c.StartTimeUS = 20;
  c.UpTimeUS = 420;
  c.DownTimeUS = 150;
  c.StopTimeUS = 407;
  c.StepWidth = 1;
  c.Sawtooth = 1;
  c.LowPowerLevel = lowPower;
  c.TxMask = 3;
  c.TxPhaseMask[0] = c.TxPhaseMask[1] = 3;
  c.RfPhaseMask = 3;
  c.TxGainIndex[0] = c.TxGainIndex[1] = 30;
  return c;
}

tagSOCPATGEN_GROUP DefaultGroup(int lowPower = 1) {
  tagSOCPATGEN_GROUP g;
  g.Repeat = 32;
  g.PreFreqMHz = g.NopFreqMHz = 23500;
  g.PreTimeUS = 20;
  g.NopTimeUS = 76;
  g.LowPowerLevel = lowPower;
  g.TxFlags = 3;
  return g;
}

TEST(SocPatGenV3, CalibrationProgram) {
  auto g = MakeGenerator<CSocPatGen_Generator_V3>(RADAR_CHIP_QUARTZ_C);
  CPtrListCtrl list;
  EXPECT_EQ(g->GenerateCalibration(23400, 10000, 72000, 200, 100, 120, &list), 1);
  Program p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.end, static_cast<size_t>(list.GetCount()));
  ASSERT_EQ(p.contents.size(), 4u);
  EXPECT_EQ(p.contents[0], Words(0x000F4240, 0, 0x01D40000, 0x80000001, 0));
  EXPECT_EQ(p.contents[1], Words(0x78, 0x4000, 0x01D40000, 0xC000EA60, 0));
  EXPECT_EQ(p.contents[2], Words(0x78, 0x0FFFC000, 0x01F1C000, 0x8000EA60, 0));
  EXPECT_EQ(p.contents[3], Words(0x2710, 0, 0x01D40000, 0x80000001, 0));
  EXPECT_EQ(p.contentNumbers, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x0C008001, 0x04308001}));
  EXPECT_EQ(p.itemNumbers, (std::vector<uint32_t>{0, 1}));
}

TEST(SocPatGenV2, CalibrationProgram) {
  auto g = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
  CPtrListCtrl list;
  EXPECT_EQ(g->GenerateCalibration(23400, 10000, 72000, 200, 100, 120, &list), 1);
  Program p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.end, static_cast<size_t>(list.GetCount()));
  ASSERT_EQ(p.contents.size(), 4u);
  EXPECT_EQ(p.contents[0], Words(0x000F4240, 0, 0x01D40000, 1, 0x40002));
  EXPECT_EQ(p.contents[1], Words(0x78, 0x4000, 0x01D40000, 0xEA60, 0x40003));
  EXPECT_EQ(p.contents[2], Words(0x4E20, 0x0FFFFF9F, 0x01F1C000, 1, 0x40002));
  EXPECT_EQ(p.contents[3], Words(0x2710, 0, 0x01D40000, 1, 0x40002));
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x00010061, 0x00010C21}));
}

TEST(SocPatGenV3, OneGroupWithAndWithoutChirpCalibration) {
  auto g = MakeGenerator<CSocPatGen_Generator_V3>(RADAR_CHIP_QUARTZ_C);
  g->m_groups[0] = DefaultGroup();
  g->m_groups[0].Chirps[0] = DefaultChirp();
  g->m_groups[0].ChirpCount = 1;
  g->m_groupCount = 1;

  CPtrListCtrl list;
  double idle = 0, top = 0;
  EXPECT_EQ(g->Generate(1, &idle, &top, &list), 1);
  Program p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.end, static_cast<size_t>(list.GetCount()));
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x10008001, 0x04410001, 0x10518020, 0x04908001}));
  ASSERT_EQ(p.contents.size(), 10u);
  // Calibration: 100 us, up, down, 100 us, all marked, transmitters on.
  EXPECT_EQ(p.contents[0], Words(10000, 0, 0x01D60000, 0x80000001, 0));
  EXPECT_EQ(p.contents[3][0], 10000u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.contents[i][3] >> 31, 1u) << i;
  const auto frameHead = Words(0x7D0, 0x80000000, 0x01D60000, 0x03020001, 0x1E1E);
  const auto downRamp = Words(0x3A98, 0x1FFFFEA2, 0x02261B53, 0x03120001, 0x1E1E);
  EXPECT_EQ(p.contents[4], frameHead);
  EXPECT_EQ(p.contents[7], downRamp);
  EXPECT_EQ(g->m_groups[0].Chirps[0].CalibrationSpanUS, 420 + 200 + 150);
  EXPECT_NEAR(idle * 1e6, 23500171661.38, 0.01);
  EXPECT_NEAR(top * 1e6, 27505336761.47, 0.01);

  list.DeleteAll();
  EXPECT_EQ(g->Generate(0, nullptr, nullptr, &list), 1);
  p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x04008001, 0x10110020, 0x04500001}));
  ASSERT_EQ(p.contents.size(), 6u);
  EXPECT_EQ(p.contents[0], frameHead);
  EXPECT_EQ(p.contents[3], downRamp);
}

// Reads a bit of a content by its number in the 160-bit image.
uint32_t Bit(const std::array<uint32_t, 5>& w, int bit) { return (w[bit / 32] >> (bit % 32)) & 1u; }

TEST(SocPatGen, EdgeCasesOfBothVersions) {
  // A chirp without down ramp: start, up, stop; chirp head on the start,
  // or on the up ramp when the start is 0.
  for (double startUS : {20.0, 0.0}) {
    auto g3 = MakeGenerator<CSocPatGen_Generator_V3>(RADAR_CHIP_QUARTZ_C);
    auto g2 = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
    for (int v = 0; v < 2; ++v) {
      tagSOCPATGEN_GROUP& group = v == 0 ? g3->m_groups[0] : g2->m_groups[0];
      group = DefaultGroup(0);
      group.Chirps[0] = DefaultChirp(0);
      group.Chirps[0].DownTimeUS = 0;
      group.Chirps[0].StartTimeUS = startUS;
      group.ChirpCount = 1;
    }
    g3->m_groupCount = g2->m_groupCount = 1;
    CPtrListCtrl l3, l2;
    g3->Generate(0, nullptr, nullptr, &l3);
    g2->Generate(0, nullptr, nullptr, &l2);
    Program p3 = ReadProgram(ItemsOf(&l3)), p2 = ReadProgram(ItemsOf(&l2));
    const size_t chirpContents = startUS > 0 ? 3 : 2;
    ASSERT_EQ(p3.contents.size(), 2 + chirpContents) << startUS;
    ASSERT_EQ(p2.contents.size(), 2 + chirpContents) << startUS;
    for (const Program* p : {&p3, &p2}) {
      EXPECT_EQ(Bit(p->contents[1], 62), 1u);  // first chirp content
      EXPECT_EQ(Bit(p->contents[2], 62), 0u);
      EXPECT_EQ((p->contents[1][1] >> 28) & 3, startUS > 0 ? 0u : 3u);  // up ramp step mode 3
    }
  }

  // Equal idle and top: flat ramps with step mode 0 and height 0; a stop
  // below the start gives a negative height with bit 59 set.
  {
    auto g = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
    g->m_groups[0] = DefaultGroup(0);
    g->m_groups[0].Chirps[0] = DefaultChirp(0);
    g->m_groups[0].Chirps[0].TopFreqMHz = 23500;
    g->m_groups[0].Chirps[1] = DefaultChirp(0);
    g->m_groups[0].Chirps[1].TopFreqMHz = 23000;
    g->m_groups[0].ChirpCount = 2;
    g->m_groupCount = 1;
    CPtrListCtrl list;
    g->Generate(0, nullptr, nullptr, &list);
    Program p = ReadProgram(ItemsOf(&list));
    ASSERT_EQ(p.contents.size(), 10u);
    EXPECT_EQ(p.contents[2][1], 0u);  // up: height 0, mode 0
    EXPECT_EQ(p.contents[3][1], 0u);  // down
    EXPECT_EQ(Bit(p.contents[6], 59), 1u);  // second chirp's falling "up" ramp
    EXPECT_EQ((p.contents[6][1] >> 28) & 3, 3u);
  }

  // Quartz B word: 24000 MHz and 24000.0001 MHz give 31457280 exactly.
  for (double f : {24000.0, 24000.0001}) {
    CSocPatGen_ContentDescriptor_V2 c(RADAR_CHIP_QUARTZ_B);
    double start = 0, stop = 0;
    ASSERT_EQ(c.Set(0, 100.0 / 131072.0, f, f, 0, 10, 1, 0, 0, 0, &start, &stop), 1);
    EXPECT_EQ(c.Word(2), 31457280u);
    EXPECT_EQ(start, 24000.0);
  }

  // A ramp's realised top is start + (n - 1) x height x step.
  {
    CSocPatGen_ContentDescriptor_V3 c(RADAR_CHIP_QUARTZ_C);
    double start = 0, stop = 0;
    const double step = 100.0 / 131072.0;
    c.SetSegment(step, 23500, 27500, 3, 42000, 1, &start, &stop);
    const int32_t height = static_cast<int32_t>(c.Word(1) << 4) >> 4;
    EXPECT_EQ(stop, (30801920.0 + 41999.0 * height) * step);
    EXPECT_NE(stop, 27500.0);
  }

  // LowPowerLevel 3, NOP 1000 us, pre 400 us: three tail contents. The
  // third has every power flag off in V2 and none in V3.
  for (int v = 0; v < 2; ++v) {
    CPtrListCtrl list;
    auto fill = [](tagSOCPATGEN_GROUP* group) {
      *group = DefaultGroup(3);
      group->NopTimeUS = 1000;
      group->PreTimeUS = 400;
      group->Chirps[0] = DefaultChirp(3);
      group->ChirpCount = 1;
    };
    int power[5];  // bit numbers of P_Syn, RfEn, Ana, IvFlt, Adc
    int pmu;
    if (v == 0) {
      auto g = MakeGenerator<CSocPatGen_Generator_V3>(RADAR_CHIP_QUARTZ_C);
      fill(&g->m_groups[0]);
      g->m_groupCount = 1;
      g->Generate(0, nullptr, nullptr, &list);
      const int bits[5] = {112, 113, 114, 116, 117};
      std::copy(bits, bits + 5, power);
      pmu = 119;
    } else {
      auto g = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
      fill(&g->m_groups[0]);
      g->m_groupCount = 1;
      g->Generate(0, nullptr, nullptr, &list);
      const int bits[5] = {136, 137, 138, 140, 141};
      std::copy(bits, bits + 5, power);
      pmu = 150;
    }
    Program p = ReadProgram(ItemsOf(&list));
    ASSERT_EQ(p.contents.size(), 1u + 4u + 3u) << v;
    const auto& tail = p.contents[5];
    const auto& entry = p.contents[6];
    const auto& hold = p.contents[7];
    EXPECT_EQ(tail[0], 100000u);
    EXPECT_EQ(entry[0], 100u);
    EXPECT_EQ(hold[0], 100000u);
    for (int b : power) {
      EXPECT_EQ(Bit(tail, b), 1u) << v << " tail " << b;
      EXPECT_EQ(Bit(entry, b), 1u) << v << " entry " << b;
      EXPECT_EQ(Bit(hold, b), v == 0 ? 0u : 1u) << v << " hold " << b;
    }
    EXPECT_EQ(Bit(entry, pmu), 1u);
    EXPECT_EQ(Bit(tail, pmu), 0u);
    EXPECT_EQ(Bit(hold, pmu), 0u);
    EXPECT_EQ(p.items.size(), 3u);
  }
}

TEST(SocPatGen, CalibrationItemsFollowTheChirpsThatChange) {
  // Two groups of equal chirps, the second group's chirp different; a third
  // group like the second gets no calibration of its own.
  auto g = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
  const double idles[3] = {23500, 24000, 24000};
  for (int i = 0; i < 3; ++i) {
    g->m_groups[i] = DefaultGroup(0);
    for (int c = 0; c < 2; ++c) {
      g->m_groups[i].Chirps[c] = DefaultChirp(0);
      g->m_groups[i].Chirps[c].IdleFreqMHz = idles[i];
    }
    g->m_groups[i].ChirpCount = 2;
  }
  g->m_groupCount = 3;
  CPtrListCtrl list;
  EXPECT_EQ(g->Generate(1, nullptr, nullptr, &list), 1);
  Program p = ReadProgram(ItemsOf(&list));
  // Per group: calibration (groups 0, 1), head, loop, tail.
  ASSERT_EQ(p.items.size(), 11u);
  auto count = [](uint32_t item) { return (item >> 5) & 31; };
  const uint32_t expectCounts[11] = {4, 1, 8, 1, 4, 1, 8, 1, 1, 8, 1};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(count(p.items[i]), expectCounts[i]) << i;
  EXPECT_EQ(p.items.back() & 31, 0u);  // no head calibration: the program loops to item 0

  // All chirps equal: one head calibration item, and the last item loops to 1.
  g->m_groups[0].Chirps[0].IdleFreqMHz = g->m_groups[0].Chirps[1].IdleFreqMHz = 24000;
  list.DeleteAll();
  g->Generate(1, nullptr, nullptr, &list);
  p = ReadProgram(ItemsOf(&list));
  ASSERT_EQ(p.items.size(), 10u);
  EXPECT_EQ(count(p.items[0]), 4u);
  EXPECT_EQ(p.items.back() & 31, 1u);
}

TEST(SocPatGen, ProgramsPastTheSequencerAreCutAndReported) {
  // Eight groups of four different chirps: far more than 64 contents.
  auto g = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
  for (int i = 0; i < 8; ++i) {
    g->m_groups[i] = DefaultGroup(0);
    for (int c = 0; c < 4; ++c) {
      g->m_groups[i].Chirps[c] = DefaultChirp(0);
      g->m_groups[i].Chirps[c].IdleFreqMHz = 23000 + 10 * c;
    }
    g->m_groups[i].ChirpCount = 4;
  }
  g->m_groupCount = 8;
  regtest::LogCapture log;
  CPtrListCtrl list;
  EXPECT_EQ(g->Generate(0, nullptr, nullptr, &list), 0);
  EXPECT_EQ(log.Count(3), 1);
  Program p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.end, static_cast<size_t>(list.GetCount()));
  ASSERT_EQ(p.contents.size(), 64u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(p.contentNumbers[i], i);
  // Per group 18 contents: items of groups 0-2 fit, group 3's loop reaches
  // content 71 and every later item lies past content 63.
  for (size_t i = 0; i < p.items.size(); ++i) {
    const uint32_t first = (p.items[i] >> 10) & 63, count = (p.items[i] >> 5) & 31;
    EXPECT_LE(first + count, 64u) << i;
    EXPECT_LT(p.itemNumbers[i], 32u);
  }
  EXPECT_EQ(p.items.size(), 10u);  // 3 groups x 3 items, then group 3's head (content 54)

  // V3: a Repeat beyond the 15-bit field is refused, never wrapped.
  auto g3 = MakeGenerator<CSocPatGen_Generator_V3>(RADAR_CHIP_QUARTZ_C);
  g3->m_groups[0] = DefaultGroup(0);
  g3->m_groups[0].Repeat = 32768;
  g3->m_groups[0].Chirps[0] = DefaultChirp(0);
  g3->m_groups[0].ChirpCount = 1;
  g3->m_groupCount = 1;
  list.DeleteAll();
  EXPECT_EQ(g3->Generate(0, nullptr, nullptr, &list), 0);
  p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.items, (std::vector<uint32_t>{0x04008001, 0x04500001}));
  EXPECT_EQ(log.Count(3), 2);
  g3->m_groups[0].Repeat = 32767;
  list.DeleteAll();
  EXPECT_EQ(g3->Generate(0, nullptr, nullptr, &list), 1);
  EXPECT_EQ(ReadProgram(ItemsOf(&list)).items[1] & 0x7FFF, 32767u);
}

TEST(SocPatGen, NoChirpsMakeNoCalibrationAndNoOutValues) {
  auto g = MakeGenerator<CSocPatGen_Generator_V2>(RADAR_CHIP_QUARTZ_B);
  g->m_groupCount = 0;
  CPtrListCtrl list;
  double idle = -1, top = -1;
  EXPECT_EQ(g->Generate(1, &idle, &top, &list), 1);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(idle, -1);

  // An empty group 0 before a filled one: the filled chirp is calibrated.
  g->m_groups[1] = DefaultGroup(0);
  g->m_groups[1].Chirps[0] = DefaultChirp(0);
  g->m_groups[1].ChirpCount = 1;
  g->m_groupCount = 2;
  g->Generate(1, &idle, &top, &list);
  Program p = ReadProgram(ItemsOf(&list));
  EXPECT_EQ(p.contents[0][2], 0x01D60000u);
  EXPECT_EQ(idle, -1);  // group 0 has no first chirp to report

  EXPECT_EQ(IsSameChirp(nullptr, &g->m_groups[1].Chirps[0]), 0);
  EXPECT_EQ(IsSameChirp(&g->m_groups[1].Chirps[0], &g->m_groups[1].Chirps[0]), 1);
}

}  // namespace
