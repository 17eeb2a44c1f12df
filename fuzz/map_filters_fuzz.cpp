// Feeds arbitrary bytes, cut into arbitrary blocks, to one of the map data
// filters (Garnet, Quartz B, Quartz C, Onyx V 2-D FFT, Garnet peak lists)
// under a configuration picked by the first bytes: chip type and count,
// layout, map and window sizes with negative starts, channel bits, remap
// entries and the separator layout. It must never crash, read past a cache
// or write past a map, and every frame must have the run's shape.
#include "fuzz/ChirpFilterFuzz.h"
#include "procyra/pipeline/RadarDataFilter_2DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_2DFFTPeak.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr size_t kConfigBytes = 10;

struct Checker : IRadarDataParseResultListener {
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    if (frameId <= last) std::abort();  // frame numbers only grow
    last = frameId;
    *skip = static_cast<int>(frameId % 4 == 0);
  }
  // Lists left waiting in a cache may complete several frames on a one-byte block.
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frames, uint64_t) override {
    if (length <= 0 || frames < 0) std::abort();
  }
  uint64_t last = 0;
};

// Takes the frames and checks their shape: items rows x lanes in order,
// every payload one map.
struct Sink : CBaseDataFollowPushOutput {
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    if (item->id != frame) {
      if (frame && index != expectItems) std::abort();
      frame = item->id;
      index = 0;
    }
    if (item->row != index / lanes || item->channel != index % lanes) std::abort();
    if (DataFollowBuffer_GetSize(item) != mapBytes) std::abort();
    ++index;
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  uint64_t frame = 0;
  int index = 0;
  int lanes = 1;
  int expectItems = 0;
  int mapBytes = 0;
};

const int kChips[] = {RADAR_CHIP_GARNET_D, RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B,
                      RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V,   RADAR_CHIP_QUARTZ_A,  RADAR_CHIP_ONYX_IV};

int SmallSigned(uint8_t b) { return (b & 0x40) ? (b & 0x80 ? INT_MIN : INT_MAX) : static_cast<int>(b & 7) - 3; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kConfigBytes) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  const int kind = data[0] % 5;
  c.NewDataFormat = (data[0] >> 3) & 1;
  c.SourceType = (data[0] & 0x10) ? RADAR_SOURCE_TALON2 : RADAR_SOURCE_SERIAL;
  param.CALIBRATIONINFO.RxNeedRemap = (data[0] >> 5) & 1;
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = (data[0] >> 6) & 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = data[0] >> 7 ? 2 : 1;
  c.ChipType = kChips[data[1] & 7];
  c.ChipCount = (data[1] >> 3) % 6;  // 0 and 5 must be refused
  for (int chip = 0; chip < 2; ++chip) {
    c.TxChannelBit[chip] = data[2 + chip] & 0xF;
    c.RxChannelBit[chip] = data[2 + chip] >> 4;
  }
  c.TxChannelBit[2] = c.TxChannelBit[3] = c.RxChannelBit[2] = c.RxChannelBit[3] = data[3] & 1;
  const bool bigWindow = data[4] & 0x80;  // Garnet's old layout needs 32 x 32
  w._2DFFTCalcSize = bigWindow ? 32 : data[4] % 6;
  w.SamplesPerChirp = bigWindow ? 32 : (data[4] >> 3) % 6;
  w._2DFFTOutputRows = bigWindow ? 32 : data[5] % 4;
  w._2DFFTOutputCols = bigWindow ? 32 : (data[5] >> 2) % 4;
  w._2DFFTOutputStartRow = SmallSigned(data[6]);
  w._2DFFTOutputStartCol = (data[5] & 0x80) ? 250 : SmallSigned(data[7]);
  for (int i = 0; i < 16; ++i)
    param.CALIBRATIONINFO.RemapRxIndex[i] = static_cast<int>((data[8] >> (i % 4 * 2)) & 3) - 1 + (i & 4);
  c.DspOutputType = data[9] % 6;
  c.SPIChannels[0] = c.LVDSChannels[0] = (data[9] >> 3) % 5;
  c.SPIChannels[1] = c.LVDSChannels[1] = data[9] >> 6;

  std::unique_ptr<CRadarMapDataFilter> filter;
  switch (kind) {
    case 0: filter = std::make_unique<CRadarDataFilter_Garnet_2DFFT>(); break;
    case 1: filter = std::make_unique<CRadarDataFilter_QuartzB_2DFFT>(); break;
    case 2: filter = std::make_unique<CRadarDataFilter_QuartzC_2DFFT>(); break;
    case 3: filter = std::make_unique<CRadarDataFilter_OnyxV_2DFFT>(); break;
    default: filter = std::make_unique<CRadarDataFilter_Garnet_2DFFTPeak>(); break;
  }
  filter->SetName("RadarDataFilter_Map");
  filter->SetParameterRecord(&param);
  Checker checker;
  Sink sink;
  filter->AddDataParseResultListener(&checker, 0);
  filter->AddOutput(&sink);
  filter->Start();
  if (filter->IsRunnable()) {
    // The shape every frame of this run must have.
    const int chips = c.ChipCount;
    const bool peak = kind == 4;
    const int rxTotal = chips * RadarParameter_GetChipTypeRxChannels(c.ChipType);
    const int txCount = param.TOURMALINE_CONFIG_INFO.UseTourmaline
                            ? param.TOURMALINE_CONFIG_INFO.TourmalineCount * 4
                            : chips * RadarParameter_GetChipTypeTxChannels(c.ChipType);
    sink.lanes = peak ? 4 * chips : 2 * rxTotal;
    sink.expectItems = sink.lanes * (peak ? chips : txCount);
    const int columns = peak ? w._2DFFTOutputStartCol + w._2DFFTOutputCols : w.SamplesPerChirp;
    sink.mapBytes = 2 * w._2DFFTCalcSize * columns;
  }
  ChirpFuzz_Feed(*filter, data, size, kConfigBytes, 1 + data[5] % 31, data[6] & 0x20);
  filter->PrepareStop();
  filter->FinishStop();
  filter->RemoveAllOutput();
  filter->DelAllDataParseResultListener();
  return 0;
}
