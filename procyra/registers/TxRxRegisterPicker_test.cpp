/*
 * Compares the picked items and their order with exact lists for Garnet D and E, Onyx IV, Quartz A
 * and Quartz C. These tests generate the record's registers and then call Pick, which starts from
 * an empty output list; Garnet D is also picked before generation. The last test keeps one output
 * list across several calls to show what is appended and what is not.
 */
#include "procyra/registers/TxRxRegisterPicker.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/RegisterParserTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using regtest::Items;
using regtest::ItemsOf;
using regtest::Parse;

using regtest::InitRecord;

Items Pick(tagRADARPARAMETER* p, int chip = 0) {
  CPtrArrayCtrl out;
  GetChipTxRxRegisterItemList(p, chip, &out);
  return ItemsOf(&out);
}

TEST(TxRxRegisterPicker, GarnetDBeforeAndAfterGeneration) {
  auto p = InitRecord(RADAR_CHIP_GARNET_D);
  // All seven items are present before generation too, with 0 as their value.
  EXPECT_EQ(Pick(p.get()), Parse("6D:0 70:0 61:0 62:0 63:0 64:0 6E:0"));
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 12.0;
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  // The range 61-64:2B5 stands for four items with the same value.
  EXPECT_EQ(Pick(p.get()), Parse("6D:9DC0 70:3EA0 61-64:2B5 6E:C3FC"));
}

TEST(TxRxRegisterPicker, GarnetEListsRegister76Twice) {
  auto p = InitRecord(RADAR_CHIP_GARNET_E);
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  const Items items = Pick(p.get());
  ASSERT_EQ(items.size(), 14u);
  const uint32_t order[14] = {0x6C, 0x6D, 0x70, 0x76, 0x77, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x76, 0x6E};
  const Items config = ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0));
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(items[i].first, order[i]);
    // ValueAt gives -1 for an address the list lacks. Comparing in 64 bits keeps that apart from
    // any picked value, so a 0 picked for a missing register fails here.
    EXPECT_EQ(static_cast<int64_t>(items[i].second), regtest::ValueAt(config, order[i])) << i;
  }
  EXPECT_EQ(items[3], items[12]);
}

TEST(TxRxRegisterPicker, OnyxIVReadsItsStartSegment) {
  auto p = regtest::OnyxIVRecord();
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  EXPECT_EQ(Pick(p.get()), Parse("6000E004:544F 6000E008:5351 6000E00C:531 6000E014:7163 6000E018:1A6 "
                                 "6000E028:20 6000E03C:20 6000E050:20"));
}

TEST(TxRxRegisterPicker, QuartzAReadsEachReceiversGainWhereItIsWritten) {
  auto p = regtest::QuartzARecord();
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  EXPECT_EQ(Pick(p.get()), Parse("6000EA0C:104 6000EA10:108 6000EA18:752 6000E254:D490 6000EA24:752 6000E454:D490 "
                                 "6000EA30:752 6000E654:D490 6000EA3C:752 6000E854:D490"));
}

TEST(TxRxRegisterPicker, QuartzCReadsItsCalibrationSegment) {
  auto p = regtest::QuartzCRecord();
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  // Five items come first, then four per receiver: 5 + 4 x 4 = 21, the length of the table row
  // Quartz C shares with Quartz B.
  std::string expected = "6000E050:127 6000E014:13CC 6000E01C:13CC 6000E010:3CC33 6000E018:3CC33 ";
  const char* const receivers[4][4] = {{"6000D054", "6000D05C", "6000E024", "6000E028"},
                                       {"6000D254", "6000D25C", "6000E030", "6000E034"},
                                       {"6000D454", "6000D45C", "6000E03C", "6000E040"},
                                       {"6000D654", "6000D65C", "6000E048", "6000E04C"}};
  for (auto& r : receivers)
    expected += std::string(r[0]) + ":784 " + r[1] + ":47 " + r[2] + ":F727 " + r[3] + ":323 ";
  EXPECT_EQ(Pick(p.get()), Parse(expected)) << regtest::Text(Pick(p.get()));
  // The configuration segment holds none of them.
  const Items config = ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0));
  // With the address absent here, picking from this segment would have given 0 instead of 13CC.
  EXPECT_EQ(regtest::ValueAt(config, 0x6000E014), -1);
}

TEST(TxRxRegisterPicker, OtherChipsAndBadArgumentsAppendNothing) {
  for (int type : {0x120, 0x110, 0x210, 0x777}) {
    auto p = InitRecord(type);
    CPtrArrayCtrl out;
    // An item placed beforehand shows that nothing is added behind it and that the existing
    // content is not dropped.
    out.AddU64(RadarRegister_MakeItem(0x1234, 5));
    GetChipTxRxRegisterItemList(p.get(), 0, &out);
    EXPECT_EQ(ItemsOf(&out), Parse("1234:5")) << type;
  }
  auto p = InitRecord(RADAR_CHIP_GARNET_D);
  CPtrArrayCtrl out;
  out.AddU64(RadarRegister_MakeItem(0x1234, 5));
  // Chips 4 and -1 lie just outside the valid range on either side.
  GetChipTxRxRegisterItemList(p.get(), 4, &out);
  GetChipTxRxRegisterItemList(p.get(), -1, &out);
  GetChipTxRxRegisterItemList(nullptr, 0, &out);
  GetChipTxRxRegisterItemList(p.get(), 0, nullptr);
  EXPECT_EQ(ItemsOf(&out), Parse("1234:5"));
  // Earlier items stay ahead of the new ones.
  GetChipTxRxRegisterItemList(p.get(), 1, &out);
  // Registers were never generated for this record, so chip 1's seven items follow with value 0.
  EXPECT_EQ(ItemsOf(&out), Parse("1234:5 6D:0 70:0 61:0 62:0 63:0 64:0 6E:0"));
}

}  // namespace
