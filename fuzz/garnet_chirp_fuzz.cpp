// Feeds arbitrary bytes, cut into arbitrary blocks, to the Garnet chirp
// filter under a configuration picked by the first bytes: it must never
// crash, read past a cache or write past a frame buffer, and it must never
// report more frames for a block than the block could complete.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  c.ChipType = (data[0] & 1) ? RADAR_CHIP_GARNET_D : RADAR_CHIP_GARNET_E;
  c.NewDataFormat = (data[0] >> 1) & 1;
  c.SourceType = (data[0] & 4) ? RADAR_SOURCE_TALON2 : RADAR_SOURCE_SERIAL;
  c.DataType = (data[0] & 8) ? RADAR_DATA_DS_RAW : RADAR_DATA_1DFFT;
  param.BGREMOVE.BGAccRemoveEnable = (data[0] >> 4) & 1;
  param.CALIBRATIONINFO.RxNeedRemap = (data[0] >> 5) & 1;
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = (data[0] >> 6) & 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = data[0] >> 7 ? 2 : 1;
  c.ChipCount = data[1] % 6;  // 0 and 5 must be refused
  c.RxChannelBit[0] = data[1] >> 4 & 3;
  c.RxChannelBit[1] = data[1] >> 6 & 3;
  c.MCUDSRate = data[2] % 4;
  for (int i = 0; i < 4; ++i) param.CALIBRATIONINFO.RemapRxIndex[i] = static_cast<int8_t>(data[2] >> (2 * i) & 3) - 1;
  w.ChirpsPerFrame = data[3] % 12;
  w.SamplesPerChirp = data[4] % 6;
  w._1DFFTOutputStartRow = data[5] % 4;
  w._1DFFTOutputRows = data[5] >> 2;

  CRadarDataFilter_Garnet_1DFFT filter;
  ChirpFuzzSink sink;
  ChirpFuzz_Run(filter, "RadarDataFilter_Garnet_1DFFT", param, sink, 3, data, size, 6, 1 + data[5] % 31, true);
  return 0;
}
