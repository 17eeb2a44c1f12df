// Measurements shared by the data filter benchmarks: a recorded stream
// held in memory, pushed through a filter or copied in blocks of
// state.range(0) bytes, reported in bytes per second.
#pragma once

#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

// Pushes the stream through a filter run on param, block by block, as the
// source hands device blocks over; every pass must complete framesPerPass
// frames (the last one may wait for the first bytes of the next pass).
template <class Filter>
void BenchParseInBlocks(benchmark::State& state, const tagRADARPARAMETER& param, const garnet_test::Bytes& stream,
                        uint64_t framesPerPass) {
  const size_t block = static_cast<size_t>(state.range(0));
  Filter filter;
  filter.SetName("Bench");
  filter.SetParameterRecord(&param);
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
  const uint64_t frames = filter.GetFrameCounter();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.counters["frames"] = static_cast<double>(frames);
  for (tagDATA_FOLLOW_BUFFER* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
  if (frames + 1 < framesPerPass * state.iterations()) state.SkipWithError("frames were lost");
}

// The same bytes copied block by block into one buffer.
inline void BenchCopyInBlocks(benchmark::State& state, const garnet_test::Bytes& stream) {
  const size_t block = static_cast<size_t>(state.range(0));
  garnet_test::Bytes target(stream.size());
  for (auto _ : state) {
    for (size_t pos = 0; pos < stream.size(); pos += block)
      std::memcpy(target.data() + pos, stream.data() + pos, std::min(block, stream.size() - pos));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

// The Garnet range-FFT filter on a stream of at least bytes bytes (one
// chip, receive channel 0, old layout, 64 chirps of samples bins per
// frame): the measure other filters are set beside on as many bytes.
inline void BenchGarnetChirpBeside(benchmark::State& state, size_t bytes, int samples) {
  static std::map<std::pair<size_t, int>, garnet_test::Bytes> streams;
  garnet_test::Bytes& stream = streams[{bytes, samples}];
  for (int f = 0; stream.size() < bytes; ++f) garnet_test::Append(stream, garnet_test::OldFormatFrame(f, 64, samples));
  tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_GARNET_D;
  c.DataType = RADAR_DATA_1DFFT;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 1;
  c.MCUDSRate = 1;
  c.NewDataFormat = 0;
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  param.MULTI_WAVE_INFO.WaveCount = 1;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 64;
  w.SamplesPerChirp = samples;
  w._1DFFTOutputStartRow = 0;
  w._1DFFTOutputRows = 64;
  BenchParseInBlocks<CRadarDataFilter_Garnet_1DFFT>(state, param, stream, stream.size() / (64 * (4 * samples + 8)));
}
