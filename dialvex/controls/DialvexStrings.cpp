#include "dialvex/controls/DialvexStrings.h"

#include <array>

namespace {

// Each dialog adds its texts here, ordered by id.
constexpr std::array<tagUI_STRING, 57> kStrings{{
    {60000, "Error", "错误"},
    {60001, "Prompt", "提示"},
    {60051, "Sample freq.:%.2fMHz\r\nCW freq.:%.2fG\r\nSpeed:%.2fm/s, Res.:%.2fm/s\r\n",
     "采样频率:%.2fMHz\r\n点频频率:%.2fG\r\n速度:%.2fm/s, 分辨率:%.2fm/s\r\n"},
    {60052, "Sample freq.:%.2fMHz\r\nUsed Bandwidth:%.2fG\r\nSpeed:%.2fm/s, S_res.:%.2fm/s\r\nRange:%.2fm, R_res.:%.2fm\r\n",
     "采样频率:%.2fMHz\r\n使用带宽:%.2fG\r\n速度:%.2fm/s, 速度分辨率:%.2fm/s\r\n距离:%.2fm, 距离分辨率:%.2fm\r\n"},
    {60053, "Chirps # per sec.:%d\r\nTotal chirp time:%.1f us\r\nSampling time:%.1f us\r\nFrame period:%.3f ms\r\nT1-%d, Used-%d\r\n",
     "每秒Chirp数:%d\r\nChirp总时间:%.1f us\r\n采样时间:%.1f us\r\n帧周期:%.3f ms\r\nT1-%d, 使用-%d\r\n"},
    {60054, "%s max speed:%sb/s\r\n", "%s最大速率:%sb/s\r\n"},
    {60055, "%s trans time:%.1fus\r\n", "%s传输时间:%.1fus\r\n"},
    {60056, "SPI", "SPI"},
    {60057, "LVDS", "LVDS"},
    {60058, "UART", "UART"},
    {60059, "PC max speed:%sB/s\r\nPC avg speed:%sB/s\r\n", "PC最大速率:%sB/s\r\nPC平均速率:%sB/s\r\n"},
    {60062, "Modify Reg.", "修改寄存器"},
    {60063, "Apply Reg.", "应用寄存器"},
    {60064, "Save Failed", "保存失败"},
    {60100, "Suggest:PLL loop BW 65kHz", "建议:PLL环路带宽 65kHz"},
    {60101, "Suggest:PLL loop BW 110kHz", "建议:PLL环路带宽 110kHz"},
    {60102, "Suggest:PLL loop BW 250kHz", "建议:PLL环路带宽 250kHz"},
    {60103, "Suggest:Tx/Rx ISO > %.2fdB", "建议:收发隔离度 > %.2fdB"},
    {60104, "SPI speed:%.2fMb/s", "SPI速率:%.2fMb/s"},
    {60105, "LVDS %.1f DivClock(MHz)", "LVDS %.1f 分频时钟(MHz)"},
    {60106, "LVDS speed:%.2fMb/s", "LVDS速率:%.2fMb/s"},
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
    {60450, "COM(VCP)", "COM(VCP)"},
    {60451, "libUSB", "libUSB"},
    {60452, "Talon2", "Talon2"},
    {60453, "Talon4", "Talon4"},
    {60454, "USB Adapter", "USB转接板"},
    {60455, "Simulator", "模拟器"},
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
