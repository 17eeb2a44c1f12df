// Parses arbitrary text as register sections ("[CHIPCONFIGREGISTER0]",
// "address = value" lines, blocks split by an empty line): it must never
// crash, and what it read must come back unchanged when written out as
// sections and parsed again.
#include "procyra/parameter/RadarRegisterInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kItemFormat = "0x%08X = 0x%08X\r\n";

void Generate(tagRADAR_REGISTER_INFO* info, CBaseStringA* out) {
  for (int chip = 0; chip < RADAR_REGISTER_CHIP_MAX; ++chip)
    RadarParameter_GenerateChipRegisterInfo(chip, info, kItemFormat, out);
  RadarParameter_GenerateFPGARegisterInfo(info, kItemFormat, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto first = std::make_unique<tagRADAR_REGISTER_INFO>();
  RadarParameter_Parse_RegisterInfo(reinterpret_cast<const char*>(data), static_cast<int>(size), first.get());
  // Each section's body on its own, as the configuration reader hands it.
  if (size > 2 && data[0] == '[') {
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = static_cast<const char*>(std::memchr(text, ']', size));
    if (end) {
      int nameLength = static_cast<int>(end - text + 1);
      RadarParameter_Is_RegisterDomain(text, nameLength);
      RadarParameter_Parse_RegisterSegmentInfo(text, nameLength, end + 1, static_cast<int>(size) - nameLength,
                                               first.get());
    }
  }
  CBaseStringA text1;
  Generate(first.get(), &text1);
  auto second = std::make_unique<tagRADAR_REGISTER_INFO>();
  RadarParameter_Parse_RegisterInfo(text1.GetString(), text1.GetLength(), second.get());
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) {
    const CPtrListCtrl& a = first->lists[i];
    const CPtrListCtrl& b = second->lists[i];
    if (a.GetCount() != b.GetCount()) std::abort();
    for (int k = 0; k < a.GetCount(); ++k)
      if (a.GetU64(k) != b.GetU64(k)) std::abort();
  }
  return 0;
}
