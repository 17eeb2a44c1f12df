/*
 * Holds the program's texts in one fixed table that pairs each numeric id with its English and
 * Chinese wording, and hands that table out as a bare pointer and an entry count. The receiver
 * gets the static array itself, not a copy, so the pointer stays valid for the whole run and there
 * is nothing to free. Places marked %1 to %3 are numbered, so the two languages may order them
 * differently; id 60300 uses printf conversions instead, whose order and types must agree in both
 * languages.
 */
#include "scoutra/ScoutraStrings.h"

#include <array>

namespace {

// Ordered by id.
constexpr std::array<tagUI_STRING, 31> kStrings{{
    {101, "About(&A)...", "关于(&A)..."},
    {60000, "Error", "错误"},
    {60002, "Prompt", "提示"},
    // The numeric edit's correction line (a control both modules carry).
    {60080, "%1 raised to %2", "%1 已提高为 %2"},
    {60081, "%1 lowered to %2", "%1 已降低为 %2"},
    {60100, "Fail to Load Config. File", "加载配置文件失败"},
    {60101, "Please Load Config. File", "请加载配置文件"},
    {60103, "COM Device Detected", "检测到串口设备"},
    {60104, "LibUSB Device Detected", "检测到LibUSB设备"},
    {60105, "Talon2 Device Detected", "检测到Talon2设备"},
    {60106, "Talon4 Device Detected", "检测到Talon4设备"},
    {60107, "USB Adapter Detected", "检测到USB转接器"},
    {60108, "Radar Simulator Detected", "检测到雷达模拟器"},
    {60109, "No Device Detected", "未检测到设备"},
    {60110, "Looked for: %1", "查找了：%1"},
    {60118,
     "Check that the board is plugged in and powered, that this user may open it (groups dialout and plugdev, "
     "see the README), and SourceType and the port settings in Radar_Config.ini.",
     "请检查：板卡已连接并上电；当前用户有权打开它（dialout 和 plugdev 组，见 README）；"
     "Radar_Config.ini 中的 SourceType 和端口设置。"},
    {60200, "Starting Radar Sensor…", "正在启动雷达传感器…"},
    {60201, "Switch firmware mode failed", "切换固件模式失败"},
    {60202, "Fail to Start Device", "启动设备失败"},
    {60203, "Saving data failed, the recording is incomplete:\r\n%1", "数据保存失败，记录不完整：\r\n%1"},
    {60204,
     "This folder is too long for the recorder (at most %1 characters):\r\n%2\r\n"
     "Recordings still go to:\r\n%3",
     "此文件夹路径过长，记录器最多支持 %1 个字符：\r\n%2\r\n数据仍保存到：\r\n%3"},
    {60205, "Cannot replay\r\n%1:\r\n%2", "无法回放\r\n%1：\r\n%2"},
    {60206, "its path is longer than %1 characters", "路径超过 %1 个字符"},
    {60207, "it holds no radar configuration (no [VERSION] section)", "其中没有雷达配置（缺少 [VERSION] 段）"},
    {60208, "Cannot write\r\n%1:\r\n%2\r\nNothing was saved.", "无法写入\r\n%1：\r\n%2\r\n未保存任何内容。"},
    {60209, "it holds no recorded data (no %1 file)", "其中没有记录的数据（没有 %1 文件）"},
    {60210, " or ", " 或 "},
    {60300, "Object%s Information\r\ndistance:%5.2f m\r\nangle:%+5.1f °\r\nvelocity:%+6.2f m/s",
     "目标%s信息\r\n距离:%5.2f m\r\n角度:%+5.1f °\r\n速度:%+6.2f m/s"},
    // The radar library's own text (%1) is English: the Chinese table names
    // what failed above it.
    {60700, "%1", "雷达设备未能打开并完成配置，雷达库报告：\r\n%1"},
    {60701, "Choose Folder for Recorded Data", "选择保存记录数据的文件夹"},
    {60702, "Choose Recording Folder to Replay", "选择要回放的记录文件夹"},
}};

}  // namespace

const tagUI_STRING* ScoutraStrings(int* count) {
  // A null count is skipped. size() is the declared 31, not a tally of filled entries: a 32nd
  // entry does not compile until that number is raised, and a number raised too far would count
  // zeroed records.
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
