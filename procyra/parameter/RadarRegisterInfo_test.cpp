/*
 * Tests of the register lists: parsing items and sections from text, generating that text, copying
 * a whole record and merging a user's edits. Items enter the lists through the parser or Fill and
 * come back through ItemsOf, which turns the packed 64-bit slots into address and value pairs, so
 * one comparison covers content, order and count. Each test builds its own lists, so no state
 * passes between tests and they can run in any order.
 */
#include "procyra/parameter/RadarRegisterInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Items = std::vector<std::pair<uint32_t, uint32_t>>;

// Unpacks each slot with the header's helpers: 0x6000A00800000001 becomes the pair 0x6000A008, 1.
Items ItemsOf(const CPtrCtrl& list) {
  Items out;
  for (int i = 0; i < list.GetCount(); ++i) {
    uint64_t item = list.GetU64(i);
    out.emplace_back(RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item));
  }
  return out;
}

// Empties the list first, so filling it again replaces the items instead of appending to them.
void Fill(CPtrCtrl* list, const Items& items) {
  list->DeleteAll();
  for (auto [a, v] : items) list->AddU64(RadarRegister_MakeItem(a, v));
}

// Ten lines go in and four items come out. Numbers are hexadecimal with or without "0x", so "101"
// is 0x101 (257), and blanks and tabs around both numbers are ignored. The limit is the numeric
// range, not the digit count: sixteen digits with leading zeros still give 0x20, while 0x100000000
// needs 33 bits and its line is dropped. An empty address and a value with non-hex digits drop
// their lines too.
TEST(RegisterItems, BothHexFormsParseInOrderAndBadLinesAreSkipped) {
  CPtrListCtrl list;
  const char* text =
      "0x6000A008 = 0x00000001\r\n"
      "# a comment = 0x1\r\n"
      "\r\n"
      "no equals sign\r\n"
      "6000C000=101\r\n"
      "0x10 = 0xZZ\r\n"
      "\t12 \t=\t 0x0000ABCD \n"
      "=5\r\n"
      "0x0000000000000020 = 7\r\n"
      "0x100000000 = 1\r\n";
  EXPECT_EQ(RadarParameter_ParseRegisterItem(text, -1, &list), 1);
  EXPECT_EQ(ItemsOf(list), (Items{{0x6000A008, 1}, {0x6000C000, 0x101}, {0x12, 0xABCD}, {0x20, 7}}));
}

// The second call must leave nothing of 1=2 and 3=4. Its length of 4 ends the text after the '\r',
// so the last line counts even without its '\n', and 7=8 is never seen.
TEST(RegisterItems, ParsingAgainReplacesAndLengthBoundsTheText) {
  CPtrListCtrl list;
  RadarParameter_ParseRegisterItem("1=2\r\n3=4\r\n", -1, &list);
  RadarParameter_ParseRegisterItem("5=6\r\n7=8", 4, &list);  // only "5=6\r"
  EXPECT_EQ(ItemsOf(list), (Items{{5, 6}}));
}

// Only complete bracketed names count: the chip digit must be 0 to 3 and stand alone, so 4 and 10
// are refused. The un-numbered "[CHIPCONFIGREGISTER]" is no domain name here, although the section
// parser accepts such a name for chip 0.
TEST(RegisterSections, DomainNames) {
  struct Case {
    const char* name;
    int domain;
  };
  const Case cases[] = {
      {"[MODCALIBRATIONREGISTER0]", 1}, {"[chipstopregister3]", 1}, {"[CHIPCONFIGREGISTER1]", 1},
      {"[CHIPSTARTREGISTER2]", 1},      {"[AONRAMREGISTER3]", 1},   {"[FPGACONFIGREGISTER]", 1},
      {"[fpgaconfigregister]", 1},      {"[CHIPSTOPREGISTER4]", 0}, {"[CHIPCONFIGREGISTER]", 0},
      {"[CHIPCONFIGREGISTER10]", 0},    {"[CHIPCONFIG]", 0},        {"CHIPCONFIGREGISTER0", 0},
      {"[VERSION]", 0},                 {"[]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RadarParameter_Is_RegisterDomain(c.name, -1) != 0, c.domain != 0);
  }
  // The first 17 characters end exactly at the closing bracket, so "xyz" must not influence the
  // result.
  EXPECT_NE(RadarParameter_Is_RegisterDomain("[AONRAMREGISTER1]xyz", 17), 0);
}

// List numbers follow 4 * segment + chip: CHIPSTART of chip 2 is list 14, AONRAM of chip 0 is list
// 16 and the FPGA list is 20. Chip 4 has to be refused because GetList checks no range: segment 1
// with chip 4 would give list 8, which is CHIPCONFIG of chip 0.
TEST(RegisterSections, SegmentHeadersPickTheirList) {
  tagRADAR_REGISTER_INFO info;
  EXPECT_EQ(RadarParameter_Parse_RegisterSegmentInfo("[CHIPSTARTREGISTER2]", -1, "1=2\r\n", -1, &info), 1);
  EXPECT_EQ(ItemsOf(*info.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 2)), (Items{{1, 2}}));
  EXPECT_EQ(RadarParameter_Parse_RegisterSegmentInfo("[AONRAMREGISTER]", -1, "3=4\r\n", -1, &info), 1);
  EXPECT_EQ(ItemsOf(*info.GetList(RADAR_REGISTER_SEGMENT_AONRAM, 0)), (Items{{3, 4}}));
  EXPECT_EQ(RadarParameter_Parse_RegisterSegmentInfo("[FPGACONFIGREGISTER]", -1, "5=6\r\n", -1, &info), 1);
  EXPECT_EQ(ItemsOf(*info.GetFPGAList()), (Items{{5, 6}}));
  EXPECT_EQ(RadarParameter_Parse_RegisterSegmentInfo("[CHIPSTOPREGISTER4]", -1, "7=8\r\n", -1, &info), 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(info.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, c)->GetCount(), 0);
}

TEST(RegisterSections, WholeTextParsesEveryRegisterBlock) {
  tagRADAR_REGISTER_INFO info;
  // Blocks that name no list, here VERSION and chip 4, are passed over without stopping the parse.
  // FFFFFFFD=3E8 is a delay item, a wait of 0x3E8 = 1000 microseconds.
  const std::string text =
      "[VERSION]\r\nVersion = 1.1.6\r\n\r\n"
      "[CHIPCONFIGREGISTER]\r\n0x6000A008 = 0x00000001\r\n6000C000=101\r\n\r\n"
      "[CHIPSTOPREGISTER1]\r\nFFFFFFFD=3E8\r\n\r\n"
      "[CHIPSTOPREGISTER4]\r\n1=1\r\n\r\n"
      "[AONRAMREGISTER0]\r\n\r\n";
  EXPECT_NE(RadarParameter_Parse_RegisterInfo(text.c_str(), -1, &info), 0);
  EXPECT_EQ(ItemsOf(*info.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)), (Items{{0x6000A008, 1}, {0x6000C000, 0x101}}));
  EXPECT_EQ(ItemsOf(*info.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 1)), (Items{{0xFFFFFFFD, 1000}}));
  tagRADAR_REGISTER_INFO none;
  EXPECT_EQ(RadarParameter_Parse_RegisterInfo("[VERSION]\r\nVersion = 1\r\n\r\n", -1, &none), 0);
}

TEST(RegisterSections, BlockEndingRightAtItsBracketHasAnEmptyBody) {
  // The body would start three characters after "]"; these blocks stop
  // earlier and must not be read past their end.
  tagRADAR_REGISTER_INFO info;
  // The item 9, 9 is a marker: it shows that a header without a body neither fills nor clears the
  // list.
  Fill(info.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0), {{9, 9}});
  std::string text = "[CHIPCONFIGREGISTER0]\r\n\r\n[CHIPCONFIGREGISTER0]";
  EXPECT_EQ(RadarParameter_Parse_RegisterInfo(text.c_str(), static_cast<int>(text.size()), &info), 0);
  std::string tail = "[CHIPCONFIGREGISTER0]\r";
  EXPECT_EQ(RadarParameter_Parse_RegisterInfo(tail.c_str(), static_cast<int>(tail.size()), &info), 0);
  EXPECT_EQ(ItemsOf(*info.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)), (Items{{9, 9}}));
}

// Both generators append to the same text, so the FPGA section follows the five chip sections.
// Empty lists still produce their header and empty line. The read-back goes into a new record,
// whose lists start empty, so a section without items needs no clearing to match.
TEST(RegisterSections, GeneratedTextReadsBackIntoTheSameLists) {
  tagRADAR_REGISTER_INFO info;
  Fill(info.GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, 1), {{0x6000A008, 1}, {0xFFFFFFFD, 1000}});
  Fill(info.GetList(RADAR_REGISTER_SEGMENT_AONRAM, 1), {{0x40, 0xBEEF}});
  Fill(info.GetFPGAList(), {{0x10, 0x20}});
  CBaseStringA text;
  RadarParameter_GenerateChipRegisterInfo(1, &info, "0x%08X = 0x%08X\r\n", &text);
  RadarParameter_GenerateFPGARegisterInfo(&info, "0x%08X = 0x%08X\r\n", &text);
  EXPECT_EQ(text.Str(),
            "[MODCALIBRATIONREGISTER1]\r\n0x6000A008 = 0x00000001\r\n0xFFFFFFFD = 0x000003E8\r\n\r\n"
            "[CHIPSTOPREGISTER1]\r\n\r\n"
            "[CHIPCONFIGREGISTER1]\r\n\r\n"
            "[CHIPSTARTREGISTER1]\r\n\r\n"
            "[AONRAMREGISTER1]\r\n0x00000040 = 0x0000BEEF\r\n\r\n"
            "[FPGACONFIGREGISTER]\r\n0x00000010 = 0x00000020\r\n\r\n");
  tagRADAR_REGISTER_INFO back;
  EXPECT_NE(RadarParameter_Parse_RegisterInfo(text.GetString(), text.GetLength(), &back), 0);
  for (int l = 0; l < RADAR_REGISTER_LIST_COUNT; ++l) EXPECT_EQ(ItemsOf(back.lists[l]), ItemsOf(info.lists[l])) << l;

  CBaseStringA shortForm;
  // The caller's format alone decides prefix, spacing and digits; %04X is a minimum width, so 0x10
  // becomes 0010.
  RadarParameter_GenerateFPGARegisterInfo(&info, "%04X=%04X\r\n", &shortForm);
  EXPECT_EQ(shortForm.Str(), "[FPGACONFIGREGISTER]\r\n0010=0020\r\n\r\n");
  CBaseStringA empty;
  tagRADAR_REGISTER_INFO blank;
  RadarParameter_GenerateChipRegisterInfo(1, &blank, "%X=%X\r\n", &empty);
  EXPECT_EQ(empty.Str(),
            "[MODCALIBRATIONREGISTER1]\r\n\r\n[CHIPSTOPREGISTER1]\r\n\r\n[CHIPCONFIGREGISTER1]\r\n\r\n"
            "[CHIPSTARTREGISTER1]\r\n\r\n[AONRAMREGISTER1]\r\n\r\n");
}

TEST(RegisterInfo, CopyIsItemForItem) {
  tagRADAR_REGISTER_INFO src, dst;
  Fill(src.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 3), {{1, 2}, {3, 4}});
  // This list is empty in the source, so the copy has to remove the old item rather than only add
  // new ones.
  Fill(dst.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 0), {{7, 7}});
  RadarParameter_CopyRegisterInfo(&dst, &src);
  EXPECT_EQ(ItemsOf(*dst.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 3)), (Items{{1, 2}, {3, 4}}));
  EXPECT_EQ(dst.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 0)->GetCount(), 0);
}

TEST(RegisterInfo, MergeCarriesUserEditsIntoRegeneratedLists) {
  tagRADAR_REGISTER_INFO user, old, fresh;
  // All three records use the same list position, since the merge compares user, old and new list
  // by list.
  auto* u = user.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  auto* o = old.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  auto* n = fresh.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  // Register 0x10: the user changed it, regeneration did not -> user's value.
  // Register 0x20: the user changed it, regeneration did too -> new value.
  // Register 0x30: the user did not change it -> new value.
  Fill(u, {{0x10, 0xAA}, {0x20, 0xBB}, {0x30, 0x03}});
  Fill(o, {{0x10, 0x01}, {0x20, 0x02}, {0x30, 0x03}});
  Fill(n, {{0x10, 0x01}, {0x20, 0x22}, {0x30, 0x33}});
  // A list whose lengths differ stays as generated.
  Fill(user.GetFPGAList(), {{1, 9}});
  Fill(old.GetFPGAList(), {{1, 1}});
  Fill(fresh.GetFPGAList(), {{1, 1}, {2, 2}});
  RadarParameter_MergeRegisterInfo_User_Old_New(&user, &old, &fresh);
  EXPECT_EQ(ItemsOf(*n), (Items{{0x10, 0xAA}, {0x20, 0x22}, {0x30, 0x33}}));
  // Without the length rule, address 1 would have taken the user's 9, because old and new both
  // hold 1 there.
  EXPECT_EQ(ItemsOf(*fresh.GetFPGAList()), (Items{{1, 1}, {2, 2}}));
  // The merge writes only to the new record; the user's list must come out unchanged.
  EXPECT_EQ(ItemsOf(*u), (Items{{0x10, 0xAA}, {0x20, 0xBB}, {0x30, 0x03}}));
}

}  // namespace
