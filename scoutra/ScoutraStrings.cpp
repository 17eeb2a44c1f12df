#include "scoutra/ScoutraStrings.h"

#include <array>

namespace {

// Ordered by id.
constexpr std::array<tagUI_STRING, 2> kStrings{{
    {101, "About(&A)...", "关于(&A)..."},
    {60300, "Object%s Information\r\ndistance:%5.2f m\r\nangle:%+5.1f °\r\nvelocity:%+6.2f m/s",
     "目标%s信息\r\n距离:%5.2f m\r\n角度:%+5.1f °\r\n速度:%+6.2f m/s"},
}};

}  // namespace

const tagUI_STRING* ScoutraStrings(int* count) {
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
