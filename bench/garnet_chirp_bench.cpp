// Parsing speed of the Garnet chirp filter on a recorded stream held in
// memory, in bytes per second on one core, next to a plain copy of the
// same bytes in the same blocks. The stream: one chip, two receive
// channels, 64 chirps of 256 range bins per frame, handed over in blocks
// of the given size (as the source hands device blocks to the filter).
#include "bench/FilterBench.h"

using namespace filter_bench;

static void BM_GarnetChirpParse(benchmark::State& state) { GarnetChirpParse(state); }
BENCHMARK(BM_GarnetChirpParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_GarnetStreamMemcpy(benchmark::State& state) { RunMemcpy(state, GarnetChirpStream()); }
BENCHMARK(BM_GarnetStreamMemcpy)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
