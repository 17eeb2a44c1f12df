#include "dialvex/controls/DialvexStrings.h"

#include <array>

namespace {

// Each dialog adds its texts here, ordered by id.
constexpr std::array<tagUI_STRING, 13> kStrings{{
    {60000, "Error", "错误"},
    {60001, "Prompt", "提示"},
    {60310, "Open Device", "打开设备"},
    {60311, "Close Device", "关闭设备"},
    {60320, "Open device Failed!", "打开设备失败！"},
    {60321, "Write registers failed!", "写寄存器失败！"},
    {60322, "Write registers successed!", "写寄存器成功！"},
    {60323, "Read registers failed!", "读寄存器失败！"},
    {60324, "Read registers successed!", "读寄存器成功！"},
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
