/*
 * Exercises the row, column and whole-matrix statistics of CComplexMat, both the built-in sums,
 * means and deviations and the extreme callbacks, and then the text dumps. Small matrices with
 * hand-checked results are used, and some elements get an imaginary part so that a test can tell
 * which of several equal real parts was chosen. The dump tests go through Dumped, which installs
 * Capture as the debug output hook, runs the dump and returns the collected lines.
 */
#include "procyra/dsp/MatrixStatistics.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace dsp_test;

namespace {

TEST(MatrixStatistics, BuiltInStatisticsPerRowColumnAndAll) {
  CComplexMat m = RealMat({{1, 3, 5}, {2, 2, 2}});
  m.SetOneValue(0, 0, 1, 6);
  // The element at (0, 0) is 1+6j, but the real parts are summed on their own: 1 + 3 + 5 = 9.
  EXPECT_EQ(AllRe(m.StatisticsRow(MATRIX_STATISTICS_SUM, nullptr, nullptr)), (std::vector<double>{9, 6}));
  ExpectNear(AllRe(m.StatisticsRow(MATRIX_STATISTICS_MEAN, nullptr, nullptr)), {3, 2}, 1e-15);
  // The imaginary parts are averaged separately, 6 / 3 = 2.
  EXPECT_NEAR(m.StatisticsRow(MATRIX_STATISTICS_MEAN, nullptr, nullptr).GetOneValue(0, 0).im, 2.0, 1e-15);
  // The deviation divides by the count, not the count less one: row 0 has mean 3 and squared
  // deviations 4, 0 and 4, giving sqrt(8 / 3). The imaginary 6 does not enter the real result.
  ExpectNear(AllRe(m.StatisticsRow(MATRIX_STATISTICS_STD, nullptr, nullptr)), {std::sqrt(8.0 / 3), 0}, 1e-15);
  ExpectNear(AllRe(m.StatisticsCol(MATRIX_STATISTICS_MEAN, nullptr, nullptr)), {1.5, 2.5, 3.5}, 1e-15);
  ExpectNear(AllRe(m.StatisticsCol(MATRIX_STATISTICS_STD, nullptr, nullptr)), {0.5, 0.5, 1.5}, 1e-15);
  const tagComplex all = m.StatisticsAll(MATRIX_STATISTICS_MEAN, nullptr, nullptr);
  EXPECT_NEAR(all.re, 15.0 / 6, 1e-15);
  EXPECT_NEAR(all.im, 1.0, 1e-15);
  // The type needing no callback ignores one that is passed.
  EXPECT_EQ(AllRe(m.StatisticsCol(MATRIX_STATISTICS_SUM, StatisticsCol_Max_R, nullptr)), (std::vector<double>{3, 5, 7}));

  tagComplex out{};
  // Selects columns 1 and 2 of both rows, so the sum is 3 + 5 + 2 + 2 = 12.
  tagMATRIX_OPERATOR_RANGE cols{1, 2, 1};
  m.StatisticsAll(&out, MATRIX_STATISTICS_SUM, nullptr, nullptr, nullptr, &cols);
  EXPECT_EQ(out.re, 12.0);
}

TEST(MatrixStatistics, ExtremeCallbacksKeepTheFirstAndStoreWholeElements) {
  CComplexMat m = RealMat({{1, 9, 3}, {9, 0, 9}});
  m.SetOneValue(1, 0, 9, 5);
  int pos[2] = {-1, -1};
  // The value 9 occurs at (0, 1), (1, 0) and (1, 2). Rows are visited first, so (0, 1) wins, and
  // its zero imaginary part tells it from the 9+5j at (1, 0).
  const tagComplex best = m.StatisticsAll(MATRIX_STATISTICS_MAX, StatisticsAll_Max_R, pos);
  EXPECT_EQ(best.re, 9.0);
  EXPECT_EQ(best.im, 0.0);
  EXPECT_EQ(pos[0], 0);
  EXPECT_EQ(pos[1], 1);

  CComplexMat r(1, 3, 0);
  r.SetOneValue(0, 0, 1, 1);
  r.SetOneValue(0, 1, 3, -3);
  r.SetOneValue(0, 2, 2, 0);
  int idx = -1;
  // The larger magnitudes are 1, 3 and 2, so column 1 wins and its element comes back with the
  // sign of -3 intact.
  CComplexMat chosen = r.StatisticsRow(MATRIX_STATISTICS_MAX, StatisticsRow_Max_R_I_Abs, &idx);
  EXPECT_EQ(chosen.GetOneValue(0, 0).re, 3.0);
  EXPECT_EQ(chosen.GetOneValue(0, 0).im, -3.0);
  EXPECT_EQ(idx, 1);

  struct Case {
    const char* name;
    MatrixStatisticsFunc fn;
    std::vector<double> re;  // per column of m
    std::vector<int> rows;
  };
  // Only (1, 0) has an imaginary part, so in columns 1 and 2 the keys of Max_I and Min_R_I tie at
  // zero and row 0 is kept.
  const std::vector<Case> cases = {
      {"Col_Max_R", StatisticsCol_Max_R, {9, 9, 9}, {1, 0, 1}},
      {"Col_Min_R", StatisticsCol_Min_R, {1, 0, 3}, {0, 1, 0}},
      {"Col_Max_I", StatisticsCol_Max_I, {9, 9, 3}, {1, 0, 0}},
      {"Col_Min_R_I ties keep the first", StatisticsCol_Min_R_I, {1, 9, 3}, {0, 0, 0}},
      {"Col_Max_R_I_Abs", StatisticsCol_Max_R_I_Abs, {9, 9, 9}, {1, 0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<int> rows(3, -1);
    // The type is MAX even for the Min callbacks, because the callback alone decides which element
    // is chosen.
    CComplexMat res = m.StatisticsCol(MATRIX_STATISTICS_MAX, c.fn, rows.data());
    EXPECT_EQ(AllRe(res), c.re) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
  }
  int rowsIdx[2] = {-1, -1};
  // Row 0 ties at zero and keeps column 0. Row 1 has magnitudes 5, 0 and 0, so column 1 is the
  // first smallest.
  CComplexMat mins = m.StatisticsRow(MATRIX_STATISTICS_MIN, StatisticsRow_Min_I_Abs, rowsIdx);
  EXPECT_EQ(rowsIdx[0], 0);
  EXPECT_EQ(rowsIdx[1], 1);
  EXPECT_EQ(AllRe(mins), (std::vector<double>{1, 0}));
}

TEST(MatrixStatistics, ACallbackTypeWithoutACallbackGivesZeros) {
  CComplexMat m = RealMat({{1, 2}, {3, 4}});
  // The -5 marks the positions as unwritten; it must survive when no callback runs.
  int idx[2] = {-5, -5};
  EXPECT_EQ(AllRe(m.StatisticsRow(MATRIX_STATISTICS_MAX, nullptr, idx)), (std::vector<double>{0, 0}));
  EXPECT_EQ(AllRe(m.StatisticsCol(static_cast<eMATRIX_STATISTICS_TYPE>(7), nullptr, idx)), (std::vector<double>{0, 0}));
  const tagComplex z = m.StatisticsAll(MATRIX_STATISTICS_MIN, nullptr, idx);
  EXPECT_EQ(z.re, 0.0);
  EXPECT_EQ(idx[0], -5);
}

TEST(MatrixStatistics, EmptySelections) {
  CComplexMat m = RealMat({{1, 2, 3}});
  // A step of 3 over 0 to 1 selects no column here. Ranges are normalised in place, so each call
  // below gets a fresh one.
  tagMATRIX_OPERATOR_RANGE none{0, 1, 3};
  EXPECT_EQ(m.StatisticsCol(MATRIX_STATISTICS_MEAN, nullptr, nullptr, nullptr, &none).Size(), 0);
  tagMATRIX_OPERATOR_RANGE none2{0, 1, 3};
  EXPECT_EQ(m.StatisticsAll(MATRIX_STATISTICS_SUM, nullptr, nullptr, nullptr, &none2).re, 0.0);
  tagMATRIX_OPERATOR_RANGE none3{0, 1, 3};
  // Row statistics still yield one result per row, and the mean of no elements is 0 / 0, a NaN.
  EXPECT_TRUE(std::isnan(m.StatisticsRow(MATRIX_STATISTICS_MEAN, nullptr, nullptr, nullptr, &none3).GetOneValue(0, 0).re));
  int idx[2] = {-1, -1};
  CComplexMat empty;
  EXPECT_EQ(empty.StatisticsAll(MATRIX_STATISTICS_MAX, StatisticsAll_Max_R, idx).re, 0.0);
  EXPECT_EQ(idx[0], -1);
}

// Target of Capture, non-null only while Dumped runs.
std::vector<std::string>* g_lines = nullptr;

// Keeps only the messages of level 2, the level at which the dump lines are expected.
void Capture(int level, const char* text, void*) {
  if (g_lines && level == 2) g_lines->push_back(text);
}

// Puts the previous hook back before returning, so other tests see the output handling they
// started with.
std::vector<std::string> Dumped(const std::function<void()>& dump) {
  std::vector<std::string> lines;
  g_lines = &lines;
  DbgOutputHook old = DbgSetOutputHook(Capture, nullptr);
  dump();
  DbgSetOutputHook(old, nullptr);
  g_lines = nullptr;
  return lines;
}

TEST(MatrixStatistics, DumpLines) {
  CComplexMat m(1, 12, 1, 0.0, 0.0);
  m.SetOneValue(0, 3, 1.5, -2.0);
  tagMATRIX_OPERATOR_RANGE cols{3, 3, 1};
  auto lines = Dumped([&] { m.Dump(nullptr, &cols, "%.1f", "%.1f", "m"); });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Dump(R+I) CComplexMat(m) +++\r\n");
  EXPECT_EQ(lines[1], "row[0]: (3: +1.5-2.0j) \r\n");
  EXPECT_EQ(lines[2], "Dump(R+I) CComplexMat(m) ---\r\n");
  // With a last column of 11 the column numbers are padded to two digits, so 3 prints as 03.
  tagMATRIX_OPERATOR_RANGE last{3, 11, 1};
  lines = Dumped([&] { m.Dump(nullptr, &last, "%.1f", "%.1f", "m"); });
  EXPECT_EQ(lines[1].rfind("row[0]: (03: +1.5-2.0j) (04: +0.0+0.0j) ", 0), 0u) << lines[1];

  // Energy is printed in decibels: a magnitude of 0.1 gives 20 * log10(0.1) = -20.
  CComplexMat e(1, 1, 1, 0.1, 0.0);
  lines = Dumped([&] { e.DumpEnergy(nullptr, nullptr, "%.1f", "e"); });
  EXPECT_EQ(lines[0], "Dump(Energy) CComplexMat(e) +++\r\n");
  EXPECT_EQ(lines[1], "row[0]: (0: -20.0) \r\n");
  // The magnitude of -3+4j is 5. In the single-part dumps a non-negative number has a blank where
  // the minus sign would stand.
  CComplexMat a(2, 1, 1, -3.0, 4.0);
  lines = Dumped([&] { a.DumpR(nullptr, nullptr, "%.0f", "a"); });
  EXPECT_EQ(lines[1], "row[0]: (0: -3) \r\n");
  lines = Dumped([&] { a.DumpI(nullptr, nullptr, "%.0f", "a"); });
  EXPECT_EQ(lines[2], "row[1]: (0:  4) \r\n");
  lines = Dumped([&] { a.DumpAbs(nullptr, nullptr, "%.0f", "a"); });
  EXPECT_EQ(lines[0], "Dump(Abs) CComplexMat(a) +++\r\n");
  EXPECT_EQ(lines[1], "row[0]: (0:  5) \r\n");

  struct Width {
    int lastCol;
    const char* field;
  };
  // The padding depends on the last selected column and starts at 11: a range ending at 10 still
  // prints column 0 with one digit.
  for (const Width& w : std::vector<Width>{{9, "row[0]: (0: "}, {10, "row[0]: (0: "}, {11, "row[0]: (00: "}}) {
    CComplexMat wide(1, 12, 1, 0.0, 0.0);
    tagMATRIX_OPERATOR_RANGE one{0, w.lastCol, 1};
    lines = Dumped([&] { wide.DumpR(nullptr, &one, "%.0f", "w"); });
    EXPECT_NE(lines[1].find(w.field), std::string::npos) << lines[1];
  }
  // With no column selected only the opening and closing lines remain.
  tagMATRIX_OPERATOR_RANGE none{0, 1, 3};
  EXPECT_EQ(Dumped([&] { m.DumpR(nullptr, &none, "%.0f", "m"); }).size(), 2u);
}

}  // namespace
