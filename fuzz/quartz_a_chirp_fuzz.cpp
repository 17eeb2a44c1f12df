// Feeds arbitrary bytes, cut into arbitrary blocks, to the Quartz A data
// filter under a configuration picked by the first bytes (data kind, byte
// order, chips, enabled channels, DS rate, remap, sizes): it must never
// crash, hang, read past a cache or write past its tables and frames.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_QuartzA.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  const int kinds[4] = {RADAR_DATA_DS_RAW, RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT, RADAR_DATA_HAS_RDM};
  c.ChipType = RADAR_CHIP_QUARTZ_A;
  c.DataType = kinds[data[0] & 3];
  c.DspOutputType = (data[0] & 4) ? RADAR_DSP_OUTPUT_ADC_IO : RADAR_DSP_OUTPUT_DSP_SPI;
  param.BGREMOVE.BGAccRemoveEnable = (data[0] >> 3) & 1;
  param.CALIBRATIONINFO.RxNeedRemap = (data[0] >> 4) & 1;
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = (data[0] >> 5) & 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = (data[0] >> 6) & 1 ? 2 : 1;
  param.ReplayFlag = data[0] >> 7;
  c.ChipCount = data[1] % 6;  // 0 and 5 must be refused
  c.RxChannelBit[0] = data[1] >> 4;
  c.RxChannelBit[1] = (data[1] >> 2) & 3;
  c.MCUDSRate = data[2] % 4;
  // Entries -1, 2, 5 and 8: beyond the channels of one or two chips too.
  for (int i = 0; i < 4; ++i) param.CALIBRATIONINFO.RemapRxIndex[i] = (data[3] >> (2 * i) & 3) * 3 - 1;
  w.ChirpsPerFrame = data[4] % 12;
  w.SamplesPerChirp = (data[4] >> 4) % 6;

  CRadarDataFilter_QuartzA filter;
  ChirpFuzzSink sink;
  ChirpFuzz_Run(filter, "RadarDataFilter_QuartzA", param, sink, 3, data, size, 6, 1 + data[5] % 31, true);
  return 0;
}
