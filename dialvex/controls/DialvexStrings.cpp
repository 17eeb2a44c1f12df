#include "dialvex/controls/DialvexStrings.h"

#include <array>

namespace {

// Each dialog adds its texts here, ordered by id.
constexpr std::array<tagUI_STRING, 8> kStrings{{
    {60000, "Error", "错误"},
    {60062, "Modify Reg.", "修改寄存器"},
    {60063, "Apply Reg.", "应用寄存器"},
    {60064, "Save Failed", "保存失败"},
    {60500, "Base noise:%.1f", "底噪:%.1f"},
    {60501, "Avg", "平均"},
    {60502, "Avg", "平均"},
    {60503, "Gate", "距离门"},
}};

}  // namespace

const tagUI_STRING* DialvexStrings(int* count) {
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
