// FFT plans over the rows or columns of complex matrices.
#include "procyra/dsp/FFTW3Matrix.h"

#include "procyra/dsp/MatrixSelection.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

static_assert(sizeof(tagComplex) == sizeof(fftw_complex), "tagComplex must have FFTW's complex layout");

namespace {

// FFTW's planner (plan creation and destruction) is not thread-safe.
std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

fftw_complex* Element(CComplexMat& m, int row, int col) {
  return reinterpret_cast<fftw_complex*>(m.GetData() + static_cast<size_t>(row) * m.cols + col);
}

// FFTW's solvers that copy through scratch memory (buffered loops,
// Rader's and Bluestein's prime-size algorithms, buffered generic
// twiddles) take it from the heap inside every execution; the direct
// buffered loop takes it from the stack up to 64 KiB and from the heap
// above. The measured planner picks them when they time fastest, which for
// strided transforms varies from process to process.
bool AllocatesWhenExecuted(fftw_plan plan) {
  char* text = fftw_sprint_plan(plan);
  if (!text) return false;
  bool allocates = false;
  for (const char* solver : {"buffered", "genericbuf", "rader", "bluestein"})
    allocates = allocates || std::strstr(text, solver) != nullptr;
  // "(dft-directbuf/B-N-xV": scratch of B * N complex values.
  for (const char* at = text; !allocates && (at = std::strstr(at, "directbuf/")) != nullptr; ++at) {
    long batch = 0, n = 0;
    allocates = std::sscanf(at, "directbuf/%ld-%ld", &batch, &n) != 2 || batch * n * 16 >= 65536;
  }
  std::free(text);
  return allocates;
}

// A plan that never allocates when executed, since the plans run inside
// frame steps that must not: the caller's plan if it qualifies, otherwise a
// measured one without buffering, otherwise an estimated one. Each retry
// adds a restricting flag, so FFTW's wisdom cannot hand back the plan just
// refused. The caller holds the planner lock.
template <class Make>
fftw_plan MakePlan(unsigned flags, Make make) {
  fftw_plan plan = make(flags);
  for (unsigned retry : {FFTW_NO_BUFFERING, FFTW_NO_BUFFERING | FFTW_CONSERVE_MEMORY | FFTW_ESTIMATE}) {
    if (!plan || !AllocatesWhenExecuted(plan)) break;
    fftw_plan other = make((flags & ~(FFTW_PATIENT | FFTW_EXHAUSTIVE)) | retry);
    if (!other) break;
    fftw_destroy_plan(plan);
    plan = other;
  }
  return plan;
}

}  // namespace

using dsp_detail::Select;
using dsp_detail::SelectWithStep;
using dsp_detail::Selection;

CFFTW3Matrix::CFFTW3Matrix() : m_plan(nullptr), m_fftSize(0) {}

CFFTW3Matrix::CFFTW3Matrix(const CFFTW3Matrix& other) : m_plan(nullptr), m_fftSize(other.m_fftSize) {}

CFFTW3Matrix& CFFTW3Matrix::operator=(const CFFTW3Matrix& other) {
  if (this != &other) {
    FreePlan();
    m_fftSize = other.m_fftSize;
  }
  return *this;
}

CFFTW3Matrix::~CFFTW3Matrix() { FreePlan(); }

void CFFTW3Matrix::FreePlan() {
  if (!m_plan) return;
  std::lock_guard<std::mutex> guard(PlannerLock());
  fftw_destroy_plan(static_cast<fftw_plan>(m_plan));
  m_plan = nullptr;
}

void CFFTW3Matrix::InitRowPlan(CComplexMat& in, CComplexMat& out, int sign, unsigned flags,
                               tagMATRIX_OPERATOR_RANGE* inRowRange, tagMATRIX_OPERATOR_RANGE* inColRange,
                               tagMATRIX_OPERATOR_RANGE* outRowRange, tagMATRIX_OPERATOR_RANGE* outColRange) {
  FreePlan();
  const int decimate = out.cols > 0 ? std::max(in.cols / out.cols, 1) : 1;
  const Selection ir = Select(inRowRange, in.rows);
  const Selection ic = SelectWithStep(inColRange, in.cols, decimate);
  const Selection orr = Select(outRowRange, out.rows);
  const Selection oc = Select(outColRange, out.cols);
  if (ir.count < 1 || ic.count < 1 || orr.count < 1 || oc.count < 1) return;
  int n = std::min(ic.count, oc.count);
  m_fftSize = n;
  const int howmany = std::min(ir.count, orr.count);
  std::lock_guard<std::mutex> guard(PlannerLock());
  m_plan = MakePlan(flags, [&](unsigned f) {
    return fftw_plan_many_dft(1, &n, howmany, Element(in, ir.start, ic.start), nullptr, ic.step, in.cols * ir.step,
                              Element(out, orr.start, oc.start), nullptr, oc.step, out.cols * orr.step, sign, f);
  });
}

void CFFTW3Matrix::InitColPlan(CComplexMat& in, CComplexMat& out, int sign, unsigned flags,
                               tagMATRIX_OPERATOR_RANGE* inRowRange, tagMATRIX_OPERATOR_RANGE* inColRange,
                               tagMATRIX_OPERATOR_RANGE* outRowRange, tagMATRIX_OPERATOR_RANGE* outColRange) {
  FreePlan();
  const int decimate = out.rows > 0 ? std::max(in.rows / out.rows, 1) : 1;
  const Selection ir = SelectWithStep(inRowRange, in.rows, decimate);
  const Selection ic = Select(inColRange, in.cols);
  const Selection orr = Select(outRowRange, out.rows);
  const Selection oc = Select(outColRange, out.cols);
  if (ir.count < 1 || ic.count < 1 || orr.count < 1 || oc.count < 1) return;
  int n = std::min(ir.count, orr.count);
  m_fftSize = n;
  const int howmany = std::min(ic.count, oc.count);
  std::lock_guard<std::mutex> guard(PlannerLock());
  m_plan = MakePlan(flags, [&](unsigned f) {
    return fftw_plan_many_dft(1, &n, howmany, Element(in, ir.start, ic.start), nullptr, in.cols * ir.step, ic.step,
                              Element(out, orr.start, oc.start), nullptr, out.cols * orr.step, oc.step, sign, f);
  });
}

void CFFTW3Matrix::Init2DPlan(CComplexMat& in, CComplexMat& out, int sign, unsigned flags) {
  FreePlan();
  if (in.rows <= 0 || in.cols <= 0 || out.rows != in.rows || out.cols != in.cols) return;
  std::lock_guard<std::mutex> guard(PlannerLock());
  m_plan = MakePlan(flags, [&](unsigned f) {
    return fftw_plan_dft_2d(in.rows, in.cols, reinterpret_cast<fftw_complex*>(in.GetData()),
                            reinterpret_cast<fftw_complex*>(out.GetData()), sign, f);
  });
}

int CFFTW3Matrix::GetFFTSize() const { return m_fftSize; }

void CFFTW3Matrix::ExecutePlan() {
  if (m_plan) fftw_execute(static_cast<fftw_plan>(m_plan));
}
