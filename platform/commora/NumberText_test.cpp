#include "commora/BaseString.h"
#include "commora/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NumberText, OneBitCount) {
  const struct {
    uint64_t value;
    int bits;
  } cases[] = {{0, 0}, {1, 1}, {0x30000, 2}, {0xF0000, 4}, {0x80000000u, 1}, {~uint64_t{0}, 64}};
  for (auto& c : cases) EXPECT_EQ(GetOneBitCount(c.value), c.bits) << c.value;
}

TEST(NumberText, LongToCharDigitsAndRadix) {
  const struct {
    uint64_t value;
    int digits, radix;
    const char* text;
  } cases[] = {
      {1, 4, 2, "0001"},        // zero-padded
      {2, 2, 2, "10"},
      {0x1D, 3, 2, "101"},      // only the low digits
      {255, 2, 16, "ff"},
      {0, 0, 2, "0"},           // at least one digit
      {35, 1, 36, "z"},
      {~uint64_t{0}, 100, 2, "1111111111111111111111111111111111111111111111111111111111111111"},  // 64 at most
  };
  for (auto& c : cases) {
    char buffer[CONVERT_LONG_TO_CHAR_MAX_DIGITS + 1];
    EXPECT_EQ(ConvertLongToCharA(c.value, buffer, c.digits, c.radix), static_cast<int>(std::string(c.text).size()));
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST(NumberText, LongToCharRefusesBadArguments) {
  char buffer[8] = "xyz";
  EXPECT_EQ(ConvertLongToCharA(5, buffer, 3, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ConvertLongToCharA(5, buffer, 3, 37), 0);
  EXPECT_EQ(ConvertLongToCharA(5, nullptr, 3, 2), 0);
}

TEST(NumberText, PatternTextFirstCharacterIsBitZero) {
  char buffer[CONVERT_LONG_TO_CHAR_MAX_DIGITS + 1];
  ConvertLongToCharA(1, buffer, 4, 2);
  CBaseStringA text(buffer);
  text.Revert();
  EXPECT_STREQ(text.GetString(), "1000");
  text.Free();
  EXPECT_STREQ(text.GetString(), "");
}

}  // namespace
