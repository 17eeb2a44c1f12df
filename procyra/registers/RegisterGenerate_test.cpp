/*
 * Drives the register generation entry point with default records of several chip types and checks
 * which lists it empties, fills or leaves alone. Lists are read as address and value pairs, so
 * expected and actual contents compare with plain equality. Where untouched lists matter, a test
 * first plants a marker item in every list and takes a snapshot, then compares the lists with it
 * after the call. The last tests check the item replacement helper and the clock lookup without a
 * record.
 */
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/RegisterTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using regtest::Items;
using regtest::ItemsOf;
using regtest::Parse;

std::unique_ptr<tagRADARPARAMETER> InitRecord(int chipType) {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  p->CHIPCONFIGINFO.ChipType = chipType;
  return p;
}

// Every list of the record, segment by segment and chip by chip, then FPGA.
std::vector<Items> AllLists(const tagRADARPARAMETER& p) {
  std::vector<Items> out;
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) out.push_back(ItemsOf(&p.RegisterInfo.lists[i]));
  return out;
}

// Puts a marker item into every list.
void MarkAll(tagRADARPARAMETER* p) {
  // List i gets the address 0xDEAD0000 + i, and segment lists are numbered segment * 4 + chip, so
  // the marker of segment 2, chip 1 is at 0xDEAD0009. A marker still present after a call shows
  // that the list was not emptied.
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) RegGen_Add(&p->RegisterInfo.lists[i], 0xDEAD0000u + i, 0xBEEF);
}

TEST(RegisterGenerationEntry, ChipsWithoutAddressGetEmptyListsAndUnwalkedChipsKeepTheirs) {
  for (int chipType : {RADAR_CHIP_GARNET_D, RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH}) {
    auto p = InitRecord(chipType);
    p->CHIPCONFIGINFO.ChipCount = 2;
    p->CHIPCONFIGINFO.ChipAddr[0] = 0x40;
    // Chip 1 lies inside ChipCount but has no address, so its lists must end up empty. Chips 2 and
    // 3 lie outside ChipCount and must keep their markers.
    p->CHIPCONFIGINFO.ChipAddr[1] = 0;
    MarkAll(p.get());
    const std::vector<Items> before = AllLists(*p);
    VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
    for (int seg = 0; seg < RADAR_REGISTER_SEGMENT_COUNT; ++seg) {
      const Items chip0 = ItemsOf(p->RegisterInfo.GetList(seg, 0));
      const bool filled = seg == RADAR_REGISTER_SEGMENT_CHIPSTOP || seg == RADAR_REGISTER_SEGMENT_CHIPCONFIG ||
                          seg == RADAR_REGISTER_SEGMENT_CHIPSTART;
      EXPECT_EQ(chip0.empty(), !filled) << chipType << " segment " << seg;
      // For the filled segments the check for an empty list proves nothing about old content: a
      // generator that appended without clearing first would leave the marker to be found here.
      EXPECT_EQ(regtest::ValueAt(chip0, 0xDEAD0000u + seg * 4), -1);
      EXPECT_TRUE(ItemsOf(p->RegisterInfo.GetList(seg, 1)).empty()) << seg;
      for (int chip = 2; chip < 4; ++chip)
        EXPECT_EQ(ItemsOf(p->RegisterInfo.GetList(seg, chip)), before[seg * 4 + chip]) << seg << "/" << chip;
    }
    EXPECT_TRUE(ItemsOf(p->RegisterInfo.GetFPGAList()).empty());
  }
}

TEST(RegisterGenerationEntry, CodesWithoutGeneratorChangeNothing) {
  for (int chipType : {0x110, 0x210, 0x7777}) {
    auto p = InitRecord(chipType);
    MarkAll(p.get());
    const std::vector<Items> before = AllLists(*p);
    // Two different start values make both an unwanted write and a mix-up of the two pointers
    // visible.
    double idle = -1, top = -2;
    VRX_Interface_RadarParameter_UpdateRegister(p.get(), &idle, &top);
    EXPECT_EQ(AllLists(*p), before) << chipType;
    EXPECT_EQ(idle, -1);
    EXPECT_EQ(top, -2);
  }
  // Without any chip address the out values stay too.
  auto p = InitRecord(RADAR_CHIP_GARNET_D);
  p->CHIPCONFIGINFO.ChipAddr[0] = 0;
  double idle = -1, top = -2;
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), &idle, &top);
  EXPECT_EQ(idle, -1);
  EXPECT_EQ(top, -2);
  VRX_Interface_RadarParameter_UpdateRegister(nullptr, &idle, &top);
}

TEST(RegisterGenerationEntry, RepeatedCallsGiveEqualListsAndNullOutPointersAreAccepted) {
  for (int chipType : {RADAR_CHIP_GARNET_D, RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_PERIDOT}) {
    auto p = InitRecord(chipType);
    p->CHIPCONFIGINFO.ChipCount = 2;
    VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
    const std::vector<Items> first = AllLists(*p);
    double idle = 0, top = 0;
    // These calls run on lists that are already filled, so a list that was not emptied first would
    // come out longer than in the first result.
    VRX_Interface_RadarParameter_UpdateRegister(p.get(), &idle, nullptr);
    VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, &top);
    EXPECT_EQ(AllLists(*p), first) << chipType;
    // Peridot writes no frequencies, so its zeros would fail these checks. The out values are in
    // Hz.
    if (chipType != RADAR_CHIP_PERIDOT) {
      EXPECT_GT(idle, 23e9);
      EXPECT_GT(top, idle);
    }
  }
}

TEST(RegisterGenerationEntry, PeridotListsAreFixed) {
  auto p = InitRecord(RADAR_CHIP_PERIDOT);
  // Chip 0 must be filled even with a count of 0 and no address, so Peridot does not follow the
  // chip walk that the first test checks.
  p->CHIPCONFIGINFO.ChipCount = 0;
  p->CHIPCONFIGINFO.ChipAddr[0] = 0;
  MarkAll(p.get());
  const std::vector<Items> before = AllLists(*p);
  double idle = -1, top = -1;
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), &idle, &top);
  EXPECT_EQ(ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)),
            Parse("84D8:0306 8460:2345 8404:0160 0044:0305 4044:0305"));
  for (int seg : {0, 1, 3, 4}) EXPECT_TRUE(ItemsOf(p->RegisterInfo.GetList(seg, 0)).empty()) << seg;
  for (int seg = 0; seg < RADAR_REGISTER_SEGMENT_COUNT; ++seg)
    for (int chip = 1; chip < 4; ++chip) EXPECT_EQ(ItemsOf(p->RegisterInfo.GetList(seg, chip)), before[seg * 4 + chip]);
  EXPECT_EQ(ItemsOf(p->RegisterInfo.GetFPGAList()),
            Parse("60006000:0C 60006008:0A 6000600C:10 60006020:0310 6000A008:0"));
  EXPECT_EQ(idle, -1);
  EXPECT_EQ(top, -1);
}

TEST(RegisterGenerationEntry, SetOrAddReplacesOnlyTheFirstMatch) {
  CPtrListCtrl list;
  for (auto [a, v] : Parse("6000E050:1 6000E014:2 6000E050:3")) RegGen_Add(&list, a, v);
  SetOrAddRegisterItem(&list, 0x6000E050, 0x127);
  EXPECT_EQ(ItemsOf(&list), Parse("6000E050:127 6000E014:2 6000E050:3"));
  SetOrAddRegisterItem(&list, 0x6000E01C, 0x13CC);
  EXPECT_EQ(ItemsOf(&list), Parse("6000E050:127 6000E014:2 6000E050:3 6000E01C:13CC"));
  SetOrAddRegisterItem(nullptr, 1, 1);
}

TEST(RegisterGenerationEntry, ChipClockByCode) {
  // 0x110 and 0x120 have no clock of their own and must fall back to 200.
  const std::pair<int, double> cases[] = {{0x000, 200}, {0x100, 25}, {0x200, 25}, {0x102, 100}, {0x202, 100},
                                          {0x203, 100}, {0x302, 100}, {0x303, 50},  {0x110, 200}, {0x120, 200}};
  for (auto [code, clock] : cases) EXPECT_EQ(RegGen_ChipClockMHz(code), clock) << code;
}

}  // namespace
