/*
 * Prepares windowed sample rows and runs the range and Doppler transforms on them through FFTW
 * plans. Init sizes the buffers and makes the range plan; after that the caller loads rows,
 * transforms them and carries the spectra into its own Doppler matrices, whose plans it makes by
 * index. Both Init methods begin with Free, so an object can be set up again for other sizes.
 */
#include "procyra/processing/RangeDopplerFrontEnd.h"

#include "procyra/dsp/SimdHelpers.h"
#include "procyra/dsp/WindowFunctions.h"

#include <algorithm>

namespace {

// Null means no window, also for a Hanning length of 0 or less. The caller owns the result and
// gives it back with FreeWin.
double* MakeWindow(int kind, int length) {
  double* window = nullptr;
  if (kind == CRangeProfile::kHanningAnyLength) {
    if (length > 0) hanningWin(length, &window);
  } else {
    CreateWinByType(kind, length, &window);
  }
  return window;
}

// A chunk's input within this many bytes keeps one channel's work in the cache.
constexpr size_t kChunkBytes = 65536;

}  // namespace

// ---- range profile ----

CRangeProfile::~CRangeProfile() { Free(); }

void CRangeProfile::Free() {
  m_ready = false;
  FreeWin(m_window);
  m_window = nullptr;
  m_windowLength = 0;
  // The plan goes before the matrices, because it refers to their memory.
  m_plan = CFFTW3Matrix();
  m_input.Free();
  m_spectrum.Free();
}

bool CRangeProfile::Init(const tagSIZES& sizes) {
  Free();
  if (sizes.rows <= 0 || sizes.inputCols <= 0 || sizes.fftSize <= 0) return false;
  m_window = MakeWindow(sizes.windowKind, sizes.windowLength);
  m_windowLength = m_window ? sizes.windowLength : 0;
  m_input.Init(sizes.rows, sizes.inputCols, 1);
  m_spectrum.Init(sizes.rows, sizes.fftSize, 1);
  m_plan.InitRowPlan(m_input, m_spectrum, -1, 0);
  // Measured planning wrote into both.
  m_input.ZeroValue();
  m_spectrum.ZeroValue();
  m_ready = true;
  return true;
}

void CRangeProfile::LoadRow(int r, const short* re, const short* im, int n, int zeroTo, tagComplex* raw) {
  tagComplex* row = InputRow(r);
  // A window shorter than the row is left out altogether: 128 weights for 200 samples weight none
  // of them.
  const double* window = m_window && m_windowLength >= n ? m_window : nullptr;
  if (n > 0) sse_load_short_to_complex_win(re, im, raw ? raw : row, row, window, n);
  // With n at 0 or below the row is only zeroed. Columns from the larger of n and zeroTo on keep
  // what an earlier load left there.
  const int from = std::max(n, 0);
  if (zeroTo > from) {
    std::fill(row + from, row + zeroTo, tagComplex{0.0, 0.0});
    if (raw) std::fill(raw + from, raw + zeroTo, tagComplex{0.0, 0.0});
  }
}

void CRangeProfile::Transform() {
  if (m_plan.HasPlan()) m_plan.ExecutePlan();
}

// ---- range/Doppler front end ----

CRangeDopplerFrontEnd::~CRangeDopplerFrontEnd() { Free(); }

void CRangeDopplerFrontEnd::Free() {
  m_range.Free();
  FreeWin(m_dopplerWindow);
  m_dopplerWindow = nullptr;
  m_weights.clear();
  m_plans.clear();
  m_chunkRows = 0;
  m_sizes = tagSIZES();
}

bool CRangeDopplerFrontEnd::Init(const tagSIZES& sizes) {
  Free();
  m_sizes = sizes;
  m_dopplerWindow = MakeWindow(sizes.dopplerWindowKind, sizes.dopplerWindowLength);
  m_plans.assign(size_t(std::max(sizes.dopplerPlans, 0)), CFFTW3Matrix());
  if (sizes.rows <= 0 || sizes.inputCols <= 0 || sizes.fftSize <= 0) return false;
  m_chunkRows = 1;
  // A divisor of rows leaves no partial chunk at the end. With 16-byte values and 256 columns a
  // row takes 4096 bytes, so 16 rows fit, and 120 rows go in chunks of 15. One row is used even
  // when it exceeds the limit.
  for (int rows = 2; rows <= sizes.rows && size_t(rows) * size_t(sizes.inputCols) * sizeof(tagComplex) <= kChunkBytes;
       ++rows)
    if (sizes.rows % rows == 0) m_chunkRows = rows;
  CRangeProfile::tagSIZES range;
  range.rows = m_chunkRows;
  range.inputCols = sizes.inputCols;
  range.fftSize = sizes.fftSize;
  range.windowKind = sizes.rangeWindowKind;
  range.windowLength = sizes.rangeWindowLength;
  return m_range.Init(range);
}

void CRangeDopplerFrontEnd::BuildWeights(int rows, int windowedRows, double divisor, int alternateFrom) {
  // Without a window the length is 0, so the null pointer is not read below.
  const int windowed = std::min(windowedRows, DopplerWindowLength());
  m_weights.assign(size_t(std::max(rows, 0)), 1.0);
  for (int r = 0; r < rows; ++r) {
    double& weight = m_weights[size_t(r)];
    if (r < windowed) weight = m_dopplerWindow[r];
    if (divisor > 0.0) weight /= divisor;
    // Counted from alternateFrom, not from row 0: a start of 3 negates rows 4, 6 and 8.
    if (alternateFrom >= 0 && r >= alternateFrom && (r - alternateFrom) % 2) weight = -weight;
  }
}

void CRangeDopplerFrontEnd::PlanDoppler(int index, CComplexMat& in, CComplexMat& out, tagMATRIX_OPERATOR_RANGE* inRows,
                                        tagMATRIX_OPERATOR_RANGE* inCols, tagMATRIX_OPERATOR_RANGE* outRows,
                                        tagMATRIX_OPERATOR_RANGE* outCols) {
  // An index outside the count given to Init is ignored; HasDopplerPlan then stays false and
  // TransformDoppler does nothing.
  if (index < 0 || size_t(index) >= m_plans.size()) return;
  m_plans[size_t(index)].InitColPlan(in, out, -1, 0, inRows, inCols, outRows, outCols);
}

void CRangeDopplerFrontEnd::PlanDopplerRows(int index, CComplexMat& in, CComplexMat& out) {
  if (index < 0 || size_t(index) >= m_plans.size()) return;
  m_plans[size_t(index)].InitRowPlan(in, out, -1, 0);
}

bool CRangeDopplerFrontEnd::HasDopplerPlan(int index) const {
  return index >= 0 && size_t(index) < m_plans.size() && m_plans[size_t(index)].HasPlan();
}

void CRangeDopplerFrontEnd::TransformDoppler(int index) {
  if (HasDopplerPlan(index)) m_plans[size_t(index)].ExecutePlan();
}
