// Feeds arbitrary bytes, cut into arbitrary blocks, to one of the raw ADC
// data filters under a configuration picked by the first bytes (filter,
// chip, chips, enabled channels, raw window, chirp timing, DS rate, remap,
// sizes): it must never crash, hang, read past its cache or a chirp block,
// or write past a frame.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_Raw.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  const int chips[8] = {RADAR_CHIP_GARNET_D, RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_A,
                        RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V};
  // Chirp times in us: refused ones (0, negative, not a number, too long) among them.
  const double times[8] = {0, 0.1, 0.25, 0.5, 1, 2, -1, std::nan("")};
  const bool onyxV = data[0] & 1;
  c.ChipType = chips[(data[0] >> 1) & 7];
  c.DataType = RADAR_DATA_IO_RAW;
  c.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  param.BGREMOVE.BGAccRemoveEnable = (data[0] >> 4) & 1;
  param.CALIBRATIONINFO.RxNeedRemap = (data[0] >> 5) & 1;
  c.SourceType = (data[0] >> 6) & 1 ? RADAR_SOURCE_TALON2 : RADAR_SOURCE_SERIAL;
  c.SPIChannels[0] = data[0] >> 7 ? 1 : 2;
  c.ChipCount = data[1] % 6;  // 0 and 5 must be refused
  c.RxChannelBit[0] = data[1] >> 4;
  c.RxChannelBit[1] = (data[1] >> 2) & 3;
  w.RawSampleRate = (data[2] & 7) - 1;
  w.RawSampleOffset = ((data[2] >> 3) & 7) - 1;
  c.MCUDSRate = data[2] >> 6;
  w.RawSampleSize = (data[3] & 7) - 1;
  w.ChirpsPerFrame = (data[3] >> 3) % 9;
  w.SamplesPerChirp = data[4] % 7;
  w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = times[(data[4] >> 3) & 7];
  w.FramePreTimeUS = w.FrameNOPTimeUS = data[4] >> 6 == 3 ? 1e9 : data[4] >> 6;
  for (int i = 0; i < 4; ++i) param.CALIBRATIONINFO.RemapRxIndex[i] = (data[5] >> (2 * i) & 3) - 1;

  ChirpFuzzSink sink;
  if (onyxV) {
    CRadarDataFilter_OnyxV_Raw filter;
    ChirpFuzz_Run(filter, "RadarDataFilter_OnyxV_Raw", param, sink, 3, data, size, 6, 1 + data[5] % 31, true);
  } else {
    CRadarDataFilter_Raw filter;
    ChirpFuzz_Run(filter, "RadarDataFilter_Raw", param, sink, 3, data, size, 6, 1 + data[5] % 31, true);
  }
  return 0;
}
