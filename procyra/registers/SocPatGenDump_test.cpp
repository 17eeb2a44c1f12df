/*
 * Checks the three sequencer dumps against the writes that load a program. Some programs come from
 * a test record: UpdateRegister fills its register lists, which are then gathered and dumped into
 * a second record, so that wave 0 holds only what the walk found. Others are built write by write
 * with AddContent, AddContentV1 and AddItem, which makes it possible to reach zero step counts,
 * numbers out of range and self-looping items. Results are compared as printed text, down to
 * column spacing, or as the timing stored in wave 0.
 */
#include "procyra/registers/SocPatGenDump.h"
#include "procyra/registers/RegisterParserTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using regtest::AddItems;
using regtest::AllSegments;
using regtest::Parse;

const char kHeaderV3[] =
    "ID, Stage, Wait, PMU_I, F_H, C_H, M_C, P_C, Tx0, AP, Ldo, Tx1, AP, Ldo, Top_F(MHz), Idl_F(MHz), Duration(us), "
    "S_M,      S_C,      S_W,      S_H\r\n";

// Returns the text from the first occurrence of start to the end, or an empty string when start is
// absent, so a comparison with "" asserts absence.
std::string Lines(const std::string& text, const std::string& start) {
  size_t at = text.find(start);
  return at == std::string::npos ? std::string() : text.substr(at);
}

TEST(SocPatGenDump, V3CalibrationProgram) {
  auto p = regtest::QuartzCRecord();
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  CPtrArrayCtrl list;
  AllSegments(p.get(), 0, &list);
  CPtrArrayCtrl calibration;
  const CPtrCtrl* mod = p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, 0);
  for (int i = 0; i < mod->GetCount(); ++i) calibration.AddU64(mod->GetU64(i));

  auto record = regtest::QuartzCRecord();
  // Snapshot of wave 0 for the comparison at the end: the calibration program must leave the whole
  // wave as it was.
  const tagRADAR_WAVE_INFO before = record->MULTI_WAVE_INFO.WaveInfo[0];
  // The existing text must survive in front of the dump, which shows that the parser appends.
  CBaseStringA out("kept\r\n");
  ParserRegister_SocPatGen_V3(RADAR_CHIP_QUARTZ_C, &calibration, &out, 100.0, 100.0 / 131072, record.get(), 0);
  const std::string text = out.GetString();
  std::cout << text;
  EXPECT_EQ(text.rfind("kept\r\nItem/content description info:\r\nItem[0], rpt=1, content[0~2], next=1\r\n", 0), 0u);
  EXPECT_NE(text.find(std::string("next=1\r\n") + kHeaderV3 + " 0,  T_PC,"), std::string::npos) << text;
  // Content 1 ramps up in 120 steps of height 16384. That makes 119 rises, so the end is 23400 +
  // 119 x 16384 x 100 / 131072 = 24887.50 MHz. The duration is 120 x 60000 / 100 MHz = 72000 us.
  EXPECT_NE(
      text.find(" 1,  T_MC,    0,     0,   0,   0,   1,   1,   1,  0,   0,   1,  0,   0,   23400.00,   24887.50,     "
                "72000.00,   0,      120,    60000,    16384\r\n"),
      std::string::npos);
  EXPECT_NE(text.find(" 2,  T_PC,"), std::string::npos);
  EXPECT_NE(text.find(std::string("Item[1], rpt=1, content[3~3], next=1\r\n") + kHeaderV3 + " 3,  T_PC,"),
            std::string::npos);
  // Item 1 names itself as next, so the walk must end there.
  EXPECT_EQ(Lines(text, "Item[2]"), "");
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[0], before);
}

}  // namespace

namespace {

// Values are copied out of wave 0 by position in the return of DumpInto, so the field order here
// and the list there must change together. Times are in microseconds, idle and top in Hz.
struct DumpedWave {
  int chirps;
  double start, up, down, stop, pre, nop, idle, top;
};

// Dumps the generated lists of a record into an empty wave 0.
DumpedWave DumpInto(tagRADARPARAMETER* p, CBaseStringA* out) {
  // The lists gathered below belong to this record, so the update has to run first.
  VRX_Interface_RadarParameter_UpdateRegister(p, nullptr, nullptr);
  CPtrArrayCtrl list;
  AllSegments(p, 0, &list);
  tagRADARPARAMETER target;
  const auto type = static_cast<eRADAR_CHIP_TYPE>(p->CHIPCONFIGINFO.ChipType);
  const double clock = RegGen_ChipClockMHz(type);
  switch (type) {
    case RADAR_CHIP_QUARTZ_A:
    // V1 takes no frequency step argument because it derives the step from the clock.
    case RADAR_CHIP_ONYX_IV: ParserRegister_SocPatGen_V1(type, &list, out, clock, &target, 0); break;
    case RADAR_CHIP_QUARTZ_B: ParserRegister_SocPatGen_V2(type, &list, out, clock, clock / 131072, &target, 0); break;
    // Onyx V has a finer step than the other types, clock x 2^-23 instead of clock x 2^-17. With
    // the wrong divisor every frequency would be off by a factor of 64.
    case RADAR_CHIP_ONYX_V: ParserRegister_SocPatGen_V2(type, &list, out, clock, clock / 8388608, &target, 0); break;
    default: ParserRegister_SocPatGen_V3(type, &list, out, clock, clock / 131072, &target, 0); break;
  }
  const tagRADAR_WAVE_INFO& w = target.MULTI_WAVE_INFO.WaveInfo[0];
  return {w.ChirpsPerFrame, w.ChirpStartTimeUS, w.ChirpUpTimeUS, w.ChirpDownTimeUS, w.ChirpStopTimeUS,
          w.FramePreTimeUS, w.FrameNOPTimeUS,   w.IdleFreq,      w.TopFreq};
}

TEST(SocPatGenDump, ProgramsGiveBackTheirChirpAndFrameTiming) {
  CBaseStringA out;
  auto b = regtest::QuartzBRecord();
  DumpedWave w = DumpInto(b.get(), &out);
  EXPECT_EQ(w.chirps, 64);
  EXPECT_DOUBLE_EQ(w.start, 20);
  EXPECT_DOUBLE_EQ(w.up, 420);
  EXPECT_DOUBLE_EQ(w.down, 150);
  EXPECT_DOUBLE_EQ(w.stop, 407);
  EXPECT_DOUBLE_EQ(w.pre, 20);
  EXPECT_DOUBLE_EQ(w.nop, 76);
  EXPECT_NEAR(w.idle, 23.5e9, 1e-3);
  // The stored top is where the ramp of whole steps really ends: 23500 MHz + 41999 x 125 x 100 /
  // 131072 MHz = 27505.33676 MHz, not a round 27500.
  EXPECT_NEAR(w.top, 27505336761.47, 0.01);

  auto a = regtest::QuartzARecord();
  // Dumps append, so the old text is dropped before each new one; otherwise a search could match
  // the previous chip's output.
  out.Free();
  w = DumpInto(a.get(), &out);
  EXPECT_EQ(w.chirps, 32) << out.GetString();
  EXPECT_NEAR(w.top, 76993323516.85, 0.01);
  // The V1 heading starts with a lower-case "item", unlike V2 and V3, and the search is
  // case-sensitive.
  EXPECT_NE(std::string(out.GetString()).find("item/content description info:\r\n"), std::string::npos);

  auto iv = regtest::OnyxIVRecord();
  out.Free();
  w = DumpInto(iv.get(), &out);
  EXPECT_NEAR(w.idle, 75999998474.12, 0.01);
  EXPECT_EQ(w.chirps, iv->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame);

  // Onyx V prints and stores nine times the synthesiser frequency.
  auto v = regtest::OnyxVRecord();
  out.Free();
  double idle = 0, top = 0;
  // Called here for the top it reports, in Hz, which is the reference for the dumped top. DumpInto
  // repeats the update without asking for it.
  VRX_Interface_RadarParameter_UpdateRegister(v.get(), &idle, &top);
  w = DumpInto(v.get(), &out);
  // The up ramp starts within one radiated step (9 x 50 MHz x 2^-23) of
  // the configured idle and ends where the generator reports its top.
  (void)idle;
  EXPECT_NEAR(w.idle, v->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq, 9 * 50e6 / 8388608);
  // The configured idle does not fall on a step of the start word, so the value read back must
  // differ slightly from it.
  EXPECT_NE(w.idle, v->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq);
  EXPECT_NEAR(w.top, top, 1e-3);
  EXPECT_NE(std::string(out.GetString())
                .find(" 2,    T1,    0,     0,   0,   0,   0,   0,   1,   0,   0,     1,    1,   1,     1,   1,   "
                      "23500.00,   27500.11,"),
            std::string::npos)
      << out.GetString();
  EXPECT_EQ(w.chirps, v->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame);
}

}  // namespace

namespace {

// Hand-made program writes: a content as five words and its command, an
// item as one word and its command.
void AddContent(CPtrCtrl* list, uint32_t command, const uint32_t (&words)[5], uint32_t base = 0x6000F110) {
  // The data words must precede the command, which loads what the data registers hold at that
  // point.
  for (uint32_t k = 0; k < 5; ++k) list->AddU64(RadarRegister_MakeItem(base + 4 * k, words[k]));
  // The low half of the command is the content number: 0x01010003 loads content 3.
  list->AddU64(RadarRegister_MakeItem(0x6000F104, command));
  list->AddU64(RadarRegister_MakeItem(0x6000F104, 0));
}
void AddItem(CPtrCtrl* list, uint32_t command, uint32_t word) {
  // An item's word uses the same register as a content's first word; only the command that follows
  // tells them apart.
  list->AddU64(RadarRegister_MakeItem(0x6000F110, word));
  list->AddU64(RadarRegister_MakeItem(0x6000F104, command));
  list->AddU64(RadarRegister_MakeItem(0x6000F104, 0));
}
// V2 item word: next 0-4, count 5-9, first 10-15, rpt 16-31.
uint32_t ItemV2(uint32_t rpt, uint32_t first, uint32_t count, uint32_t next) {
  // Fields are not masked, so a value too wide spills into its neighbour: first must stay below
  // 64, count and next below 32. ItemV2(7, 3, 1, 0) gives 0x00070C20.
  return rpt << 16 | first << 10 | count << 5 | next;
}
// V3 item word: rpt 0-14, next 15-19, first 20-25, count 26-31.
uint32_t ItemV3(uint32_t rpt, uint32_t first, uint32_t count, uint32_t next) {
  // The count has six bits here against five in V2, so one item can span up to 63 contents.
  return count << 26 | first << 20 | next << 15 | rpt;
}

std::string DumpV2(CPtrCtrl* list, tagRADARPARAMETER* record = nullptr) {
  CBaseStringA out;
  // With this clock and step a start word of 131072 prints as 100.00 MHz, and a step width of 100
  // lasts 1 us.
  ParserRegister_SocPatGen_V2(RADAR_CHIP_QUARTZ_B, list, &out, 100.0, 100.0 / 131072, record, 0);
  return out.GetString();
}
std::string DumpV3(CPtrCtrl* list, tagRADARPARAMETER* record = nullptr) {
  CBaseStringA out;
  ParserRegister_SocPatGen_V3(RADAR_CHIP_QUARTZ_C, list, &out, 100.0, 100.0 / 131072, record, 0);
  return out.GetString();
}

// Rows of the V2 and V3 dumps: lines that start with a content number.
int Rows(const std::string& text) {
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    // A last line without "\r\n" still counts; stepping past its end then finishes the loop.
    if (end == std::string::npos) end = text.size();
    size_t i = at;
    while (i < end && text[i] == ' ') ++i;
    // Headings begin with a letter and blank lines have no character left, so neither is counted.
    if (i < end && text[i] >= '0' && text[i] <= '9') ++n;
    at = end + 2;
  }
  return n;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SocPatGenDump, ZeroStepCountPrintsAnEndOfZero) {
  CPtrArrayCtrl list;
  // V3: S_C 0, S_H 1, start word 131072 (100 MHz), S_W 10.
  AddContent(&list, 0x01010000, {0, 1, 131072, 10, 0});
  // With no steps the end must print as 0.00 instead of start + (0 - 1) x height, and the duration
  // is 0 x 10 / 100 = 0 us.
  AddItem(&list, 0x10010000, ItemV3(1, 0, 1, 0));
  const std::string v3 = DumpV3(&list);
  // The first plain content of an item follows the frame head stage: T_Nop.
  EXPECT_NE(
      v3.find(" 0, T_Nop,    0,     0,   0,   0,   0,   0,   1,  0,   0,   1,  0,   0,     100.00,       0.00,         "
              "0.00,   0,        0,       10,        1\r\n"),
      std::string::npos)
      << v3;
  // The item names itself next: the walk stops at the second visit.
  EXPECT_EQ(Count(v3, "Item["), 1);

  CPtrArrayCtrl v2list;
  // V2: S_C 0, start word 131072, S_W 10 (bits 96-123).
  AddContent(&v2list, 0x01010000, {0, 1, 131072, 10, 0});
  AddItem(&v2list, 0x10010000, ItemV2(1, 0, 1, 0));
  EXPECT_NE(DumpV2(&v2list).find("     100.00,       0.00,         0.00,   0,        0,       10,        1\r\n"),
            std::string::npos)
      << DumpV2(&v2list);
}

TEST(SocPatGenDump, SecondDataWindowAndCommandsWithoutBit16) {
  CPtrArrayCtrl a, b;
  const uint32_t words[5] = {5, 0, 131072, 20, 0};
  AddContent(&a, 0x01010003, words);
  AddItem(&a, 0x10010000, ItemV2(7, 3, 1, 0));
  // The same content through the second data window, with bit 16 of the command clear. The item
  // below keeps the first window and only drops the bit.
  AddContent(&b, 0x01000003, words, 0x6000F130);
  AddItem(&b, 0x10000000, ItemV2(7, 3, 1, 0));
  const std::string text = DumpV2(&a);
  EXPECT_NE(text.find("Item[0], rpt=7, content[3~3], next=0\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 3, T_Nop,"), std::string::npos) << text;
  // Comparing the whole text shows that neither the window nor bit 16 affects the decoded program.
  EXPECT_EQ(DumpV2(&b), text);
}

TEST(SocPatGenDump, ProgramsWithoutItemZeroOrWithBadNumbers) {
  CPtrArrayCtrl list;
  AddContent(&list, 0x01010000, {1, 0, 131072, 1, 0});
  AddItem(&list, 0x10010001, ItemV3(1, 0, 1, 0));  // item 1 only
  // Cut to five bits, 32 would become item 0 and start a walk, so the bare heading expected below
  // also shows that numbers are not wrapped.
  AddItem(&list, 0x10010020, ItemV3(1, 0, 1, 0));  // item 32: ignored
  AddContent(&list, 0x01010040, {1, 0, 1, 1, 0});  // content 64: ignored
  EXPECT_EQ(DumpV3(&list), "Item/content description info:\r\n");
  // These item words are packed for V3 and would decode differently here, but without an item 0
  // none of them is reached.
  EXPECT_EQ(DumpV2(&list), "Item/content description info:\r\n");
  // Writes outside the sequencer page change nothing.
  CPtrArrayCtrl other;
  // Only the upper half of the address differs from the sequencer's; on the right page this pair
  // would load item 0.
  other.AddU64(RadarRegister_MakeItem(0x6001F110, 5));
  other.AddU64(RadarRegister_MakeItem(0x6001F104, 0x10010000));
  EXPECT_EQ(DumpV3(&other), "Item/content description info:\r\n");
  // Null arguments are ignored.
  CBaseStringA out("x");
  ParserRegister_SocPatGen_V3(RADAR_CHIP_QUARTZ_C, nullptr, &out, 100, 1, nullptr, 0);
  ParserRegister_SocPatGen_V2(RADAR_CHIP_QUARTZ_B, &list, nullptr, 100, 1, nullptr, 0);
  ParserRegister_SocPatGen_V1(RADAR_CHIP_QUARTZ_A, nullptr, &out, 100, nullptr, 0);
  EXPECT_STREQ(out.GetString(), "x");
}

TEST(SocPatGenDump, ContentsPastTheSequencerAreSkipped) {
  CPtrArrayCtrl list;
  for (uint32_t n = 60; n < 64; ++n) AddContent(&list, 0x01010000 | n, {1, 0, 131072, 1, 0});
  // content_first 60 with 20 contents reaches number 79.
  AddItem(&list, 0x10010000, ItemV2(1, 60, 20, 1));
  // The largest first and count a V2 item can hold. The range is printed as written, 63~93, though
  // only content 63 gets a row.
  AddItem(&list, 0x10010001, ItemV2(1, 63, 31, 0));
  const std::string text = DumpV2(&list);
  EXPECT_NE(text.find("Item[0], rpt=1, content[60~79], next=1\r\n"), std::string::npos) << text;
  EXPECT_EQ(Rows(text), 5) << text;  // 60..63, then 63 again
  EXPECT_NE(text.find("Item[1], rpt=1, content[63~93], next=0\r\n"), std::string::npos);

  CPtrArrayCtrl v3;
  for (uint32_t n = 60; n < 64; ++n) AddContent(&v3, 0x01010000 | n, {1, 0, 131072, 1, 0});
  // The range runs from 60 to 122, of which the four loaded contents are printed.
  AddItem(&v3, 0x10010000, ItemV3(1, 60, 63, 0));
  EXPECT_EQ(Rows(DumpV3(&v3)), 4);
}

TEST(SocPatGenDump, StageNames) {
  const char* const names[] = {"T0", "T1", "T2", "T3", "T_Pre", "T_Nop", "T_Sp1", "T_Sp2", "T_MC", "T_PC"};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(GetSocPatGenStageName(i), names[i]);
  // The first number past the table and the first below it.
  EXPECT_STREQ(GetSocPatGenStageName(10), "Unknown");
  EXPECT_STREQ(GetSocPatGenStageName(-1), "Unknown");
}

// V1 contents load in two chunks: four words with 0x0101nnnn, then the
// fifth with 0x0201nnnn.
void AddContentV1(CPtrCtrl* list, uint32_t n, const uint32_t (&words)[5]) {
  for (uint32_t k = 0; k < 4; ++k) list->AddU64(RadarRegister_MakeItem(0x6000F110 + 4 * k, words[k]));
  list->AddU64(RadarRegister_MakeItem(0x6000F104, 0x01010000 | n));
  // The fifth word reuses the register of the first, so the first chunk has to be loaded before
  // this write replaces it.
  list->AddU64(RadarRegister_MakeItem(0x6000F110, words[4]));
  list->AddU64(RadarRegister_MakeItem(0x6000F104, 0x02010000 | n));
}

TEST(SocPatGenDump, V1RowsAndCapacity) {
  CPtrArrayCtrl list;
  // Content 31: S_C 100, step width 50, start word 131072 x 76000 / 100 is too
  // wide for 28 bits; use 1000 MHz (word 1310720000 >> 4 fits: 81920000 = 62.5 MHz x 131072 / 100).
  AddContentV1(&list, 31, {100, 0, 50, 81920000, 0x80180000});
  AddContentV1(&list, 32, {1, 0, 1, 1, 0});  // past the 32 contents: ignored
  // Same layout as ItemV2: repeat 31, first content 31, count 5. Of contents 31 to 35 only 31 lies
  // within V1's capacity of 32.
  AddItem(&list, 0x10010000, 31u << 16 | 31u << 10 | 5u << 5);
  CBaseStringA out;
  ParserRegister_SocPatGen_V1(RADAR_CHIP_QUARTZ_A, &list, &out, 100.0, nullptr, 0);
  // The start is 81920000 x 100 / 131072 = 62500 MHz, the height of 0 makes the stop equal, and
  // the time is 100 x 50 / 100 = 50 us. The comparison is exact, so it also fixes the closing
  // blank line.
  EXPECT_EQ(std::string(out.GetString()),
            "item/content description info:\r\nItem[0], rpt=31, content[31~35], next=0\r\n"
            "Content[31], T3, wait=(0, 0), fheader=0, cheader=0, status=00000000, start_freq=62500.00MHz, "
            "stop_freq=62500.00MHz, time=50.00us, stepmode=0, stepwidth=50\r\n\r\n");
}

TEST(SocPatGenDump, V1ChirpsPerFrameCountsEachChirpHeadOnce) {
  const struct {
    int waves;
    int chirpsPerFrame;
  } cases[] = {{1, 32}, {2, 32}, {2, 64}, {3, 48}};
  for (auto& c : cases) {
    auto p = regtest::QuartzARecord();
    p->MULTI_WAVE_INFO.WaveCount = c.waves;
    for (int w = 0; w < c.waves; ++w) {
      p->MULTI_WAVE_INFO.WaveInfo[w] = p->MULTI_WAVE_INFO.WaveInfo[0];
      // Gives each wave its own ramp: 77, 76.9 and 76.8 GHz for three waves.
      p->MULTI_WAVE_INFO.WaveInfo[w].TopFreq = 77e9 - 1e8 * w;
    }
    // Set after the copies, so later waves keep the helper record's own count and only wave 0
    // carries the expected one.
    p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = c.chirpsPerFrame;
    CBaseStringA out;
    const DumpedWave w = DumpInto(p.get(), &out);
    // Three waves of 48 chirps must give 48, not 3 x 48 = 144: the count covers one frame, not the
    // sum over all waves.
    EXPECT_EQ(w.chirps, c.chirpsPerFrame) << c.waves << " waves\n" << out.GetString();
  }
}

}  // namespace
