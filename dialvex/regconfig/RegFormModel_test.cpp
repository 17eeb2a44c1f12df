/*
 * Checks what the form model answers for ids never set, and runs the number conversions over
 * tables of texts and expected values. Each table row prints its quoted text on failure, so the
 * failing input can be told apart, even when it is empty or has blanks.
 */
#include "dialvex/regconfig/RegFormModel.h"

#include <gtest/gtest.h>

namespace {

TEST(RegFormModel, UnknownControlsReadEmptyUncheckedUnselectedEnabled) {
  CRegFormModel form;
  EXPECT_EQ(form.Text(1), "");
  EXPECT_EQ(form.Check(1), 0);
  EXPECT_EQ(form.Selection(1), -1);
  EXPECT_TRUE(form.IsEnabled(1));
  // A non-zero state is stored as 1, which RegFormShow needs because it compares states with its
  // pass number.
  form.SetCheck(2, 7);
  EXPECT_EQ(form.Check(2), 1);
}

// The rows include both sides of the upper 32-bit limit, and "+-3" for the second sign that
// from_chars alone would accept.
TEST(RegFormModel, IntegerTextMustBeWholeNumber) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"42", 42},         {" -17 ", -17},       {"+5", 5},        {"abc", 0},       {"12abc", 0},
               {"", 0},            {"-", 0},             {"1.5", 0},       {"2147483647", 2147483647},
               {"2147483648", 0},  {"-2147483648", -2147483647 - 1},     {"+-3", 0},       {"0x10", 0}};
  for (const auto& c : cases) EXPECT_EQ(RegParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(RegFormModel, RealTextReadsItsLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"24500", 24500},  {" 6.25", 6.25},  {"-0.5", -0.5}, {"+1e3", 1000}, {".5", 0.5},
               {"38.446dB", 38.446}, {"abc", 0},   {"", 0},        {"inf", 0},     {"nan", 0},
               {"1e999", 0},      {"1,5", 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RegParseDouble(c.text), c.value) << '"' << c.text << '"';
}

TEST(RegFormModel, FixedDecimals) {
  EXPECT_EQ(RegFormatFixed(40.0, 3), "40.000");
  EXPECT_EQ(RegFormatFixed(0.0, 3), "0.000");
  EXPECT_EQ(RegFormatFixed(6.25, 2), "6.25");
  EXPECT_EQ(RegFormatFixed(38.44619, 3), "38.446");
  EXPECT_EQ(RegFormatFixed(24000.0, 2), "24000.00");
  // -1.5 is an exact tie; rounding to even and rounding away from zero both give -2.
  EXPECT_EQ(RegFormatFixed(-1.5, 0), "-2");
}

}  // namespace
