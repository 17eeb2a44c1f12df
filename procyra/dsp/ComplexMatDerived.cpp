// Complex matrix: derived matrices, half rotations, windows, identity,
// diagonal and inverse.
#include "procyra/dsp/ComplexMat.h"

#include "procyra/dsp/MatrixSelection.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using dsp_detail::MinCount;
using dsp_detail::Select;
using dsp_detail::Selection;

namespace {

// Pairs the destination selection with the source selection (smaller counts
// win) and calls fn(dst element, src element). Returns false when nothing pairs.
template <typename Fn>
bool PairedTo(CComplexMat& dst, const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* dstRowRange,
              tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* srcRowRange,
              tagMATRIX_OPERATOR_RANGE* srcColRange, Fn fn) {
  const Selection dr = Select(dstRowRange, dst.rows);
  const Selection dc = Select(dstColRange, dst.cols);
  const Selection sr = Select(srcRowRange, src.rows);
  const Selection sc = Select(srcColRange, src.cols);
  const int nr = MinCount(dr.count, sr.count);
  const int nc = MinCount(dc.count, sc.count);
  if (nr <= 0 || nc <= 0) return false;
  const tagComplex* ps = src.GetData();
  tagComplex* pd = dst.GetData();
  for (int i = 0; i < nr; ++i) {
    const tagComplex* srow = ps + sr.At(i) * src.cols;
    tagComplex* drow = pd + dr.At(i) * dst.cols;
    for (int j = 0; j < nc; ++j) fn(drow[dc.At(j)], srow[sc.At(j)]);
  }
  return true;
}

inline double Sq(const tagComplex& z) { return z.re * z.re + z.im * z.im; }

// Counts of a selection of m, normalising the given ranges in place.
std::pair<int, int> SelectionSize(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
  return {Select(rowRange, m.rows).count, Select(colRange, m.cols).count};
}

// Half rotation of N items addressed through at(k); forward moves item k to
// (k + h) mod N, inverse to (k - h) mod N, h = N / 2.
template <typename At, typename Move>
void HalfRotate(int n, bool forward, At at, Move move) {
  if (n < 2) return;
  const int h = n / 2;
  if (n % 2 == 0) {
    for (int k = 0; k < h; ++k) move.swap(at(k), at(k + h));
    return;
  }
  if (forward) {
    move.save(at(0));
    for (int t = 0; t < h; ++t) {
      move.copy(at(t), at(t + h + 1));
      move.copy(at(t + h + 1), at(t + 1));
    }
    move.restore(at(h));
  } else {
    move.save(at(n - 1));
    for (int i = h - 1; i >= 0; --i) {
      move.copy(at(i + h + 1), at(i));
      move.copy(at(i), at(i + h));
    }
    move.restore(at(h));
  }
}

// Moves single elements.
struct ElementMove {
  tagComplex saved{};
  void swap(tagComplex* a, tagComplex* b) { std::swap(*a, *b); }
  void copy(tagComplex* to, const tagComplex* from) { *to = *from; }
  void save(const tagComplex* p) { saved = *p; }
  void restore(tagComplex* p) { *p = saved; }
};

// Moves blocks of m elements through one temporary block.
struct BlockMove {
  int m;
  std::vector<tagComplex> saved;
  std::vector<tagComplex> temp;
  explicit BlockMove(int count) : m(count), saved(count), temp(count) {}
  void swap(tagComplex* a, tagComplex* b) {
    copy(temp.data(), a);
    copy(a, b);
    copy(b, temp.data());
  }
  void copy(tagComplex* to, const tagComplex* from) {
    std::memcpy(static_cast<void*>(to), from, sizeof(tagComplex) * m);
  }
  void save(const tagComplex* p) { copy(saved.data(), p); }
  void restore(tagComplex* p) { copy(p, saved.data()); }
};

void RowShiftArray(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                   tagMATRIX_OPERATOR_RANGE* colRange, bool forward) {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (!data || r.count == 0 || c.count < 2) return;
  ElementMove move;
  for (int i = 0; i < r.count; ++i) {
    tagComplex* row = data + r.At(i) * cols;
    HalfRotate(c.count, forward, [row, &c](int k) { return row + c.At(k); }, move);
  }
}

void ColShiftArray(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                   tagMATRIX_OPERATOR_RANGE* colRange, bool forward) {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (!data || r.count < 2 || c.count == 0) return;
  // Each block is the first c.count elements of its row, from column 0.
  BlockMove move(c.count);
  HalfRotate(r.count, forward, [data, cols, &r](int k) { return data + r.At(k) * cols; }, move);
}

void FillDiagonal(CComplexMat& m, tagComplex one) {
  if (m.rows <= 0 || m.cols <= 0) return;
  m.ZeroValue();
  if (m.rows == m.cols) {
    for (int i = 0; i < m.rows; ++i) m.SetOneValue(i, i, one);
  } else if (m.rows > m.cols) {
    const int f = m.rows / m.cols;
    for (int i = 0; i < m.cols; ++i) m.SetOneValue(i * f, i, one);
  } else {
    const int g = m.cols / m.rows;
    for (int i = 0; i < m.rows; ++i) m.SetOneValue(i, i * g, one);
  }
}

CComplexMat InvertPart(const CComplexMat& m, bool real) {
  if (m.rows != m.cols || m.rows < 1) return CComplexMat();
  const int n = m.rows;
  std::vector<double> a(static_cast<size_t>(n) * n);
  const tagComplex* p = m.GetData();
  for (size_t i = 0; i < a.size(); ++i) a[i] = real ? p[i].re : p[i].im;
  if (!InvertRealMatrix(n, a.data())) return CComplexMat();
  CComplexMat r(n, n, 1, 0.0, 0.0);
  tagComplex* q = r.GetData();
  for (size_t i = 0; i < a.size(); ++i) (real ? q[i].re : q[i].im) = a[i];
  return r;
}

}  // namespace

void CComplexMat::CopyTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                         tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                         tagMATRIX_OPERATOR_RANGE* srcColRange) const {
  const Selection dr = Select(dstRowRange, dst.rows);
  const Selection dc = Select(dstColRange, dst.cols);
  const Selection sr = Select(srcRowRange, rows);
  const Selection sc = Select(srcColRange, cols);
  const int nr = MinCount(dr.count, sr.count);
  const int nc = MinCount(dc.count, sc.count);
  if (nr <= 0 || nc <= 0) return;
  const tagComplex* ps = GetData();
  tagComplex* pd = dst.GetData();
  for (int i = 0; i < nr; ++i) {
    const tagComplex* srow = ps + sr.At(i) * cols;
    tagComplex* drow = pd + dr.At(i) * dst.cols;
    if (dc.step == 1 && sc.step == 1) {
      std::memmove(static_cast<void*>(drow + dc.start), srow + sc.start, sizeof(tagComplex) * nc);
    } else {
      for (int j = 0; j < nc; ++j) drow[dc.At(j)] = srow[sc.At(j)];
    }
  }
}

void CComplexMat::EnergyTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                           tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                           tagMATRIX_OPERATOR_RANGE* srcColRange) const {
  PairedTo(dst, *this, dstRowRange, dstColRange, srcRowRange, srcColRange, [](tagComplex& d, const tagComplex& s) {
    const double e = Sq(s);
    d = tagComplex{e >= 1.0 ? 10.0 * std::log10(e) : 0.0, 0.0};
  });
}

void CComplexMat::AbsTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                        tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                        tagMATRIX_OPERATOR_RANGE* srcColRange) const {
  PairedTo(dst, *this, dstRowRange, dstColRange, srcRowRange, srcColRange,
           [](tagComplex& d, const tagComplex& s) { d = tagComplex{std::sqrt(Sq(s)), 0.0}; });
}

void CComplexMat::AbsSquareTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                              tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                              tagMATRIX_OPERATOR_RANGE* srcColRange) const {
  PairedTo(dst, *this, dstRowRange, dstColRange, srcRowRange, srcColRange,
           [](tagComplex& d, const tagComplex& s) { d = tagComplex{Sq(s), 0.0}; });
}

void CComplexMat::PhaseTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                          tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                          tagMATRIX_OPERATOR_RANGE* srcColRange) const {
  PairedTo(dst, *this, dstRowRange, dstColRange, srcRowRange, srcColRange, [](tagComplex& d, const tagComplex& s) {
    const bool both = std::fabs(s.re) > 1e-16 && std::fabs(s.im) > 1e-16;
    d = tagComplex{both ? std::atan2(s.im, s.re) : 0.0, 0.0};
  });
}

void CComplexMat::CopyToWithOperator(CComplexMat& dst, MatrixElementOperatorFunc fn, uint64_t userData,
                                     tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange,
                                     tagMATRIX_OPERATOR_RANGE* srcRowRange,
                                     tagMATRIX_OPERATOR_RANGE* srcColRange) const {
  if (!fn) return;
  PairedTo(dst, *this, dstRowRange, dstColRange, srcRowRange, srcColRange,
           [fn, userData](tagComplex& d, const tagComplex& s) { fn(&s, &d, userData); });
}

// By-value forms: the result is sized to the source selection. The ranges
// are normalised once here; an empty selection gives an empty matrix without
// passing the (rewritten) range on, which a second normalisation would
// read as "up to the last index".
#define VRX_BY_VALUE_FORM(Name, ToName)                                                           \
  CComplexMat CComplexMat::Name(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const { \
    const auto size = SelectionSize(*this, rowRange, colRange);                                 \
    if (size.first <= 0 || size.second <= 0) return CComplexMat();                              \
    CComplexMat r(size.first, size.second, 1, 0.0, 0.0);                                        \
    ToName(r, nullptr, nullptr, rowRange, colRange);                                            \
    return r;                                                                                   \
  }

VRX_BY_VALUE_FORM(Copy, CopyTo)
VRX_BY_VALUE_FORM(Energy, EnergyTo)
VRX_BY_VALUE_FORM(Abs, AbsTo)
VRX_BY_VALUE_FORM(AbsSquare, AbsSquareTo)
VRX_BY_VALUE_FORM(Phase, PhaseTo)
#undef VRX_BY_VALUE_FORM

CComplexMat CComplexMat::CopyWithOperator(MatrixElementOperatorFunc fn, uint64_t userData,
                                          tagMATRIX_OPERATOR_RANGE* rowRange,
                                          tagMATRIX_OPERATOR_RANGE* colRange) const {
  const auto size = SelectionSize(*this, rowRange, colRange);
  if (size.first <= 0 || size.second <= 0) return CComplexMat();
  CComplexMat r(size.first, size.second, 1, 0.0, 0.0);
  CopyToWithOperator(r, fn, userData, nullptr, nullptr, rowRange, colRange);
  return r;
}

void CComplexMat::CustomOperator(MatrixElementVisitorFunc fn, uint64_t userData, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) const {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (!fn || r.count == 0 || c.count == 0) return;
  const tagComplex* data = GetData();
  for (int i = 0; i < r.count; ++i)
    for (int j = 0; j < c.count; ++j) fn(data[r.At(i) * cols + c.At(j)], userData);
}

void CComplexMat::ConjTo(CComplexMat& dst) const {
  if (dst.rows != rows || dst.cols != cols || Size() <= 0) return;
  const tagComplex* s = GetData();
  tagComplex* d = dst.GetData();
  for (int i = 0, n = Size(); i < n; ++i) d[i] = tagComplex{s[i].re, -s[i].im};
}

CComplexMat CComplexMat::Conj() const {
  CComplexMat r(rows, cols);
  ConjTo(r);
  return r;
}

void CComplexMat::TransTo(CComplexMat& dst) const {
  if (dst.rows != cols || dst.cols != rows || Size() <= 0) return;
  const tagComplex* s = GetData();
  tagComplex* d = dst.GetData();
  if (d == s) {  // the same storage: transpose through a copy
    CComplexMat copy = Copy();
    copy.TransTo(dst);
    return;
  }
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j) d[i * rows + j] = s[j * cols + i];
}

CComplexMat CComplexMat::Trans() const {
  CComplexMat r(cols, rows);
  TransTo(r);
  return r;
}

void RowShiftComplexArray(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) {
  RowShiftArray(data, rows, cols, rowRange, colRange, true);
}

void RowShiftComplexArray_Invert(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  RowShiftArray(data, rows, cols, rowRange, colRange, false);
}

void ColShiftComplexArray(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) {
  ColShiftArray(data, rows, cols, rowRange, colRange, true);
}

void ColShiftComplexArray_Invert(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  ColShiftArray(data, rows, cols, rowRange, colRange, false);
}

void CComplexMat::RowShift(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  RowShiftComplexArray(GetData(), rows, cols, rowRange, colRange);
}

void CComplexMat::RowShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  RowShiftComplexArray_Invert(GetData(), rows, cols, rowRange, colRange);
}

void CComplexMat::ColShift(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  ColShiftComplexArray(GetData(), rows, cols, rowRange, colRange);
}

void CComplexMat::ColShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  ColShiftComplexArray_Invert(GetData(), rows, cols, rowRange, colRange);
}

void CComplexMat::ApplyRowWindow(const double* w, int n, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  const int k = MinCount(n, c.count);
  if (!w || r.count == 0 || k <= 0) return;
  tagComplex* data = GetData();
  for (int i = 0; i < r.count; ++i) {
    tagComplex* row = data + r.At(i) * cols;
    for (int j = 0; j < k; ++j) {
      row[c.At(j)].re *= w[j];
      row[c.At(j)].im *= w[j];
    }
  }
}

void CComplexMat::ApplyColWindow(const double* w, int n, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  const int k = MinCount(n, r.count);
  if (!w || k <= 0 || c.count == 0) return;
  tagComplex* data = GetData();
  for (int i = 0; i < k; ++i) {
    tagComplex* row = data + r.At(i) * cols;
    for (int j = 0; j < c.count; ++j) {
      row[c.At(j)].re *= w[i];
      row[c.At(j)].im *= w[i];
    }
  }
}

void CComplexMat::Eye() { FillDiagonal(*this, tagComplex{1.0, 1.0}); }
void CComplexMat::EyeR() { FillDiagonal(*this, tagComplex{1.0, 0.0}); }
void CComplexMat::EyeI() { FillDiagonal(*this, tagComplex{0.0, 1.0}); }

void CComplexMat::Diag(const CComplexMat& v) {
  const CComplexMat source(v);  // keeps v's storage alive when v is this matrix
  const int n = source.cols;
  CComplexMat d(n, n, 1, 0.0, 0.0);
  if (source.rows > 0)
    for (int i = 0; i < n; ++i) d.SetOneValue(i, i, source.GetOneValue(0, i));
  *this = d;
}

CComplexMat CComplexMat::InvR() const { return InvertPart(*this, true); }
CComplexMat CComplexMat::InvI() const { return InvertPart(*this, false); }

int InvertRealMatrix(int n, double* a) {
  if (n <= 0 || !a) return 0;
  // Small matrices (the trackers' 2 x 2 every cycle) pivot on the stack.
  constexpr int kOnStack = 8;
  int stackRows[kOnStack], stackCols[kOnStack];
  std::vector<int> heapRows, heapCols;
  if (n > kOnStack) {
    heapRows.resize(size_t(n));
    heapCols.resize(size_t(n));
  }
  int* pivotRow = n > kOnStack ? heapRows.data() : stackRows;
  int* pivotCol = n > kOnStack ? heapCols.data() : stackCols;
  auto at = [a, n](int i, int j) -> double& { return a[static_cast<size_t>(i) * n + j]; };
  for (int k = 0; k < n; ++k) {
    double best = 0.0;
    int pr = k, pc = k;
    for (int i = k; i < n; ++i)
      for (int j = k; j < n; ++j)
        if (std::fabs(at(i, j)) > best) {
          best = std::fabs(at(i, j));
          pr = i;
          pc = j;
        }
    pivotRow[k] = pr;
    pivotCol[k] = pc;
    if (!(best > 1e-16)) return 0;
    if (pr != k)
      for (int j = 0; j < n; ++j) std::swap(at(k, j), at(pr, j));
    if (pc != k)
      for (int i = 0; i < n; ++i) std::swap(at(i, k), at(i, pc));
    at(k, k) = 1.0 / at(k, k);
    for (int j = 0; j < n; ++j)
      if (j != k) at(k, j) *= at(k, k);
    for (int i = 0; i < n; ++i)
      if (i != k)
        for (int j = 0; j < n; ++j)
          if (j != k) at(i, j) -= at(i, k) * at(k, j);
    for (int i = 0; i < n; ++i)
      if (i != k) at(i, k) = -(at(i, k) * at(k, k));
  }
  for (int k = n - 1; k >= 0; --k) {
    if (pivotCol[k] != k)
      for (int j = 0; j < n; ++j) std::swap(at(k, j), at(pivotCol[k], j));
    if (pivotRow[k] != k)
      for (int i = 0; i < n; ++i) std::swap(at(i, k), at(i, pivotRow[k]));
  }
  return 1;
}
