// Complex matrix: statistics, extreme callbacks and dumps.
#include "procyra/dsp/MatrixStatistics.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "procyra/dsp/MatrixSelection.h"

#include <cmath>

using dsp_detail::Select;
using dsp_detail::Selection;

namespace {

// Types other than these three are left to the caller's callback.
bool IsBuiltIn(eMATRIX_STATISTICS_TYPE type) {
  return type == MATRIX_STATISTICS_SUM || type == MATRIX_STATISTICS_MEAN || type == MATRIX_STATISTICS_STD;
}

// Sum, mean or standard deviation of `count` elements at(k), real and
// imaginary parts as two series.
template <typename At>
tagComplex BuiltIn(eMATRIX_STATISTICS_TYPE type, int count, At at) {
  // Calls at(k) once per element for the sums and again for the deviations, so at must return the
  // same value each time. The deviation divides by count, not count - 1: the values 1 and 3 have
  // mean 2 and squared deviations 1 + 1, giving sqrt(2 / 2) = 1.
  double sre = 0.0, sim = 0.0;
  for (int k = 0; k < count; ++k) {
    sre += at(k).re;
    sim += at(k).im;
  }
  // Returning before the division keeps the sum of an empty selection at 0.
  if (type == MATRIX_STATISTICS_SUM) return tagComplex{sre, sim};
  const double f = 1.0 / count;  // over nothing: 0 x (1 / 0), not a number
  const tagComplex mean{sre * f, sim * f};
  if (type == MATRIX_STATISTICS_MEAN) return mean;
  double dre = 0.0, dim = 0.0;
  for (int k = 0; k < count; ++k) {
    dre += (at(k).re - mean.re) * (at(k).re - mean.re);
    dim += (at(k).im - mean.im) * (at(k).im - mean.im);
  }
  return tagComplex{std::sqrt(dre * f), std::sqrt(dim * f)};
}

// The quantity by which elements are compared: one part, the more extreme of both parts, or the
// same on absolute values.
enum class Key { R, I, R_I, R_Abs, I_Abs, R_I_Abs };

template <bool Max, Key K>
double KeyOf(const tagComplex& z) {
  // For z = (-5, 3), R_I yields 3 for a maximum and -5 for a minimum, while R_I_Abs yields 5 and
  // 3. Max matters just for these two keys, where it also decides which part represents the
  // element.
  if constexpr (K == Key::R) return z.re;
  if constexpr (K == Key::I) return z.im;
  if constexpr (K == Key::R_Abs) return std::fabs(z.re);
  if constexpr (K == Key::I_Abs) return std::fabs(z.im);
  if constexpr (K == Key::R_I) return Max ? std::fmax(z.re, z.im) : std::fmin(z.re, z.im);
  // Only R_I_Abs gets this far; the other keys have returned above.
  const double a = std::fabs(z.re), b = std::fabs(z.im);
  return Max ? (a > b ? a : b) : (a < b ? a : b);
}

template <bool Max>
bool Better(double candidate, double best) {
  // The comparison is strict, so among equal keys the earliest position is kept, and a NaN
  // candidate never replaces the current best.
  return Max ? candidate > best : candidate < best;
}

// The extreme of count elements at(k); returns the position within them.
template <bool Max, Key K, typename At>
int Extreme(int count, At at) {
  // Needs count >= 1, because at(0) is read unconditionally; the callers below return early on an
  // empty selection.
  int best = 0;
  double bestKey = KeyOf<Max, K>(at(0));
  for (int k = 0; k < count; ++k) {
    const double key = KeyOf<Max, K>(at(k));
    if (Better<Max>(key, bestKey)) {
      bestKey = key;
      best = k;
    }
  }
  return best;
}

template <bool Max, Key K>
void RowExtreme(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                tagMATRIX_OPERATOR_RANGE* colRange, tagComplex* result, int* index) {
  // Writes one result per selected row, packed in selection order, so result and a non-null index
  // need r.count slots. When nothing is selected both are left untouched.
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (!data || !result || r.count == 0 || c.count == 0) return;
  for (int i = 0; i < r.count; ++i) {
    const tagComplex* row = data + r.At(i) * cols;
    const int k = Extreme<Max, K>(c.count, [row, &c](int j) { return row[c.At(j)]; });
    // The whole element is stored, not the key it won by. The index is the column in the matrix,
    // not the position k within the selection: if c.At(1) is 4 and k is 1, index gets 4.
    result[i] = row[c.At(k)];
    if (index) index[i] = c.At(k);
  }
}

template <bool Max, Key K>
void ColExtreme(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                tagMATRIX_OPERATOR_RANGE* colRange, tagComplex* result, int* index) {
  // The counterpart of RowExtreme, with one result per selected column; index receives matrix row
  // numbers.
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (!data || !result || r.count == 0 || c.count == 0) return;
  for (int j = 0; j < c.count; ++j) {
    // Points at the column's element in row 0; storage is row by row, so moving down one row means
    // adding cols.
    const tagComplex* col = data + c.At(j);
    const int k = Extreme<Max, K>(r.count, [col, cols, &r](int i) { return col[r.At(i) * cols]; });
    result[j] = col[r.At(k) * cols];
    if (index) index[j] = r.At(k);
  }
}

template <bool Max, Key K>
void AllExtreme(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                tagMATRIX_OPERATOR_RANGE* colRange, tagComplex& result, int* index) {
  // Finds a single extreme over the whole selection. index, if given, needs two slots, for row and
  // column. An empty selection leaves result and index as the caller set them.
  const Selection r = Select(rowRange, rows);
  const Selection c = Select(colRange, cols);
  if (!data || r.count == 0 || c.count == 0) return;
  // The selection is numbered row by row as one series: with c.count = 3, p = 7 is selected row 7
  // / 3 = 2 and selected column 7 % 3 = 1. The empty check above also keeps this from dividing by
  // zero.
  const int k = Extreme<Max, K>(r.count * c.count, [data, cols, &r, &c](int p) {
    return data[r.At(p / c.count) * cols + c.At(p % c.count)];
  });
  const int row = r.At(k / c.count), col = c.At(k % c.count);
  result = data[row * cols + col];
  if (index) {
    index[0] = row;
    index[1] = col;
  }
}

}  // namespace

// Wraps a template instance in a plain function with the signature StatisticsRow calls. Max and K
// in the body are macro parameters, so an argument of R_I turns Key::K into Key::R_I.
#define VRX_ROW_CALLBACK(Name, Max, K)                                                                     \
  void Name(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,               \
            tagMATRIX_OPERATOR_RANGE* colRange, tagComplex* result, int* index) {                         \
    RowExtreme<Max, Key::K>(data, rows, cols, rowRange, colRange, result, index);                         \
  }
#define VRX_COL_CALLBACK(Name, Max, K)                                                                     \
  void Name(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,               \
            tagMATRIX_OPERATOR_RANGE* colRange, tagComplex* result, int* index) {                         \
    ColExtreme<Max, Key::K>(data, rows, cols, rowRange, colRange, result, index);                         \
  }
// Takes the result by reference rather than as an array, since StatisticsAll hands over one value.
#define VRX_ALL_CALLBACK(Name, Max, K)                                                                     \
  void Name(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,               \
            tagMATRIX_OPERATOR_RANGE* colRange, tagComplex& result, int* index) {                         \
    AllExtreme<Max, Key::K>(data, rows, cols, rowRange, colRange, result, index);                         \
  }

// These functions sit outside the unnamed namespace, so other source files can link to them and
// pass them as callbacks.
VRX_ROW_CALLBACK(StatisticsRow_Max_I, true, I)
VRX_ROW_CALLBACK(StatisticsRow_Max_R_I, true, R_I)
VRX_ROW_CALLBACK(StatisticsRow_Max_R_Abs, true, R_Abs)
VRX_ROW_CALLBACK(StatisticsRow_Max_I_Abs, true, I_Abs)
VRX_ROW_CALLBACK(StatisticsRow_Max_R_I_Abs, true, R_I_Abs)
VRX_ROW_CALLBACK(StatisticsRow_Min_R, false, R)
VRX_ROW_CALLBACK(StatisticsRow_Min_I, false, I)
VRX_ROW_CALLBACK(StatisticsRow_Min_R_I, false, R_I)
VRX_ROW_CALLBACK(StatisticsRow_Min_R_Abs, false, R_Abs)
VRX_ROW_CALLBACK(StatisticsRow_Min_I_Abs, false, I_Abs)
VRX_ROW_CALLBACK(StatisticsRow_Min_R_I_Abs, false, R_I_Abs)

VRX_COL_CALLBACK(StatisticsCol_Max_R, true, R)
VRX_COL_CALLBACK(StatisticsCol_Max_I, true, I)
VRX_COL_CALLBACK(StatisticsCol_Max_R_I, true, R_I)
VRX_COL_CALLBACK(StatisticsCol_Max_R_Abs, true, R_Abs)
VRX_COL_CALLBACK(StatisticsCol_Max_I_Abs, true, I_Abs)
VRX_COL_CALLBACK(StatisticsCol_Max_R_I_Abs, true, R_I_Abs)
VRX_COL_CALLBACK(StatisticsCol_Min_R, false, R)
VRX_COL_CALLBACK(StatisticsCol_Min_I, false, I)
VRX_COL_CALLBACK(StatisticsCol_Min_R_I, false, R_I)
VRX_COL_CALLBACK(StatisticsCol_Min_R_Abs, false, R_Abs)
VRX_COL_CALLBACK(StatisticsCol_Min_I_Abs, false, I_Abs)
VRX_COL_CALLBACK(StatisticsCol_Min_R_I_Abs, false, R_I_Abs)

VRX_ALL_CALLBACK(StatisticsAll_Max_R, true, R)
VRX_ALL_CALLBACK(StatisticsAll_Max_I, true, I)
VRX_ALL_CALLBACK(StatisticsAll_Max_R_I, true, R_I)
VRX_ALL_CALLBACK(StatisticsAll_Max_R_Abs, true, R_Abs)
VRX_ALL_CALLBACK(StatisticsAll_Max_I_Abs, true, I_Abs)
VRX_ALL_CALLBACK(StatisticsAll_Max_R_I_Abs, true, R_I_Abs)
VRX_ALL_CALLBACK(StatisticsAll_Min_R, false, R)
VRX_ALL_CALLBACK(StatisticsAll_Min_I, false, I)
VRX_ALL_CALLBACK(StatisticsAll_Min_R_I, false, R_I)
VRX_ALL_CALLBACK(StatisticsAll_Min_R_Abs, false, R_Abs)
VRX_ALL_CALLBACK(StatisticsAll_Min_I_Abs, false, I_Abs)
VRX_ALL_CALLBACK(StatisticsAll_Min_R_I_Abs, false, R_I_Abs)

#undef VRX_ROW_CALLBACK
#undef VRX_COL_CALLBACK
#undef VRX_ALL_CALLBACK

CComplexMat CComplexMat::StatisticsRow(eMATRIX_STATISTICS_TYPE type, MatrixStatisticsFunc callback, int* index,
                                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
  // The ranges are worked on as local copies that default to the full matrix, so a null range
  // pointer is fine and the callback still gets valid pointers.
  tagMATRIX_OPERATOR_RANGE rr{0, rows - 1, 1}, cr{0, cols - 1, 1};
  if (rowRange) rr = *rowRange;
  if (colRange) cr = *colRange;
  const Selection r = Select(&rr, rows);
  const Selection c = Select(&cr, cols);
  // Written back after Select, which works on rr and cr through pointers, so the caller sees the
  // ranges as Select left them.
  if (rowRange) *rowRange = rr;
  if (colRange) *colRange = cr;
  // The values form a single row with one column per selected row. It starts at zero and stays so
  // when the type is not built in and there is no callback.
  CComplexMat result(1, r.count, 1, 0.0, 0.0);
  if (r.count == 0) return result;
  tagComplex* out = result.GetData();
  if (IsBuiltIn(type)) {
    const tagComplex* data = GetData();
    for (int i = 0; i < r.count; ++i) {
      // With no columns selected, row is never read: sums come out as 0, means and deviations as
      // NaN.
      const tagComplex* row = c.count > 0 ? data + r.At(i) * cols : data;
      out[i] = BuiltIn(type, c.count, [row, &c](int j) { return row[c.At(j)]; });
    }
  } else if (callback) {
    // The callback gets ranges that have already been through Select, and RowExtreme runs Select
    // on them again, so a second pass must pick the same elements or out would no longer fit. Only
    // this path passes index on; the built-in types never write it.
    callback(GetData(), rows, cols, &rr, &cr, out, index);
  }
  return result;
}

CComplexMat CComplexMat::StatisticsCol(eMATRIX_STATISTICS_TYPE type, MatrixStatisticsFunc callback, int* index,
                                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
  tagMATRIX_OPERATOR_RANGE rr{0, rows - 1, 1}, cr{0, cols - 1, 1};
  if (rowRange) rr = *rowRange;
  if (colRange) cr = *colRange;
  const Selection r = Select(&rr, rows);
  const Selection c = Select(&cr, cols);
  if (rowRange) *rowRange = rr;
  if (colRange) *colRange = cr;
  // Also a single row, here with one entry per selected column, and not a column vector.
  CComplexMat result(1, c.count, 1, 0.0, 0.0);
  if (c.count == 0) return result;
  tagComplex* out = result.GetData();
  if (IsBuiltIn(type)) {
    const tagComplex* data = GetData();
    for (int j = 0; j < c.count; ++j) {
      const tagComplex* col = data + c.At(j);
      // With no rows selected the lambda is never called, and BuiltIn returns its values for an
      // empty series.
      out[j] = BuiltIn(type, r.count, [col, this, &r](int i) { return col[r.At(i) * cols]; });
    }
  } else if (callback) {
    callback(GetData(), rows, cols, &rr, &cr, out, index);
  }
  return result;
}

tagComplex CComplexMat::StatisticsAll(eMATRIX_STATISTICS_TYPE type, MatrixStatisticsAllFunc callback, int* index,
                                      tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
  tagMATRIX_OPERATOR_RANGE rr{0, rows - 1, 1}, cr{0, cols - 1, 1};
  if (rowRange) rr = *rowRange;
  if (colRange) cr = *colRange;
  const Selection r = Select(&rr, rows);
  const Selection c = Select(&cr, cols);
  if (rowRange) *rowRange = rr;
  if (colRange) *colRange = cr;
  tagComplex result{0.0, 0.0};
  const tagComplex* data = GetData();
  if (!IsBuiltIn(type)) {
    if (!callback) return result;
    // Maximum and minimum start from the first selected element, so a callback that only replaces
    // result by something better begins with a real candidate. Starting from 0, a maximum over -3
    // and -1 would wrongly stay 0.
    if ((type == MATRIX_STATISTICS_MAX || type == MATRIX_STATISTICS_MIN) && r.count > 0 && c.count > 0) {
      result = data[r.start * cols + c.start];
      if (index) {
        index[0] = r.start;
        index[1] = c.start;
      }
    }
    // Unlike the row and column versions, this calls the callback even when no rows or columns are
    // selected, so it must cope with that; AllExtreme returns at once and the result stays 0.
    callback(data, rows, cols, &rr, &cr, result, index);
    return result;
  }
  const int n = r.count * c.count;
  if (n == 0) return BuiltIn(type, 0, [](int) { return tagComplex{0.0, 0.0}; });
  // Uses the same row-by-row numbering as AllExtreme, p / c.count for the row and p % c.count for
  // the column.
  return BuiltIn(type, n, [data, this, &r, &c](int p) { return data[r.At(p / c.count) * cols + c.At(p % c.count)]; });
}

void CComplexMat::StatisticsAll(tagComplex* out, eMATRIX_STATISTICS_TYPE type, MatrixStatisticsAllFunc callback,
                                int* index, tagMATRIX_OPERATOR_RANGE* rowRange,
                                tagMATRIX_OPERATOR_RANGE* colRange) const {
  // The work is done even when out is null, so index and the ranges are still updated.
  const tagComplex result = StatisticsAll(type, callback, index, rowRange, colRange);
  if (out) *out = result;
}

// ---------------------------------------------------------------- dumps

namespace {

// The order matters: DumpMatrix uses the value as an index into kTags.
enum class DumpKind { RI, R, I, Abs, Energy };

// Number of digits for zero-padded indices: 250 gives floor(2.39) + 1 = 3, so index 7 prints as
// 007. The first branch keeps zero away from log10.
int FieldWidth(int lastIndex) { return lastIndex <= 10 ? 1 : static_cast<int>(std::floor(std::log10(lastIndex))) + 1; }

void DumpMatrix(const CComplexMat& m, DumpKind kind, tagMATRIX_OPERATOR_RANGE* rowRange,
                tagMATRIX_OPERATOR_RANGE* colRange, const char* format, const char* imagFormat, const char* name) {
  static const char* const kTags[] = {"R+I", "R", "I", "Abs", "Energy"};
  const char* tag = kTags[static_cast<int>(kind)];
  // Both formats are pasted into a larger format string and matched with a double argument, so a
  // caller's format must consume exactly one double.
  if (!format) format = "%f";
  if (!imagFormat) imagFormat = "%f";
  if (!name) name = "";
  const Selection r = Select(rowRange, m.rows);
  const Selection c = Select(colRange, m.cols);

  DbgOutputA(2, "Dump(%s) CComplexMat(%s) +++\r\n", tag, name);
  if (r.count > 0 && c.count > 0) {
    CBaseStringA colFormat, element, rowHead;
    // Format strings are built in two steps. For width 3 this yields %03d, which is then embedded
    // so that the element format for RI becomes (%03d: %c%f%c%fj) with the default formats.
    colFormat.Format("%%0%dd", FieldWidth(c.At(c.count - 1)));
    if (kind == DumpKind::RI)
      element.Format("(%s: %%c%s%%c%sj) ", colFormat.GetString(), format, imagFormat);
    else
      element.Format("(%s: %%c%s) ", colFormat.GetString(), format);
    rowHead.Format("row[%%0%dd]: ", FieldWidth(r.At(r.count - 1)));
    const tagComplex* data = m.GetData();
    for (int i = 0; i < r.count; ++i) {
      const int row = r.At(i);
      CBaseStringA line;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      line.Format(rowHead.GetString(), row);
      for (int j = 0; j < c.count; ++j) {
        const int col = c.At(j);
        const tagComplex z = data[row * m.cols + col];
        const double magnitude = std::sqrt(z.re * z.re + z.im * z.im);
        switch (kind) {
          case DumpKind::RI:
            // Signs are printed through %c and the numbers as absolute values, so the imaginary
            // part has an explicit plus or minus. In column 3 at width 1, (-1.5, 2) prints as (3:
            // -1.500000+2.000000j).
            line.AppendFormat(element.GetString(), col, z.re >= 0 ? '+' : '-', std::fabs(z.re), z.im >= 0 ? '+' : '-',
                              std::fabs(z.im));
            break;
          // A blank stands in for the plus sign here, so positive and negative values line up.
          case DumpKind::R: line.AppendFormat(element.GetString(), col, z.re >= 0 ? ' ' : '-', std::fabs(z.re)); break;
          case DumpKind::I: line.AppendFormat(element.GetString(), col, z.im >= 0 ? ' ' : '-', std::fabs(z.im)); break;
          case DumpKind::Abs: line.AppendFormat(element.GetString(), col, ' ', magnitude); break;
          case DumpKind::Energy: {
            // Magnitude in decibels: 10 gives 20 and 0.1 gives -20. A zero element gives minus
            // infinity, printed as a minus sign followed by the infinity text.
            const double v = 20.0 * std::log10(magnitude);
            line.AppendFormat(element.GetString(), col, v >= 0 ? ' ' : '-', std::fabs(v));
            break;
          }
        }
      }
#pragma GCC diagnostic pop
      line.Append("\r\n");
      // Each matrix row is sent as one message. Passing the text through %s keeps percent signs in
      // it from being read as format directives.
      DbgOutputA(2, "%s", line.GetString());
    }
  }
  DbgOutputA(2, "Dump(%s) CComplexMat(%s) ---\r\n", tag, name);
}

}  // namespace

void CComplexMat::Dump(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* realFormat,
                       const char* imagFormat, const char* name) const {
  // The only kind that uses imagFormat; the other dumps pass null for it.
  DumpMatrix(*this, DumpKind::RI, rowRange, colRange, realFormat, imagFormat, name);
}

void CComplexMat::DumpR(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                        const char* name) const {
  DumpMatrix(*this, DumpKind::R, rowRange, colRange, format, nullptr, name);
}

void CComplexMat::DumpI(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                        const char* name) const {
  DumpMatrix(*this, DumpKind::I, rowRange, colRange, format, nullptr, name);
}

void CComplexMat::DumpAbs(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                          const char* name) const {
  // Prints sqrt(re^2 + im^2) per element, which is never negative, so the sign position is blank.
  DumpMatrix(*this, DumpKind::Abs, rowRange, colRange, format, nullptr, name);
}

void CComplexMat::DumpEnergy(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange,
                             const char* format, const char* name) const {
  DumpMatrix(*this, DumpKind::Energy, rowRange, colRange, format, nullptr, name);
}
