#include "scoutra/ScoutraStrings.h"

#include <array>

namespace {

// Ordered by id.
constexpr std::array<tagUI_STRING, 19> kStrings{{
    {101, "About(&A)...", "关于(&A)..."},
    {60000, "Error", "错误"},
    {60002, "Prompt", "提示"},
    {60100, "Fail to Load Config. File", "加载配置文件失败"},
    {60101, "Please Load Config. File", "请加载配置文件"},
    {60103, "COM Device Detected", "检测到串口设备"},
    {60104, "LibUSB Device Detected", "检测到LibUSB设备"},
    {60105, "Talon2 Device Detected", "检测到Talon2设备"},
    {60106, "Talon4 Device Detected", "检测到Talon4设备"},
    {60107, "USB Adapter Detected", "检测到USB转接器"},
    {60108, "Radar Simulator Detected", "检测到雷达模拟器"},
    {60109, "No Device Detected", "未检测到设备"},
    {60200, "Starting Radar Sensor…", "正在启动雷达传感器…"},
    {60201, "Switch firmware mode failed", "切换固件模式失败"},
    {60202, "Fail to Start Device", "启动设备失败"},
    {60203, "Saving data failed, the recording is incomplete:\r\n%1", "数据保存失败，记录不完整：\r\n%1"},
    {60300, "Object%s Information\r\ndistance:%5.2f m\r\nangle:%+5.1f °\r\nvelocity:%+6.2f m/s",
     "目标%s信息\r\n距离:%5.2f m\r\n角度:%+5.1f °\r\n速度:%+6.2f m/s"},
    // The radar library's own text (%1) is English: the Chinese table names
    // what failed above it.
    {60700, "%1", "雷达设备未能打开并完成配置，雷达库报告：\r\n%1"},
    {60701, "Find Directory", "查找目录"},
}};

}  // namespace

const tagUI_STRING* ScoutraStrings(int* count) {
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
