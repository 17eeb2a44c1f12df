// A frame step and its anchor (the bare work it cannot avoid) measured in
// one run, for a ratio that holds on a shared machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

namespace bench {

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The step and its anchor in turn, a block of runs each (so each runs with
// its own data in the cache, as it would alone) and each block timed on its
// own: ratio = CPU time of the steps / CPU time of the anchor. Load on a
// shared machine falls on both alike.
template <class Step, class Anchor>
void RunStepOverAnchor(benchmark::State& state, Step&& step, Anchor&& anchor) {
  constexpr int kBlock = 8;
  double stepSeconds = 0.0, anchorSeconds = 0.0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (int k = 0; k < kBlock; ++k) step();
    const double t1 = ThreadSeconds();
    for (int k = 0; k < kBlock; ++k) anchor();
    const double t2 = ThreadSeconds();
    stepSeconds += t1 - t0;
    anchorSeconds += t2 - t1;
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1)) * kBlock;
  state.counters["us_step"] = stepSeconds * 1e6 / n;
  state.counters["us_bare"] = anchorSeconds * 1e6 / n;
  state.counters["ratio"] = anchorSeconds > 0.0 ? stepSeconds / anchorSeconds : 0.0;
}

// For ComputeStatistics("min", MinOf): the best repetition beside the median.
inline double MinOf(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

}  // namespace bench
