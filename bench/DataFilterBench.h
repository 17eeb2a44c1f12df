// What the data filters' benchmarks share: a recorded stream held in
// memory, handed to a started filter in blocks of the given size (as the
// source hands device blocks over), beside a plain copy of the same bytes
// in the same blocks. Rates are bytes of the stream per second on one core.
#pragma once

#include "procyra/pipeline/RadarDataFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace data_filter_bench {

using Bytes = std::vector<unsigned char>;

// Parses stream with a filter of type F (GetFrameCounter) started on
// param; fails when fewer than framesPerPass frames a pass came out (the
// last frame of a pass may wait for the next pass's first bytes).
template <class F>
void ParseStream(benchmark::State& state, const tagRADARPARAMETER& param, const char* name, const Bytes& stream,
                 uint64_t framesPerPass) {
  const size_t block = static_cast<size_t>(state.range(0));
  F filter;
  filter.SetName(name);
  filter.SetParameterRecord(&param);
  filter.Start();
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (size_t pos = 0; pos < stream.size(); pos += block) {
    const size_t n = std::min(block, stream.size() - pos);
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
inline void CopyStream(benchmark::State& state, const Bytes& stream) {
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

}  // namespace data_filter_bench
