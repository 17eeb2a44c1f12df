/*
 * Runs tables of small hand-computed cases through the difference-equation filter and the two
 * averages. Both tables also state what the caller's arrays must hold afterwards, since the filter
 * normalises its coefficients in place and the trimmed mean may sort its input.
 */
#include "procyra/dsp/IIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(IIRFilter, DifferenceEquationFromZeroState) {
  struct Case {
    const char* name;
    std::vector<double> a, b, x, y, aAfter, bAfter;
  };
  const std::vector<Case> cases = {
      {"gain", {1}, {2}, {1, -2, 3}, {2, -4, 6}, {1}, {2}},
      {"one pole", {1, -0.5}, {1, 0}, {1, 0, 0, 0}, {1, 0.5, 0.25, 0.125}, {1, -0.5}, {1, 0}},
      {"normalised", {2, -1}, {2, 0}, {1, 0, 0, 0}, {1, 0.5, 0.25, 0.125}, {1, -0.5}, {1, 0}},
      {"short input", {1, 0.5, 0.25}, {1, 1, 1}, {1, 1}, {1, 1.5}, {1, 0.5, 0.25}, {1, 1, 1}},
      {"moving sum", {1, 0, 0}, {1, 1, 1}, {1, 2, 3, 4}, {1, 3, 6, 9}, {1, 0, 0}, {1, 1, 1}},
      {"a0 just below 1", {1 - 1e-17, 0}, {1, 0}, {5}, {5}, {1, 0}, {1, 0}},
  };
  // Taken by value because IIRFilter writes to a and b. In the normalised case {2, -1} and {2, 0}
  // are halved, so it gives the same outputs as the one-pole case.
  for (auto c : cases) {
    std::vector<double> y(c.x.size(), 99.0);
    IIRFilter(c.x.data(), y.data(), static_cast<int>(c.x.size()), c.a.data(), c.b.data(), static_cast<int>(c.a.size()));
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.y[i], 1e-15) << c.name << " " << i;
    EXPECT_EQ(c.a, c.aAfter) << c.name;
    EXPECT_EQ(c.b, c.bAfter) << c.name;
  }
  double a[1] = {1}, b[1] = {1}, x[2] = {1, 2}, y[2] = {7, 7};
  IIRFilter(x, y, 2, a, b, 0);
  EXPECT_EQ(y[1], 0.0);
}

TEST(Averages, MeanAndTrimmedMean) {
  const std::vector<double> v = {1, 2, 3, 4};
  EXPECT_EQ(CalcAverageValue(v.data(), 4), 2.5);
  EXPECT_EQ(CalcAverageValue(v.data(), 0), 0.0);
  EXPECT_EQ(CalcAverageValue(v.data(), -1), 0.0);

  struct Case {
    const char* name;
    std::vector<double> values;
    int first, last;
    double result;
    std::vector<double> after;
  };
  const std::vector<Case> cases = {
      {"window", {5, 1, 4, 2, 3}, 1, 3, 2.5, {1, 2, 3, 4, 5}},
      {"reaches the end", {5, 1, 4, 2, 3}, 1, 4, 3.0, {5, 1, 4, 2, 3}},
      {"clamped last", {5, 1, 4, 2, 3}, 1, 40, 3.0, {5, 1, 4, 2, 3}},
      {"negative first", {5, 1, 4, 2, 3}, -3, 2, 1.5, {1, 2, 3, 4, 5}},
      {"single", {7}, 5, -5, 7.0, {7}},
      {"first equals last", {1, 2}, 1, 1, 0.0, {1, 2}},
      {"empty", {}, 0, 0, 0.0, {}},
  };
  // Of 1 .. 5 sorted, the window 1 .. 3 averages 2 and 3 to 2.5. A last of 4 or more takes the
  // plain mean 3 and leaves the order alone.
  for (auto c : cases) {
    EXPECT_EQ(CalcTrimmedAverageValue(c.values.data(), static_cast<int>(c.values.size()), c.first, c.last), c.result)
        << c.name;
    EXPECT_EQ(c.values, c.after) << c.name;
  }
  std::vector<double> withNan = {3, NAN, 1, 2, 5, 4};  // unordered values do not break the sort
  // 6 - 3 is not below 2, so the sort does run on the NaN.
  const double r = CalcTrimmedAverageValue(withNan.data(), 6, 0, 3);
  EXPECT_FALSE(std::isinf(r));
}

}  // namespace
