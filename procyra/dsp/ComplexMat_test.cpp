/*
 * Pins down how CComplexMat behaves, using small matrices whose results can be worked out by hand.
 * Many tests start from RealMat or NumberedMat; the latter stores r * 100 + c and its negative in
 * element (r, c), so a wrong value shows which element it came from. Operations take optional row
 * and column ranges and write the normalised form back, so a range means something different once
 * it has been used. Copy construction and assignment share storage, so a test that needs an
 * untouched original goes through Copy.
 */
#include "procyra/dsp/ComplexMat.h"

#include "procyra/dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace dsp_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------- ranges

struct RangeCase {
  // The range as a caller would pass it, possibly out of bounds, reversed or with step 0.
  tagMATRIX_OPERATOR_RANGE in;
  int size;
  // The range after normalising. Its end is start + count * step - 1, so it marks the end of the
  // last complete step and not the last selected index.
  tagMATRIX_OPERATOR_RANGE expected;
  std::vector<double> selected;  // columns a 1 x size row of 0, 1, 2, ... yields
};

// The count is (end - start + 1) / step, rounded down: {2, 9, 3} on 10 columns gives 8 / 3 = 2
// steps, so the end becomes 2 + 2 * 3 - 1 = 7 and columns 2 and 5 are selected. A negative start
// becomes 0, a start past the end becomes the last index, a negative end means the last index, and
// step 0 becomes 1. A reversed range such as {5, 2, 1} is left as it is and selects nothing.
TEST(ComplexMatRange, NormalisesInPlaceAndSelectsCompleteSteps) {
  const std::vector<RangeCase> cases = {
      {{0, 9, 3}, 10, {0, 8, 3}, {0, 3, 6}},
      {{5, 2, 1}, 10, {5, 2, 1}, {}},
      {{-4, -1, 0}, 6, {0, 5, 1}, {0, 1, 2, 3, 4, 5}},
      {{20, -1, 1}, 10, {9, 9, 1}, {9}},
      {{0, 1, 3}, 10, {0, -1, 3}, {}},
      {{2, 9, 3}, 10, {2, 7, 3}, {2, 5}},
      {{1, 100, 2}, 10, {1, 8, 2}, {1, 3, 5, 7}},
  };
  for (const auto& c : cases) {
    CComplexMat row(1, c.size, 1, 0.0, 0.0);
    for (int i = 0; i < c.size; ++i) row.SetOneValue(0, i, i, 0);
    tagMATRIX_OPERATOR_RANGE r = c.in;
    row.CheckOperatorRange(nullptr, &r);
    EXPECT_TRUE(SameRange(r, c.expected)) << "{" << c.in.start << "," << c.in.end << "," << c.in.step << "} -> {"
                                           << r.start << "," << r.end << "," << r.step << "}";
    // A fresh copy is needed because CheckOperatorRange has already rewritten r, and the fetch has
    // to be seen normalising the caller's original range by itself.
    tagMATRIX_OPERATOR_RANGE r2 = c.in;
    // Room for a full row, so every case fits. The vector is cut to the expected count before the
    // comparison.
    std::vector<double> out(c.size, -1.0);
    row.FetchRDataArray(out.data(), nullptr, &r2);
    out.resize(c.selected.size());
    EXPECT_EQ(out, c.selected);
    EXPECT_TRUE(SameRange(r2, c.expected));  // the operation wrote the range back
  }
}

// With {0, 1, 3} there are only 2 indices for a step of 3, so the count is 0 and the end is
// rewritten to 0 + 0 - 1 = -1. A negative end means the last index, so the second call reads {0,
// -1, 3} as 0 to 9 and selects 0, 3 and 6. Code that reuses a range object must reset it first.
TEST(ComplexMatRange, ARewrittenEmptyRangeReadsAsUpToTheLastIndexTheSecondTime) {
  CComplexMat row(1, 10, 1, 0.0, 0.0);
  for (int i = 0; i < 10; ++i) row.SetOneValue(0, i, i, 0);
  tagMATRIX_OPERATOR_RANGE r{0, 1, 3};
  double out[4] = {-1, -1, -1, -1};
  row.FetchRDataArray(out, nullptr, &r);
  EXPECT_EQ(out[0], -1.0);  // nothing selected the first time
  row.FetchRDataArray(out, nullptr, &r);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0, 3, 6, -1}));
}

// ---------------------------------------------------------------- sharing

TEST(ComplexMatSharing, CopiesShareEveryWriteUntilTheyResize) {
  CComplexMat a(2, 2, 1, 5.0, 6.0);
  CComplexMat b;
  // Assignment to a default-constructed matrix makes it a second holder of a's array; no elements
  // are copied.
  b = a;
  EXPECT_EQ(a.GetShareCount(), 2);
  b.SetOneValue(0, 0, 1.0, 2.0);
  EXPECT_EQ(a.GetOneValue(0, 0).re, 1.0);
  EXPECT_EQ(a.GetOneValue(0, 0).im, 2.0);
  CComplexMat c(a);
  // Adds 1 to every element of the array that a, b and c hold: element (1, 1) goes from 5 to 6,
  // and (0, 0) from the 1 written through b to 2.
  c.AddValue(1.0, 1.0);  // in-place operations write the shared array too
  EXPECT_EQ(b.GetOneValue(1, 1).re, 6.0);

  b.Init(3, 2, 1, 9.0, 9.0);  // another size: b leaves the share
  EXPECT_EQ(a.rows, 2);
  EXPECT_EQ(a.GetOneValue(0, 0).re, 2.0);
  EXPECT_EQ(a.GetOneValue(1, 1).re, 6.0);
  EXPECT_EQ(b.GetOneValue(2, 1).re, 9.0);
  EXPECT_EQ(a.GetShareCount(), 2);  // a and c

  // Free only gives up c's own hold and resets its size. The array lives on through a, whose count
  // falls from 2 to 1.
  c.Free();
  EXPECT_EQ(c.rows, 0);
  EXPECT_EQ(c.cols, 0);
  EXPECT_EQ(c.GetData(), nullptr);
  EXPECT_EQ(a.GetShareCount(), 1);
  EXPECT_EQ(a.GetOneValue(0, 0).re, 2.0);
}

// The opposite of assignment: Copy duplicates the elements, so the write through d is not seen in
// a and a's share count stays at 1.
TEST(ComplexMatSharing, CopyGivesAnIndependentMatrix) {
  CComplexMat a = NumberedMat(3, 3);
  CComplexMat d = a.Copy();
  d.SetOneValue(1, 1, -7, -7);
  EXPECT_EQ(a.GetOneValue(1, 1).re, 101.0);
  EXPECT_EQ(d.GetOneValue(2, 2).re, 202.0);
  EXPECT_EQ(a.GetShareCount(), 1);
}

// Init with an unchanged size keeps the shared array and fills it in place, so b sees each new
// value although only a is called. Compare CopiesShareEveryWriteUntilTheyResize, where a new size
// detaches the matrix.
TEST(ComplexMatSharing, InitWithTheSameSizeFillsEverySharerAndTinyValuesBecomeExactZero) {
  CComplexMat a(2, 3, 1, -1.0, -1.0);
  CComplexMat b(a);
  a.Init(2, 3, 1, 1e-17, -1e-17);
  for (int i = 0; i < 6; ++i) {
    tagComplex z = b.GetOneValue(i / 3, i % 3);
    EXPECT_EQ(z.re, 0.0);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked separately. The imaginary
    // input was -1e-17 and must come out as positive zero.
    EXPECT_FALSE(std::signbit(z.re));
    EXPECT_FALSE(std::signbit(z.im));
  }
  a.Init(2, 3, 1, kNaN, 0.0);  // not a number also counts as zero
  EXPECT_EQ(b.GetOneValue(1, 2).re, 0.0);
  a.Init(2, 3, 1, 0.0, 3e-16);  // one part large enough keeps both
  EXPECT_EQ(b.GetOneValue(0, 0).im, 3e-16);
  // The third argument decides whether Init fills. With 0 and the same size the values 7.0 are
  // ignored, and the shared contents survive.
  a.Init(2, 3, 0, 7.0, 7.0);  // no fill, same size: nothing written
  EXPECT_EQ(b.GetOneValue(0, 0).im, 3e-16);
}

// Each pass takes two extra holds on a's array, one by copy construction and one by assignment,
// and drops both at the end of the loop body. With four threads doing this at once, an increment
// or decrement that was not atomic could be lost and leave the final count different from 1.
TEST(ComplexMatSharing, CopiesMadeOnManyThreadsKeepTheCount) {
  CComplexMat a(4, 4, 1, 1.0, 0.0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&a] {
      for (int i = 0; i < 2000; ++i) {
        CComplexMat c(a);
        CComplexMat d;
        d = c;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(a.GetShareCount(), 1);
}

// ---------------------------------------------------------------- elements

TEST(ComplexMatElements, OutsideTheMatrixReadsZeroAndWritesNothing) {
  CComplexMat m = NumberedMat(3, 4);
  // One step past each of the four edges. Column bounds need their own check because storage is
  // row-major: (0, 4) in a 3 x 4 matrix would otherwise be index 4, which is the valid element (1,
  // 0).
  const std::vector<std::pair<int, int>> outside = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}};
  for (auto [r, c] : outside) {
    EXPECT_EQ(m.GetOneValue(r, c).re, 0.0);
    EXPECT_EQ(m.GetOneValue(r, c).im, 0.0);
    m.SetOneValue(r, c, 99.0, 99.0);
  }
  EXPECT_EQ(AllRe(m), AllRe(NumberedMat(3, 4)));
}

// With separate arrays, a null pointer skips that part and the other one is still copied. Elements
// are packed row by row without gaps, so one selected column from two rows fills packed[0] and
// packed[1] and leaves packed[2] alone.
TEST(ComplexMatElements, FetchAndFillFollowTheNullRules) {
  CComplexMat m = NumberedMat(2, 3);
  double re[6] = {}, im[6] = {};
  m.FetchDataArray(nullptr, im);
  EXPECT_EQ(std::vector<double>(im, im + 6), (std::vector<double>{0, -1, -2, -100, -101, -102}));
  m.FetchDataArray(re, nullptr);
  EXPECT_EQ(std::vector<double>(re, re + 6), (std::vector<double>{0, 1, 2, 100, 101, 102}));

  tagMATRIX_OPERATOR_RANGE cols{0, 2, 2};  // an incomplete last group: column 0 only
  tagComplex packed[4] = {};
  m.FetchDataArray(packed, nullptr, &cols);
  EXPECT_EQ(packed[1].re, 100.0);
  EXPECT_EQ(packed[1].im, -100.0);
  EXPECT_EQ(packed[2].re, 0.0);

  const double in[2] = {7, 8};
  tagMATRIX_OPERATOR_RANGE row1{1, 1, 1};
  tagMATRIX_OPERATOR_RANGE cols2{1, 2, 1};
  m.FillIDataArray(in, &row1, &cols2);
  EXPECT_EQ(m.GetOneValue(1, 1).im, 7.0);
  EXPECT_EQ(m.GetOneValue(1, 2).im, 8.0);
  EXPECT_EQ(m.GetOneValue(1, 1).re, 101.0);
  m.FillDataArray(static_cast<const tagComplex*>(nullptr));  // null input: nothing
  m.FillRDataArray(nullptr);
  EXPECT_EQ(m.GetOneValue(0, 0).re, 0.0);
}

// The row step is honoured but the column step is not. Columns {2, 9, 3} count as 2, and the two
// columns written are the neighbours 2 and 3. Likewise {0, 9, 2} counts as 5 and writes columns 0
// to 4, while rows {0, 3, 2} really are rows 0 and 2.
TEST(ComplexMatElements, ZeroAndSetUseTheColumnStepOnlyForTheCount) {
  CComplexMat m(2, 10, 1, 1.0, 1.0);
  tagMATRIX_OPERATOR_RANGE cols{2, 9, 3};  // selects 2 and 5
  m.ZeroValue(nullptr, &cols);
  for (int r = 0; r < 2; ++r)
    EXPECT_EQ(RowRe(m, r), (std::vector<double>{1, 1, 0, 0, 1, 1, 1, 1, 1, 1}));
  CComplexMat s(4, 10, 1, 0.0, 0.0);
  tagMATRIX_OPERATOR_RANGE rows{0, 3, 2};
  tagMATRIX_OPERATOR_RANGE even{0, 9, 2};
  s.SetValue(4.0, 0.0, &rows, &even);
  EXPECT_EQ(RowRe(s, 0), (std::vector<double>{4, 4, 4, 4, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(RowRe(s, 1), (std::vector<double>(10, 0.0)));
  EXPECT_EQ(RowRe(s, 2), RowRe(s, 0));
}

// UpdateData works like a scrolling history: existing rows move up by the number of incoming rows,
// and the new ones are written at the bottom. If the source has more rows than fit, its last ones
// are kept, here 2 and 3 out of 1, 2, 3. The last argument is the destination column where writing
// starts.
TEST(ComplexMatElements, UpdateDataKeepsTheNewestRows) {
  CComplexMat src = RealMat({{1, 1}, {2, 2}, {3, 3}});
  CComplexMat two = RealMat({{0, 0}, {0, 0}});
  two.UpdateData(src, nullptr, nullptr, 0);
  EXPECT_EQ(AllRe(two), (std::vector<double>{2, 2, 3, 3}));

  CComplexMat four = RealMat({{10, 10, 10}, {11, 11, 11}, {12, 12, 12}, {13, 13, 13}});
  CComplexMat one = RealMat({{7, 8}});
  // With offset 1 the bottom row receives 7 and 8 in columns 1 and 2. Column 0 is not written and
  // keeps its old 13, since the upward move leaves the bottom row's previous contents in place.
  four.UpdateData(one, nullptr, nullptr, 1);
  EXPECT_EQ(AllRe(four), (std::vector<double>{11, 11, 11, 12, 12, 12, 13, 13, 13, 13, 7, 8}));

  four.UpdateData(one, nullptr, nullptr, 2);  // only one column fits
  EXPECT_EQ(RowRe(four, 3), (std::vector<double>{13, 7, 7}));
  four.UpdateData(one, nullptr, nullptr, 3);  // nothing fits: rows still move
  EXPECT_EQ(RowRe(four, 2), (std::vector<double>{13, 7, 7}));
  four.UpdateData(one, nullptr, nullptr, -1);  // a negative offset writes no column
  EXPECT_EQ(RowRe(four, 1), (std::vector<double>{13, 7, 7}));
  EXPECT_EQ(RowRe(four, 3), (std::vector<double>{13, 7, 7}));
}

// ---------------------------------------------------------------- empty matrices

TEST(ComplexMatEmpty, EveryOperationOnAnEmptyMatrixDoesNothing) {
  // Each entry is run on three kinds of empty matrix. Several pass buffers of a single element, or
  // check the results inside the lambda, so an operation must notice the empty size before it
  // touches data.
  const std::vector<std::pair<const char*, std::function<void(CComplexMat&)>>> ops = {
      {"ZeroValue", [](CComplexMat& m) { m.ZeroValue(); }},
      {"SetValue", [](CComplexMat& m) { m.SetValue(1, 1); }},
      {"Fetch", [](CComplexMat& m) { tagComplex z{}; m.FetchDataArray(&z); }},
      {"Fill", [](CComplexMat& m) { const tagComplex z{1, 1}; m.FillDataArray(&z); }},
      {"UpdateData", [](CComplexMat& m) { m.UpdateData(NumberedMat(2, 2), nullptr, nullptr, 0); }},
      {"UpdateDataFrom", [](CComplexMat& m) { CComplexMat t = NumberedMat(2, 2); t.UpdateData(m, nullptr, nullptr, 0); }},
      {"AddValue", [](CComplexMat& m) { m.AddValue(1, 1); }},
      {"Operators", [](CComplexMat& m) { m += NumberedMat(2, 2); CComplexMat r = m * 2.0 + m; (void)r; }},
      {"Eye", [](CComplexMat& m) { m.Eye(); m.EyeR(); m.EyeI(); }},
      {"Shifts", [](CComplexMat& m) { m.RowShift(); m.ColShift(); m.RowShift_Invert(); m.ColShift_Invert(); }},
      {"Windows", [](CComplexMat& m) { const double w[2] = {2, 2}; m.ApplyRowWindow(w, 2); m.ApplyColWindow(w, 2); }},
      {"Derived", [](CComplexMat& m) { EXPECT_EQ(m.Copy().Size(), 0); EXPECT_EQ(m.Energy().Size(), 0); m.Conj(); m.Trans(); }},
      {"CopyTo", [](CComplexMat& m) { CComplexMat d = NumberedMat(2, 2); m.CopyTo(d); EXPECT_EQ(d.GetOneValue(1, 1).re, 101.0); }},
      {"Inverse", [](CComplexMat& m) { EXPECT_EQ(m.InvR().Size(), 0); }},
      {"CrossMul", [](CComplexMat& m) { EXPECT_EQ(m.CrossMul(m).Size(), 0); }},
      {"Smooth", [](CComplexMat& m) { CComplexMat s = m.Smooth(3, 2, MATRIX_VALUE_TYPE_R_I); EXPECT_EQ(s.Size(), 0); }},
  };
  for (const auto& [name, op] : ops) {
    CComplexMat empty;
    op(empty);
    EXPECT_EQ(empty.Size(), 0) << name;
    // A negative dimension gives an empty matrix, not an error.
    CComplexMat negative(-3, 4);
    EXPECT_EQ(negative.rows, 0) << name;
    op(negative);
    // The element count would be 2^32, beyond a 32-bit int. The constructor answers with a 0 x 0
    // matrix, so callers have to check the size after asking for a very large one.
    CComplexMat huge(1 << 16, 1 << 16, 1, 1.0, 1.0);  // more elements than an int index reaches
    EXPECT_EQ(huge.rows, 0) << name;
    EXPECT_EQ(huge.cols, 0) << name;
    op(huge);
  }
}

// ---------------------------------------------------------------- arithmetic

TEST(ComplexMatArith, MatrixOperatorsUseTheCommonPartAndZeroTheRest) {
  CComplexMat a = RealMat({{1, 2, 3}, {4, 5, 6}});
  CComplexMat b = RealMat({{10, 20}, {30, 40}, {50, 60}});
  // The result takes the shape of the left operand, 2 x 3. Only the 2 x 2 part that both operands
  // have is added, and column 2 of the sum is 0.
  CComplexMat sum = a + b;
  EXPECT_EQ(sum.rows, 2);
  EXPECT_EQ(sum.cols, 3);
  EXPECT_EQ(AllRe(sum), (std::vector<double>{11, 22, 0, 34, 45, 0}));
  EXPECT_EQ(AllRe(a - b), (std::vector<double>{-9, -18, 0, -26, -35, 0}));
  a += b;  // in place: the rest keeps its value
  EXPECT_EQ(AllRe(a), (std::vector<double>{11, 22, 3, 34, 45, 6}));
}

// Worked by hand: (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i = -5 + 10i, and the quotient is (1 + 2i)(3
// - 4i) / 25 = (11 + 2i) / 25. DivValue instead divides each part by its own number, so 2 and 8
// become 2 / 2 = 1 and 8 / 4 = 2.
TEST(ComplexMatArith, ComplexProductsAndQuotients) {
  CComplexMat z(1, 1, 1, 1.0, 2.0);
  const tagComplex w{3.0, 4.0};
  tagComplex p = (z * w).GetOneValue(0, 0);
  EXPECT_EQ(p.re, -5.0);
  EXPECT_EQ(p.im, 10.0);
  tagComplex q = (z / w).GetOneValue(0, 0);
  EXPECT_NEAR(q.re, 0.44, 1e-15);
  EXPECT_NEAR(q.im, 0.08, 1e-15);
  tagComplex e = (z * z).GetOneValue(0, 0);
  EXPECT_EQ(e.re, -3.0);
  EXPECT_EQ(e.im, 4.0);
  tagComplex h = (z / 2.0).GetOneValue(0, 0);
  EXPECT_EQ(h.re, 0.5);
  EXPECT_EQ(h.im, 1.0);
  z /= 0.0;  // no divisor check
  EXPECT_TRUE(std::isinf(z.GetOneValue(0, 0).re));
  CComplexMat m(1, 2, 1, 2.0, 8.0);
  m.DivValue(2, 4);
  EXPECT_EQ(m.GetOneValue(0, 1).re, 1.0);
  EXPECT_EQ(m.GetOneValue(0, 1).im, 2.0);
  m.MulComplex(tagComplex{0, 1});
  EXPECT_EQ(m.GetOneValue(0, 0).re, -2.0);
  EXPECT_EQ(m.GetOneValue(0, 0).im, 1.0);
}

// One operation applied to a single element, with the real and imaginary parts before and after
// it.
struct PartCase {
  const char* name;
  std::function<void(CComplexMat&)> op;
  double inRe, inIm, outRe, outIm;
};

// The threshold calls take a limit and a replacement, and a value equal to the limit stays. NaN
// depends on the call: LimitToBound_R turns it into the lower bound, Threshold_R_Max replaces it,
// and Threshold_R_Min keeps it, as the check after the table shows. Rewriting a comparison in its
// negated form would change these results.
TEST(ComplexMatArith, ClampAndThresholdRules) {
  const std::vector<PartCase> cases = {
      {"LimitR low", [](CComplexMat& m) { m.LimitToBound_R(0, 1); }, -3, 5, 0, 5},
      {"LimitR high", [](CComplexMat& m) { m.LimitToBound_R(0, 1); }, 7, 5, 1, 5},
      {"LimitR nan", [](CComplexMat& m) { m.LimitToBound_R(0, 1); }, kNaN, 5, 0, 5},
      {"LimitI", [](CComplexMat& m) { m.LimitToBound_I(0, 1); }, 7, -2, 7, 0},
      {"Limit both", [](CComplexMat& m) { m.LimitToBound(0, 1, 2, 3); }, 9, 9, 1, 3},
      {"RMax above", [](CComplexMat& m) { m.Threshold_R_Max(5, 0); }, 6, 1, 0, 1},
      {"RMax nan", [](CComplexMat& m) { m.Threshold_R_Max(5, 0); }, kNaN, 1, 0, 1},
      {"RMax equal", [](CComplexMat& m) { m.Threshold_R_Max(5, 0); }, 5, 1, 5, 1},
      {"RMin below", [](CComplexMat& m) { m.Threshold_R_Min(5, 0); }, 4, 1, 0, 1},
      {"RMin equal", [](CComplexMat& m) { m.Threshold_R_Min(5, 0); }, 5, 1, 5, 1},
      {"IMin acts on real", [](CComplexMat& m) { m.Threshold_I_Min(5, 0); }, 4, 9, 0, 9},
      {"IMax acts on real", [](CComplexMat& m) { m.Threshold_I_Max(5, 0); }, 6, 9, 0, 9},
      {"IMax ignores imag", [](CComplexMat& m) { m.Threshold_I_Max(5, 0); }, 1, 9, 1, 9},
      {"MulValue", [](CComplexMat& m) { m.MulValue(2, 3); }, 1, 1, 2, 3},
      {"SubValue", [](CComplexMat& m) { m.SubValue(2, 3); }, 1, 1, -1, -2},
  };
  for (const auto& c : cases) {
    CComplexMat m(1, 1, 0);
    m.SetOneValue(0, 0, c.inRe, c.inIm);
    c.op(m);
    tagComplex z = m.GetOneValue(0, 0);
    if (std::isnan(c.outRe))
      EXPECT_TRUE(std::isnan(z.re)) << c.name;
    else
      EXPECT_EQ(z.re, c.outRe) << c.name;
    EXPECT_EQ(z.im, c.outIm) << c.name;
  }
  CComplexMat nanStays(1, 1, 0);
  nanStays.SetOneValue(0, 0, kNaN, 0);
  nanStays.Threshold_R_Min(5, 0);
  EXPECT_TRUE(std::isnan(nanStays.GetOneValue(0, 0).re));
}

TEST(ComplexMatArith, SubMatrixOperationsPairSelectionsAndTheSmallerWins) {
  CComplexMat src(10, 2, 1, 1.0, 2.0);
  CComplexMat dst(6, 2, 1, 0.0, 0.0);
  tagMATRIX_OPERATOR_RANGE srows{0, 9, 1}, drows{0, 3, 1};
  // The source selects 10 rows and the destination 4, so 4 rows are added and the last two rows of
  // dst stay 0. The later call with null ranges pairs 10 rows with all 6, which takes element (5,
  // 1) from 0 to -2.
  dst.AddComplex(src, &srows, nullptr, &drows, nullptr);
  EXPECT_EQ(AllRe(dst), (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  dst.SubComplex(src, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(dst.GetOneValue(0, 0).im, 0.0);
  EXPECT_EQ(dst.GetOneValue(5, 1).im, -2.0);

  CComplexMat a(1, 2, 1, 10.0, 20.0);
  CComplexMat b(1, 2, 1, 1.0, 3.0);
  // The first type names the part read from b and the second the part of a that is changed: 10 + 3
  // = 13 goes into a's real part. The combined type MATRIX_VALUE_TYPE_R_I as the source changes
  // nothing, so the real part is still 13 after the third call.
  a.AddComplexComponent(b, MATRIX_VALUE_TYPE_I, MATRIX_VALUE_TYPE_R, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.GetOneValue(0, 1).re, 13.0);
  EXPECT_EQ(a.GetOneValue(0, 1).im, 20.0);
  a.SubComplexComponent(b, MATRIX_VALUE_TYPE_R, MATRIX_VALUE_TYPE_I, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.GetOneValue(0, 0).im, 19.0);
  a.AddComplexComponent(b, MATRIX_VALUE_TYPE_R_I, MATRIX_VALUE_TYPE_R, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.GetOneValue(0, 0).re, 13.0);

  CComplexMat out(2, 2, 1, -1.0, -1.0);
  CComplexMat t = NumberedMat(3, 3);
  CComplexMat u(3, 3, 1, 1.0, 1.0);
  tagMATRIX_OPERATOR_RANGE trows{1, 2, 1};
  // The result goes into out, and its 2 x 2 size limits the work. The row range applies to t, so
  // t's rows 1 and 2 are paired with the first two rows of u: 100 - 1 = 99 lands in out (0, 0).
  t.SubComplexTo(out, u, nullptr, nullptr, nullptr, nullptr, &trows, nullptr);
  EXPECT_EQ(AllRe(out), (std::vector<double>{99, 100, 199, 200}));
  EXPECT_EQ(t.GetOneValue(1, 0).re, 100.0);  // this is not changed
}

// The result is two independent real matrix products, one per part. For element (1, 3) that is 24
// and 12; an ordinary complex product would subtract the imaginary contribution and give a real
// part of 24 - 12 = 12.
TEST(ComplexMatArith, CrossMulMultipliesThePartsSeparately) {
  CComplexMat a(2, 3, 0);
  CComplexMat b(3, 4, 0);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) a.SetOneValue(i, k, i + k, 2 * (i + k));
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) b.SetOneValue(k, j, k * j, 1.0);
  CComplexMat p = a.CrossMul(b);
  ASSERT_EQ(p.rows, 2);
  ASSERT_EQ(p.cols, 4);
  // real: sum_k (i + k) * k * j; imaginary: sum_k 2 (i + k)
  EXPECT_EQ(p.GetOneValue(1, 3).re, (1 * 0 + 2 * 1 + 3 * 2) * 3.0);
  EXPECT_EQ(p.GetOneValue(1, 3).im, 2.0 * (1 + 2 + 3));
  // The inner sizes must agree. A 2 x 3 matrix times itself would need 3 columns to match 2 rows,
  // so the result is empty.
  EXPECT_EQ(a.CrossMul(a).Size(), 0);
  EXPECT_EQ(a.CrossMul(a).rows, 0);
}

// ---------------------------------------------------------------- derived

TEST(ComplexMatDerived, EnergyAbsAndPhaseTransforms) {
  struct Case {
    tagComplex z;
    double energy, abs, absSq, phase;
  };
  // Energy is 10 * log10(re^2 + im^2) with a floor of 0: 3 + 4i gives 10 * log10(25), about 13.98,
  // while 0.5 + 0.5i would give about -3 and is raised to 0. The phase is 0 as soon as one part is
  // 0, so -1 gives 0 and not pi, and i gives 0 and not pi / 2.
  const std::vector<Case> cases = {
      {{3, 4}, 13.979400086720377, 5, 25, std::atan2(4.0, 3.0)},
      {{0.5, 0.5}, 0, std::sqrt(0.5), 0.5, M_PI / 4},
      {{1, 0}, 0, 1, 1, 0},
      {{1, 1}, 10 * std::log10(2.0), std::sqrt(2.0), 2, M_PI / 4},
      {{-1, 0}, 0, 1, 1, 0},
      {{0, 1}, 0, 1, 1, 0},
      {{0, 0}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CComplexMat m(1, 1, 1, c.z.re, c.z.im);
    if (c.z.re == 0 && c.z.im == 0) m.SetOneValue(0, 0, c.z);
    // Filled with 9 so that the checks prove EnergyTo writes both parts, including a 0 into the
    // imaginary one.
    CComplexMat d(1, 1, 1, 9.0, 9.0);
    m.EnergyTo(d);
    EXPECT_NEAR(d.GetOneValue(0, 0).re, c.energy, 1e-12);
    EXPECT_EQ(d.GetOneValue(0, 0).im, 0.0);
    EXPECT_NEAR(m.Abs().GetOneValue(0, 0).re, c.abs, 1e-12);
    EXPECT_NEAR(m.AbsSquare().GetOneValue(0, 0).re, c.absSq, 1e-12);
    EXPECT_NEAR(m.Phase().GetOneValue(0, 0).re, c.phase, 1e-12);
    EXPECT_EQ(m.Phase().GetOneValue(0, 0).im, 0.0);
  }
}

TEST(ComplexMatDerived, CopiesOfSelectionsAreSizedAndIndependent) {
  CComplexMat src = NumberedMat(5, 4);
  tagMATRIX_OPERATOR_RANGE rows{1, 3, 1};
  CComplexMat c = src.Copy(&rows, nullptr);
  ASSERT_EQ(c.rows, 3);
  ASSERT_EQ(c.cols, 4);
  EXPECT_EQ(RowRe(c, 0), RowRe(src, 1));
  EXPECT_EQ(RowRe(c, 2), RowRe(src, 3));
  c.SetOneValue(0, 0, -1, -1);
  EXPECT_EQ(src.GetOneValue(1, 0).re, 100.0);

  CComplexMat dst(2, 4, 1, 0.0, 0.0);
  tagMATRIX_OPERATOR_RANGE four{0, 3, 1};
  // The range asks for four rows but dst has only two, so the copy stops after rows 0 and 1 and
  // dst is not resized.
  src.CopyTo(dst, nullptr, nullptr, &four, nullptr);
  EXPECT_EQ(AllRe(dst), (std::vector<double>{0, 1, 2, 3, 100, 101, 102, 103}));

  tagMATRIX_OPERATOR_RANGE empty{0, 1, 3};
  EXPECT_EQ(src.Copy(nullptr, &empty).Size(), 0);

  // The callback gets the source element, the destination element and the extra argument, here 2.
  // Element (2, 3) of the result comes from source row 3, so it is 303 * 2 = 606.
  auto twice = [](const tagComplex* s, tagComplex* d, uint64_t k) { d->re = s->re * static_cast<double>(k); };
  CComplexMat op = src.CopyWithOperator(twice, 2, &rows, nullptr);
  EXPECT_EQ(op.GetOneValue(2, 3).re, 606.0);
  EXPECT_EQ(op.GetOneValue(2, 3).im, 0.0);  // not written by fn
}

TEST(ComplexMatDerived, ConjTransAndVisitor) {
  CComplexMat m = NumberedMat(2, 3);
  CComplexMat other(3, 3, 1, 5.0, 5.0);
  // The sizes differ, 2 x 3 against 3 x 3, so ConjTo leaves the target as it was.
  m.ConjTo(other);
  EXPECT_EQ(other.GetOneValue(0, 1).re, 5.0);
  EXPECT_EQ(m.Conj().GetOneValue(1, 2).im, 102.0);
  CComplexMat t = m.Trans();
  ASSERT_EQ(t.rows, 3);
  ASSERT_EQ(t.cols, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(t.GetOneValue(i, j).im, m.GetOneValue(j, i).im);

  // Static storage lets the lambda use the vector without capturing it. It outlives the test body,
  // so it is cleared first in case the test runs more than once in a process.
  static std::vector<double> seen;
  seen.clear();
  CComplexMat v = NumberedMat(4, 3);
  tagMATRIX_OPERATOR_RANGE rows{0, 2, 1}, cols{0, 1, 1};
  v.CustomOperator([](const tagComplex& z, uint64_t) { seen.push_back(z.re); }, 0, &rows, &cols);
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 100, 101, 200, 201}));
}

TEST(ComplexMatDerived, HalfRotationsAndTheirInverses) {
  struct Case {
    std::vector<double> row, forward, inverse;
  };
  // For odd lengths the two directions differ. With 5 items the forward shift starts at item 3,
  // the half rounded up, and the inverse starts at item 2, the half rounded down. Using the
  // forward shift twice would therefore not restore an odd row; for even lengths both are the
  // same.
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4}, {3, 4, 0, 1, 2}, {2, 3, 4, 0, 1}},
      {{0, 1, 2, 3}, {2, 3, 0, 1}, {2, 3, 0, 1}},
      {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}},
      {{0}, {0}, {0}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.row.size());
    CComplexMat m(1, n, 1, 0.0, 0.0);
    m.FillRDataArray(c.row.data());
    CComplexMat f = m.Copy();
    f.RowShift();
    EXPECT_EQ(RowRe(f, 0), c.forward);
    f.RowShift_Invert();
    EXPECT_EQ(RowRe(f, 0), c.row);
    CComplexMat g = m.Copy();
    g.RowShift_Invert();
    EXPECT_EQ(RowRe(g, 0), c.inverse);

    CComplexMat cm = m.Trans();
    cm.ColShift();
    EXPECT_EQ(RowRe(cm.Trans(), 0), c.forward);
    cm.ColShift_Invert();
    EXPECT_EQ(RowRe(cm.Trans(), 0), c.row);
  }
  for (int n = 1; n <= 9; ++n) {  // each undoes the other for every length
    CComplexMat m = NumberedMat(1, n);
    m.RowShift();
    m.RowShift_Invert();
    EXPECT_EQ(AllRe(m), AllRe(NumberedMat(1, n))) << n;
  }
}

TEST(ComplexMatDerived, ShiftRangesPlaceTheRotatedItems) {
  CComplexMat m = NumberedMat(1, 8);
  tagMATRIX_OPERATOR_RANGE even{0, 7, 2};
  // Only the selected positions take part. Columns 0, 2, 4 and 6 hold 0, 2, 4, 6, which rotate to
  // 4, 6, 0, 2 and go back into the same positions, while the odd columns stay.
  m.RowShift(nullptr, &even);
  EXPECT_EQ(RowRe(m, 0), (std::vector<double>{4, 1, 6, 3, 0, 5, 2, 7}));

  CComplexMat b = NumberedMat(3, 6);
  tagMATRIX_OPERATOR_RANGE cols{2, 5, 1};  // 4 columns: the blocks are columns 0 to 3
  b.ColShift(nullptr, &cols);
  EXPECT_EQ(RowRe(b, 0), (std::vector<double>{200, 201, 202, 203, 4, 5}));
  EXPECT_EQ(RowRe(b, 1), (std::vector<double>{0, 1, 2, 3, 104, 105}));
  EXPECT_EQ(RowRe(b, 2), (std::vector<double>{100, 101, 102, 103, 204, 205}));

  // The free function works on bare storage with the same rules.
  CComplexMat c = NumberedMat(3, 2);
  ColShiftComplexArray(c.GetData(), 3, 2, nullptr, nullptr);
  EXPECT_EQ(AllRe(c), (std::vector<double>{200, 201, 0, 1, 100, 101}));
}

// The weights multiply both parts of each element. Columns or rows beyond the window's length keep
// their values, and a null window changes nothing.
TEST(ComplexMatDerived, WindowsWeightOnlyTheirLength) {
  CComplexMat m(2, 5, 1, 1.0, 1.0);
  const double w[3] = {2, 3, 4};
  m.ApplyRowWindow(w, 3);
  EXPECT_EQ(RowRe(m, 1), (std::vector<double>{2, 3, 4, 1, 1}));
  EXPECT_EQ(m.GetOneValue(1, 2).im, 4.0);
  CComplexMat c(4, 2, 1, 1.0, 1.0);
  c.ApplyColWindow(w, 3);
  EXPECT_EQ(AllRe(c), (std::vector<double>{2, 2, 3, 3, 4, 4, 1, 1}));
  c.ApplyColWindow(nullptr, 3);
  EXPECT_EQ(c.GetOneValue(0, 0).re, 2.0);
}

TEST(ComplexMatDerived, IdentityDiagonalRules) {
  struct Case {
    int rows, cols;
    std::vector<std::pair<int, int>> ones;
  };
  // The ones advance by the longer side divided by the shorter, rounded down. For 6 x 3 that is 2
  // rows per column, for 2 x 5 it is 2 columns per row, and for 5 x 3 it is 1, which leaves the
  // last two rows without a one.
  const std::vector<Case> cases = {
      {3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {5, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {6, 3, {{0, 0}, {2, 1}, {4, 2}}},
      {2, 5, {{0, 0}, {1, 2}}},
  };
  for (const auto& c : cases) {
    CComplexMat m(c.rows, c.cols, 1, 7.0, 7.0);
    m.EyeR();
    int ones = 0;
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < c.cols; ++k) {
        const tagComplex z = m.GetOneValue(r, k);
        EXPECT_EQ(z.im, 0.0);
        if (z.re == 1.0) ++ones;
      }
    EXPECT_EQ(ones, static_cast<int>(c.ones.size())) << c.rows << "x" << c.cols;
    for (auto [r, k] : c.ones) EXPECT_EQ(m.GetOneValue(r, k).re, 1.0) << r << "," << k;
  }
  CComplexMat e(3, 3, 0);
  e.Eye();
  EXPECT_EQ(e.GetOneValue(1, 1).im, 1.0);
  EXPECT_EQ(e.GetOneValue(1, 1).re, 1.0);
  e.EyeI();
  EXPECT_EQ(e.GetOneValue(2, 2).re, 0.0);
  EXPECT_EQ(e.GetOneValue(2, 2).im, 1.0);
}

TEST(ComplexMatDerived, DiagTakesTheFirstRowOnNewStorage) {
  CComplexMat v = NumberedMat(2, 3);
  CComplexMat m(2, 2, 1, 5.0, 5.0);
  CComplexMat sharer(m);
  // Diag replaces m's storage even though it is shared, so sharer keeps the old 2 x 2 contents.
  // Only row 0 of v is used, and its 3 columns make the result 3 x 3.
  m.Diag(v);
  ASSERT_EQ(m.rows, 3);
  ASSERT_EQ(m.cols, 3);
  EXPECT_EQ(AllRe(m), (std::vector<double>{0, 0, 0, 0, 1, 0, 0, 0, 2}));
  EXPECT_EQ(m.GetOneValue(2, 2).im, -2.0);
  EXPECT_EQ(sharer.rows, 2);
  EXPECT_EQ(sharer.GetOneValue(1, 1).re, 5.0);
  CComplexMat self = RealMat({{4, 5}});
  // The argument is the matrix being replaced, so its first row has to be read before the old
  // storage is let go.
  self.Diag(self);
  EXPECT_EQ(AllRe(self), (std::vector<double>{4, 0, 0, 5}));
}

// InvR inverts the real parts alone and InvI the imaginary parts alone, each leaving the other
// part of the result 0. A singular or non-square input gives an empty matrix, so callers must
// check the size before using the result. The first matrix has determinant -24 + 40 - 15 = 1,
// which is why its inverse holds whole numbers.
TEST(ComplexMatDerived, InverseOfRealPartsByGaussJordan) {
  CComplexMat a = RealMat({{1, 2, 3}, {0, 1, 4}, {5, 6, 0}});
  CComplexMat inv = a.InvR();
  ASSERT_EQ(inv.rows, 3);
  ExpectNear(AllRe(inv), {-24, 18, 5, 20, -15, -4, -5, 4, 1}, 1e-12);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inv.GetOneValue(i / 3, i % 3).im, 0.0);

  ExpectNear(AllRe(RealMat({{2, 0}, {0, 4}}).InvR()), {0.5, 0, 0, 0.25}, 1e-15);
  EXPECT_EQ(RealMat({{1, 2}, {2, 4}}).InvR().Size(), 0);
  EXPECT_EQ(RealMat({{1, 2, 3}, {4, 5, 6}}).InvR().Size(), 0);

  CComplexMat im(2, 2, 1, 0.0, 0.0);
  // The real 9s must have no effect: only the imaginary diagonal 2 and 4 is inverted, to 0.5 and
  // 0.25.
  im.SetOneValue(0, 0, 9, 2);
  im.SetOneValue(1, 1, 9, 4);
  CComplexMat invI = im.InvI();
  EXPECT_EQ(invI.GetOneValue(0, 0).im, 0.5);
  EXPECT_EQ(invI.GetOneValue(1, 1).im, 0.25);
  EXPECT_EQ(invI.GetOneValue(0, 0).re, 0.0);

  // The first diagonal element is 0, so elimination works only if rows are exchanged to find a
  // usable pivot. The matrix is its own inverse, and the result replaces the input array.
  double swap[4] = {0, 1, 1, 0};
  EXPECT_EQ(InvertRealMatrix(2, swap), 1);
  EXPECT_EQ(std::vector<double>(swap, swap + 4), (std::vector<double>{0, 1, 1, 0}));
  // A pivot this small counts as zero, so the function reports failure with 0 instead of returning
  // 1e16.
  double tiny[1] = {1e-16};
  EXPECT_EQ(InvertRealMatrix(1, tiny), 0);
}

}  // namespace
