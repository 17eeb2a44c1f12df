/*
 * Holds the dialogs' texts as one table of id, English text and Chinese text, and hands it out as
 * a pointer with a length. The table is a compile-time constant, so it needs no set-up call and
 * its address stays valid as long as the module is loaded. The array size is written by hand: a
 * row added without raising it fails to compile, while a size left too large compiles and ends the
 * table in value-initialised rows.
 */
#include "dialvex/controls/DialvexStrings.h"

#include <array>

namespace {

// Each dialog adds its texts here, ordered by id.
constexpr std::array<tagUI_STRING, 35> kStrings{{
    {60000, "Error", "错误"},
    {60001, "Prompt", "提示"},
    {60062, "Modify Reg.", "修改寄存器"},
    {60063, "Apply Reg.", "应用寄存器"},
    {60064, "Save Failed", "保存失败"},
    {60310, "Open Device", "打开设备"},
    {60311, "Close Device", "关闭设备"},
    {60320, "Open device Failed!", "打开设备失败！"},
    {60321, "Write registers failed!", "写寄存器失败！"},
    {60322, "Write registers successed!", "写寄存器成功！"},
    {60323, "Read registers failed!", "读寄存器失败！"},
    {60324, "Read registers successed!", "读寄存器成功！"},
    {60350, "Scenario", "场景"},
    {60351, "Category", "类别"},
    {60352, "BoardName", "板卡名称"},
    {60353, "PackageType", "封装类型"},
    {60354, "T/R\r\nmode", "收发\r\n模式"},
    {60355, "Chip\r\nCount", "芯片\r\n数量"},
    {60356, "Gernerate", "生成"},
    {60357, "Regional perception", "区域感知"},
    {60358, "Trajectory tracking", "轨迹跟踪"},
    {60359, "Vital Sign", "生命体征"},
    {60360, "Range and velocity measurement", "测距测速"},
    {60361, "Micromotion detection", "微动检测"},
    {60362, "Human detection", "人体检测"},
    {60363, "Indoor human positioning", "室内人员定位"},
    {60364, "Multi-human tracking", "多人跟踪"},
    {60366, "Respiration and heartbeat detection", "呼吸心跳检测"},
    {60367, "Customized setting", "自定义设置"},
    {60400, "When selected, it will be saved to RadarData_Update folder, and previous data will be overridden.",
     "选中后，数据将保存到RadarData_Update文件夹，并覆盖之前的数据。"},
    {60401, "The folder path is longer than 259 characters.", "文件夹路径超过259个字符。"},
    {60500, "Base noise:%.1f", "底噪:%.1f"},
    {60501, "Avg", "平均"},
    {60502, "Avg", "平均"},
    {60503, "Gate", "距离门"},
}};

}  // namespace

// The caller gets a view of static storage, so there is nothing to free and repeated calls return
// the same address.
const tagUI_STRING* DialvexStrings(int* count) {
  // A null count is accepted and skipped; a caller that passes one has to know the length some
  // other way.
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
