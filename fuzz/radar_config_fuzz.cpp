// Loads arbitrary text as "Radar_Config.ini": it must never crash, and the
// record it gives must survive a save and a load unchanged (the text saved
// after the load equals the text saved before it).
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto loaded = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size),
                                              loaded.get());
  CBaseStringA first;
  VRX_Interface_RadarParameter_SaveToBuffer(&first, loaded.get());

  auto again = std::make_unique<tagRADARPARAMETER>();
  if (!VRX_Interface_RadarParameter_LoadFromBuffer(first.GetString(), first.GetLength(), again.get())) std::abort();
  CBaseStringA second;
  VRX_Interface_RadarParameter_SaveToBuffer(&second, again.get());
  if (first.GetLength() != second.GetLength() ||
      std::memcmp(first.GetString(), second.GetString(), static_cast<size_t>(first.GetLength())) != 0) {
    // Show where the two saves part.
    int at = 0;
    while (at < first.GetLength() && at < second.GetLength() && first.GetString()[at] == second.GetString()[at]) ++at;
    std::fprintf(stderr, "save-load-save differs at %d:\n--- first\n%.200s\n--- second\n%.200s\n", at,
                 first.GetString() + (at > 100 ? at - 100 : 0), second.GetString() + (at > 100 ? at - 100 : 0));
    std::abort();
  }
  return 0;
}
