// Complex matrix of the host processing.
//
// CComplexMat is a dense, row-major matrix of complex doubles. Its element
// array is shared, with a reference count, between every copy of the matrix:
// copying or assigning a matrix never copies elements, and a write through
// any copy is seen by all of them (there is no copy-on-write). A copy leaves
// the share only when it changes its own size (Init with another size, Free,
// Diag, assignment of another matrix). Copy() with null ranges gives an
// independent deep copy.
//
// Ranges: most operations work on a selection given by a row range and a
// column range (tagMATRIX_OPERATOR_RANGE, start/end inclusive/step). A null
// pointer selects the whole dimension. A given range is normalised in place
// against the matrix it indexes, and the caller may read it back:
//   start < 0 -> 0; end < 0 -> last; step <= 0 -> 1; start and end past
//   the last index -> last; then end is cut so that the range holds only
//   complete groups of step indices (10 columns with {0, 9, 3} become
//   {0, 8, 3}: columns 0, 3, 6). A span shorter than its step selects
//   nothing ({0, 1, 3} becomes {0, -1, 3}).
// When two selections meet (source and destination), the i-th selected row
// of one meets the i-th selected row of the other, likewise for columns, and
// the smaller count wins.
//
// Empty matrices (no rows or no columns) select nothing: every operation on
// them returns at once without touching storage.
//
// Threads: the share count is atomic, so copies of one matrix may be made and
// destroyed on different threads. Elements and sizes are not guarded: a write
// concurrent with any other access to the same matrix is the caller's business.
#pragma once

#include "commora/SmartPtr.h"
#include "procyra/ProcyraExport.h"

#include <cstdint>

struct tagComplex {
  double re;
  double im;
};

struct tagMATRIX_OPERATOR_RANGE {
  int start;
  int end;   // inclusive
  int step;
};

// Which part of the elements an operation reads or writes.
enum eMATRIX_VALUE_TYPE {
  MATRIX_VALUE_TYPE_R = 0,    // real part
  MATRIX_VALUE_TYPE_I = 1,    // imaginary part
  MATRIX_VALUE_TYPE_R_I = 2,  // both parts
};

// Kind of statistic of StatisticsRow/Col/All.
enum eMATRIX_STATISTICS_TYPE {
  MATRIX_STATISTICS_SUM = 0,   // built in
  MATRIX_STATISTICS_MEAN = 1,  // built in
  MATRIX_STATISTICS_MAX = 2,   // computed by the callback (callers pass a maximum callback)
  MATRIX_STATISTICS_MIN = 3,   // computed by the callback
  MATRIX_STATISTICS_STD = 4,   // built in: standard deviation about the mean
  // 5 and above, and negative values: whatever the callback computes.
};

// Statistics callbacks. `data` is the whole row-major element array; both
// ranges are already normalised. The row/column form fills one result per
// selected row (column); the whole-selection form fills one result. `index`
// may be null; otherwise it receives the column (row form), the row (column
// form) or row and column (whole form) of each chosen element.
using MatrixStatisticsFunc = void (*)(const tagComplex* data, int rows, int cols,
                                      tagMATRIX_OPERATOR_RANGE* rowRange,
                                      tagMATRIX_OPERATOR_RANGE* colRange, tagComplex* result,
                                      int* index);
using MatrixStatisticsAllFunc = void (*)(const tagComplex* data, int rows, int cols,
                                         tagMATRIX_OPERATOR_RANGE* rowRange,
                                         tagMATRIX_OPERATOR_RANGE* colRange, tagComplex& result,
                                         int* index);

// Per-element function of CopyToWithOperator: reads *src, writes *dst.
using MatrixElementOperatorFunc = void (*)(const tagComplex* src, tagComplex* dst, uint64_t userData);
// Visitor of CustomOperator.
using MatrixElementVisitorFunc = void (*)(const tagComplex& element, uint64_t userData);

class VRX_EXPORT CComplexMat {
public:
  // ---- storage, sharing and single elements ----

  // Empty matrix: 0 x 0 with a share whose array is null.
  CComplexMat();
  // Shares other's array (no element is copied).
  CComplexMat(const CComplexMat& other);
  // New rows x cols array; with fill nonzero every element is set by the fill
  // rule ((re, im), or exact zero when both magnitudes are below 1e-16),
  // otherwise the elements are left as allocated. Negative sizes count as 0.
  CComplexMat(int rows, int cols, int fill = 0, double re = 0.0, double im = 0.0);
  virtual ~CComplexMat();
  // Takes other's size and shares its array (releasing its own share).
  CComplexMat& operator=(const CComplexMat& other);

  int Size() const;
  int GetRows() const { return rows; }
  int GetCols() const { return cols; }
  // The element array (row-major; null for an empty matrix), starting on a
  // 64-byte boundary (the FFT library's vector paths need one). Valid while
  // this matrix keeps its storage.
  tagComplex* GetData() const { return m_elements; }
  // Number of matrices sharing this storage (diagnostics and tests).
  int GetShareCount() const { return m_data.GetRefCount(); }

  // A new array only when the size changes (sharers keep the old one); with
  // fill nonzero the fill rule is then applied to the whole, possibly shared,
  // array. If storage cannot be allocated the matrix becomes empty.
  void Init(int rows, int cols, int fill = 0, double re = 0.0, double im = 0.0);
  // 0 x 0 with a new null share; the old share is released.
  void Free();
  // Normalises the given ranges in place against this matrix; null skipped.
  void CheckOperatorRange(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const;

  // (0, 0) outside the matrix.
  tagComplex GetOneValue(int row, int col) const;
  // Ignored outside the matrix.
  void SetOneValue(int row, int col, tagComplex value);
  void SetOneValue(int row, int col, double re, double im);

  // For every selected row, as many elements as the column range selects are
  // set contiguously from the column range's start: the column step decides
  // how many elements, not which ({0, 9, 2} sets columns 0 to 4).
  void ZeroValue(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void SetValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

  // Packed copies of the selection (row after row, no gaps). A null array
  // makes the call do nothing; FetchDataArray(re, im) with one null array
  // handles the other part only.
  void FetchRDataArray(double* out, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  void FetchIDataArray(double* out, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  void FetchDataArray(double* re, double* im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  void FetchDataArray(tagComplex* out, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  void FillRDataArray(const double* in, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void FillIDataArray(const double* in, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void FillDataArray(const double* re, const double* im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void FillDataArray(const tagComplex* in, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

  // Rolling append: moves this matrix up by the k selected source rows (the
  // oldest rows drop out) and writes those rows into the last k rows, from
  // column colOffset on (min(cols - colOffset, selected columns) elements).
  // When more rows are selected than this matrix holds, the newest are taken.
  // A negative colOffset writes no columns.
  void UpdateData(const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                  tagMATRIX_OPERATOR_RANGE* srcColRange, int colOffset);

  // ---- element-wise arithmetic ----
  // Operators with a matrix work over the common part (the smaller row and
  // column counts). A new result has the size of this; its elements outside
  // the common part are zero. In-place forms leave them unchanged.
  CComplexMat operator+(const tagComplex& w) const;
  CComplexMat operator+(const CComplexMat& b) const;
  CComplexMat& operator+=(const tagComplex& w);
  CComplexMat& operator+=(const CComplexMat& b);
  CComplexMat operator-(const tagComplex& w) const;
  CComplexMat operator-(const CComplexMat& b) const;
  CComplexMat& operator-=(const tagComplex& w);
  CComplexMat& operator-=(const CComplexMat& b);
  CComplexMat operator*(const double& x) const;
  CComplexMat operator*(const tagComplex& w) const;   // complex product
  CComplexMat operator*(const CComplexMat& b) const;  // element-wise complex product
  CComplexMat& operator*=(const double& x);
  CComplexMat& operator*=(const tagComplex& w);
  CComplexMat& operator*=(const CComplexMat& b);
  CComplexMat operator/(const double& x) const;       // times 1 / x; no divisor check
  CComplexMat operator/(const tagComplex& w) const;   // complex quotient
  CComplexMat& operator/=(const double& x);
  CComplexMat& operator/=(const tagComplex& w);

  // In place on the selection.
  void AddValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void SubValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // Component-wise: real x re, imaginary x im.
  void MulValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // Component-wise: real x (1 / re), imaginary x (1 / im).
  void DivValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void MulComplex(tagComplex w, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // Clamp rule: a part that is not >= low (below, or not a number) becomes
  // low; otherwise a part above high becomes high.
  void LimitToBound(double reLow, double reHigh, double imLow, double imHigh,
                    tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void LimitToBound_R(double low, double high, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void LimitToBound_I(double low, double high, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // Real part := value when threshold > real part (not-a-number stays).
  void Threshold_R_Min(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // Real part := value unless threshold >= real part (not-a-number is replaced).
  void Threshold_R_Max(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // These two act on the REAL part, exactly as the _R_ forms; callers rely on it.
  void Threshold_I_Min(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void Threshold_I_Max(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

  // this(dst selection) += / -= b(src selection), both parts.
  void AddComplex(const CComplexMat& b, tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                  tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange);
  void SubComplex(const CComplexMat& b, tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                  tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange);
  // One part of b's selection into one part of this selection (0 real,
  // 1 imaginary; any other part code changes nothing).
  void AddComplexComponent(const CComplexMat& b, eMATRIX_VALUE_TYPE srcPart, eMATRIX_VALUE_TYPE dstPart,
                           tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                           tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange);
  void SubComplexComponent(const CComplexMat& b, eMATRIX_VALUE_TYPE srcPart, eMATRIX_VALUE_TYPE dstPart,
                           tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                           tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange);
  // dst(dst selection) = this(this selection) - b(b selection); the ranges
  // are normalised against b, dst and this respectively.
  void SubComplexTo(CComplexMat& dst, const CComplexMat& b, tagMATRIX_OPERATOR_RANGE* bRowRange,
                    tagMATRIX_OPERATOR_RANGE* bColRange, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                    tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* thisRowRange,
                    tagMATRIX_OPERATOR_RANGE* thisColRange) const;
  // Separate-parts matrix product: real parts times real parts and imaginary
  // parts times imaginary parts (not the complex product). b.rows must equal
  // this.cols, otherwise the result is empty.
  CComplexMat CrossMul(const CComplexMat& b) const;

  // ---- derived matrices, shifts, windows, inverse ----
  // To forms write into dst (not resized); ranges: destination first, then source.
  void CopyTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
              tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
              tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr) const;
  // Real part 10 log10(|z|^2) when |z|^2 >= 1, else 0; imaginary part 0.
  void EnergyTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr) const;
  void AbsTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
             tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
             tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr) const;
  void AbsSquareTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                   tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                   tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr) const;
  // Real part atan2(im, re) when both parts exceed 1e-16 in magnitude, else 0.
  void PhaseTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
               tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
               tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr) const;
  void CopyToWithOperator(CComplexMat& dst, MatrixElementOperatorFunc fn, uint64_t userData,
                          tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                          tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr,
                          tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                          tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr) const;
  // By-value forms: a new matrix the size of the selection (empty when the
  // selection is empty). Copy() with null ranges is the deep copy.
  CComplexMat Copy(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  CComplexMat Energy(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  CComplexMat Abs(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  CComplexMat AbsSquare(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                        tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  CComplexMat Phase(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  // Elements that fn does not write are zero.
  CComplexMat CopyWithOperator(MatrixElementOperatorFunc fn, uint64_t userData,
                               tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                               tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;

  // Calls fn once per selected element, rows outer, columns inner.
  void CustomOperator(MatrixElementVisitorFunc fn, uint64_t userData, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  // Nothing when dst has another size.
  void ConjTo(CComplexMat& dst) const;
  CComplexMat Conj() const;
  // Plain transpose; nothing unless dst is cols x rows.
  void TransTo(CComplexMat& dst) const;
  CComplexMat Trans() const;

  // Half rotations (fftshift and its inverse) within the selected rows
  // (RowShift) or of the selected rows as blocks (ColShift).
  void RowShift(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void RowShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void ColShift(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void ColShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  // Weights the k-th selected column (row) of every selected row (column)
  // by w[k], for k below n and the selected count. Null w: nothing.
  void ApplyRowWindow(const double* w, int n, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
  void ApplyColWindow(const double* w, int n, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                      tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

  // Clear, then ones on the diagonal: Eye (1, 1), EyeR (1, 0), EyeI (0, 1).
  // A non-square matrix gets one 1 per column (more rows) or per row (more
  // columns), spaced by the integer ratio of the sizes.
  void Eye();
  void EyeR();
  void EyeI();
  // Becomes v.cols x v.cols on new storage with v's first row on the diagonal
  // (zeros when v has no rows).
  void Diag(const CComplexMat& v);
  // Inverse of the real (imaginary) parts; empty when not square, empty or singular.
  CComplexMat InvR() const;
  CComplexMat InvI() const;

  // ---- box smoothing ----
  // Mean over a window of colWindow columns (j - colWindow/2 ...) and
  // rowWindow + 1 rows (i - rowWindow/2 ... i - rowWindow/2 + rowWindow),
  // clipped to the region [rowStart, rowEnd] x [colStart, colEnd] (-1 ends
  // mean the last index). part 0 writes real parts, 1 imaginary parts, 2
  // both; other values, a dst of another size or colWindow < 1 do nothing.
  void SmoothTo(CComplexMat& dst, int colWindow, int rowWindow, eMATRIX_VALUE_TYPE part, int rowStart = 0,
                int rowEnd = -1, int colStart = 0, int colEnd = -1) const;
  // A new matrix of this size, cleared, then SmoothTo into it.
  CComplexMat Smooth(int colWindow, int rowWindow, eMATRIX_VALUE_TYPE part, int rowStart = 0, int rowEnd = -1,
                     int colStart = 0, int colEnd = -1) const;

  // ---- statistics and dumps ----
  // Types 0 sum, 1 mean, 4 standard deviation are built in (real and
  // imaginary parts as two series); every other type goes to the callback.
  // A callback type without a callback gives zeros (index untouched).
  CComplexMat StatisticsRow(eMATRIX_STATISTICS_TYPE type, MatrixStatisticsFunc callback, int* index,
                            tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                            tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  CComplexMat StatisticsCol(eMATRIX_STATISTICS_TYPE type, MatrixStatisticsFunc callback, int* index,
                            tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                            tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  tagComplex StatisticsAll(eMATRIX_STATISTICS_TYPE type, MatrixStatisticsAllFunc callback, int* index,
                           tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                           tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
  // The same, writing the result into *out (ignored when out is null).
  void StatisticsAll(tagComplex* out, eMATRIX_STATISTICS_TYPE type, MatrixStatisticsAllFunc callback, int* index,
                     tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;

  // Write the selection to the debug output at level 2, one line per row,
  // between a head and a tail line naming the matrix.
  void Dump(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* realFormat,
            const char* imagFormat, const char* name) const;
  void DumpR(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
             const char* name) const;
  void DumpI(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
             const char* name) const;
  void DumpAbs(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
               const char* name) const;
  void DumpEnergy(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                  const char* name) const;

  // The size, public for reading. Only Init, Free, Diag and assignment
  // change it; writing these fields directly breaks the storage invariant.
  // Not guarded: written only by the thread that owns the matrix.
  int rows;
  int cols;

private:
  CSmartArray<tagComplex> m_data;  // shared element array; count atomic, elements unguarded
  tagComplex* m_elements;          // the first element of m_data's array on a 64-byte boundary
};

// Half rotations of a bare element array (rows x cols, row-major) with the
// range rules of CComplexMat; the ranges are normalised in place.
void RowShiftComplexArray(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                     tagMATRIX_OPERATOR_RANGE* colRange);
void RowShiftComplexArray_Invert(tagComplex* data, int rows, int cols,
                                            tagMATRIX_OPERATOR_RANGE* rowRange,
                                            tagMATRIX_OPERATOR_RANGE* colRange);
void ColShiftComplexArray(tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                     tagMATRIX_OPERATOR_RANGE* colRange);
void ColShiftComplexArray_Invert(tagComplex* data, int rows, int cols,
                                            tagMATRIX_OPERATOR_RANGE* rowRange,
                                            tagMATRIX_OPERATOR_RANGE* colRange);
// Inverts the n x n row-major matrix a in place by Gauss-Jordan elimination
// with full pivoting; 1 on success, 0 when a pivot is not above 1e-16 (a is
// then left partly transformed).
int InvertRealMatrix(int n, double* a);
