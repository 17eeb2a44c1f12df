// Helpers shared by the signal-processing tests.
#pragma once

#include "procyra/dsp/ComplexMat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace dsp_test {

// A matrix from rows of real values (imaginary parts 0).
inline CComplexMat RealMat(std::initializer_list<std::initializer_list<double>> values) {
  const int r = static_cast<int>(values.size());
  const int c = r ? static_cast<int>(values.begin()->size()) : 0;
  CComplexMat m(r, c, 1, 0.0, 0.0);
  int i = 0;
  for (const auto& row : values) {
    int j = 0;
    for (double v : row) m.SetOneValue(i, j++, v, 0.0);
    ++i;
  }
  return m;
}

// A rows x cols matrix whose element (r, c) is (r * 100 + c, -(r * 100 + c)).
inline CComplexMat NumberedMat(int rows, int cols) {
  CComplexMat m(rows, cols, 1, 0.0, 0.0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m.SetOneValue(r, c, r * 100 + c, -(r * 100 + c));
  return m;
}

// The real parts of one row.
inline std::vector<double> RowRe(const CComplexMat& m, int row) {
  std::vector<double> v;
  for (int c = 0; c < m.cols; ++c) v.push_back(m.GetOneValue(row, c).re);
  return v;
}

// The real parts of all elements, row-major.
inline std::vector<double> AllRe(const CComplexMat& m) {
  std::vector<double> v;
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) v.push_back(m.GetOneValue(r, c).re);
  return v;
}

inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tol) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "index " << i;
}

inline bool SameRange(const tagMATRIX_OPERATOR_RANGE& a, const tagMATRIX_OPERATOR_RANGE& b) {
  return a.start == b.start && a.end == b.end && a.step == b.step;
}

}  // namespace dsp_test
