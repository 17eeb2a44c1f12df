// FFT plans of the host range-Doppler processing: the matrix path
// (CFFTW3Matrix over CComplexMat storage) next to a bare FFTW plan of the
// same shape on arrays of its own. Goal: the matrix path costs at most 1.2x
// the bare plan.
//
// Shapes (rows x columns): the range FFT transforms every row of a
// (chirps x channels) x samples matrix; the Doppler FFT transforms every
// column of a chirps x range-bins matrix. Default board: 32 chirps, 2
// channels, 64 samples; a larger board: 128 chirps, 4 channels, 256 samples.
#include "procyra/dsp/FFTW3Matrix.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>

namespace {

void FillRamp(tagComplex* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = tagComplex{std::sin(0.01 * i), std::cos(0.02 * i)};
}

// state.range: 0 = rows, 1 = columns, 2 = 1 for a column (Doppler) plan.
void BM_MatrixPlan(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const bool byColumn = state.range(2) != 0;
  CComplexMat in(rows, cols, 1, 0.0, 0.0), out(rows, cols, 1, 0.0, 0.0);
  CFFTW3Matrix plan;
  if (byColumn)
    plan.InitColPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
  else
    plan.InitRowPlan(in, out, FFTW_FORWARD, FFTW_MEASURE);
  FillRamp(in.GetData(), static_cast<size_t>(in.Size()));
  for (auto _ : state) {
    plan.ExecutePlan();
    benchmark::DoNotOptimize(out.GetData());
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}

void BM_BarePlan(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const bool byColumn = state.range(2) != 0;
  const size_t size = static_cast<size_t>(rows) * cols;
  fftw_complex* in = fftw_alloc_complex(size);
  fftw_complex* out = fftw_alloc_complex(size);
  int n = byColumn ? rows : cols;
  const int howmany = byColumn ? cols : rows;
  const int stride = byColumn ? cols : 1;
  const int dist = byColumn ? 1 : cols;
  fftw_plan p = fftw_plan_many_dft(1, &n, howmany, in, nullptr, stride, dist, out, nullptr, stride, dist,
                                   FFTW_FORWARD, FFTW_MEASURE);
  FillRamp(reinterpret_cast<tagComplex*>(in), size);
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"rows", "cols", "bycol"});
  b->Args({64, 64, 0});     // range FFT, default board: 32 chirps x 2 channels, 64 samples
  b->Args({32, 64, 1});     // Doppler FFT, default board: 32 chirps over 64 range bins
  b->Args({512, 256, 0});   // range FFT, 128 chirps x 4 channels, 256 samples
  b->Args({128, 256, 1});   // Doppler FFT, 128 chirps over 256 range bins
}

}  // namespace

BENCHMARK(BM_MatrixPlan)->Apply(Shapes);
BENCHMARK(BM_BarePlan)->Apply(Shapes);
