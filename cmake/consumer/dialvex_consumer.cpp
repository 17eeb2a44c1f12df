// Links the dialog library and calls into it with the radar library loaded
// beside it; shows no window.
#include "dialvex/controls/DialvexInterface.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdio>

int main() {
  // No event: nothing for the library's windows to consume.
  const int consumed = DllPreTranslateMessage(nullptr);
  std::printf("dialog library answered %d; default chip type 0x%X\n", consumed,
              static_cast<unsigned>(gRadarParameter.CHIPCONFIGINFO.ChipType));
  return consumed == 0 ? 0 : 1;
}
