// Vector helpers of the data path: de-interleavers and loaders, vector
// path against scalar path and against a memcpy of the same bytes, on a
// default chirp (64 samples, 2 lanes of 16-bit samples) and on a
// 1024-sample, 4-lane chirp. Also the per-track Kalman step.
#include "procyra/dsp/KalmanFilter.h"
#include "procyra/dsp/SimdPaths.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// state.range: 0 = samples per lane, 1 = lanes; 16-bit samples.
struct UnpackData {
  int n, lanes;
  std::vector<short> source;
  std::vector<std::vector<short>> out;
  std::vector<void*> ptrs;
  // Members initialise in declaration order, so n and lanes must stay declared before source and
  // out, whose sizes use them. With 64 samples and 2 lanes, source holds 128 values.
  explicit UnpackData(const benchmark::State& state)
      : n(static_cast<int>(state.range(0))), lanes(static_cast<int>(state.range(1))),
        source(static_cast<size_t>(n) * lanes), out(lanes, std::vector<short>(n)) {
    // The cast keeps the low 16 bits: 1057 * 31 is 32767, and the next value, 32798, becomes
    // -32738.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<short>(i * 31);
    // These pointers aim into the inner vectors of out, so out must not be resized afterwards, and
    // a copied UnpackData would still point at the original's lanes.
    for (auto& o : out) ptrs.push_back(o.data());
  }
  // Input bytes only, counted once per pass, so the vector, scalar and memcpy rates compare
  // directly; 1024 samples in 4 lanes give 8192.
  size_t Bytes() const { return source.size() * sizeof(short); }
};

void BM_UnpackVector(benchmark::State& state) {
  UnpackData d(state);
  if (!simd_paths::HasSSSE3()) return state.SkipWithError("no SSSE3");
  for (auto _ : state) {
    simd_paths::UnpackVector(2, d.lanes, d.source.data(), d.ptrs.data(), d.n);
    // Makes the compiler assume that the output is read, so the stores of each pass have to be
    // carried out.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * d.Bytes());
}

void BM_UnpackScalar(benchmark::State& state) {
  UnpackData d(state);
  for (auto _ : state) {
    simd_paths::UnpackScalar(2, d.lanes, d.source.data(), d.ptrs.data(), d.n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * d.Bytes());
}

void BM_UnpackMemcpy(benchmark::State& state) {
  UnpackData d(state);
  std::vector<short> copy(d.source.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), d.source.data(), d.Bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * d.Bytes());
}

// state.range: 0 = samples, 1 = 1 with a window.
struct LoadData {
  int n;
  bool windowed;
  std::vector<short> re, im;
  std::vector<double> window;
  std::vector<tagComplex> out, outWin;
  explicit LoadData(const benchmark::State& state)
      : n(static_cast<int>(state.range(0))), windowed(state.range(1) != 0), re(n), im(n), window(n, 0.5), out(n),
        outWin(n) {
    for (int i = 0; i < n; ++i) {
      re[i] = static_cast<short>(i * 13);
      im[i] = static_cast<short>(-i * 7);
    }
  }
  // Two 16-bit parts per sample, whether or not a window is applied: 64 samples count as 256
  // bytes.
  size_t InputBytes() const { return 2 * sizeof(short) * n; }
};

void BM_LoadVector(benchmark::State& state) {
  LoadData d(state);
  if (!simd_paths::HasAVX2()) return state.SkipWithError("no AVX2");
  for (auto _ : state) {
    // Without a window both the second output and the window pointer are null; the two are passed
    // together or not at all.
    simd_paths::LoadVector(d.re.data(), d.im.data(), d.out.data(), d.windowed ? d.outWin.data() : nullptr,
                           d.windowed ? d.window.data() : nullptr, d.n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * d.InputBytes());
}

void BM_LoadScalar(benchmark::State& state) {
  LoadData d(state);
  for (auto _ : state) {
    simd_paths::LoadScalar(d.re.data(), d.im.data(), d.out.data(), d.windowed ? d.outWin.data() : nullptr,
                           d.windowed ? d.window.data() : nullptr, d.n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * d.InputBytes());
}

// The bytes a load writes (one or two complex arrays), copied.
void BM_LoadMemcpy(benchmark::State& state) {
  LoadData d(state);
  std::vector<tagComplex> src(d.n);
  for (auto _ : state) {
    // The rate still counts input bytes: 64 samples report 256 bytes while 1024 are copied, or
    // 2048 with a window, at 16 bytes per complex value.
    std::memcpy(d.out.data(), src.data(), sizeof(tagComplex) * d.n);
    if (d.windowed) std::memcpy(d.outWin.data(), src.data(), sizeof(tagComplex) * d.n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * d.InputBytes());
}

void UnpackShapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "lanes"})->Args({64, 2})->Args({1024, 4});
}

void LoadShapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "win"})->Args({64, 0})->Args({64, 1})->Args({1024, 0})->Args({1024, 1});
}

// The same step written with temporary matrices (a dozen allocations per
// call), for comparison with the fixed-size step.
void BM_KalmanUpdateMatrixForm(benchmark::State& state) {
  CKalmanPositionFilter k;
  k.Init(0.0, 0.0);
  // Copies keep the running state apart from k, which supplies only the model matrices here.
  CComplexMat x = k.m_corrected.Copy(), P = k.m_P.Copy();
  double t = 0.0;
  for (auto _ : state) {
    t += 0.01;
    CComplexMat zero(6, 1, 1, 0.0, 0.0);
    CComplexMat xp = k.m_F.CrossMul(x) + zero;
    CComplexMat Pm = k.m_F.CrossMul(P).CrossMul(k.m_F.Trans()) + k.m_Q;
    CComplexMat z(2, 1, 1, 0.0, 0.0);
    z.SetOneValue(0, 0, t, 0);
    z.SetOneValue(1, 0, -t, 0);
    CComplexMat y = z - k.m_H.CrossMul(xp);
    CComplexMat S = k.m_H.CrossMul(Pm).CrossMul(k.m_H.Trans()) + k.m_R;
    // The gain K is 6 x 2: the 6 x 6 predicted covariance times H transposed, times the inverse of
    // the 2 x 2 S.
    CComplexMat K = Pm.CrossMul(k.m_H.Trans()).CrossMul(S.InvR());
    x = xp + K.CrossMul(y);
    CComplexMat I(6, 6, 1, 0.0, 0.0);
    I.EyeR();
    // Like x, the new covariance is built from the predicted value Pm, and both carry over into
    // the next iteration.
    P = (I - K.CrossMul(k.m_H)).CrossMul(Pm);
    benchmark::DoNotOptimize(x.GetData());
  }
}

void BM_KalmanUpdate(benchmark::State& state) {
  CKalmanPositionFilter k;
  k.Init(0.0, 0.0);
  double t = 0.0;
  for (auto _ : state) {
    // Feeds the same track as the matrix form, (0.01, -0.01), (0.02, -0.02) and so on, with the
    // filter state carried from step to step.
    t += 0.01;
    k.Update(t, -t);
    benchmark::DoNotOptimize(k.m_corrected.GetData());
  }
}

}  // namespace

BENCHMARK(BM_UnpackVector)->Apply(UnpackShapes);
BENCHMARK(BM_UnpackScalar)->Apply(UnpackShapes);
BENCHMARK(BM_UnpackMemcpy)->Apply(UnpackShapes);
BENCHMARK(BM_LoadVector)->Apply(LoadShapes);
BENCHMARK(BM_LoadScalar)->Apply(LoadShapes);
BENCHMARK(BM_LoadMemcpy)->Apply(LoadShapes);
BENCHMARK(BM_KalmanUpdate);
BENCHMARK(BM_KalmanUpdateMatrixForm);
