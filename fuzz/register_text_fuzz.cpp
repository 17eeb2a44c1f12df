// Register text as Register Edit takes it from a file, the clipboard or
// its text box: prepared (initialiser lines become address=value lines),
// then parsed as register sections and as plain lines. Nothing may crash;
// the preparation leaves none of the characters it removes; every item
// read comes back unchanged through the line a register read writes.
#include "dialvex/regconfig/RegEditText.h"
#include "procyra/parameter/RadarRegisterInfo.h"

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
