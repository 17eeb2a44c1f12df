// Parsing speed of the Garnet chirp filter on a recorded stream held in
// memory, in bytes per second on one core, next to a plain copy of the
// same bytes in the same blocks. The stream: one chip, two receive
// channels, 64 chirps of 256 range bins per frame, handed over in blocks
// of the given size (as the source hands device blocks to the filter).
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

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
  const Bytes& stream = Stream();
  const size_t block = static_cast<size_t>(state.range(0));
  tagRADARPARAMETER param;
  SetUpRecord(&param);
  CRadarDataFilter_Garnet_1DFFT filter;
  filter.SetName("RadarDataFilter_Garnet_1DFFT");
  filter.SetParameterRecord(&param);
  filter.Start();
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (size_t pos = 0; pos < stream.size(); pos += block) {
    size_t n = std::min(block, stream.size() - pos);
    items.push_back(DataFollowBuffer_Create(items.size(), 0, -1, stream.data() + pos, static_cast<int>(n)));
  }
  uint64_t framesBefore = 0;
  for (auto _ : state) {
    for (tagDATA_FOLLOW_BUFFER* item : items) filter.PushData(item, 0);
    filter.PushData(nullptr, 0);
  }
  framesBefore = filter.GetFrameCounter();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.counters["frames"] = static_cast<double>(framesBefore);
  for (tagDATA_FOLLOW_BUFFER* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
  if (framesBefore < static_cast<uint64_t>(kFrames) * state.iterations()) state.SkipWithError("frames were lost");
}
BENCHMARK(BM_GarnetChirpParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same bytes copied block by block into one buffer.
static void BM_GarnetStreamMemcpy(benchmark::State& state) {
  const Bytes& stream = Stream();
  const size_t block = static_cast<size_t>(state.range(0));
  Bytes target(stream.size());
  for (auto _ : state) {
    for (size_t pos = 0; pos < stream.size(); pos += block)
      std::memcpy(target.data() + pos, stream.data() + pos, std::min(block, stream.size() - pos));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_GarnetStreamMemcpy)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
