// Feeds arbitrary bytes, cut into arbitrary blocks with passes between
// them, to the Quartz B, Onyx V or Quartz C chirp filter under a record
// picked by the first bytes (chip, data kind, counts, TX and RX bits,
// waves, combine mode, selected wave, remapping, start rows): it must
// never crash, read past a cache or write past a frame buffer, and every
// item it emits must be a whole frame of the run's size.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_QuartzB_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_QuartzC_1DFFT.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kDataTypes[8] = {RADAR_DATA_IO_RAW,      RADAR_DATA_DS_RAW,  RADAR_DATA_1DFFT,   RADAR_DATA_2DFFT,
                               RADAR_DATA_2DFFT_PEAK, RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_RDM, RADAR_DATA_HAS_FFT};
constexpr int kChips[4] = {RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_V, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_QUARTZ_C};
constexpr int kOutputs[4] = {RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_ADC_LVDS, RADAR_DSP_OUTPUT_ADC_IO,
                             RADAR_DSP_OUTPUT_NONE};

// Takes the frames and checks every item against the run's sizes.
struct Sink : CBaseDataFollowPushOutput {
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    if (DataFollowBuffer_GetSize(item) != frameBytes || item->row < 0 || item->row >= rows || item->channel < 0 ||
        item->channel >= lanes)
      std::abort();
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  int frameBytes = 0;
  int rows = 0;
  int lanes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRecordBytes = 12;
  if (size < kRecordBytes) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = param.MULTI_WAVE_INFO;
  c.ChipType = kChips[data[0] & 3];
  c.DataType = kDataTypes[(data[0] >> 2) & 7];
  param.BGREMOVE.BGAccRemoveEnable = (data[0] >> 5) & 1;
  param.CALIBRATIONINFO.RxNeedRemap = (data[0] >> 6) & 1;
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = data[0] >> 7;
  c.ChipCount = data[1] % 6;  // 0 and 5 must be refused
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = (data[1] / 6) % 4;
  c.LowPowerLevel = (data[1] >> 5) & 1 ? 4 : 0;
  c.DspOutputType = kOutputs[data[1] >> 6];
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) {
    c.TxChannelBit[chip] = (data[2] >> (3 * (chip % 2))) & 7;
    c.RxChannelBit[chip] = (data[3] >> (4 * (chip % 2))) & 0xF;
    c.SPIChannels[chip] = data[11] & 3;
    c.LVDSChannels[chip] = (data[11] >> 2) & 3;
  }
  c.MCUDSRate = data[2] >> 6;
  c.SourceType = (data[11] >> 4) & 1 ? RADAR_SOURCE_SIMULATOR : RADAR_SOURCE_SERIAL;
  mw.WaveCount = data[4] % 6;  // 0 and 5 must be refused
  mw.WaveCombineMode = (data[4] / 6) % 5;
  RadarParameter_SetSelectWaveIndex(&param, data[5] % 6 - 1);
  for (int i = 0; i < 8; ++i) param.CALIBRATIONINFO.RemapRxIndex[i] = ((data[6] >> (2 * (i % 4))) & 3) * 3 - 1;
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) {
    tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    wave.ChirpsPerFrame = ((data[7] >> (2 * w)) & 3) * 3;
    wave.SamplesPerChirp = ((data[8] >> (2 * w)) & 3) + 1;
    wave._1DFFTOutputStartRow = (data[9] >> (2 * w)) & 3;
    wave._1DFFTOutputRows = ((data[10] >> (2 * w)) & 3) * 2;
  }

  std::unique_ptr<CRadarQuartzChirpDataFilter> filter;
  if (c.ChipType == RADAR_CHIP_QUARTZ_C)
    filter = std::make_unique<CRadarDataFilter_QuartzC_1DFFT>();
  else if (c.ChipType == RADAR_CHIP_ONYX_V)
    filter = std::make_unique<CRadarDataFilter_OnyxV_1DFFT>();
  else
    filter = std::make_unique<CRadarDataFilter_QuartzB_1DFFT>();

  // The sizes every emitted item must have.
  tagRADAR_WAVE_INFO sized = mw.WaveInfo[0];
  if (c.ChipType == RADAR_CHIP_QUARTZ_C) mw.GetMaxSamplesWaveInfo(&sized);
  Sink sink;
  sink.frameBytes = sized.ChirpsPerFrame * sized.SamplesPerChirp * 2;
  const tagTOURMALINE_CONFIG_INFO& tm = param.TOURMALINE_CONFIG_INFO;
  sink.rows = tm.UseTourmaline ? tm.TourmalineCount * TOURMALINE_CHANNEL_COUNT
                               : c.ChipCount * RadarParameter_GetChipTypeTxChannels(c.ChipType);
  sink.lanes = 2 * RadarParameter_GetChipTypeRxChannels(c.ChipType) * c.ChipCount;
  const char* name = c.ChipType == RADAR_CHIP_QUARTZ_C ? "RadarDataFilter_QuartzC_1DFFT"
                     : c.ChipType == RADAR_CHIP_ONYX_V ? "RadarDataFilter_OnyxV_1DFFT"
                                                       : "RadarDataFilter_QuartzB_1DFFT";
  ChirpFuzz_Run(*filter, name, param, sink, 5, data, size, kRecordBytes, 1 + data[5] % 31, false);
  return 0;
}
