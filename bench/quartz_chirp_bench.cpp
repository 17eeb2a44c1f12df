// Parsing speed of the Quartz B and Quartz C chirp filters on streams
// held in memory, in bytes per second on one core, next to the Garnet
// chirp filter and a plain copy on as many bytes in the same blocks.
//   Quartz B: range FFT, 4 receive and 2 transmit channels, 128 chirps of
//   256 bins per frame.
//   Quartz C: range FFT, 4 receive and 2 transmit channels, two waves of
//   128 chirps with 128 and 256 bins.
//   Garnet: range FFT, one receive channel, 64 chirps of 256 bins.
#include "bench/ChirpStreamBench.h"
#include "procyra/pipeline/RadarDataFilter_QuartzB_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_QuartzC_1DFFT.h"

using namespace garnet_test;

namespace {

constexpr int kChirps = 128;
constexpr int kSamples = 256;
constexpr int kFrames = 16;  // the 4-bit frame counter runs once round

Samples Sine(int c, int n) {
  Samples s;
  for (int k = 0; k < n; ++k) s.push_back({int16_t(k * 3 - c), int16_t(c - k)});
  return s;
}

void QuartzBRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_B;
  c.DataType = RADAR_DATA_1DFFT;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.ChipCount = 1;
  c.TxChannelBit[0] = 3;
  c.RxChannelBit[0] = 15;
  c.MCUDSRate = 1;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->BGREMOVE.BGAccRemoveEnable = 0;
  p->CALIBRATIONINFO.RxNeedRemap = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  p->MULTI_WAVE_INFO.WaveCombineMode = 0;
  RadarParameter_SetSelectWaveIndex(p, -1);
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = kChirps;
    w.SamplesPerChirp = kSamples;
    w._1DFFTOutputStartRow = 0;
    w._1DFFTOutputRows = kChirps;
  }
}

void QuartzCRecord(tagRADARPARAMETER* p) {
  QuartzBRecord(p);
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_C;
  p->CHIPCONFIGINFO.SPIChannels[0] = 1;
  p->MULTI_WAVE_INFO.WaveCount = 2;
  p->MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = kSamples / 2;
}

// Receive channels innermost, as the board sends them.
Bytes QuartzBStream() {
  Bytes stream;
  for (int f = 0; f < kFrames; ++f)
    for (int K = 0; K < kChirps; ++K)
      for (int rx = 0; rx < 4; ++rx)
        Append(stream,
               Packet(HeaderQuartzB(rx, 2, K, kSamples), Sine(K, kSamples), static_cast<unsigned char>(f << 4)));
  return stream;
}

// Chirp c belongs to wave (c / 2) mod 2 (mode 0, two TX); the tail names
// the receive channel.
Bytes QuartzCStream() {
  Bytes stream;
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kChirps; ++c)
      for (int rx = 0; rx < 4; ++rx) {
        const int n = (c / 2) % 2 ? kSamples : kSamples / 2;
        Append(stream, Packet(HeaderQuartzC(2, c, n), Sine(c, n), static_cast<unsigned char>(f << 4 | rx << 2)));
      }
  return stream;
}

const Bytes& QuartzB() {
  static const Bytes stream = QuartzBStream();
  return stream;
}
const Bytes& QuartzC() {
  static const Bytes stream = QuartzCStream();
  return stream;
}

}  // namespace

template <class Filter>
void Parse(benchmark::State& state, void (*record)(tagRADARPARAMETER*), const Bytes& stream, uint64_t framesPerPass) {
  tagRADARPARAMETER param;
  record(&param);
  BenchParseInBlocks<Filter>(state, param, stream, framesPerPass);
}

static void BM_QuartzBChirpParse(benchmark::State& state) {
  Parse<CRadarDataFilter_QuartzB_1DFFT>(state, QuartzBRecord, QuartzB(), kFrames);
}
BENCHMARK(BM_QuartzBChirpParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_QuartzCChirpParse(benchmark::State& state) {
  Parse<CRadarDataFilter_QuartzC_1DFFT>(state, QuartzCRecord, QuartzC(), kFrames);
}
BENCHMARK(BM_QuartzCChirpParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The Garnet filter on as many bytes as the Quartz B stream.
static void BM_GarnetChirpParseSameBytes(benchmark::State& state) {
  BenchGarnetChirpBeside(state, QuartzB().size(), kSamples);
}
BENCHMARK(BM_GarnetChirpParseSameBytes)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The Quartz B stream's bytes copied block by block into one buffer.
static void BM_QuartzStreamMemcpy(benchmark::State& state) { BenchCopyInBlocks(state, QuartzB()); }
BENCHMARK(BM_QuartzStreamMemcpy)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
