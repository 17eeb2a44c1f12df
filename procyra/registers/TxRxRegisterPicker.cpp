/*
 * Copies the registers behind a chip's TX and RX gain out of a record's generated lists, driven by
 * a table with one row per chip family. GetChipTxRxRegisterItemList finds the row of the record's
 * chip type, takes the segment list the row names and has FirstValue look up each address in the
 * row's order. Before registers are generated the values come out as 0.
 */
#include "procyra/registers/TxRxRegisterPicker.h"

#include "procyra/parameter/RadarEnums.h"

#include <cstdint>
#include <vector>

namespace {

struct tagPickerFamily {
  int chipType;
  int segment;
  // Fixes the output order, repeats included: 0x76 stands twice for Garnet E and yields two items.
  std::vector<uint32_t> addresses;
};

std::vector<uint32_t> QuartzAAddresses() {
  std::vector<uint32_t> a = {0x6000EA0C, 0x6000EA10};
  // For k = 1 this gives 0x6000EA24 and 0x6000E454; the two strides, 12 and 0x200, differ.
  for (uint32_t k = 0; k < 4; ++k) {
    a.push_back(0x6000EA18 + 12 * k);
    a.push_back(0x6000E254 + 0x200 * k);
  }
  return a;
}

const std::vector<tagPickerFamily>& Families() {
  static const std::vector<tagPickerFamily> kFamilies = {
      {RADAR_CHIP_GARNET_D, RADAR_REGISTER_SEGMENT_CHIPCONFIG, {0x6D, 0x70, 0x61, 0x62, 0x63, 0x64, 0x6E}},
      {RADAR_CHIP_GARNET_E,
       RADAR_REGISTER_SEGMENT_CHIPCONFIG,
       {0x6C, 0x6D, 0x70, 0x76, 0x77, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x76, 0x6E}},
      {RADAR_CHIP_GARNET_EH, RADAR_REGISTER_SEGMENT_CHIPCONFIG, {0x6D, 0x70, 0x79, 0x61, 0x62, 0x63, 0x64, 0x65, 0x77}},
      {RADAR_CHIP_QUARTZ_A, RADAR_REGISTER_SEGMENT_CHIPCONFIG, QuartzAAddresses()},
      {RADAR_CHIP_QUARTZ_B,
       RADAR_REGISTER_SEGMENT_MODCALIBRATION,
       {0x6000E050, 0x6000E014, 0x6000E01C, 0x6000E010, 0x6000E018, 0x6000D054, 0x6000D05C, 0x6000E024, 0x6000E028,
        0x6000D254, 0x6000D25C, 0x6000E030, 0x6000E034, 0x6000D454, 0x6000D45C, 0x6000E03C, 0x6000E040, 0x6000D654,
        0x6000D65C, 0x6000E048, 0x6000E04C}},
      {RADAR_CHIP_ONYX_IV,
       RADAR_REGISTER_SEGMENT_CHIPSTART,
       {0x6000E004, 0x6000E008, 0x6000E00C, 0x6000E014, 0x6000E018, 0x6000E028, 0x6000E03C, 0x6000E050}},
      {RADAR_CHIP_ONYX_V,
       RADAR_REGISTER_SEGMENT_CHIPCONFIG,
       {0x6000E000, 0x6000E004, 0x6000E008, 0x6000E00C, 0x6000E014, 0x6000E018, 0x6000E01C, 0x6000E020, 0x6000E024,
        0x6000E028, 0x6000E02C, 0x6000E030, 0x6000E034, 0x6000E038, 0x6000E03C, 0x6000E040, 0x6000E044,
        0x6000E048}},
  };
  return kFamilies;
}

// The first write counts here, while the register parsers use the last. A result of 0 does not
// tell a missing address from a stored 0.
uint32_t FirstValue(const CPtrCtrl* list, uint32_t address) {
  for (int i = 0; i < list->GetCount(); ++i) {
    const uint64_t item = list->GetU64(i);
    if (RadarRegister_ItemAddress(item) == address) return RadarRegister_ItemValue(item);
  }
  return 0;
}

}  // namespace

void GetChipTxRxRegisterItemList(tagRADARPARAMETER* record, int chip, CPtrCtrl* out) {
  if (!record || !out || chip < 0 || chip >= RADAR_REGISTER_CHIP_MAX) return;
  int chipType = record->CHIPCONFIGINFO.ChipType;
  if (chipType == RADAR_CHIP_QUARTZ_C) chipType = RADAR_CHIP_QUARTZ_B;  // same registers, same segment
  for (const tagPickerFamily& family : Families()) {
    if (family.chipType != chipType) continue;
    const CPtrCtrl* source = record->RegisterInfo.GetList(family.segment, chip);
    // A missing address still appends an item, so the number of new items depends on the family
    // alone.
    for (uint32_t address : family.addresses) out->AddU64(RadarRegister_MakeItem(address, FirstValue(source, address)));
    return;
  }
}
