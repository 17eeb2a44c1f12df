// Complex matrix: element-wise arithmetic, clamping and thresholds.
#include "procyra/dsp/ComplexMat.h"

#include "procyra/dsp/MatrixSelection.h"

using dsp_detail::MinCount;
using dsp_detail::Select;
using dsp_detail::Selection;

namespace {

inline tagComplex Mul(const tagComplex& z, const tagComplex& w) {
  return tagComplex{z.re * w.re - z.im * w.im, z.im * w.re + z.re * w.im};
}

// Applies fn(this element, other element) over the common part of a and b.
template <typename Fn>
void CommonPart(CComplexMat& a, const CComplexMat& b, Fn fn) {
  const int r = MinCount(a.rows, b.rows);
  const int c = MinCount(a.cols, b.cols);
  if (r <= 0 || c <= 0) return;
  tagComplex* pa = a.GetData();
  const tagComplex* pb = b.GetData();
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) fn(pa[i * a.cols + j], pb[i * b.cols + j]);
}

// Applies fn(element) to every element of m.
template <typename Fn>
void Every(CComplexMat& m, Fn fn) {
  tagComplex* p = m.GetData();
  for (int i = 0, n = m.Size(); i < n; ++i) fn(p[i]);
}

// Applies fn(element) to every selected element of m.
template <typename Fn>
void Selected(CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, Fn fn) {
  const Selection r = Select(rowRange, m.rows);
  const Selection c = Select(colRange, m.cols);
  if (r.count == 0 || c.count == 0) return;
  tagComplex* data = m.GetData();
  for (int i = 0; i < r.count; ++i) {
    tagComplex* row = data + r.At(i) * m.cols;
    for (int j = 0; j < c.count; ++j) fn(row[c.At(j)]);
  }
}

// Pairs the destination selection of d with the source selection of s and
// applies fn(dst element, src element) over the smaller counts.
template <typename Fn>
void Paired(CComplexMat& d, const CComplexMat& s, tagMATRIX_OPERATOR_RANGE* srcRowRange,
            tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* dstRowRange,
            tagMATRIX_OPERATOR_RANGE* dstColRange, Fn fn) {
  const Selection sr = Select(srcRowRange, s.rows);
  const Selection sc = Select(srcColRange, s.cols);
  const Selection dr = Select(dstRowRange, d.rows);
  const Selection dc = Select(dstColRange, d.cols);
  const int nr = MinCount(sr.count, dr.count);
  const int nc = MinCount(sc.count, dc.count);
  if (nr <= 0 || nc <= 0) return;
  const tagComplex* ps = s.GetData();
  tagComplex* pd = d.GetData();
  for (int i = 0; i < nr; ++i) {
    const tagComplex* srow = ps + sr.At(i) * s.cols;
    tagComplex* drow = pd + dr.At(i) * d.cols;
    for (int j = 0; j < nc; ++j) fn(drow[dc.At(j)], srow[sc.At(j)]);
  }
}

// A new matrix of a's size holding fn(a, b) over the common part of a and b
// and zero elsewhere.
template <typename Fn>
CComplexMat Combine(const CComplexMat& a, const CComplexMat& b, Fn fn) {
  CComplexMat r(a.rows, a.cols, 1, 0.0, 0.0);
  const int rows = MinCount(a.rows, b.rows);
  const int cols = MinCount(a.cols, b.cols);
  if (rows <= 0 || cols <= 0) return r;
  const tagComplex* pa = a.GetData();
  const tagComplex* pb = b.GetData();
  tagComplex* pr = r.GetData();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) pr[i * a.cols + j] = fn(pa[i * a.cols + j], pb[i * b.cols + j]);
  return r;
}

inline double* Part(tagComplex& z, eMATRIX_VALUE_TYPE part) {
  if (part == MATRIX_VALUE_TYPE_R) return &z.re;
  if (part == MATRIX_VALUE_TYPE_I) return &z.im;
  return nullptr;
}

inline double PartValue(const tagComplex& z, eMATRIX_VALUE_TYPE part) {
  return part == MATRIX_VALUE_TYPE_R ? z.re : z.im;
}

inline bool IsPart(eMATRIX_VALUE_TYPE part) { return part == MATRIX_VALUE_TYPE_R || part == MATRIX_VALUE_TYPE_I; }

inline void Clamp(double& p, double low, double high) {
  if (!(p >= low))
    p = low;
  else if (p > high)
    p = high;
}

}  // namespace

CComplexMat CComplexMat::operator+(const tagComplex& w) const {
  CComplexMat r = Copy();
  r += w;
  return r;
}

CComplexMat CComplexMat::operator+(const CComplexMat& b) const {
  return Combine(*this, b, [](const tagComplex& x, const tagComplex& y) {
    return tagComplex{x.re + y.re, x.im + y.im};
  });
}

CComplexMat& CComplexMat::operator+=(const tagComplex& w) {
  Every(*this, [&w](tagComplex& z) {
    z.re += w.re;
    z.im += w.im;
  });
  return *this;
}

CComplexMat& CComplexMat::operator+=(const CComplexMat& b) {
  CommonPart(*this, b, [](tagComplex& z, const tagComplex& v) {
    z.re += v.re;
    z.im += v.im;
  });
  return *this;
}

CComplexMat CComplexMat::operator-(const tagComplex& w) const {
  CComplexMat r = Copy();
  r -= w;
  return r;
}

CComplexMat CComplexMat::operator-(const CComplexMat& b) const {
  return Combine(*this, b, [](const tagComplex& x, const tagComplex& y) {
    return tagComplex{x.re - y.re, x.im - y.im};
  });
}

CComplexMat& CComplexMat::operator-=(const tagComplex& w) {
  Every(*this, [&w](tagComplex& z) {
    z.re -= w.re;
    z.im -= w.im;
  });
  return *this;
}

CComplexMat& CComplexMat::operator-=(const CComplexMat& b) {
  CommonPart(*this, b, [](tagComplex& z, const tagComplex& v) {
    z.re -= v.re;
    z.im -= v.im;
  });
  return *this;
}

CComplexMat CComplexMat::operator*(const double& x) const {
  CComplexMat r = Copy();
  r *= x;
  return r;
}

CComplexMat CComplexMat::operator*(const tagComplex& w) const {
  CComplexMat r = Copy();
  r *= w;
  return r;
}

CComplexMat CComplexMat::operator*(const CComplexMat& b) const {
  return Combine(*this, b, [](const tagComplex& x, const tagComplex& y) { return Mul(x, y); });
}

CComplexMat& CComplexMat::operator*=(const double& x) {
  const double f = x;
  Every(*this, [f](tagComplex& z) {
    z.re *= f;
    z.im *= f;
  });
  return *this;
}

CComplexMat& CComplexMat::operator*=(const tagComplex& w) {
  const tagComplex v = w;
  Every(*this, [&v](tagComplex& z) { z = Mul(z, v); });
  return *this;
}

CComplexMat& CComplexMat::operator*=(const CComplexMat& b) {
  CommonPart(*this, b, [](tagComplex& z, const tagComplex& v) { z = Mul(z, v); });
  return *this;
}

CComplexMat CComplexMat::operator/(const double& x) const {
  CComplexMat r = Copy();
  r /= x;
  return r;
}

CComplexMat CComplexMat::operator/(const tagComplex& w) const {
  CComplexMat r = Copy();
  r /= w;
  return r;
}

CComplexMat& CComplexMat::operator/=(const double& x) {
  const double f = 1.0 / x;
  Every(*this, [f](tagComplex& z) {
    z.re *= f;
    z.im *= f;
  });
  return *this;
}

CComplexMat& CComplexMat::operator/=(const tagComplex& w) {
  const double p = w.re, q = w.im;
  const double g = 1.0 / (p * p + q * q);
  Every(*this, [p, q, g](tagComplex& z) {
    const double a = z.re, b = z.im;
    z.re = (a * p + b * q) * g;
    z.im = (p * b - a * q) * g;
  });
  return *this;
}

void CComplexMat::AddValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [re, im](tagComplex& z) {
    z.re += re;
    z.im += im;
  });
}

void CComplexMat::SubValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [re, im](tagComplex& z) {
    z.re -= re;
    z.im -= im;
  });
}

void CComplexMat::MulValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [re, im](tagComplex& z) {
    z.re *= re;
    z.im *= im;
  });
}

void CComplexMat::DivValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
  const double fr = 1.0 / re, fi = 1.0 / im;
  Selected(*this, rowRange, colRange, [fr, fi](tagComplex& z) {
    z.re *= fr;
    z.im *= fi;
  });
}

void CComplexMat::MulComplex(tagComplex w, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [&w](tagComplex& z) { z = Mul(z, w); });
}

void CComplexMat::LimitToBound(double reLow, double reHigh, double imLow, double imHigh,
                               tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [=](tagComplex& z) {
    Clamp(z.re, reLow, reHigh);
    Clamp(z.im, imLow, imHigh);
  });
}

void CComplexMat::LimitToBound_R(double low, double high, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [=](tagComplex& z) { Clamp(z.re, low, high); });
}

void CComplexMat::LimitToBound_I(double low, double high, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [=](tagComplex& z) { Clamp(z.im, low, high); });
}

void CComplexMat::Threshold_R_Min(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [=](tagComplex& z) {
    if (threshold > z.re) z.re = value;
  });
}

void CComplexMat::Threshold_R_Max(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
  Selected(*this, rowRange, colRange, [=](tagComplex& z) {
    if (!(threshold >= z.re)) z.re = value;
  });
}

void CComplexMat::Threshold_I_Min(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
  Threshold_R_Min(threshold, value, rowRange, colRange);
}

void CComplexMat::Threshold_I_Max(double threshold, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
  Threshold_R_Max(threshold, value, rowRange, colRange);
}

void CComplexMat::AddComplex(const CComplexMat& b, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                             tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                             tagMATRIX_OPERATOR_RANGE* dstColRange) {
  Paired(*this, b, srcRowRange, srcColRange, dstRowRange, dstColRange, [](tagComplex& d, const tagComplex& s) {
    d.re += s.re;
    d.im += s.im;
  });
}

void CComplexMat::SubComplex(const CComplexMat& b, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                             tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                             tagMATRIX_OPERATOR_RANGE* dstColRange) {
  Paired(*this, b, srcRowRange, srcColRange, dstRowRange, dstColRange, [](tagComplex& d, const tagComplex& s) {
    d.re -= s.re;
    d.im -= s.im;
  });
}

void CComplexMat::AddComplexComponent(const CComplexMat& b, eMATRIX_VALUE_TYPE srcPart, eMATRIX_VALUE_TYPE dstPart,
                                      tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                                      tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange) {
  if (!IsPart(srcPart) || !IsPart(dstPart)) return;
  Paired(*this, b, srcRowRange, srcColRange, dstRowRange, dstColRange,
         [=](tagComplex& d, const tagComplex& s) { *Part(d, dstPart) += PartValue(s, srcPart); });
}

void CComplexMat::SubComplexComponent(const CComplexMat& b, eMATRIX_VALUE_TYPE srcPart, eMATRIX_VALUE_TYPE dstPart,
                                      tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                                      tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange) {
  if (!IsPart(srcPart) || !IsPart(dstPart)) return;
  Paired(*this, b, srcRowRange, srcColRange, dstRowRange, dstColRange,
         [=](tagComplex& d, const tagComplex& s) { *Part(d, dstPart) -= PartValue(s, srcPart); });
}

void CComplexMat::SubComplexTo(CComplexMat& dst, const CComplexMat& b, tagMATRIX_OPERATOR_RANGE* bRowRange,
                               tagMATRIX_OPERATOR_RANGE* bColRange, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                               tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* thisRowRange,
                               tagMATRIX_OPERATOR_RANGE* thisColRange) const {
  const Selection br = Select(bRowRange, b.rows);
  const Selection bc = Select(bColRange, b.cols);
  const Selection dr = Select(dstRowRange, dst.rows);
  const Selection dc = Select(dstColRange, dst.cols);
  const Selection tr = Select(thisRowRange, rows);
  const Selection tc = Select(thisColRange, cols);
  const int nr = MinCount(MinCount(br.count, dr.count), tr.count);
  const int nc = MinCount(MinCount(bc.count, dc.count), tc.count);
  if (nr <= 0 || nc <= 0) return;
  const tagComplex* pb = b.GetData();
  const tagComplex* pt = GetData();
  tagComplex* pd = dst.GetData();
  for (int i = 0; i < nr; ++i) {
    const tagComplex* brow = pb + br.At(i) * b.cols;
    const tagComplex* trow = pt + tr.At(i) * cols;
    tagComplex* drow = pd + dr.At(i) * dst.cols;
    for (int j = 0; j < nc; ++j) {
      const tagComplex x = trow[tc.At(j)];
      const tagComplex y = brow[bc.At(j)];
      drow[dc.At(j)] = tagComplex{x.re - y.re, x.im - y.im};
    }
  }
}

CComplexMat CComplexMat::CrossMul(const CComplexMat& b) const {
  if (b.rows != cols || rows <= 0 || b.cols <= 0) return CComplexMat();
  CComplexMat r(rows, b.cols);
  const tagComplex* pa = GetData();
  const tagComplex* pb = b.GetData();
  tagComplex* pr = r.GetData();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < b.cols; ++j) {
      double sre = 0.0, sim = 0.0;
      for (int k = 0; k < cols; ++k) {
        sre += pa[i * cols + k].re * pb[k * b.cols + j].re;
        sim += pa[i * cols + k].im * pb[k * b.cols + j].im;
      }
      pr[i * b.cols + j] = tagComplex{sre, sim};
    }
  }
  return r;
}
