// What the data filter benchmarks share: a recorded stream held in memory
// handed to a filter in source blocks of a given size, a plain copy of the
// same bytes in the same blocks for comparison, and the Garnet chirp
// stream every data filter is measured beside.
#pragma once

#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace filter_bench {

using garnet_test::Bytes;

// Parses the stream in blocks of state.range(0) bytes once per iteration;
// reports bytes and the frames of the last pass. frames() reads the
// filter's frame counter; fewer than framesPerPass new frames per pass is
// an error.
inline void RunFilter(benchmark::State& state, CRadarDataFilter& filter, const tagRADARPARAMETER& record,
                      const Bytes& stream, uint64_t framesPerPass, const std::function<uint64_t()>& frames) {
  const size_t block = static_cast<size_t>(state.range(0));
  filter.SetParameterRecord(&record);
  filter.Start();
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (size_t pos = 0; pos < stream.size(); pos += block) {
    size_t n = std::min(block, stream.size() - pos);
    items.push_back(DataFollowBuffer_Create(items.size(), 0, -1, stream.data() + pos, static_cast<int>(n)));
  }
  for (auto _ : state) {
    for (tagDATA_FOLLOW_BUFFER* item : items) filter.PushData(item, 0);
    filter.PushData(nullptr, 0);
  }
  const uint64_t done = frames();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.counters["frames"] = static_cast<double>(done);
  for (tagDATA_FOLLOW_BUFFER* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
  if (done < framesPerPass * state.iterations()) state.SkipWithError("frames were lost");
}

// The same bytes copied block by block into one buffer.
inline void RunMemcpy(benchmark::State& state, const Bytes& stream) {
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

// The Garnet chirp stream: one chip, two receive channels, 64 chirps of
// 256 range bins per frame, old layout.
constexpr int kChirpFrames = 32;
constexpr int kChirps = 64;
constexpr int kChirpSamples = 256;

inline const Bytes& GarnetChirpStream() {
  static const Bytes stream = [] {
    Bytes s;
    for (int f = 0; f < kChirpFrames; ++f)
      for (int c = 0; c < kChirps; ++c)
        for (int tag : {2, 6}) {  // receive channels 0 and 1
          garnet_test::Samples samples;
          for (int k = 0; k < kChirpSamples; ++k) samples.push_back({int16_t(k * 3 - c), int16_t(f - k)});
          garnet_test::Append(s, garnet_test::Packet(garnet_test::HeaderOld(tag, c, kChirpSamples), samples,
                                                     static_cast<unsigned char>(c & 0xF)));
        }
    return s;
  }();
  return stream;
}

inline void GarnetChirpRecord(tagRADARPARAMETER* p) {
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
  w._1DFFTOutputCols = kChirpSamples;
  w._1DFFTCalcSize = kChirpSamples;
  w._1DFFTOutputStartRow = 0;
  w._1DFFTOutputRows = kChirps;
  VRX_Interface_RadarParameter_OnRadarParamChanged(p);
}

// The Garnet chirp filter on its stream.
inline void GarnetChirpParse(benchmark::State& state) {
  tagRADARPARAMETER param;
  GarnetChirpRecord(&param);
  CRadarDataFilter_Garnet_1DFFT filter;
  filter.SetName("RadarDataFilter_Garnet_1DFFT");
  RunFilter(state, filter, param, GarnetChirpStream(), kChirpFrames, [&] { return filter.GetFrameCounter(); });
}

}  // namespace filter_bench
