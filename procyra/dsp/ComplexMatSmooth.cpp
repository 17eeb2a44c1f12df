// Complex matrix: two-dimensional box smoothing with running sums.
#include "procyra/dsp/ComplexMat.h"

#include <algorithm>

// Each output is the mean of the source elements under its window, n columns by m + 1 rows,
// clipped to the region, so outputs near an edge divide by fewer elements. Region bounds are
// inclusive, and an end of -1 means the last row or column. A refused call leaves dst as it was.
void CComplexMat::SmoothTo(CComplexMat& dst, int n, int m, eMATRIX_VALUE_TYPE part, int rowStart, int rowEnd,
                           int colStart, int colEnd) const {
  if (dst.rows != rows || dst.cols != cols || Size() <= 0) return;
  if (part != MATRIX_VALUE_TYPE_R && part != MATRIX_VALUE_TYPE_I && part != MATRIX_VALUE_TYPE_R_I) return;
  if (n < 1 || m < 0) return;  // an empty window averages nothing
  if (rowEnd == -1) rowEnd = rows - 1;
  if (colEnd == -1) colEnd = cols - 1;
  rowStart = std::clamp(rowStart, 0, rows - 1);
  rowEnd = std::clamp(rowEnd, 0, rows - 1);
  colStart = std::clamp(colStart, 0, cols - 1);
  colEnd = std::clamp(colEnd, 0, cols - 1);
  if (rowStart > rowEnd || colStart > colEnd) return;

  const bool doRe = part != MATRIX_VALUE_TYPE_I;
  const bool doIm = part != MATRIX_VALUE_TYPE_R;
  const int halfN = n / 2;
  const int halfM = m / 2;
  const tagComplex* src = GetData();
  tagComplex* out = dst.GetData();
  const bool inPlace = src == out;
  // Smoothing into the same storage must read the original values.
  const CComplexMat original = inPlace ? Copy() : CComplexMat();
  if (inPlace) src = original.GetData();

  for (int i = rowStart; i <= rowEnd; ++i) {
    // The row window spans m + 1 rows: i - m/2 ... i - m/2 + m.
    const int r0 = std::max(i - halfM, rowStart);
    const int r1 = std::min(i - halfM + m, rowEnd);
    const int height = r1 >= r0 ? r1 - r0 + 1 : 0;
    double sumRe = 0.0, sumIm = 0.0;
    int columns = 0;
    // Columns outside the region are skipped both when added and when removed, so the two cancel
    // and columns counts just those held in the sums.
    auto addColumn = [&](int c, int sign) {
      if (c < colStart || c > colEnd || height == 0) return;
      for (int r = r0; r <= r1; ++r) {
        const tagComplex& z = src[r * cols + c];
        sumRe += sign * z.re;
        sumIm += sign * z.im;
      }
      columns += sign;
    };
    // The first output column's window without its last column.
    for (int c = colStart - halfN; c <= colStart - halfN + n - 2; ++c) addColumn(c, 1);
    // With n = 3 and colStart = 0 the preload holds column 0; j = 0 adds column 1 and averages two
    // columns, j = 1 adds column 2, averages three, then drops column 0.
    for (int j = colStart; j <= colEnd; ++j) {
      addColumn(j - halfN + n - 1, 1);
      const int count = columns * height;
      if (count > 0) {
        tagComplex& d = out[i * cols + j];
        if (doRe) d.re = sumRe / count;
        if (doIm) d.im = sumIm / count;
      }
      addColumn(j - halfN, -1);
    }
  }
}

// The result starts as zeros, so elements outside the region and the unselected part stay 0.
CComplexMat CComplexMat::Smooth(int colWindow, int rowWindow, eMATRIX_VALUE_TYPE part, int rowStart, int rowEnd,
                                int colStart, int colEnd) const {
  CComplexMat r(rows, cols, 1, 0.0, 0.0);
  SmoothTo(r, colWindow, rowWindow, part, rowStart, rowEnd, colStart, colEnd);
  return r;
}
