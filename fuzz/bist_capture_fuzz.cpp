// Feeds arbitrary bytes, cut into arbitrary blocks, to the self-test
// capture filter under a configuration picked by the first bytes (chip,
// word size, source, channels, sizes): it must never crash, hang or read
// past its cache.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_Bist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  const int chips[5] = {RADAR_CHIP_GARNET_D, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_IV,
                        RADAR_CHIP_ONYX_V};
  c.ChipType = chips[data[0] % 5];
  c.DataType = RADAR_DATA_IO_RAW;
  c.BistData = 1;
  c.DspOutputType = (data[0] >> 3) & 1 ? RADAR_DSP_OUTPUT_ADC_IO : RADAR_DSP_OUTPUT_DSP_SPI;
  c.SourceType = (data[0] >> 4) & 1 ? RADAR_SOURCE_TALON2 : RADAR_SOURCE_SERIAL;
  c.SPIChannels[0] = (data[0] >> 5) & 1 ? 1 : 2;
  c.RxChannelBit[0] = data[1] & 0xF;
  c.ChipCount = (data[1] >> 4) % 6;
  w.ChirpsPerFrame = data[2] % 5;        // 0 must be refused
  w.RawSampleSize = (data[2] >> 3) % 5;  // likewise

  CRadarDataFilter_Bist filter;
  ChirpFuzzSink sink;
  ChirpFuzz_Run(filter, "RadarDataFilter_Bist", param, sink, 3, data, size, 4, 1 + data[3] % 31, true);
  return 0;
}
