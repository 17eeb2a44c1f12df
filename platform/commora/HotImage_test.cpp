/*
 * Checks the colour ramp's ends and rounding, the mapping of values to entries inside and outside
 * the scale, the byte order of pixels, and that calls without data write nothing.
 */
#include "commora/HotImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Cyan (COLORREF 0xFFFF00) to orange (0x0080FF), the energy grid's ramp.
constexpr uint32_t kCyan = 0xFFFF00;
// Red is the low byte: R 255, G 128, B 0.
constexpr uint32_t kOrange = 0x0080FF;

TEST(HotImage, TheRampRunsStraightFromTheFirstColourToTheSecond) {
  uint32_t table[HOT_IMAGE_COLORS];
  InitHotImageColorTable2(kCyan, kOrange, table);
  EXPECT_EQ(table[0], 0xFF00FFFFu) << "R 0, G 255, B 255";
  EXPECT_EQ(table[255], 0xFFFF8000u) << "R 255, G 128, B 0";
  // Each channel a straight line, rounded.
  EXPECT_EQ(table[51], 0xFF33E6CCu) << "R 51, G 255 - 25.4, B 255 - 51";
  // Red may only rise and blue only fall along this ramp; equal neighbours are allowed.
  for (int i = 1; i < HOT_IMAGE_COLORS; ++i) {
    EXPECT_GE((table[i] >> 16) & 0xFF, (table[i - 1] >> 16) & 0xFF) << i;
    EXPECT_LE(table[i] & 0xFF, table[i - 1] & 0xFF) << i;
  }
  InitHotImageColorTable2(kCyan, kOrange, nullptr);  // nothing happens
}

TEST(HotImage, ValuesMapLinearlyOntoTheRampAndClampOutside) {
  // With the entry number as the blue channel, the first byte of a pixel names the entry that was
  // chosen.
  uint32_t table[HOT_IMAGE_COLORS];
  for (int i = 0; i < HOT_IMAGE_COLORS; ++i)
    table[i] = 0xFF000000u | static_cast<uint32_t>(i);  // blue channel = entry
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 15 in 10..20 gives 127.5, which lround takes away from zero to 128. In the reversed scale 18
  // gives -2 / -10 * 255 = 51. With lo equal to hi even 100 stays at entry 0.
  struct Case {
    double value, lo, hi;
    int entry;
  } cases[] = {
      {10, 10, 20, 0},   {20, 10, 20, 255}, {15, 10, 20, 128}, {5, 10, 20, 0},     {25, 10, 20, 255},
      {nan, 10, 20, 0},  {inf, 10, 20, 255}, {-inf, 10, 20, 0}, {7, 7, 7, 0},      {100, 7, 7, 0},
      {18, 20, 10, 51},  // a reversed scale runs the other way
  };
  for (const Case& c : cases) {
    uint8_t pixel[4] = {};
    ASSERT_EQ(ImageDataToHotImage(&c.value, 1, c.lo, c.hi, table, pixel, 0), 1);
    EXPECT_EQ(pixel[0], c.entry) << c.value << " in " << c.lo << ".." << c.hi;
  }
}

TEST(HotImage, PixelsAreBlueGreenRedAlphaBytes) {
  uint32_t table[HOT_IMAGE_COLORS];
  InitHotImageColorTable2(kCyan, kOrange, table);
  const double values[] = {0, 1};
  // The filler 0xEE occurs in neither expected pixel, so a byte left unwritten shows up.
  std::vector<uint8_t> pixels(8, 0xEE);
  ASSERT_EQ(ImageDataToHotImage(values, 2, 0, 1, table, pixels.data(), 0), 2);
  // Value 0 takes entry 0, 0xFF00FFFF, stored lowest byte first as FF FF 00 FF; value 1 takes
  // entry 255, 0xFFFF8000, stored as 00 80 FF FF.
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0xFF}));
}

TEST(HotImage, NothingIsWrittenWithoutData) {
  uint32_t table[HOT_IMAGE_COLORS] = {};
  double value = 1;
  uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_EQ(ImageDataToHotImage(&value, 0, 0, 1, table, pixel, 0), 0);
  EXPECT_EQ(ImageDataToHotImage(&value, -3, 0, 1, table, pixel, 0), 0);
  EXPECT_EQ(ImageDataToHotImage(nullptr, 1, 0, 1, table, pixel, 0), 0);
  EXPECT_EQ(ImageDataToHotImage(&value, 1, 0, 1, nullptr, pixel, 0), 0);
  EXPECT_EQ(ImageDataToHotImage(&value, 1, 0, 1, table, nullptr, 0), 0);
  // Still the starting value, so none of the refused calls touched the first byte.
  EXPECT_EQ(pixel[0], 1);
}

}  // namespace
