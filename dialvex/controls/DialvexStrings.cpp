#include "dialvex/controls/DialvexStrings.h"

#include <array>

namespace {

// Each dialog adds its texts here, ordered by id.
constexpr std::array<tagUI_STRING, 46> kStrings{{
    {60200, "Invalid data!", "无效数据！"},
    {60201, "Min Raw sample offset", "最小原始采样偏移"},
    {60202, "Max Raw sample offset", "最大原始采样偏移"},
    {60203, "Min chirp start_time", "最小chirp起始时间"},
    {60204, "Min chirp rise_time", "最小chirp上升时间"},
    {60205, "Min chirp fall_time", "最小chirp下降时间"},
    {60206, "Min chirp stop_time", "最小chirp停止时间"},
    {60207, "Chirp rise_time too short, samples beyond this time will be used.",
     "Chirp上升时间过短，将使用超出此时间的采样点。"},
    {60208, "Chirp falling time must >= 1/4 rising time, min.", "Chirp下降时间必须 >= 上升时间的1/4，最小值"},
    {60209, "Min chirp # per frame", "每帧最小chirp数"},
    {60210, "Max chirp # per frame", "每帧最大chirp数"},
    {60211, "Only 1024 can be accepted when larger than 512", "大于512时只能为1024"},
    {60212, "Chirp # per frame must be an int. multiple of Tx(%d) * Wave(%d) count",
     "每帧chirp数必须是Tx(%d) * Wave(%d)数的整数倍"},
    {60213, "Chirp # per frame < 2DFFT input row_offset + total row size", "每帧chirp数 < 2DFFT输入行偏移 + 总行数"},
    {60214, "Total # of chirps used in Tx channels", "Tx通道使用的chirp总数"},
    {60215, "Min T_PRE", "最小T_PRE"},
    {60216, "Min T_NOP", "最小T_NOP"},
    {60217, "Min T_2PD", "最小T_2PD"},
    {60218, "T_PRE MUST > %.1fus in L3/L4 mode", "L3/L4模式下T_PRE必须 > %.1fus"},
    {60219, "T_NOP MUST > %.1fus in L3/L4 mode", "L3/L4模式下T_NOP必须 > %.1fus"},
    {60220, "T_PRE not recommended", "不推荐的T_PRE"},
    {60221, "T_NOP not recommended", "不推荐的T_NOP"},
    {60222, "# of downsampled points within T_PRE is not an int., suggest %.6f",
     "T_PRE内的降采样点数不是整数，建议 %.6f"},
    {60223, "Chirp time not recommended", "不推荐的Chirp时间"},
    {60224, "# of downsampled points within a chirp is not an int., suggest %.6f",
     "一个chirp内的降采样点数不是整数，建议 %.6f"},
    {60225, "chirp time not recommended", "不推荐的chirp时间"},
    {60226, "Raw data Tx time > chirp time, suggest chirp time > %.1f",
     "原始数据传输时间 > chirp时间，建议chirp时间 > %.1f"},
    {60227, "FFT DSP process(incl. tx) time > chirp time, suggest chirp time > %.1f",
     "FFT DSP处理(含传输)时间 > chirp时间，建议chirp时间 > %.1f"},
    {60228, "FFT DSP process(incl. tx) time > T_NOP, suggest T_NOP > %.1f",
     "FFT DSP处理(含传输)时间 > T_NOP，建议T_NOP > %.1f"},
    {60230, "Total # of chirps output from Tx channels", "Tx通道输出的chirp总数"},
    {60231, "2DFFT calc area <= %d", "2DFFT计算区域 <= %d"},
    {60232, "1DFFT col_offset+col_size > 1DFFT calc size %d", "1DFFT列偏移+列数 > 1DFFT计算点数 %d"},
    {60233, "1DFFT row_offset+row_size > # chirp per 1DFFT frame %d", "1DFFT行偏移+行数 > 每1DFFT帧chirp数 %d"},
    {60234, "1DFFT output row must be an int. multiple of Tx(%d) * Wave(%d)",
     "1DFFT输出行数必须是Tx(%d) * Wave(%d)的整数倍"},
    {60235, "2DFFT col_offset+col_size > 2DFFT total col size %d", "2DFFT列偏移+列数 > 2DFFT总列数 %d"},
    {60236, "2DFFT row_offset+row_size > 2DFFT total row size %d", "2DFFT行偏移+行数 > 2DFFT总行数 %d"},
    {60237, "Sampling rate can only be 1,2,4,8", "采样率只能为1,2,4,8"},
    {60238, "Sampling rate can only be 1,2,3,4", "采样率只能为1,2,3,4"},
    {60239, "Sampling rate must <= 255", "采样率必须 <= 255"},
    {60240, "Sampling rate can only be 1,2,4,8,16,32", "采样率只能为1,2,4,8,16,32"},
    {60241, "Sampling rate can only be 1,2,4,8,16,32", "采样率只能为1,2,4,8,16,32"},
    {60242, "Raw sample size must be an int. multiple of 2", "原始采样点数必须是2的整数倍"},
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
