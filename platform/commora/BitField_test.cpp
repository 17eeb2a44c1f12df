/*
 * Checks the bit numbering, the bounds check and the width test of the bit field functions. Fields
 * are written into small buffers and compared byte by byte, so a stray write to a neighbouring bit
 * shows up, and are then read back through the getter.
 */
#include "commora/BitField.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BitField, FieldsLandInLittleEndianWordsAndKeepTheirNeighbours) {
  struct Case {
    int start, count;
    uint64_t value;
    uint8_t expect[8];
  };
  const Case cases[] = {
      {0, 8, 0xA5, {0xA5, 0, 0, 0, 0, 0, 0, 0}},
      {4, 8, 0xFF, {0xF0, 0x0F, 0, 0, 0, 0, 0, 0}},
      {31, 1, 1, {0, 0, 0, 0x80, 0, 0, 0, 0}},
      {32, 28, 0x0FFFFFFF, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F}},
      {0, 64, 0x0807060504030201ull, {1, 2, 3, 4, 5, 6, 7, 8}},
      // Only the low bits of a wider value are written.
      {60, 2, 0xFF, {0, 0, 0, 0, 0, 0, 0, 0x30}},
  };
  for (const Case& c : cases) {
    uint8_t buf[8] = {};
    ASSERT_EQ(SetBufferValueByBit(buf, 8, c.start, c.count, c.value), 1) << c.start;
    EXPECT_EQ(0, std::memcmp(buf, c.expect, 8)) << "start " << c.start;
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
    uint64_t mask = c.count == 64 ? ~0ull : ((1ull << c.count) - 1);
    EXPECT_EQ(GetBufferValueByBit(buf, 8, c.start, c.count), c.value & mask) << c.start;
  }

  // Zeros must clear as well as ones set. Bits 5 to 14 are cleared: byte 0 keeps its low five bits
  // (0x1F) and byte 1 only its top bit (0x80).
  uint8_t full[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(SetBufferValueByBit(full, 4, 5, 10, 0), 1);
  const uint8_t expect[4] = {0x1F, 0x80, 0xFF, 0xFF};
  EXPECT_EQ(0, std::memcmp(full, expect, 4));
}

TEST(BitField, FieldsOutsideTheBufferAreRefusedAndWriteNothing) {
  struct Case {
    int start, count;
  };
  // The buffer has 32 bits: {30, 3} runs one bit over, {32, 1} starts just past the end, and {0,
  // 33} has a legal width but does not fit.
  const Case bad[] = {{-1, 4}, {0, 0}, {0, 65}, {30, 3}, {32, 1}, {0, 33}};
  for (const Case& c : bad) {
    uint8_t buf[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(SetBufferValueByBit(buf, 4, c.start, c.count, ~0ull), 0) << c.start << "+" << c.count;
    const uint8_t same[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(0, std::memcmp(buf, same, 4));
    EXPECT_EQ(GetBufferValueByBit(buf, 4, c.start, c.count), 0u);
  }
  EXPECT_EQ(SetBufferValueByBit(nullptr, 4, 0, 1, 1), 0);
  EXPECT_EQ(GetBufferValueByBit(nullptr, 4, 0, 1), 0u);
}

TEST(BitField, WidthCheck) {
  EXPECT_EQ(IsValueInBitField(31, 5), 1);
  EXPECT_EQ(IsValueInBitField(32, 5), 0);
  EXPECT_EQ(IsValueInBitField(63, 6), 1);
  EXPECT_EQ(IsValueInBitField(64, 6), 0);
  EXPECT_EQ(IsValueInBitField(~0ull, 64), 1);
  EXPECT_EQ(IsValueInBitField(0, 0), 0);
}

}  // namespace
