/*
 * Turns a radar record into register lists by choosing a generator from the chip type. The
 * per-chip runners build one generator from the record, then empty each used chip's lists and let
 * the generator fill them, and empty the FPGA list last; Peridot gets fixed values instead.
 * Results stay in the record's RegisterInfo, while idle and top frequency go out through the
 * caller's pointers. The rounding helpers and SetOrAddRegisterItem serve code that computes and
 * edits register values.
 */
#include "procyra/registers/RegisterGenerate.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/registers/GarnetRegisterGenerator.h"
#include "procyra/registers/OnyxVRegisterGenerator.h"
#include "procyra/registers/QuartzARegisterGenerator.h"
#include "procyra/registers/QuartzBRegisterGenerator.h"
#include "procyra/registers/QuartzCRegisterGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The FPGA list is not among these segments, since it belongs to the record and not to a chip;
// each runner empties it separately.
constexpr int kSegments[] = {RADAR_REGISTER_SEGMENT_MODCALIBRATION, RADAR_REGISTER_SEGMENT_CHIPSTOP,
                             RADAR_REGISTER_SEGMENT_CHIPCONFIG, RADAR_REGISTER_SEGMENT_CHIPSTART,
                             RADAR_REGISTER_SEGMENT_AONRAM};

// Empties all five segments even for chips whose generator fills fewer, so nothing from an earlier
// chip type survives. The chip index must be in range, because the list pointers are used
// unchecked.
void ClearChipLists(tagRADAR_REGISTER_INFO* info, int chip) {
  for (int segment : kSegments) info->GetList(segment, chip)->DeleteAll();
}

// Peridot's lists are fixed: chip 0's configuration and the FPGA settings.
void GeneratePeridot(tagRADARPARAMETER* record) {
  // Only chip 0 is emptied and filled here. The frequency pointers are not passed in, so the
  // caller's idle and top values stay as they were.
  tagRADAR_REGISTER_INFO* info = &record->RegisterInfo;
  ClearChipLists(info, 0);
  CPtrCtrl* config = info->GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  RegGen_Add(config, 0x84D8, 0x0306);
  RegGen_Add(config, 0x8460, 0x2345);
  RegGen_Add(config, 0x8404, 0x0160);
  RegGen_Add(config, 0x0044, 0x0305);
  RegGen_Add(config, 0x4044, 0x0305);

  CPtrCtrl* fpga = info->GetFPGAList();
  fpga->DeleteAll();
  RegGen_Add(fpga, 0x60006000, 0x0C);
  RegGen_Add(fpga, 0x60006008, 0x0A);
  RegGen_Add(fpga, 0x6000600C, 0x10);
  RegGen_Add(fpga, 0x60006020, 0x0310);
  RegGen_Add(fpga, 0x6000A008, 0);
}

// Runs a Garnet generator over the chips: lists of every walked chip are
// emptied first, chips with address 0 stay empty.
template <class Generator>
void GenerateGarnet(tagRADARPARAMETER* record, double* idleFreqHz, double* topFreqHz) {
  auto generator = std::make_unique<Generator>(record);
  tagRADAR_REGISTER_INFO* info = &record->RegisterInfo;
  const int chips = RegGen_UsedChipCount(record);
  for (int chip = 0; chip < chips; ++chip) {
    ClearChipLists(info, chip);
    // The check comes after the clearing on purpose: a chip whose address was set to 0 loses the
    // lists of an earlier run.
    if (record->CHIPCONFIGINFO.ChipAddr[chip] == 0) continue;
    generator->GenerateChip(chip, info->GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip), idleFreqHz, topFreqHz);
  }
  info->GetFPGAList()->DeleteAll();
}

// Runs a system-on-chip generator that writes all four segments itself.
template <class Generator>
void GenerateSoc(tagRADARPARAMETER* record, double* idleFreqHz, double* topFreqHz) {
  auto generator = std::make_unique<Generator>(record);
  tagRADAR_REGISTER_INFO* info = &record->RegisterInfo;
  const int chips = RegGen_UsedChipCount(record);
  for (int chip = 0; chip < chips; ++chip) {
    ClearChipLists(info, chip);
    if (record->CHIPCONFIGINFO.ChipAddr[chip] == 0) continue;
    // The always-on list was emptied above but is not handed over, so it stays empty for these
    // chips. All chips share the two frequency pointers, so a later chip that writes them replaces
    // the earlier values.
    generator->GenerateChip(chip, info->GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip), idleFreqHz, topFreqHz);
  }
  info->GetFPGAList()->DeleteAll();
}

// Quartz C also fills the always-on list.
void GenerateQuartzC(tagRADARPARAMETER* record, double* idleFreqHz, double* topFreqHz) {
  // Built once, before any list is emptied. The generator holds a full copy of the record, which
  // the heap allocation keeps off the stack.
  auto generator = std::make_unique<CQuartzCRegisterGenerator>(record);
  tagRADAR_REGISTER_INFO* info = &record->RegisterInfo;
  const int chips = RegGen_UsedChipCount(record);
  for (int chip = 0; chip < chips; ++chip) {
    ClearChipLists(info, chip);
    if (record->CHIPCONFIGINFO.ChipAddr[chip] == 0) continue;
    generator->GenerateChip(chip, info->GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip),
                            info->GetList(RADAR_REGISTER_SEGMENT_AONRAM, chip), idleFreqHz, topFreqHz);
  }
  info->GetFPGAList()->DeleteAll();
}

// Shared core of the four conversions: applies op, then limits the result to lo..hi, which needs
// lo <= hi. NaN counts as 0 and is limited too, so a range of 5..9 turns it into 5.
template <class Op>
int64_t Convert(double value, int64_t lo, int64_t hi, Op op) {
  if (std::isnan(value)) return std::clamp<int64_t>(0, lo, hi);
  double r = op(value);
  // The limits are tested while the value is still a double, because casting one outside the
  // int64_t range is undefined behaviour. Infinities end here as well, at lo or hi.
  if (r <= static_cast<double>(lo)) return lo;
  if (r >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(r);
}

}  // namespace

double RegGen_ChipClockMHz(int chipType) { return RadarChipTraits(chipType).registerClockMHz; }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, before the limits apply.
int64_t RegGen_Round(double value, int64_t lo, int64_t hi) {
  return Convert(value, lo, hi, [](double v) { return std::round(v); });
}
// Drops the fraction towards zero, so -2.7 gives -2 where RegGen_Floor gives -3.
int64_t RegGen_Trunc(double value, int64_t lo, int64_t hi) {
  return Convert(value, lo, hi, [](double v) { return std::trunc(v); });
}
int64_t RegGen_Ceil(double value, int64_t lo, int64_t hi) {
  return Convert(value, lo, hi, [](double v) { return std::ceil(v); });
}
int64_t RegGen_Floor(double value, int64_t lo, int64_t hi) {
  return Convert(value, lo, hi, [](double v) { return std::floor(v); });
}

// A negative count becomes 0, so the chip loops do nothing; a count above the maximum is cut, so
// they never index past the last chip.
int RegGen_UsedChipCount(const tagRADARPARAMETER* record) {
  return std::clamp(record->CHIPCONFIGINFO.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
}

// Replaces the first item with this address in place, which keeps the write order, and appends
// when there is none. Later items with the same address stay unchanged, so it suits registers that
// a list writes once. A null list is ignored.
void SetOrAddRegisterItem(CPtrCtrl* list, uint32_t address, uint32_t value) {
  if (!list) return;
  const uint64_t item = RadarRegister_MakeItem(address, value);
  for (int i = 0; i < list->GetCount(); ++i) {
    if (RadarRegister_ItemAddress(list->GetU64(i)) == address) {
      list->Set(i, PtrFromU64(item));
      return;
    }
  }
  list->AddU64(item);
}

void VRX_Interface_RadarParameter_UpdateRegister(tagRADARPARAMETER* record, double* idleFreqHz, double* topFreqHz) {
  if (!record) return;
  switch (record->CHIPCONFIGINFO.ChipType) {
    case RADAR_CHIP_GARNET_D: GenerateGarnet<CGarnetDRegisterGenerator>(record, idleFreqHz, topFreqHz); break;
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: GenerateGarnet<CGarnetERegisterGenerator>(record, idleFreqHz, topFreqHz); break;
    case RADAR_CHIP_QUARTZ_B: GenerateSoc<CQuartzBRegisterGenerator>(record, idleFreqHz, topFreqHz); break;
    case RADAR_CHIP_ONYX_V: GenerateSoc<COnyxVRegisterGenerator>(record, idleFreqHz, topFreqHz); break;
    case RADAR_CHIP_QUARTZ_C: GenerateQuartzC(record, idleFreqHz, topFreqHz); break;
    case RADAR_CHIP_QUARTZ_A:
      // Has to run before the FPGA settings are generated, since GenerateSoc ends by emptying the
      // FPGA list. The Onyx IV case depends on the same order.
      GenerateSoc<CQuartzARegisterGenerator>(record, idleFreqHz, topFreqHz);
      if (record->CHIPCONFIGINFO.SourceType == RADAR_SOURCE_TALON2 ||
          record->CHIPCONFIGINFO.SourceType == RADAR_SOURCE_TALON4)
        GenerateFPGARegister_Quartz(record->RegisterInfo.GetFPGAList());
      break;
    case RADAR_CHIP_ONYX_IV:
      GenerateSoc<COnyxIVRegisterGenerator>(record, idleFreqHz, topFreqHz);
      OnyxIVRegGen_GenerateFPGA(record, record->RegisterInfo.GetFPGAList());
      break;
    case RADAR_CHIP_PERIDOT: GeneratePeridot(record); break;
    default: break;  // no generator for this code: nothing changes
  }
}
