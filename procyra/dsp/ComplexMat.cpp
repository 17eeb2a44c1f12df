// Complex matrix: storage, sharing, ranges, element access and rolling append.
#include "procyra/dsp/ComplexMat.h"

#include "procyra/dsp/MatrixSelection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace dsp_detail {

// Clamps start, end and step in place, then trims end by the remainder of the span. With size 10,
// {0, -1, 4} first becomes {0, 9, 4}; the span of 10 leaves remainder 2, so end becomes 7 and
// indices 0 and 4 remain. An empty dimension is clamped against index 0, so the result alone
// doesn't show that it is empty.
void NormalizeRange(tagMATRIX_OPERATOR_RANGE* range, int size) {
  if (!range) return;
  int last = size - 1;
  if (last < 0) last = 0;
  if (range->start < 0) range->start = 0;
  int end = range->end < 0 ? last : range->end;
  if (range->step <= 0) range->step = 1;
  if (range->start > last) range->start = last;
  if (end > last) end = last;
  // Keep only complete groups of step indices; % takes the sign of n.
  const int n = end - range->start + 1;
  range->end = end - (n % range->step);
}

// Counts the steps of a range that NormalizeRange has already trimmed: {0, 8, 3} gives (8 + 3 - 0)
// / 3 = 3. The size test is needed because an empty dimension can normalise to {0, 0, 1}, which
// would count one index. A start past end can give a negative count, which is stored as 0.
static Selection FromNormalized(const tagMATRIX_OPERATOR_RANGE& r, int size) {
  Selection s;
  s.start = r.start;
  s.step = r.step;
  const int count = (r.end + r.step - r.start) / r.step;
  s.count = (size <= 0 || count < 0) ? 0 : count;
  return s;
}

Selection Select(tagMATRIX_OPERATOR_RANGE* range, int size) {
  return SelectWithStep(range, size, 1);
}

// The default step applies just when no range is given; a local range over the whole dimension is
// then normalised, and the caller has nothing to read back. A given range is rewritten in place
// and keeps its own step.
Selection SelectWithStep(tagMATRIX_OPERATOR_RANGE* range, int size, int defaultStep) {
  tagMATRIX_OPERATOR_RANGE whole{0, size - 1, defaultStep < 1 ? 1 : defaultStep};
  tagMATRIX_OPERATOR_RANGE* r = range ? range : &whole;
  NormalizeRange(r, size);
  return FromNormalized(*r, size);
}

}  // namespace dsp_detail

using dsp_detail::Select;
using dsp_detail::Selection;

namespace {

// Null for an empty size, for more elements than an int index reaches, or
// when no storage is available.
// Elements are placed from the first 64-byte boundary of the array; the
// array holds that many more elements than needed.
constexpr size_t kAlignment = 64;
// Covers the largest gap to the next boundary: with 16-byte allocation alignment the gap is at
// most 48 bytes, or 3 elements of 16 bytes.
constexpr size_t kSpareElements = (kAlignment - alignof(std::max_align_t)) / sizeof(tagComplex);

// The product is formed in long long before the limit check, since 50000 x 50000 would overflow a
// 32-bit int. Elements come back uninitialised, and a failed allocation gives null instead of an
// exception.
tagComplex* AllocateElements(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return nullptr;
  if (static_cast<long long>(rows) * cols > std::numeric_limits<int>::max()) return nullptr;
  return new (std::nothrow) tagComplex[static_cast<size_t>(rows) * static_cast<size_t>(cols) + kSpareElements];
}

// Rounds the address up to a multiple of 64: 0x1010 becomes 0x1040, and 0x1040 stays. The result
// must not be deleted; the array pointer held by m_data owns the memory, so m_data and m_elements
// have to change together.
tagComplex* FirstAligned(tagComplex* array) {
  if (!array) return nullptr;
  const uintptr_t address = reinterpret_cast<uintptr_t>(array);
  return reinterpret_cast<tagComplex*>((address + kAlignment - 1) & ~uintptr_t(kAlignment - 1));
}

}  // namespace

CComplexMat::CComplexMat() : rows(0), cols(0), m_data(nullptr), m_elements(nullptr) {}

CComplexMat::CComplexMat(const CComplexMat& other)
    : rows(other.rows), cols(other.cols), m_data(other.m_data), m_elements(other.m_elements) {}

// Starting from 0 x 0 makes Init see a size change and allocate.
CComplexMat::CComplexMat(int r, int c, int fill, double re, double im)
    : rows(0), cols(0), m_data(nullptr), m_elements(nullptr) {
  Init(r, c, fill, re, im);
}

CComplexMat::~CComplexMat() = default;

CComplexMat& CComplexMat::operator=(const CComplexMat& other) {
  if (this != &other) {
    rows = other.rows;
    cols = other.cols;
    m_data = other.m_data;
    m_elements = other.m_elements;
  }
  return *this;
}

int CComplexMat::Size() const { return rows * cols; }

void CComplexMat::Init(int r, int c, int fill, double re, double im) {
  if (r < 0) r = 0;
  if (c < 0) c = 0;
  // The same size keeps the array, so sharers then see the fill as well. Another size replaces it
  // without carrying elements over, and a failed allocation leaves 0 x 0 rather than the former
  // contents.
  if (r != rows || c != cols) {
    tagComplex* array = AllocateElements(r, c);
    if (!array) r = c = 0;  // empty size, or storage not available
    rows = r;
    cols = c;
    m_data = CSmartArray<tagComplex>(array);
    m_elements = FirstAligned(array);
  }
  if (fill && Size() > 0) {
    const tagComplex v = dsp_detail::FillValue(re, im);
    tagComplex* p = GetData();
    for (int i = 0, n = Size(); i < n; ++i) p[i] = v;
  }
}

void CComplexMat::Free() {
  rows = 0;
  cols = 0;
  m_data = CSmartArray<tagComplex>(nullptr);
  m_elements = nullptr;
}

void CComplexMat::CheckOperatorRange(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
  dsp_detail::NormalizeRange(rowRange, rows);
  dsp_detail::NormalizeRange(colRange, cols);
}

tagComplex CComplexMat::GetOneValue(int row, int col) const {
  // The bounds test also covers the empty matrix, whose data pointer is null.
  if (row < 0 || row >= rows || col < 0 || col >= cols) return tagComplex{0.0, 0.0};
  return GetData()[row * cols + col];
}

void CComplexMat::SetOneValue(int row, int col, tagComplex value) {
  if (row < 0 || row >= rows || col < 0 || col >= cols) return;
  GetData()[row * cols + col] = value;
}

void CComplexMat::SetOneValue(int row, int col, double re, double im) { SetOneValue(row, col, tagComplex{re, im}); }

// Each selected row is cleared as one block of c.count elements; the count never exceeds the span
// from start to end, so the block stays inside the row.
void CComplexMat::ZeroValue(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (r.count == 0 || c.count == 0) return;
  tagComplex* data = GetData();
  for (int i = 0; i < r.count; ++i)
    std::memset(static_cast<void*>(data + r.At(i) * cols + c.start), 0, sizeof(tagComplex) * c.count);
}

void CComplexMat::SetValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (r.count == 0 || c.count == 0) return;
  const tagComplex v = dsp_detail::FillValue(re, im);
  tagComplex* data = GetData();
  for (int i = 0; i < r.count; ++i) {
    tagComplex* row = data + r.At(i) * cols + c.start;
    for (int j = 0; j < c.count; ++j) row[j] = v;
  }
}

namespace {

// Walks the selection of m in packed order, calling fn(element, packedIndex).
template <typename Mat, typename Fn>
void ForPacked(Mat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, Fn fn) {
  const Selection r = Select(rowRange, m.rows);
  const Selection c = Select(colRange, m.cols);
  if (r.count == 0 || c.count == 0) return;
  tagComplex* data = m.GetData();
  // k runs on across rows, so with 3 selected columns the second column of the second row gets 1 *
  // 3 + 1 = 4. Caller arrays need r.count * c.count entries.
  int k = 0;
  for (int i = 0; i < r.count; ++i) {
    tagComplex* row = data + r.At(i) * m.cols;
    for (int j = 0; j < c.count; ++j) fn(row[c.At(j)], k++);
  }
}

}  // namespace

void CComplexMat::FetchRDataArray(double* out, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) const {
  // This test comes before ForPacked, so a null array leaves the ranges as given, not normalised.
  if (!out) return;
  ForPacked(*this, rowRange, colRange, [out](const tagComplex& z, int k) { out[k] = z.re; });
}

void CComplexMat::FetchIDataArray(double* out, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) const {
  if (!out) return;
  ForPacked(*this, rowRange, colRange, [out](const tagComplex& z, int k) { out[k] = z.im; });
}

void CComplexMat::FetchDataArray(double* re, double* im, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) const {
  if (!im) return FetchRDataArray(re, rowRange, colRange);
  if (!re) return FetchIDataArray(im, rowRange, colRange);
  ForPacked(*this, rowRange, colRange, [re, im](const tagComplex& z, int k) {
    re[k] = z.re;
    im[k] = z.im;
  });
}

void CComplexMat::FetchDataArray(tagComplex* out, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) const {
  if (!out) return;
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (r.count == 0 || c.count == 0) return;
  const tagComplex* data = GetData();
  for (int i = 0; i < r.count; ++i) {
    const tagComplex* row = data + r.At(i) * cols;
    tagComplex* dst = out + static_cast<size_t>(i) * c.count;
    // Adjacent columns can be copied as one block; memcpy requires that out doesn't overlap this
    // matrix's storage.
    if (c.step == 1) {
      std::memcpy(static_cast<void*>(dst), row + c.start, sizeof(tagComplex) * c.count);
    } else {
      for (int j = 0; j < c.count; ++j) dst[j] = row[c.At(j)];
    }
  }
}

void CComplexMat::FillRDataArray(const double* in, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  if (!in) return;
  ForPacked(*this, rowRange, colRange, [in](tagComplex& z, int k) { z.re = in[k]; });
}

void CComplexMat::FillIDataArray(const double* in, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  if (!in) return;
  ForPacked(*this, rowRange, colRange, [in](tagComplex& z, int k) { z.im = in[k]; });
}

void CComplexMat::FillDataArray(const double* re, const double* im, tagMATRIX_OPERATOR_RANGE* rowRange,
                                tagMATRIX_OPERATOR_RANGE* colRange) {
  if (!im) return FillRDataArray(re, rowRange, colRange);
  if (!re) return FillIDataArray(im, rowRange, colRange);
  ForPacked(*this, rowRange, colRange, [re, im](tagComplex& z, int k) {
    z.re = re[k];
    z.im = im[k];
  });
}

void CComplexMat::FillDataArray(const tagComplex* in, tagMATRIX_OPERATOR_RANGE* rowRange,
                                tagMATRIX_OPERATOR_RANGE* colRange) {
  if (!in) return;
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (r.count == 0 || c.count == 0) return;
  tagComplex* data = GetData();
  for (int i = 0; i < r.count; ++i) {
    tagComplex* row = data + r.At(i) * cols;
    const tagComplex* src = in + static_cast<size_t>(i) * c.count;
    if (c.step == 1) {
      std::memcpy(static_cast<void*>(row + c.start), src, sizeof(tagComplex) * c.count);
    } else {
      for (int j = 0; j < c.count; ++j) row[c.At(j)] = src[j];
    }
  }
}

void CComplexMat::UpdateData(const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                             tagMATRIX_OPERATOR_RANGE* srcColRange, int colOffset) {
  tagMATRIX_OPERATOR_RANGE wholeRows{0, src.rows - 1, 1};
  tagMATRIX_OPERATOR_RANGE* rr = srcRowRange ? srcRowRange : &wholeRows;
  Selection r = Select(rr, src.rows);
  const Selection c = Select(srcColRange, src.cols);
  int k = r.count;
  if (k <= 0 || rows <= 0 || cols <= 0) return;
  if (k > rows) {
    // Take the newest source rows.
    rr->start = rr->end - rr->step * rows + 1;
    // r was computed before the cut and needs the new start; its count stays the old one, so the
    // loop uses k. With range {0, 8, 3} and 2 rows here, start becomes 8 - 3 * 2 + 1 = 3,
    // selecting rows 3 and 6. A caller's range shows the new start.
    r.start = rr->start;
    k = rows;
  }
  tagComplex* data = GetData();
  // Source and target can overlap, hence memmove. With 5 rows and k = 2, rows 2 to 4 move to 0 to
  // 2, and rows 3 and 4 keep their old elements wherever the loop below doesn't write.
  if (k < rows)
    std::memmove(static_cast<void*>(data), data + static_cast<size_t>(k) * cols,
                 sizeof(tagComplex) * static_cast<size_t>(rows - k) * cols);
  // The shift has already happened, so an offset at or past cols still drops the oldest rows but
  // writes nothing. With 8 columns, offset 6 and 4 selected columns, 2 are written.
  int n = dsp_detail::MinCount(cols - colOffset, c.count);
  if (colOffset < 0) n = 0;
  if (n <= 0) return;
  const tagComplex* s = src.GetData();
  for (int i = 0; i < k; ++i) {
    const tagComplex* srow = s + r.At(i) * src.cols;
    tagComplex* drow = data + (rows - k + i) * cols + colOffset;
    for (int j = 0; j < n; ++j) drow[j] = srow[c.At(j)];
  }
}
