// The ZMR process filter's frame step on the calling thread (one core),
// with an object-detect and a data-process listener, on frames with three
// moving targets and noise; next to it the bare FFTW transforms the same
// frame needs (per channel the range FFT of every unpacked chirp and the
// Doppler FFT of every range bin, for the plain and the clutter-filtered
// block). Goals: at least 5x real time, and the whole step with a
// data-process listener at most 2.3x its transforms (median of
// BM_ZmrStepOverBare/0/1, which times both in the same run, in turns of
// eight frames each, in CPU time of the thread: the counter "ratio").
//
// Boards: "lvds" is the Quartz B LVDS board with one chip (2 x 4 channels,
// 1024-point range transform, 256 range bins, 32 Doppler rows, a grid of
// 256 x 445 cells, 25.424 ms frames); "test" the small board of the filter
// tests (64-point range transform, 32 bins).
//
// Counters: x_realtime (frames per second x frame time), ms_<stage> (mean
// milliseconds per frame in each stage), and for the bare transforms
// ms_range and ms_doppler.
#include "bench/StepOverAnchor.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/processing/ObjectDetect.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "procyra/processing/RadarProcessFilter_ZMR.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace {

enum Board { kLvds = 0, kTest = 1 };
constexpr int kFrames = 8;  // distinct frames cycled through
constexpr double kTwoPi = 6.283185307179586;

void Configure(Board board) {
  if (board == kTest) {
    ZmrTestRecord();
    return;
  }
  tagRADARPARAMETER& p = gRadarParameter;
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(&p, 60000, 64000, 1);
  p.CHIPCONFIGINFO.TxChannelBit[0] = 3;
  p.CHIPCONFIGINFO.RxChannelBit[0] = 15;
  p.OBJECTDETECT.RangeGateMax = p.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols - 1;
}

// Frames of three targets walking through range at their own speeds and
// angles, plus uniform noise of a few counts (fixed seed).
std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>> MakeFrames() {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const int n = w.RawSampleSize, stride = w.SamplesPerChirp, chirps = w.ChirpsPerFrame / 2;
  const int bins = w._1DFFTOutputCols;
  struct Target {
    double bin, doppler, phaseStep, amplitude;
  } targets[] = {{0.25 * bins, 3, 0.0, 600}, {0.5 * bins, -5, 0.6, 400}, {0.7 * bins, 7, -0.9, 300}};
  uint32_t seed = 12345;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 24) / 16.0 - 8.0;
  };
  std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>> frames;
  std::vector<int16_t> data(size_t(w.ChirpsPerFrame) * stride);
  for (int f = 0; f < kFrames; ++f) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items;
    for (int row = 0; row < 2; ++row)
      for (int lane = 0; lane < 8; ++lane) {
        const int channel = row * 4 + lane / 2;
        std::fill(data.begin(), data.end(), int16_t(0));
        for (int c = 0; c < chirps; ++c)
          for (int l = 0; l < n && l < stride; ++l) {
            std::complex<double> z(noise(), noise());
            for (const Target& t : targets) {
              const double bin = t.bin + 0.05 * f * t.doppler;
              z += std::polar(t.amplitude,
                              kTwoPi * (bin * l / n + t.doppler * c / 32.0) + t.phaseStep * channel);
            }
            data[size_t(c) * stride + l] = int16_t(std::lround(lane % 2 ? z.imag() : z.real()));
          }
        items.push_back(DataFollowBuffer_Create(uint64_t(f + 1), row, lane, data.data(), int(data.size() * 2)));
      }
    frames.push_back(items);
  }
  return frames;
}

class Sink : public IRadarObjectDetectListener, public IRadarDataProcessListener {
public:
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) override { targets += list->GetCount(); }
  void OnRadarDataFFTInfo(uint64_t, int, int, const CComplexMat*, const CComplexMat*, const CComplexMat*,
                          uint64_t) override {
    ++maps;
  }
  int64_t targets = 0, maps = 0;
};

void BM_ZmrFrameStep(benchmark::State& state) {
  sse_envinit();  // as the library entry does at load
  Configure(Board(state.range(0)));
  CRadarProcessFilter_ZMR filter;
  Sink sink;
  filter.SetName("RadarProcessFilter_ZMR");
  filter.ObjectDetectListeners().AddListener(&sink, 0);
  if (state.range(1)) filter.DataProcessListeners().AddListener(&sink, 0);
  filter.Start();
  auto frames = MakeFrames();
  // Warm up one detection cycle.
  for (int i = 0; i < 4; ++i)
    if (!filter.RunFrameStep(frames[size_t(i)].data(), int(frames[size_t(i)].size())))
      state.SkipWithError("frame not accepted");
  double before[CRadarProcessFilter_ZMR::kStageCount];
  for (int s = 0; s < CRadarProcessFilter_ZMR::kStageCount; ++s) before[s] = filter.GetStageSeconds(s);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.RunFrameStep(frames[next].data(), int(frames[next].size())));
    next = (next + 1) % frames.size();
  }
  const double frameTimeS = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS * 1e-6;
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * frameTimeS, benchmark::Counter::kIsRate);
  const char* names[] = {"transforms", "cfar", "grid", "cycle", "listeners"};
  for (int s = 0; s < CRadarProcessFilter_ZMR::kStageCount; ++s)
    state.counters[std::string("ms_") + names[s]] =
        (filter.GetStageSeconds(s) - before[s]) * 1e3 / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["targets_per_cycle"] = double(sink.targets) / double(std::max<int64_t>(sink.maps, 1)) * 4;
  for (auto& items : frames)
    for (auto* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
}

double MeanMs(fftw_plan plan, int runs) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) fftw_execute(plan);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The bare transforms of one frame: 8 channels, range FFTs of the unpacked
// chirps, Doppler FFTs of every range bin of both blocks.
class BareTransforms {
public:
  BareTransforms() {
    const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    const int chirps = w.ChirpsPerFrame / 2, n = w._1DFFTCalcSize, bins = w._1DFFTOutputCols, d = w._2DFFTCalcSize;
    m_rangeIn = fftw_alloc_complex(size_t(chirps) * n);
    m_rangeOut = fftw_alloc_complex(size_t(chirps) * n);
    m_dopplerIn = fftw_alloc_complex(size_t(d) * bins);
    m_dopplerOut = fftw_alloc_complex(size_t(d) * bins);
    range = fftw_plan_many_dft(1, &n, chirps, m_rangeIn, nullptr, 1, n, m_rangeOut, nullptr, 1, n, FFTW_FORWARD,
                               FFTW_MEASURE);
    doppler = fftw_plan_many_dft(1, &d, bins, m_dopplerIn, nullptr, bins, 1, m_dopplerOut, nullptr, bins, 1,
                                 FFTW_FORWARD, FFTW_MEASURE);
    std::fill_n(reinterpret_cast<double*>(m_rangeIn), 2 * size_t(chirps) * n, 1.0);
    std::fill_n(reinterpret_cast<double*>(m_dopplerIn), 2 * size_t(d) * bins, 1.0);
  }
  ~BareTransforms() {
    fftw_destroy_plan(range);
    fftw_destroy_plan(doppler);
    for (fftw_complex* b : {m_rangeIn, m_rangeOut, m_dopplerIn, m_dopplerOut}) fftw_free(b);
  }
  BareTransforms(const BareTransforms&) = delete;
  BareTransforms& operator=(const BareTransforms&) = delete;
  void Run() {
    for (int k = 0; k < 8; ++k) fftw_execute(range);
    for (int k = 0; k < 16; ++k) fftw_execute(doppler);
  }
  fftw_plan range, doppler;

private:
  fftw_complex *m_rangeIn, *m_rangeOut, *m_dopplerIn, *m_dopplerOut;
};

void BM_ZmrBareTransforms(benchmark::State& state) {
  Configure(Board(state.range(0)));
  BareTransforms bare;
  for (auto _ : state) bare.Run();
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ms_range"] = 8 * MeanMs(bare.range, 200);
  state.counters["ms_doppler"] = 16 * MeanMs(bare.doppler, 200);
}

void BM_ZmrStepOverBare(benchmark::State& state) {
  sse_envinit();
  Configure(Board(state.range(0)));
  CRadarProcessFilter_ZMR filter;
  Sink sink;
  filter.SetName("RadarProcessFilter_ZMR");
  filter.ObjectDetectListeners().AddListener(&sink, 0);
  if (state.range(1)) filter.DataProcessListeners().AddListener(&sink, 0);
  filter.Start();
  auto frames = MakeFrames();
  BareTransforms bare;
  for (int i = 0; i < 4; ++i)
    if (!filter.RunFrameStep(frames[size_t(i)].data(), int(frames[size_t(i)].size())))
      state.SkipWithError("frame not accepted");
  bare.Run();
  size_t next = 0;
  bench::RunStepOverAnchor(
      state,
      [&] {
        benchmark::DoNotOptimize(filter.RunFrameStep(frames[next].data(), int(frames[next].size())));
        next = (next + 1) % frames.size();
      },
      [&] { bare.Run(); });
  for (auto& items : frames)
    for (auto* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
}

}  // namespace

BENCHMARK(BM_ZmrFrameStep)->Args({kLvds, 1})->Args({kLvds, 0})->Args({kTest, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZmrBareTransforms)->Arg(kLvds)->Arg(kTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZmrStepOverBare)
    ->Args({kLvds, 1})
    ->Args({kLvds, 0})
    ->ComputeStatistics("min", bench::MinOf)
    ->Unit(benchmark::kMicrosecond);
