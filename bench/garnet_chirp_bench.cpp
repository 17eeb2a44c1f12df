// Parsing speed of the Garnet chirp filter on a recorded stream held in
// memory, in bytes per second on one core, next to a plain copy of the
// same bytes in the same blocks. The stream: one chip, two receive
// channels, 64 chirps of 256 range bins per frame, handed over in blocks
// of the given size (as the source hands device blocks to the filter).
// Beside it the same number of bytes from the Talon2 USB board: two chips,
// four receive channels in lanes interleaved byte by byte, two transmit
// rows of 32 chirps.
#include "bench/ChirpStreamBench.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

using namespace garnet_test;

namespace {

constexpr int kChirps = 64;
constexpr int kSamples = 256;
constexpr int kFrames = 32;

Bytes RecordedStream() {
  Bytes stream;
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kChirps; ++c)
      for (int tag : {2, 6}) {  // receive channels 0 and 1
        Samples s;
        for (int k = 0; k < kSamples; ++k) s.push_back({int16_t(k * 3 - c), int16_t(f - k)});
        Append(stream, Packet(HeaderOld(tag, c, kSamples), s, static_cast<unsigned char>(c & 0xF)));
      }
  return stream;
}

const Bytes& Stream() {
  static const Bytes stream = RecordedStream();
  return stream;
}

// Half the frames of the serial stream, each twice as long.
const Bytes& UsbBoardStream() {
  static const Bytes stream = [] {
    Bytes lanes[4];
    for (int f = 0; f < kFrames / 2; ++f)
      for (int c = 0; c < kChirps; ++c)
        for (int l = 0; l < 4; ++l) {
          Samples s;
          for (int k = 0; k < kSamples; ++k) s.push_back({int16_t(k * 3 - c + l), int16_t(f - k)});
          Append(lanes[l], Packet(HeaderOld(l % 2 ? 6 : 2, c, kSamples), s, static_cast<unsigned char>(c & 0xF)));
        }
    Bytes out;
    for (size_t k = 0; k < lanes[0].size(); ++k)
      for (const Bytes& lane : lanes) out.push_back(lane[k]);
    return out;
  }();
  return stream;
}

void SetUpRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_D;
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
  p->CHIPCONFIGINFO.ChipCount = 1;
  p->CHIPCONFIGINFO.RxChannelBit[0] = 3;
  p->CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  p->CHIPCONFIGINFO.MCUDSRate = 1;
  p->CHIPCONFIGINFO.NewDataFormat = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = kChirps;
  w._1DFFTOutputCols = kSamples;
  w._1DFFTCalcSize = kSamples;
  w._1DFFTOutputStartRow = 0;
  w._1DFFTOutputRows = kChirps;
  VRX_Interface_RadarParameter_OnRadarParamChanged(p);
}

}  // namespace

static void BM_GarnetChirpParse(benchmark::State& state) {
  tagRADARPARAMETER param;
  SetUpRecord(&param);
  BenchParseInBlocks<CRadarDataFilter_Garnet_1DFFT>(state, param, Stream(), kFrames);
}
BENCHMARK(BM_GarnetChirpParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_GarnetUsbBoardLanesParse(benchmark::State& state) {
  tagRADARPARAMETER param;
  SetUpRecord(&param);
  param.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
  param.CHIPCONFIGINFO.ChipCount = 2;
  param.CHIPCONFIGINFO.RxChannelBit[1] = 3;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  BenchParseInBlocks<CRadarDataFilter_Garnet_1DFFT>(state, param, UsbBoardStream(), kFrames / 2);
}
// The board's transfers are 40,960 bytes.
BENCHMARK(BM_GarnetUsbBoardLanesParse)->Arg(4096)->Arg(40960)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_GarnetStreamMemcpy(benchmark::State& state) { BenchCopyInBlocks(state, Stream()); }
BENCHMARK(BM_GarnetStreamMemcpy)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
