// Register text as Register Edit takes it from a file, the clipboard or
// its text box: prepared (initialiser lines become address=value lines),
// then parsed as register sections and as plain lines. Nothing may crash;
// the preparation leaves none of the characters it removes; every item
// read comes back unchanged through the line a register read writes.
// The sections of chip 0 then go through every chip family's decoder, as
// applying an edited register view does.
#include "dialvex/regconfig/RegEditText.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarRegisterInfo.h"
#include "procyra/registers/GarnetRegisterParser.h"
#include "procyra/registers/SocPatGenDump.h"
#include "procyra/registers/SocRegisterParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string prepared = RegEditPrepareText(std::string(reinterpret_cast<const char*>(data), size));
  if (prepared.size() > size || prepared.find_first_of(" \t{},") != std::string::npos) std::abort();
  const int length = static_cast<int>(prepared.size());

  auto sections = std::make_unique<tagRADAR_REGISTER_INFO>();
  RadarParameter_Parse_RegisterInfo(prepared.c_str(), length, sections.get());

  CPtrArrayCtrl lists;
  for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment)
    lists.AddPtrCtrl(sections->GetList(segment, 0));
  for (int code : {0x000, 0x100, 0x200, 0x303, 0x202, 0x302, 0x102}) {
    auto record = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Init(record.get());
    const auto type = static_cast<eRADAR_CHIP_TYPE>(code);
    const auto package = static_cast<eRADAR_PACKAGE_TYPE>(record->CHIPCONFIGINFO.PackageType);
    CBaseStringA report;
    switch (code) {
      case 0x000: ParserRegister_GarnetD(type, package, &lists, &report, record.get(), 0); break;
      case 0x100:
      case 0x200: ParserRegister_GarnetE(type, package, &lists, &report, record.get(), 0); break;
      case 0x303: ParserRegister_OnyxV(type, package, &lists, &report, record.get(), 0); break;
      case 0x202: ParserRegister_QuartzB(type, package, &lists, &report, record.get(), 0); break;
      case 0x302: ParserRegister_QuartzC(type, package, &lists, &report, record.get(), 0); break;
      default: ParserRegister_SocPatGen_V1(type, &lists, &report, 100.0, record.get(), 0); break;
    }
  }

  CPtrListCtrl items;
  RadarParameter_ParseRegisterItem(prepared.c_str(), length, &items);
  std::string lines;
  for (int i = 0; i < items.GetCount(); ++i) {
    const uint64_t item = items.GetU64(i);
    lines += RegEditReadLine(2, RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item));
  }
  CPtrListCtrl again;
  RadarParameter_ParseRegisterItem(lines.c_str(), static_cast<int>(lines.size()), &again);
  if (again.GetCount() != items.GetCount()) std::abort();
  for (int i = 0; i < items.GetCount(); ++i)
    if (again.GetU64(i) != items.GetU64(i)) std::abort();
  return 0;
}
