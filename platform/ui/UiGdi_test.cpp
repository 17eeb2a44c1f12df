#include "ui/UiGdi.h"
#include "ui/UiGdiplus.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>

namespace {

// The memory's first row shows at the top of a top-down bitmap and at the
// bottom of a bottom-up one, in every depth.
TEST(UiGdi, BitmapRowsRunTopDownForAPositiveHeightAndBottomUpForANegativeOne) {
  const struct {
    int bits;
    int rowBytes;  // of a 3-pixel row, padded to 4
  } depths[] = {{32, 12}, {24, 12}, {16, 8}, {8, 4}};
  for (const auto& d : depths) {
    for (int sign : {1, -1}) {
      void* bits = nullptr;
      HBITMAP bitmap = CreateHBitmap(&bits, 3, 2 * sign, d.bits);
      ASSERT_NE(bitmap, nullptr) << d.bits;
      ASSERT_EQ(bits, bitmap->memory.constBits());
      EXPECT_EQ(bitmap->memory.bytesPerLine(), d.rowBytes) << d.bits;
      auto* bytes = static_cast<unsigned char*>(bits);
      for (int i = 0; i < 2 * d.rowBytes; ++i)
        ASSERT_EQ(bytes[i], 0) << "zeroed";
      std::memset(bytes, 0xFF, static_cast<size_t>(d.rowBytes));  // the first row in memory: white
      QImage picture = UiHBitmapImage(bitmap);
      ASSERT_EQ(picture.size(), QSize(3, 2));
      int whiteRow = sign > 0 ? 0 : 1;
      EXPECT_EQ(QColor(picture.pixel(1, whiteRow)).rgb(), qRgb(255, 255, 255)) << d.bits << " " << sign;
      EXPECT_EQ(QColor(picture.pixel(1, 1 - whiteRow)).rgb(), qRgb(0, 0, 0)) << d.bits << " " << sign;
      EXPECT_TRUE(DeleteObject(bitmap));
    }
  }
  void* bits = &bits;
  EXPECT_EQ(CreateHBitmap(&bits, 3, 2, 12), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(CreateHBitmap(nullptr, 0, 2, 32), nullptr);
  EXPECT_EQ(CreateHBitmap(nullptr, 3, 0, 32), nullptr);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_TRUE(UiHBitmapImage(nullptr).isNull());
}

TEST(UiGdi, DrawingOnABitmapShowsTheRightWayUpInEitherRowOrder) {
  for (int sign : {1, -1}) {
    HBITMAP bitmap = CreateHBitmap(nullptr, 4, 3 * sign, 32);
    {
      Gdiplus::Graphics g(bitmap);
      Gdiplus::SolidBrush red{Gdiplus::Color(255, 0, 0)};
      ASSERT_EQ(g.FillRectangle(&red, Gdiplus::RectF(0, 0, 4, 1)), Gdiplus::Ok);  // the top row
    }
    QImage picture = UiHBitmapImage(bitmap);
    EXPECT_EQ(picture.pixel(2, 0), 0xFFFF0000u) << sign;
    EXPECT_EQ(picture.pixel(2, 2), 0u) << sign;
    // In memory the top row comes last when the rows run bottom-up.
    EXPECT_EQ(bitmap->memory.pixel(2, sign > 0 ? 0 : 2), 0xFFFF0000u) << sign;
    DeleteObject(bitmap);
  }
}

TEST(UiGdi, RunsBecomeTheRegionOfExactlyTheirPixelsAcrossBatches) {
  // Every third pixel of 3 rows of 4000: 4002 runs, three batches.
  QImage image(4000, 3, QImage::Format_ARGB32);
  image.fill(0);
  QRegion expected;
  for (int y = 0; y < 3; ++y)
    for (int x = y; x < 4000; x += 3) {
      image.setPixel(x, y, 0xFF000000);
      expected += QRect(x, y, 1, 1);
    }
  QRegion region = UiRegionFromPixels(image, [](QRgb p) { return qAlpha(p) == 255; });
  EXPECT_EQ(region, expected);
  EXPECT_EQ(region.rectCount(), expected.rectCount());

  HRGN handle = UiCreateRegion(region);
  EXPECT_EQ(UiRegionOf(handle), expected);
  EXPECT_TRUE(DeleteObject(handle));
  EXPECT_TRUE(UiRegionOf(nullptr).isEmpty());
}

}  // namespace
