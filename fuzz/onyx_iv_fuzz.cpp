// Feeds arbitrary bytes, cut into arbitrary blocks, to the Onyx IV data
// filter under a configuration picked by the first bytes (data kind,
// chips, DS rate, remap, sizes, map offsets): it must never crash, hang,
// read past a cache or write past a map.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_OnyxIV.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  const int kinds[4] = {RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT, RADAR_DATA_HAS_RDM, RADAR_DATA_1DFFT};
  c.ChipType = RADAR_CHIP_ONYX_IV;
  c.DataType = kinds[data[0] & 3];
  param.BGREMOVE.BGAccRemoveEnable = (data[0] >> 2) & 1;
  param.CALIBRATIONINFO.RxNeedRemap = (data[0] >> 3) & 1;
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = (data[0] >> 4) & 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = (data[0] >> 5) & 1 ? 2 : 1;
  param.ReplayFlag = (data[0] >> 6) & 1;
  c.ChipCount = data[1] % 6;  // 0 and 5 must be refused
  c.MCUDSRate = (data[1] >> 4) % 4;
  // Entries -1, 1, 3 and 5: beyond the three channels of one chip too.
  for (int i = 0; i < 3; ++i) param.CALIBRATIONINFO.RemapRxIndex[i] = (data[2] >> (2 * i) & 3) * 2 - 1;
  w.ChirpsPerFrame = data[3] % 12;
  w.SamplesPerChirp = (data[3] >> 4) % 9;
  w._1DFFTOutputStartCol = data[4] & 7;
  w._2DFFTOutputStartRow = (data[4] >> 3) & 7;
  w._2DFFTOutputStartCol = data[4] >> 6;

  CRadarDataFilter_OnyxIV filter;
  ChirpFuzzSink sink;
  ChirpFuzz_Run(filter, "RadarDataFilter_OnyxIV", param, sink, 3, data, size, 6, 1 + data[5] % 31, true);
  return 0;
}
