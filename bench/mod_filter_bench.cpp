// Range-Doppler processing of one frame by the MOD process filter on the
// calling thread (one core), next to the bare FFTW transforms that the
// same frame needs. Goals: the default board at least 20x real time (its
// frame time is 32 ms: 625 frames/s) and its step within 3x its transforms
// plus one pass over its cells (BM_OnePassOverCells); the large board's
// step at most 1.35x its bare transforms (median of BM_ModStepOverBare,
// which times both in the same run, in turns of eight frames each, in
// CPU time of the thread: the counter "ratio").
//
// Boards: "default" is the default record (range spectra from the chip:
// only the Doppler transform runs on the host); "default_raw" the same
// board delivering raw samples (both transforms); "large" 4 receive
// channels, 128 chirps, 256 samples of raw data.
#include "bench/StepOverAnchor.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/processing/RadarProcessFilter_MOD.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

enum Board { kDefault = 0, kDefaultRaw = 1, kLarge = 2 };

void Configure(Board board) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  if (board == kDefaultRaw) {
    gRadarParameter.CHIPCONFIGINFO.DataType = 1;
    w.SamplesPerChirp = w.RawSampleSize;
  } else if (board == kLarge) {
    gRadarParameter.CHIPCONFIGINFO.ChipType = 0x102;  // four receive channels, one transmitter
    gRadarParameter.CHIPCONFIGINFO.RxChannelBit[0] = 0xF;
    gRadarParameter.CHIPCONFIGINFO.DataType = 1;
    w.ChirpsPerFrame = 128;
    w._1DFFTOutputRows = 128;
    w._2DFFTCalcSize = 128;
    w.RawSampleSize = 256;
    w._1DFFTCalcSize = 256;
    w.SamplesPerChirp = 256;
    w._1DFFTOutputCols = 128;
  }
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
}

// One frame of every lane: a target tone plus a little of everything.
std::vector<tagDATA_FOLLOW_BUFFER*> MakeFrame() {
  int tx, rx;
  RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const int samples = w.SamplesPerChirp * w.ChirpsPerFrame;
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  std::vector<int16_t> data(static_cast<size_t>(samples), 0);
  for (int row = 0; row < tx; ++row)
    for (int lane = 0; lane < 2 * rx; ++lane) {
      for (int i = 0; i < samples; ++i) {
        const double phase = 0.3 * (i % w.SamplesPerChirp) + 0.2 * (i / w.SamplesPerChirp) + lane;
        data[size_t(i)] = int16_t(500 * (lane % 2 ? std::sin(phase) : std::cos(phase)) + (i * 7919 % 13));
      }
      items.push_back(DataFollowBuffer_Create(1, row, lane, data.data(), samples * 2));
    }
  return items;
}

void BM_ModFrameStep(benchmark::State& state) {
  sse_envinit();  // as the library entry does at load
  Configure(Board(state.range(0)));
  CRadarProcessFilter_MOD filter;
  filter.SetName("RadarProcessFilter_MOD");
  filter.Start();
  std::vector<tagDATA_FOLLOW_BUFFER*> items = MakeFrame();
  if (!filter.RunFrameStep(items.data(), int(items.size()))) state.SkipWithError("frame not accepted");
  for (auto _ : state) benchmark::DoNotOptimize(filter.RunFrameStep(items.data(), int(items.size())));
  const double frameTimeS = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS * 1e-6;
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * frameTimeS, benchmark::Counter::kIsRate);
  for (auto* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
}

// The bare transforms of the same frame: per virtual channel the range
// FFT of every chirp (raw boards) and the Doppler FFT of every kept bin.
class BareTransforms {
public:
  explicit BareTransforms(Board board) {
    int tx, rx;
    RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
    const int channels = tx * rx;
    const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    const int chirps = w.ChirpsPerFrame, n = std::max(w.RawSampleSize, w._1DFFTCalcSize);
    const int bins = w._1DFFTOutputCols, d = w._2DFFTCalcSize;
    const bool range = board != kDefault;
    std::vector<size_t> sizes;
    for (int v = 0; v < channels; ++v) {
      if (range) {
        fftw_complex* in = fftw_alloc_complex(size_t(chirps) * n);
        fftw_complex* out = fftw_alloc_complex(size_t(chirps) * n);
        m_plans.push_back(fftw_plan_many_dft(1, &n, chirps, in, nullptr, 1, n, out, nullptr, 1, n, FFTW_FORWARD,
                                             FFTW_MEASURE));
        m_buffers.push_back(in);
        m_buffers.push_back(out);
        sizes.insert(sizes.end(), 2, size_t(chirps) * n);
      }
      fftw_complex* in = fftw_alloc_complex(size_t(d) * bins);
      fftw_complex* out = fftw_alloc_complex(size_t(d) * bins);
      m_plans.push_back(
          fftw_plan_many_dft(1, &d, bins, in, nullptr, bins, 1, out, nullptr, bins, 1, FFTW_FORWARD, FFTW_MEASURE));
      m_buffers.push_back(in);
      m_buffers.push_back(out);
      sizes.insert(sizes.end(), 2, size_t(d) * bins);
    }
    // Whole buffers of ordinary values: leftovers of the planner or of the
    // heap may be denormal and slow every transform down.
    for (size_t i = 0; i < m_buffers.size(); ++i)
      for (size_t j = 0; j < 2 * sizes[i]; ++j) reinterpret_cast<double*>(m_buffers[i])[j] = std::sin(0.001 * double(j));
  }
  ~BareTransforms() {
    for (fftw_plan p : m_plans) fftw_destroy_plan(p);
    for (fftw_complex* b : m_buffers) fftw_free(b);
  }
  BareTransforms(const BareTransforms&) = delete;
  BareTransforms& operator=(const BareTransforms&) = delete;
  void Run() {
    for (fftw_plan p : m_plans) fftw_execute(p);
  }

private:
  std::vector<fftw_plan> m_plans;
  std::vector<fftw_complex*> m_buffers;
};

void BM_BareTransforms(benchmark::State& state) {
  const Board board = Board(state.range(0));
  Configure(board);
  BareTransforms bare(board);
  for (auto _ : state) bare.Run();
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ModStepOverBare(benchmark::State& state) {
  sse_envinit();
  const Board board = Board(state.range(0));
  Configure(board);
  CRadarProcessFilter_MOD filter;
  filter.SetName("RadarProcessFilter_MOD");
  filter.Start();
  std::vector<tagDATA_FOLLOW_BUFFER*> items = MakeFrame();
  BareTransforms bare(board);
  if (!filter.RunFrameStep(items.data(), int(items.size()))) state.SkipWithError("frame not accepted");
  bare.Run();
  bench::RunStepOverAnchor(
      state, [&] { benchmark::DoNotOptimize(filter.RunFrameStep(items.data(), int(items.size()))); },
      [&] { bare.Run(); });
  for (auto* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
}

// One pass over the cells of a frame's maps: the power of every cell of
// every virtual channel (the least any detection does per frame).
void BM_OnePassOverCells(benchmark::State& state) {
  Configure(Board(state.range(0)));
  int tx, rx;
  RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  std::vector<CComplexMat> maps, power;
  for (int v = 0; v < tx * rx; ++v) {
    maps.emplace_back(w._2DFFTCalcSize, w._1DFFTOutputCols, 1, 3.0, 4.0);
    power.emplace_back(w._2DFFTCalcSize, w._1DFFTOutputCols, 1);
  }
  for (auto _ : state)
    for (size_t v = 0; v < maps.size(); ++v) maps[v].AbsSquareTo(power[v]);
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_OnePassOverCells)->Arg(kDefault)->Arg(kDefaultRaw)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModFrameStep)->Arg(kDefault)->Arg(kDefaultRaw)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareTransforms)->Arg(kDefault)->Arg(kDefaultRaw)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModStepOverBare)->Arg(kLarge)->ComputeStatistics("min", bench::MinOf)->Unit(benchmark::kMicrosecond);
