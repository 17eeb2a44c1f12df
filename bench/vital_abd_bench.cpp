// The vital-sign (VS0A, VS0B) and presence (ABD) process filters' frame
// steps on the calling thread (one core), with listeners, on the default
// record delivering raw samples (256 samples, 32 chirps, 2 receive
// channels; 31.25 frames/s); the vital-sign filters past their 600th frame,
// in blocks of 20 frames (one estimate each), ABD in blocks of 4 (one
// evaluation each). Next to them the bare FFTW transforms a frame needs.
// Goals: each filter at least 200x real time; the transforms at least 1/3
// of ABD's step and 1/5 of VS0B's (VS0A, one range transform per frame,
// reports its share).
//
// Counters: x_realtime, and fft_share = (bare transforms of a frame) /
// (the frame step), from BM_BareTransforms run for the same filter.
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "procyra/processing/RadarProcessFilter_ABD.h"
#include "procyra/processing/RadarProcessFilter_VS0A.h"
#include "procyra/processing/RadarProcessFilter_VS0B.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <map>
#include <vector>

namespace {

enum Kind { kVS0A = 0, kVS0B = 1, kABD = 2 };

void Configure() {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.DataType = 1;  // "ds_raw"
  tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  w.SamplesPerChirp = w.RawSampleSize;
}

// One frame of raw samples: a person at range bin 10 breathing, two receive channels.
std::vector<tagDATA_FOLLOW_BUFFER*> Frame(uint64_t id, int lanes) {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const double phase = VitalTestPhase(id);
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  std::vector<int16_t> data(size_t(w.ChirpsPerFrame) * w.SamplesPerChirp);
  for (int lane = 0; lane < lanes; ++lane) {
    for (int c = 0; c < w.ChirpsPerFrame; ++c)
      for (int l = 0; l < w.SamplesPerChirp; ++l) {
        const double a = 6.283185307179586 * 10 * l / w._1DFFTCalcSize + phase + 0.3 * (lane / 2) + 0.01 * c;
        data[size_t(c) * w.SamplesPerChirp + l] = int16_t(std::lround(1000 * (lane % 2 ? std::sin(a) : std::cos(a))));
      }
    items.push_back(DataFollowBuffer_Create(id, 0, lane, data.data(), int(data.size() * 2)));
  }
  return items;
}

class Listeners : public IRadarVitalSignListener, public IRadarABDResultListener {
public:
  void OnRadarVitalSignResultTargetInfo(double, double, double, uint64_t) override { ++calls; }
  void OnRadarVitalSignResultUpdateValue(double, double, double, int, int, uint64_t) override { ++calls; }
  void OnRadarVitalSignResultUpdateWave(int, void*, void*, uint64_t) override { ++calls; }
  void OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M, int, int, int,
                                    int, uint64_t) override {
    ++calls;
  }
  int64_t calls = 0;
};

// Bare FFT milliseconds per frame, filled by BM_BareTransforms.
std::map<int, double> gBareMs;

template <class F>
void RunSteps(benchmark::State& state, F& filter, int lanes, int warmUp, int block) {
  Configure();
  filter.Start();
  std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>> frames;
  for (int f = 1; f <= warmUp + block; ++f) frames.push_back(Frame(uint64_t(f), lanes));
  for (int f = 0; f < warmUp; ++f)
    if (!filter.RunFrameStep(frames[size_t(f)].data(), lanes)) state.SkipWithError("frame not accepted");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int f = warmUp; f < warmUp + block; ++f) benchmark::DoNotOptimize(filter.RunFrameStep(frames[size_t(f)].data(), lanes));
  const double stepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                        double(std::max<int64_t>(state.iterations() * block, 1));
  const double frameTimeS = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS * 1e-6;
  const double stepped = double(state.iterations()) * block;
  state.counters["frames_per_s"] = benchmark::Counter(stepped, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(stepped * frameTimeS, benchmark::Counter::kIsRate);
  state.counters["ms_step"] = stepMs;
  const int kind = int(state.range(0));
  if (gBareMs.count(kind)) state.counters["fft_share"] = gBareMs[kind] / stepMs;
  for (auto& items : frames)
    for (auto* item : items) DataFollowBuffer_Release(item);
  filter.PrepareStop();
  filter.FinishStop();
}

template <class Filter>
void RunVital(benchmark::State& state, Listeners& listeners, const char* name, int lanes) {
  Filter filter;
  filter.SetName(name);
  filter.AddVitalSignListener(&listeners, 0);
  RunSteps(state, filter, lanes, 600, 20);
}

void BM_FrameStep(benchmark::State& state) {
  sse_envinit();
  Listeners listeners;
  switch (Kind(state.range(0))) {
    case kVS0A: RunVital<CRadarProcessFilter_VS0A>(state, listeners, "RadarProcessFilter_VS0A", 2); break;
    case kVS0B: RunVital<CRadarProcessFilter_VS0B>(state, listeners, "RadarProcessFilter_VS0B", 4); break;
    case kABD: {
      CRadarProcessFilter_ABD filter;
      filter.SetName("RadarProcessFilter_ABD");
      filter.ABDListeners().AddListener(&listeners, 0);
      RunSteps(state, filter, 2, 0, 4);
      break;
    }
  }
}

// The transforms of one frame: VS0A one range transform (and a 299-point
// one every 20 frames), VS0B one per chirp of both channels (and four
// 300-point ones every 20 frames), ABD one per chirp.
void BM_BareTransforms(benchmark::State& state) {
  Configure();
  const Kind kind = Kind(state.range(0));
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  int n = w._1DFFTCalcSize, rows = kind == kVS0A ? 1 : w.ChirpsPerFrame * (kind == kVS0B ? 2 : 1);
  int spec = kind == kVS0A ? 299 : 300, specCount = kind == kVS0A ? 1 : kind == kVS0B ? 4 : 0;
  fftw_complex* in = fftw_alloc_complex(size_t(rows) * n);
  fftw_complex* out = fftw_alloc_complex(size_t(rows) * n);
  fftw_complex* specIn = fftw_alloc_complex(size_t(spec));
  fftw_complex* specOut = fftw_alloc_complex(size_t(spec));
  // One plan per transform, as the filters have (one row each for VS0B).
  const int perPlan = kind == kVS0B ? 1 : rows;
  fftw_plan range = fftw_plan_many_dft(1, &n, perPlan, in, nullptr, 1, n, out, nullptr, 1, n, FFTW_FORWARD, FFTW_MEASURE);
  fftw_plan rate = fftw_plan_dft_1d(spec, specIn, specOut, FFTW_FORWARD, FFTW_MEASURE);
  for (size_t i = 0; i < 2 * size_t(rows) * n; ++i) reinterpret_cast<double*>(in)[i] = std::sin(0.01 * double(i));
  for (size_t i = 0; i < 2 * size_t(spec); ++i) reinterpret_cast<double*>(specIn)[i] = std::cos(0.02 * double(i));
  const int executions = rows / perPlan;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int k = 0; k < 20 * executions; ++k) fftw_execute(range);
    for (int k = 0; k < specCount; ++k) fftw_execute(rate);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    double(std::max<int64_t>(state.iterations() * 20, 1));
  gBareMs[int(kind)] = ms;
  state.counters["ms_per_frame"] = ms;
  fftw_destroy_plan(range);
  fftw_destroy_plan(rate);
  for (fftw_complex* b : {in, out, specIn, specOut}) fftw_free(b);
}

}  // namespace

BENCHMARK(BM_BareTransforms)->Arg(kVS0A)->Arg(kVS0B)->Arg(kABD)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStep)->Arg(kVS0A)->Arg(kVS0B)->Arg(kABD)->Unit(benchmark::kMicrosecond);
