/*
 * Checks GDI+ style classes that draw through Qt: pixel formats, colours, bitmaps, painters, fonts
 * and string formats. The drawing tests make a Graphics over a Bitmap, a caller's buffer or a
 * caller's painter, let it end with an inner block where results matter, and then read the pixels
 * through Image(). Failures are expected both as returned codes and through GetLastStatus. Text
 * results are compared with what QFontMetricsF and QPainter give for the same font, so they don't
 * hang on fixed glyph sizes.
 */
#include "ui/UiGdiplus.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>

#include <vector>

using namespace Gdiplus;

namespace {

TEST(UiGdiplus, PixelFormatsCarryTheirBitsAndKeepTheByteOrderReadersExpect) {
  const struct {
    PixelFormat code;
    int bits;
    QImage::Format format;
  } cases[] = {
      {PixelFormat8bppIndexed, 8, QImage::Format_Indexed8},
      {PixelFormat16bppRGB555, 16, QImage::Format_RGB555},
      {PixelFormat16bppRGB565, 16, QImage::Format_RGB16},
      {PixelFormat24bppRGB, 24, QImage::Format_BGR888},
      {PixelFormat32bppRGB, 32, QImage::Format_RGB32},
      {PixelFormat32bppARGB, 32, QImage::Format_ARGB32},
      {PixelFormat32bppPARGB, 32, QImage::Format_ARGB32_Premultiplied},
  };
  // Each row is checked in both directions, so the two mapping functions have to be inverses of
  // each other over this table.
  for (const auto& c : cases) {
    EXPECT_EQ(GetPixelFormatSize(c.code), c.bits);
    EXPECT_EQ(UiImageFormatOf(c.code), c.format);
    EXPECT_EQ(UiPixelFormatOf(c.format), c.code);
    Bitmap bitmap(3, 2, c.code);
    EXPECT_EQ(bitmap.GetLastStatus(), Ok);
    EXPECT_EQ(bitmap.GetPixelFormat(), c.code);
  }
  // 24 bpp is B, G, R in memory; 32 bpp ARGB B, G, R, A.
  Bitmap rgb(1, 1, PixelFormat24bppRGB);
  rgb.Image().setPixel(0, 0, qRgb(0x11, 0x22, 0x33));
  // Only three bytes are compared, because QImage pads each row to a multiple of four.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rgb.Image().constBits()), 3), QByteArray("\x33\x22\x11"));
  Bitmap argb(1, 1, PixelFormat32bppARGB);
  argb.Image().setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0x44));
  // The pixel is the 32-bit value 0x44112233, so these bytes come out in this order on a
  // little-endian machine only.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(argb.Image().constBits()), 4), QByteArray("\x33\x22\x11\x44"));

  Bitmap unknown(3, 2, 0x1234);
  EXPECT_EQ(unknown.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(unknown.GetLastStatus(), Ok) << "read once, then cleared";
  Bitmap empty(0, 2);
  EXPECT_EQ(empty.GetLastStatus(), InvalidParameter);
}

TEST(UiGdiplus, ColoursConvertToAndFromColorRef) {
  Color colour;
  // A COLORREF has no alpha: the colour becomes opaque (0xFF on top), red moves from the low byte
  // to bits 16 to 23, and the way back drops the alpha again.
  colour.SetFromCOLORREF(0x00332211);  // blue 0x33, green 0x22, red 0x11
  EXPECT_EQ(colour.GetValue(), 0xFF112233u);
  EXPECT_EQ(colour.ToCOLORREF(), 0x00332211u);
  EXPECT_EQ(Color(0x80, 1, 2, 3).GetValue(), 0x80010203u);
  EXPECT_EQ(Color(1, 2, 3).GetA(), 255);
}

TEST(UiGdiplus, ABitmapOverCallerMemoryIsDrawnInPlace) {
  std::vector<uint32_t> pixels(4 * 2, 0);
  // The stride of 16 is 4 pixels of 4 bytes. The vector is declared before the bitmap and so
  // outlives it, which the bitmap needs because it draws straight into that memory.
  Bitmap bitmap(4, 2, 16, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  {
    Graphics g(&bitmap);
    SolidBrush green{Color(0, 255, 0)};
    EXPECT_EQ(g.FillRectangle(&green, RectF(1, 0, 2, 2)), Ok);
  }
  // The rectangle from x = 1, 2 wide, covers columns 1 and 2 of both rows; columns 0 and 3 must
  // stay untouched, so no edge may bleed.
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0, 0xFF00FF00, 0xFF00FF00, 0, 0, 0xFF00FF00, 0xFF00FF00, 0}));

  // One broken argument each: no memory, no width, a stride one byte short of the 16 that a row
  // needs, and a negative stride.
  const struct {
    BYTE* bits;
    int width, stride;
  } bad[] = {{nullptr, 4, 16},
             {reinterpret_cast<BYTE*>(pixels.data()), 0, 16},
             {reinterpret_cast<BYTE*>(pixels.data()), 4, 15},
             {reinterpret_cast<BYTE*>(pixels.data()), 4, -16}};
  for (const auto& b : bad) {
    Bitmap refused(b.width, 2, b.stride, PixelFormat32bppARGB, b.bits);
    EXPECT_EQ(refused.GetLastStatus(), InvalidParameter) << b.width << " " << b.stride;
  }
}

TEST(UiGdiplus, IndexedBitmapsCannotBeDrawnOn) {
  Bitmap indexed(4, 4, PixelFormat8bppIndexed);
  Graphics g(&indexed);
  // Qt cannot paint on an Indexed8 image, so there is no painter, and callers must check for null
  // before using it directly.
  EXPECT_EQ(g.GetPainter(), nullptr);
  EXPECT_EQ(g.GetLastStatus(), WrongState);
  SolidBrush brush{Color(255, 0, 0)};
  EXPECT_EQ(g.FillRectangle(&brush, RectF(0, 0, 4, 4)), WrongState);
  EXPECT_EQ(g.GetLastStatus(), WrongState);
  EXPECT_EQ(indexed.Image().pixelIndex(0, 0), 0);
}

TEST(UiGdiplus, AStretchedPictureKeepsItsEdgesAndAPartOutsideDrawsOnlyWhatIsInside) {
  QImage two(2, 1, QImage::Format_ARGB32);
  two.setPixel(0, 0, 0xFFFF0000);
  two.setPixel(1, 0, 0xFF0000FF);
  Bitmap target(100, 10);
  {
    Graphics g(&target);
    EXPECT_EQ(g.DrawImage(two, QRectF(0, 0, 100, 10), QRectF(0, 0, 2, 1)), Ok);
  }
  // Each source pixel becomes 50 wide, with centres near x = 25 and 75. The samples lie outside
  // those centres, where no blending of red and blue is due, so the test says nothing about the
  // middle.
  EXPECT_EQ(target.Image().pixel(0, 0), 0xFFFF0000u) << "no fading at the border";
  EXPECT_EQ(target.Image().pixel(99, 9), 0xFF0000FFu);
  EXPECT_EQ(target.Image().pixel(10, 5), 0xFFFF0000u);
  EXPECT_EQ(target.Image().pixel(90, 5), 0xFF0000FFu);

  // A source rectangle twice the picture's width: the picture fills the
  // left half of the destination only.
  Bitmap half(100, 10);
  {
    Graphics g(&half);
    g.DrawImage(two, QRectF(0, 0, 100, 10), QRectF(0, 0, 4, 1));
  }
  // Four source units over 100 pixels make 25 each: red fills 0 to 24, blue 25 to 49, and from 50
  // on the bitmap keeps its transparent start.
  EXPECT_EQ(half.Image().pixel(10, 5), 0xFFFF0000u);
  EXPECT_EQ(half.Image().pixel(40, 5), 0xFF0000FFu);
  EXPECT_EQ(qAlpha(half.Image().pixel(60, 5)), 0);
}

TEST(UiGdiplus, AGraphicsOnTheCallersPainterLeavesItsStateAsItWas) {
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(0);
  QPainter painter(&image);
  painter.setPen(QColor(1, 2, 3));
  painter.setOpacity(0.5);
  {
    Graphics g(&painter);
    ASSERT_EQ(g.GetPainter(), &painter);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // This change bypasses Graphics, so restoring only what its own setters touched would not be
    // enough; the pen must come back too.
    g.GetPainter()->setPen(Qt::red);
  }
  EXPECT_EQ(painter.pen().color(), QColor(1, 2, 3));
  EXPECT_DOUBLE_EQ(painter.opacity(), 0.5);
  EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST(UiGdiplus, TextIsMeasuredWithTheFontItIsDrawnWith) {
  Font font(L"DejaVu Sans", 12, FontStyleBold);
  ASSERT_EQ(font.GetLastStatus(), Ok);
  EXPECT_TRUE(font.QtFont().bold());
  Bitmap bitmap(200, 60);
  RectF box;
  {
    Graphics g(&bitmap);
    // The empty layout rectangle sets no limit, so the box is as wide as the longer line and as
    // high as both.
    ASSERT_EQ(g.MeasureString("Wide\nLines", &font, RectF(), nullptr, &box), Ok);
    EXPECT_EQ(g.MeasureString("x", &font, RectF(), nullptr, nullptr), InvalidParameter);
    // Drawn in a box of that size, it stays inside the box.
    SolidBrush black{Color(0, 0, 0)};
    ASSERT_EQ(g.DrawString("Wide\nLines", &font, RectF(10, 5, box.Width, box.Height), nullptr, &black), Ok);
  }
  // The metrics are made for the bitmap's image, since font sizes in points depend on the
  // resolution of the device.
  QFontMetricsF metrics(font.QtFont(), &bitmap.Image());
  // The huge rectangle keeps the layout from being limited. The expected width is narrowed to REAL
  // first, as the measured one was.
  EXPECT_DOUBLE_EQ(box.Width,
                   static_cast<REAL>(metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, "Wide\nLines").width()));
  // More than one and a half line heights proves that the line break was counted.
  EXPECT_GT(box.Height, static_cast<REAL>(1.5 * metrics.height()));
  // Grows to the bounding rectangle of all pixels that are not fully transparent, which works
  // because the bitmap starts out clear.
  QRect ink;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (qAlpha(bitmap.Image().pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  // One extra pixel on the right and at the bottom leaves room for a box that ends at a fraction
  // of a pixel.
  EXPECT_TRUE(QRectF(10, 5, box.Width + 1, box.Height + 1).contains(ink)) << ink.x() << "," << ink.y();

  EXPECT_EQ(Font(L"DejaVu Sans", 0).GetLastStatus(), InvalidParameter);
}

TEST(UiGdiplus, StringFormatsAlignAndWrapText) {
  StringFormat format;
  // A new format wraps. Once NoWrap is set, the word wrap bit must be missing from the flags
  // below.
  EXPECT_EQ(format.QtTextFlags(), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
  format.SetAlignment(StringAlignmentFar);
  format.SetLineAlignment(StringAlignmentCenter);
  format.SetFormatFlags(StringFormatFlagsNoWrap);
  EXPECT_EQ(format.QtTextFlags(), int(Qt::AlignRight | Qt::AlignVCenter));
  // A value outside the enumeration is refused and leaves the earlier alignment in force.
  EXPECT_EQ(format.SetAlignment(static_cast<StringAlignment>(7)), InvalidParameter);
  EXPECT_EQ(format.GetAlignment(), StringAlignmentFar);
  EXPECT_EQ(format.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(format.GetLastStatus(), Ok);
}

// An unwrapped line cut with an ellipsis is drawn and measured as the
// elided text; without NoWrap, or without an ellipsis kind, the text stays.
TEST(UiGdiplus, EllipsisTrimmingCutsUnwrappedLinesToTheLayoutWidth) {
  Font font(L"DejaVu Sans", 10);
  // The second line fits, so it shows that lines are cut one by one and not as a single text.
  const QString text = "A line far too long for its box\nshort";
  const struct {
    int flags;
    StringTrimming trimming;
    Qt::TextElideMode elide;  // ElideNone: drawn as it is
  } cases[] = {
      {StringFormatFlagsNoWrap, StringTrimmingEllipsisCharacter, Qt::ElideRight},
      {StringFormatFlagsNoWrap, StringTrimmingEllipsisPath, Qt::ElideMiddle},
      {StringFormatFlagsNoWrap, StringTrimmingCharacter, Qt::ElideNone},
      {0, StringTrimmingEllipsisCharacter, Qt::ElideNone},
  };
  // Each case is drawn twice, through Graphics and by a plain QPainter with the text already
  // elided by hand, and the two images must match pixel for pixel.
  for (const auto& c : cases) {
    StringFormat format(c.flags);
    ASSERT_EQ(format.SetTrimming(c.trimming), Ok);
    EXPECT_EQ(format.GetTrimming(), c.trimming);
    Bitmap drawn(120, 50), expected(120, 50);
    drawn.Image().fill(Qt::white);
    expected.Image().fill(Qt::white);
    SolidBrush black{Color(0, 0, 0)};
    RectF box;
    {
      Graphics g(&drawn);
      ASSERT_EQ(g.DrawString(text, &font, RectF(0, 0, 80, 50), &format, &black), Ok);
      ASSERT_EQ(g.MeasureString(text, &font, RectF(0, 0, 80, 0), &format, &box), Ok);
    }
    QFontMetricsF metrics(font.QtFont(), &expected.Image());
    QString shown = text;
    if (c.elide != Qt::ElideNone)
      shown = metrics.elidedText("A line far too long for its box", c.elide, 80) + "\n" + "short";
    {
      QPainter painter(&expected.Image());
      // These hints have to equal those Graphics uses for text, or the glyph edges would differ.
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::TextAntialiasing, true);
      painter.setFont(font.QtFont());
      painter.setPen(Qt::black);
      painter.drawText(QRectF(0, 0, 80, 50), format.QtTextFlags(), shown);
    }
    EXPECT_EQ(drawn.Image(), expected.Image()) << c.trimming << " " << c.flags;
    // Only elided text is sure to keep within 80; a long line that is neither wrapped nor elided
    // may measure wider.
    if (c.elide != Qt::ElideNone) {
      EXPECT_LE(box.Width, 80) << "measured as cut";
    }
  }
  StringFormat format;
  EXPECT_EQ(format.GetTrimming(), StringTrimmingCharacter);
  EXPECT_EQ(format.SetTrimming(static_cast<StringTrimming>(9)), InvalidParameter);
  EXPECT_EQ(format.GetTrimming(), StringTrimmingCharacter);
}

}  // namespace
