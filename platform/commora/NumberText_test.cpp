/*
 * Pins down the number and text conversions through tables of inputs with their expected results.
 * The typed parser is checked for what it writes as well as for what it returns: its buffer is
 * prefilled with a marker byte, so a write after a failure or past the kind's size shows. The
 * array, hex and display format helpers follow, each with its limits and its null arguments.
 */
#include "commora/BaseString.h"
#include "commora/NumberText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The all-ones value needs the full 64-bit width; a count over 32 bits would give 32.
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
    // The return value must be the length of the text written, not the digits asked for: 100
    // digits come back as 64, and 0 as 1.
    EXPECT_EQ(ConvertLongToCharA(c.value, buffer, c.digits, c.radix), static_cast<int>(std::string(c.text).size()));
    EXPECT_STREQ(buffer, c.text);
  }
}

// Radix 1 and 37 lie just outside the accepted range. The buffer starts as "xyz", so finding it
// empty proves that a refused radix clears it.
TEST(NumberText, LongToCharRefusesBadArguments) {
  char buffer[8] = "xyz";
  EXPECT_EQ(ConvertLongToCharA(5, buffer, 3, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ConvertLongToCharA(5, buffer, 3, 37), 0);
  EXPECT_EQ(ConvertLongToCharA(5, nullptr, 3, 2), 0);
}

// The conversion puts bit 0 last, "0001" for the value 1; reversing the text puts it first.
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

namespace {

// Each range is probed at or just past its edge, such as 255 and 256 for a byte. Type 11 is
// DIGITAL_TYPE_COUNT, the first code past the last kind, and -1 lies below the first.
TEST(NumberText, TypedNumbersReadWithinTheirKind) {
  const struct {
    const char* text;
    int type;
    int ok;
    int64_t value;  // read back through the kind's own type
  } cases[] = {
      {"42", DIGITAL_INT, 1, 42},
      {"  -7\t", DIGITAL_INT, 1, -7},
      {"+7", DIGITAL_LONG, 1, 7},
      {"0x1F", DIGITAL_INT, 1, 31},
      {"-2147483648", DIGITAL_INT, 1, INT32_MIN},
      {"2147483648", DIGITAL_INT, 0, 0},
      {"4294967295", DIGITAL_DWORD, 1, 4294967295LL},
      {"4294967296", DIGITAL_DWORD, 0, 0},
      {"-1", DIGITAL_DWORD, 0, 0},
      {"255", DIGITAL_BYTE, 1, 255},
      {"256", DIGITAL_BYTE, 0, 0},
      {"-128", DIGITAL_CHAR, 1, -128},
      {"-32769", DIGITAL_SHORT, 0, 0},
      {"65535", DIGITAL_WORD, 1, 65535},
      {"-9223372036854775808", DIGITAL_INT64, 1, INT64_MIN},
      {"12a", DIGITAL_INT, 0, 0},
      {"1 2", DIGITAL_INT, 0, 0},
      {"", DIGITAL_INT, 0, 0},
      {"   ", DIGITAL_INT, 0, 0},
      {"0x", DIGITAL_INT, 0, 0},
      {"1.5", DIGITAL_INT, 0, 0},
      {"5", 11, 0, 0},
      {"5", -1, 0, 0},
  };
  for (const auto& c : cases) {
    unsigned char out[8];
    std::memset(out, 0xAB, sizeof out);
    int ok = DigtalStringToValueA(c.text, -1, c.type, out);
    EXPECT_EQ(ok, c.ok) << c.text << " type " << c.type;
    // Leaving the round here also keeps the bad type codes 11 and -1 from indexing
    // gDigitalTypeSize below.
    if (!ok) {
      EXPECT_EQ(out[0], 0xAB) << c.text << ": output left alone";
      continue;
    }
    int64_t value = 0;
    // Read back at the kind's own width, since the bytes after it still hold the marker; the
    // default covers DIGITAL_INT and DIGITAL_LONG.
    switch (c.type) {
      case DIGITAL_CHAR: value = *reinterpret_cast<int8_t*>(out); break;
      case DIGITAL_BYTE: value = *reinterpret_cast<uint8_t*>(out); break;
      case DIGITAL_SHORT: value = *reinterpret_cast<int16_t*>(out); break;
      case DIGITAL_WORD: value = *reinterpret_cast<uint16_t*>(out); break;
      case DIGITAL_DWORD: value = *reinterpret_cast<uint32_t*>(out); break;
      case DIGITAL_INT64: std::memcpy(&value, out, 8); break;
      default: value = *reinterpret_cast<int32_t*>(out); break;
    }
    EXPECT_EQ(value, c.value) << c.text;
    // An 8-byte kind fills the whole buffer, so there is no byte after it to look at.
    if (gDigitalTypeSize[c.type] < 8) {
      EXPECT_EQ(out[gDigitalTypeSize[c.type]], 0xAB) << c.text << ": nothing past the kind's size";
    }
  }
}

TEST(NumberText, RealsAndTheirLimits) {
  double d = 0;
  EXPECT_EQ(DigtalStringToValueA(" 2.5e1 ", -1, DIGITAL_DOUBLE, &d), 1);
  EXPECT_EQ(d, 25.0);
  EXPECT_EQ(DigtalStringToValueA("-0.125", -1, DIGITAL_DOUBLE, &d), 1);
  EXPECT_EQ(d, -0.125);
  // strtod reads "nan" without complaint, so the refusal comes from the parser's own check.
  EXPECT_EQ(DigtalStringToValueA("nan", -1, DIGITAL_DOUBLE, &d), 0);
  EXPECT_EQ(DigtalStringToValueA("1e999", -1, DIGITAL_DOUBLE, &d), 0);
  EXPECT_EQ(DigtalStringToValueA("1.5x", -1, DIGITAL_DOUBLE, &d), 0);
  float f = 0;
  // 1e39 is a valid double but lies above the largest float, about 3.4e38, so only the narrowing
  // step can refuse it.
  EXPECT_EQ(DigtalStringToValueA("1e39", -1, DIGITAL_FLOAT, &f), 0);
  EXPECT_EQ(DigtalStringToValueA("0.5", -1, DIGITAL_FLOAT, &f), 1);
  EXPECT_EQ(f, 0.5f);
  // A length stops the read inside a longer text.
  int i = 0;
  EXPECT_EQ(DigtalStringToValueA("12,34", 2, DIGITAL_INT, &i), 1);
  EXPECT_EQ(i, 12);
}

TEST(NumberText, ArraysCountEveryItemAndStoreWhatFits) {
  int values[3] = {-1, -1, -1};
  EXPECT_EQ(ParseDigitalArrayValueA("10,20", -1, ',', DIGITAL_INT, values, 3), 2);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[1], 20);
  // The slot past the last item keeps its start value.
  EXPECT_EQ(values[2], -1);
  // More items than room: all are counted, the first ones stored.
  int two[2] = {0, 0};
  EXPECT_EQ(ParseDigitalArrayValueA("1,2,3", -1, ',', DIGITAL_INT, two, 2), 3);
  EXPECT_EQ(two[1], 2);
  // A null out with no room counts only; the blanks around the items are trimmed.
  EXPECT_EQ(ParseDigitalArrayValueA(" 1, 2", -1, ',', DIGITAL_INT, nullptr, 0), 2);
  EXPECT_EQ(ParseDigitalArrayValueA("1,,2", -1, ',', DIGITAL_INT, nullptr, 0), -1);
  EXPECT_EQ(ParseDigitalArrayValueA("1,x", -1, ',', DIGITAL_INT, nullptr, 0), -1);
  EXPECT_EQ(ParseDigitalArrayValueA("", -1, ',', DIGITAL_INT, nullptr, 0), 0);
  EXPECT_EQ(ParseDigitalArrayValueA(nullptr, -1, ',', DIGITAL_INT, nullptr, 0), 0);
  double reals[2] = {};
  // Length 6 covers "1.5;-2" exactly. One character more would take in the second separator and
  // leave an empty item, which gives -1.
  EXPECT_EQ(ParseDigitalArrayValueA("1.5;-2;ignored", 6, ';', DIGITAL_DOUBLE, reals, 2), 2);
  EXPECT_EQ(reals[0], 1.5);
  EXPECT_EQ(reals[1], -2.0);
  unsigned colours[2] = {};
  // 16776960 is 0xFFFF00 and 21724 is 0x54DC: decimal text, compared as hex.
  EXPECT_EQ(ParseDigitalArrayValueA("16776960,21724", -1, ',', DIGITAL_DWORD, colours, 2), 2);
  EXPECT_EQ(colours[0], 0xFFFF00u);
  EXPECT_EQ(colours[1], 0x54DCu);
}

// Nine digits lose the first one, as 32 bits hold eight. With length 2, "ABCD" stops at 0xAB.
TEST(NumberText, HexTextReadsUpToTheFirstNonDigit) {
  const struct {
    const wchar_t* text;
    int length;
    uint32_t value;
  } cases[] = {
      {L"1A", -1, 0x1A},        {L"0x40", -1, 0x40},          {L" ff", -1, 0xFF},
      {L"12zz", -1, 0x12},      {L"zz", -1, 0},               {L"", -1, 0},
      {L"123456789", -1, 0x23456789}, {L"ABCD", 2, 0xAB},     {L"0X", -1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HexStringToUint32W(c.text, c.length), c.value) << WideToUtf8(c.text);
  EXPECT_EQ(HexStringToUint32W(nullptr, -1), 0u);
  for (wchar_t c : std::wstring(L"09afAF")) EXPECT_TRUE(IsHexCharW(c)) << static_cast<char>(c);
  // These include the direct neighbours of the accepted ranges: '/' and ':' around the digits, '@'
  // and 'G' around the capitals, '`' and 'g' around the small letters.
  for (wchar_t c : std::wstring(L"gG/:@`. \x3002")) EXPECT_FALSE(IsHexCharW(c)) << static_cast<int>(c);
}

// 1.999 at 2 decimals rounds to 2.00 and so needs none. The counts -3 and 40 are clamped to 0 and
// 17, and at 17 decimals 1e-20 still prints as zeros only.
TEST(NumberText, DisplayFormatKeepsOnlyTheDecimalsThatShow) {
  const struct {
    double value;
    int decimals;
    const wchar_t* format;
  } cases[] = {
      {0.0, 10, L"%.0f"},    {2.0, 10, L"%.0f"},     {1.5, 10, L"%.1f"},   {-0.125, 10, L"%.3f"},
      {0.1, 10, L"%.1f"},    {1.0 / 3, 4, L"%.4f"},  {1.23456, 2, L"%.2f"}, {1.999, 2, L"%.0f"},
      {12.5, 0, L"%.0f"},    {0.5, -3, L"%.0f"},     {1e-20, 40, L"%.0f"},
  };
  for (const auto& c : cases) {
    CBaseStringW format;
    EXPECT_STREQ(GetDoubleSuitableDisplayFormatW(c.value, c.decimals, &format), c.format) << c.value;
    // The result must be in the caller's object too, not just behind the returned pointer.
    EXPECT_STREQ(format.GetString(), c.format);
  }
  EXPECT_EQ(GetDoubleSuitableDisplayFormatW(1.5, 10, nullptr), nullptr);
}

}  // namespace
