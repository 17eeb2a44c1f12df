// Base-library hot paths of the data pipeline: the buffers that carry
// stream blocks and the reference-counted holders that share them.
#include "commora/BaseBuffer.h"
#include "commora/SmartPtr.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_BufferAppend(benchmark::State& state) {
  std::vector<unsigned char> block(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    CBaseBuffer buffer;
    for (int i = 0; i < 16; ++i) buffer.AppendBuffer(block.data(), static_cast<int>(block.size()));
    benchmark::DoNotOptimize(buffer.GetBuffer());
  }
  state.SetBytesProcessed(state.iterations() * 16 * state.range(0));
}
BENCHMARK(BM_BufferAppend)->Arg(4096)->Arg(65536);

static void BM_SmartPtrShare(benchmark::State& state) {
  CSmartPtr<CBaseBuffer> holder(new CBaseBuffer(64));
  for (auto _ : state) {
    CSmartPtr<CBaseBuffer> copy(holder);
    benchmark::DoNotOptimize(copy.GetPtr());
  }
}
BENCHMARK(BM_SmartPtrShare);
