/*
 * Checks a bitmap, drawing and file layer whose calls carry GDI+ names, comparing its results with
 * Qt images pixel by pixel. Bitmaps come back as raw pointers that the caller must free, so the
 * tests hold them in BitmapPtr; region and HBITMAP handles are released with DeleteObject instead.
 * Small helpers paint known colours, and the expected values are worked out from the same
 * formulas. One fixture makes a temporary folder the working folder for the file tests, the other
 * supplies a white canvas for the drawing tests. Failure shows as null, 0 or a status kept on the
 * bitmap, which is cleared by reading it.
 */
#include "dialvex/controls/GdiplusDraw.h"
// The interface's early declarations of the enums agree with the drawing types.
#include "dialvex/controls/DialvexInterface.h"

#include "commora/FileOps.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstring>
#include <memory>
#include <vector>

using namespace Gdiplus;

namespace {

// Lets unique_ptr free a bitmap through the library's own call rather than plain delete.
// unique_ptr doesn't run its deleter on null, so a failed creation needs no special case.
struct BitmapDeleter {
  void operator()(Bitmap* bitmap) const { Gdiplus_DeleteBitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<Bitmap, BitmapDeleter>;

// A 32-bit ARGB bitmap whose pixel (x, y) is colour(x, y).
template <class F>
BitmapPtr MakeBitmap(int width, int height, F colour) {
  // The pointer is used below without a check, so width and height must be positive: creation
  // gives null for a zero side.
  BitmapPtr bitmap(Gdiplus_CreateBitmap(width, height, PixelFormat32bppARGB));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap->Image().setPixel(x, y, colour(x, y));
  return bitmap;
}

// Distinct opaque colours per pixel.
QRgb Pattern(int x, int y) { return qRgb(x * 7 % 256, y * 11 % 256, (x + y) % 256); }

// Goes through QImage::pixel, which returns plain ARGB with colour not multiplied by alpha. On an
// indexed picture it looks the index up in the colour table, so tests that want the raw index call
// pixelIndex instead.
QRgb Pixel(const Bitmap* bitmap, int x, int y) { return bitmap->Image().pixel(x, y); }

// A null bitmap gives the invalid QSize(), which equals no real size. A failed call therefore
// shows up as a failed comparison, not as a crash.
QSize SizeOf(const Bitmap* bitmap) { return bitmap ? QSize(bitmap->GetWidth(), bitmap->GetHeight()) : QSize(); }

// Runs fn in a fresh temporary folder as the working folder.
class GdiplusFiles : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // Must be read before the folder changes, because TearDown goes back to it.
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
  }
  // Runs before the members are destroyed, so the process has already left the temporary folder
  // when m_dir deletes it.
  void TearDown() override { QDir::setCurrent(m_previous); }
  std::wstring Path(const char* name) const { return (m_dir.path() + "/" + name).toStdWString(); }
  // A file that can't be opened reads as empty, so a comparison with an expected signature fails
  // without a separate check for existence.
  QByteArray Read(const std::wstring& path) const {
    QFile file(QString::fromStdWString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Owns the folder and deletes it with its contents when the fixture is destroyed, including
  // files the library writes under relative names.
  QTemporaryDir m_dir;
  QString m_previous;
};

TEST(GdiplusDraw, StartUpAndStatusConventions) {
  tagGDIPLUS_CONTEXT* context = Gdiplus_Init();
  ASSERT_NE(context, nullptr);
  EXPECT_NE(context->token, 0u);
  // Each context obtained from Gdiplus_Init is handed back once; the next line shows that null is
  // accepted as well.
  Gdiplus_DeInit(context);
  Gdiplus_DeInit(nullptr);

  EXPECT_EQ(Gdiplus_BitmapOK(nullptr), 0);
  EXPECT_EQ(Gdiplus_BitmapLastError(nullptr), GenericError);
  Gdiplus_DeleteBitmap(nullptr);

  // A failed call on a bitmap is reported once, then the status is clear.
  BitmapPtr bitmap(Gdiplus_CreateColorBmp(4, 4, 0xFF102030));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(Gdiplus_BitmapOK(bitmap.get()), 1);
  BYTE out[64];
  // Lies wholly beyond the 4 x 4 bitmap, so clipping leaves nothing to copy and the call must
  // fail.
  RECT outside{10, 10, 20, 20};
  EXPECT_EQ(Gdiplus_GetBitmapBuffer(bitmap.get(), &outside, PixelFormat32bppARGB, out, 16), 0);
  // The order matters: this first query reports the failure and clears it, so the same query on
  // the next line gives 1.
  EXPECT_EQ(Gdiplus_BitmapOK(bitmap.get()), 0);
  EXPECT_EQ(Gdiplus_BitmapOK(bitmap.get()), 1);
  // 0x1234 is used throughout as a pixel format the library doesn't know. Here the refusal is read
  // through Gdiplus_BitmapLastError, which returns the reason once and then Ok.
  EXPECT_EQ(Gdiplus_GetBitmapBuffer(bitmap.get(), nullptr, 0x1234, out, 16), 0);
  EXPECT_EQ(Gdiplus_BitmapLastError(bitmap.get()), InvalidParameter);
  EXPECT_EQ(Gdiplus_BitmapLastError(bitmap.get()), Ok);

  EXPECT_EQ(Gdiplus_GetStringFormat(1025), 1);
  EXPECT_EQ(Gdiplus_GetStringFormat(1037), 1);
  // 0x30000 | 1037 is 0x3040D; keeping the low 16 bits gives 0x040D, which is 1037 again, hence
  // the same answer as the line before.
  EXPECT_EQ(Gdiplus_GetStringFormat(0x30000 | 1037), 1) << "only the low 16 bits count";
  EXPECT_EQ(Gdiplus_GetStringFormat(1033), 0);
  EXPECT_EQ(Gdiplus_GetStringFormat(2052), 0);
}

TEST(GdiplusDraw, NewBitmapsAndCopies) {
  EXPECT_EQ(Gdiplus_CreateBitmap(0, 5, PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(Gdiplus_CreateBitmap(5, 5, 0x1234), nullptr);
  BitmapPtr rgb(Gdiplus_CreateBitmap(5, 4, PixelFormat24bppRGB));
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->GetPixelFormat(), PixelFormat24bppRGB);

  BitmapPtr filled(Gdiplus_CreateColorBmp(3, 2, 0x80FF0000));
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->GetPixelFormat(), PixelFormat32bppARGB);
  // The colour comes back as given: red stays 0xFF beside alpha 0x80, not scaled down to 0x80.
  EXPECT_EQ(Pixel(filled.get(), 2, 1), 0x80FF0000u);

  // A copy keeps every pixel, alpha included, and is independent.
  BitmapPtr source = MakeBitmap(6, 3, [](int x, int y) { return qRgba(x * 40, y * 80, 7, x * 50); });
  BitmapPtr copy(Gdiplus_CopyBitmap(source.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Image(), source->Image());
  // Pixel (0, 0) starts as 0x00000007, clear but with blue 7. After the source is zeroed the copy
  // must still differ from 0, which fails if both share the same memory or if the colour under
  // alpha 0 was dropped.
  source->Image().setPixel(0, 0, 0);
  EXPECT_NE(Pixel(copy.get(), 0, 0), 0u);
  EXPECT_EQ(Gdiplus_CopyBitmap(nullptr), nullptr);

  // Into a format without alpha the picture blends onto black.
  BitmapPtr half(Gdiplus_CreateColorBmp(2, 2, 0x80FFFFFF));
  BitmapPtr opaque(Gdiplus_ModifyBitmapFormat(half.get(), PixelFormat24bppRGB));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->GetPixelFormat(), PixelFormat24bppRGB);
  // White at alpha 0x80 over black gives 255 * 128 / 255 = 128; the tolerance of 1 leaves room for
  // rounding.
  EXPECT_NEAR(qRed(Pixel(opaque.get(), 1, 1)), 128, 1);
  BitmapPtr back(Gdiplus_ModifyBitmapFormat(half.get(), PixelFormat32bppPARGB));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPixelFormat(), PixelFormat32bppPARGB);
  EXPECT_EQ(Gdiplus_ModifyBitmapFormat(half.get(), 0x1234), nullptr);
}

TEST(GdiplusDraw, ResizeTakesTheSizeOfItsMode) {
  BitmapPtr source(Gdiplus_CreateColorBmp(200, 100, 0xFF00FF00));
  const struct {
    int mode;
    QSize size;
  } cases[] = {{0, {100, 100}}, {1, {100, 50}}, {2, {200, 100}}, {3, {100, 50}}, {4, {200, 100}}};
  // The target is 100 x 100 for a 200 x 100 source. Mode 1 scales by the smaller factor,
  // min(100/200, 100/100) = 0.5, giving 100 x 50, while mode 2 keeps the source's own size. The
  // result may therefore be smaller or larger than the size asked for.
  for (const auto& c : cases) {
    BitmapPtr resized(Gdiplus_ResizeBitmap(source.get(), 100, 100, c.mode, 0xFFFF0000));
    ASSERT_TRUE(resized) << c.mode;
    EXPECT_EQ(SizeOf(resized.get()), c.size) << c.mode;
    // The source covers the result: no background shows.
    EXPECT_EQ(Pixel(resized.get(), 0, 0), 0xFF00FF00u) << c.mode;
    // The far corner is where a size rounded up or a scaler fading at the edge would let the red
    // background through.
    EXPECT_EQ(Pixel(resized.get(), c.size.width() - 1, c.size.height() - 1), 0xFF00FF00u) << c.mode;
  }
  // Modes run from 0 to 4. An unknown mode, a side of zero or less and a null source all give null
  // rather than an unscaled copy.
  EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), 100, 100, 5, 0), nullptr);
  EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), 0, 100, 1, 0), nullptr);
  EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), 100, -1, 1, 0), nullptr);
  EXPECT_EQ(Gdiplus_ResizeBitmap(nullptr, 100, 100, 1, 0), nullptr);
}

TEST(GdiplusDraw, DisposeByModeCropsTilesAndCentres) {
  // An opaque colour that differs from the colours the modes should show, so an unpainted pixel is
  // told apart from a picture pixel.
  const ARGB background = 0xFF123456;
  // Mode 0: the centred square of a 200 x 100 picture green in columns
  // 50-149, red elsewhere, is all green.
  BitmapPtr banded = MakeBitmap(200, 100, [](int x, int) { return x >= 50 && x < 150 ? 0xFF00FF00 : 0xFFFF0000; });
  // The largest square has side min(200, 100) = 100 and starts at column (200 - 100) / 2 = 50,
  // exactly the green band. A crop one column off would bring in red at an edge.
  BitmapPtr crop(Gdiplus_DisposeBitmapByMode(banded.get(), 100, 100, 0, background));
  ASSERT_TRUE(crop);
  ASSERT_EQ(SizeOf(crop.get()), QSize(100, 100));
  // Checks each pixel, because the first and last columns lie right beside red in the source, and
  // smoothing across the crop's border would tint only those.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(Pixel(crop.get(), x, y), 0xFF00FF00u) << x << "," << y;

  // Mode 2: tiles of the unscaled picture from the top-left, cut at the edge.
  BitmapPtr small = MakeBitmap(30, 20, Pattern);
  BitmapPtr tiles(Gdiplus_DisposeBitmapByMode(small.get(), 100, 50, 2, background));
  ASSERT_TRUE(tiles);
  ASSERT_EQ(SizeOf(tiles.get()), QSize(100, 50));
  // 95 = 3 * 30 + 5 and 45 = 2 * 20 + 5, so this pixel is (5, 5) of the fourth tile across in the
  // third row. The loop below applies the same remainder to the whole result.
  EXPECT_EQ(Pixel(tiles.get(), 95, 45), Pattern(5, 5));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(Pixel(tiles.get(), x, y), Pattern(x % 30, y % 20)) << x << "," << y;

  // Mode 3: unscaled in the middle of the background.
  BitmapPtr tiny = MakeBitmap(20, 10, Pattern);
  BitmapPtr centred(Gdiplus_DisposeBitmapByMode(tiny.get(), 40, 40, 3, background));
  ASSERT_TRUE(centred);
  // The picture starts at ((40 - 20) / 2, (40 - 10) / 2) = (10, 15), so its last pixel lands at
  // (29, 24).
  EXPECT_EQ(Pixel(centred.get(), 10, 15), Pattern(0, 0));
  EXPECT_EQ(Pixel(centred.get(), 29, 24), Pattern(19, 9));
  // One point just past each of the four sides, then the corner: together with the two checks
  // above they pin the picture's place to the pixel.
  for (QPoint p : {QPoint(9, 15), QPoint(10, 14), QPoint(30, 24), QPoint(29, 25), QPoint(0, 0)})
    EXPECT_EQ(Pixel(centred.get(), p.x(), p.y()), background) << p.x() << "," << p.y();
  // Larger than the target: cut evenly on both sides.
  BitmapPtr cut(Gdiplus_DisposeBitmapByMode(small.get(), 10, 10, 3, background));
  ASSERT_TRUE(cut);
  // The cut starts at ((30 - 10) / 2, (20 - 10) / 2) = (10, 5) of the source, so that pixel
  // becomes (0, 0).
  EXPECT_EQ(Pixel(cut.get(), 0, 0), Pattern(10, 5));

  // Mode 1 returns only the fitted picture, 100 x 50, and doesn't fill it up to the target as
  // modes 2 and 3 do. The temporary BitmapPtr lives until the end of the statement, so the bitmap
  // is measured before it is freed.
  EXPECT_EQ(SizeOf(BitmapPtr(Gdiplus_DisposeBitmapByMode(banded.get(), 100, 100, 1, 0)).get()), QSize(100, 50));
  // Mode 4 here stretches to exactly the target, ignoring proportions. The mode numbers don't mean
  // the same as in Gdiplus_ResizeBitmap, whose mode 4 gave 200 x 100 for a 100 x 100 target.
  EXPECT_EQ(SizeOf(BitmapPtr(Gdiplus_DisposeBitmapByMode(banded.get(), 30, 70, 4, 0)).get()), QSize(30, 70));
  EXPECT_EQ(Gdiplus_DisposeBitmapByMode(banded.get(), 100, 100, 5, 0), nullptr);
  EXPECT_EQ(Gdiplus_DisposeBitmapByMode(banded.get(), 0, 100, 0, 0), nullptr);
  EXPECT_EQ(Gdiplus_DisposeBitmapByMode(nullptr, 100, 100, 0, 0), nullptr);
}

TEST(GdiplusDraw, PartsAreScaledIntoTheRequestedSize) {
  BitmapPtr source = MakeBitmap(40, 20, [](int x, int y) { return x < 20 && y < 10 ? 0xFFFF0000 : 0xFF0000FF; });
  // The red top-left quarter, doubled.
  Size size(40, 20);
  BitmapPtr part(Gdiplus_GetBitmapFromBitmap(source.get(), 0, 0, 20, 10, &size));
  ASSERT_TRUE(part);
  EXPECT_EQ(SizeOf(part.get()), QSize(40, 20));
  // The last pixel touches blue in the source on two sides, at column 20 and row 10. A scaler that
  // samples beyond the part would mix some of it in.
  EXPECT_EQ(Pixel(part.get(), 39, 19), 0xFFFF0000u) << "nothing from outside the part bleeds in";
  // A RECT holds edges, not a width and height, and right and bottom are excluded: columns 20-39
  // and rows 10-19, so 20 x 10.
  RECT rect{20, 10, 40, 20};
  // With no size given, the part comes back at its own size, unscaled.
  BitmapPtr same(Gdiplus_GetBitmapFromBitmapByRect(source.get(), &rect, nullptr));
  ASSERT_TRUE(same);
  EXPECT_EQ(SizeOf(same.get()), QSize(20, 10));
  EXPECT_EQ(Pixel(same.get(), 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Gdiplus_GetBitmapFromBitmapByRect(source.get(), nullptr, nullptr), nullptr);

  BitmapPtr stretched(Gdiplus_StretchBitmap(source.get(), 7, 90));
  EXPECT_EQ(SizeOf(stretched.get()), QSize(7, 90));
  EXPECT_EQ(Gdiplus_StretchBitmap(source.get(), 7, 0), nullptr);
}

TEST(GdiplusDraw, GreyWeighsTheColoursAndKeepsAlpha) {
  const struct {
    QRgb in;
    int grey;
  } cases[] = {{qRgba(255, 0, 0, 255), 76},
               {qRgba(0, 255, 0, 200), 149},
               {qRgba(0, 0, 255, 10), 28},
               {qRgba(255, 255, 255, 255), 255}};
  // The expected greys equal weights of 77, 150 and 29 over 256, rounded down: 255 * 77 / 256 =
  // 76, 255 * 150 / 256 = 149 and 255 * 29 / 256 = 28. The weights add up to 256, so white stays
  // 255. The common factor 0.114 would give 29 for blue.
  for (const auto& c : cases) {
    BitmapPtr argb = MakeBitmap(2, 1, [&](int, int) { return c.in; });
    BitmapPtr grey(Gdiplus_Gray(argb.get()));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(Pixel(grey.get(), 1, 0), qRgba(c.grey, c.grey, c.grey, qAlpha(c.in))) << std::hex << c.in;

    // Alpha is forced to 0xFF first, because the conversion to 24 bits blends onto black and would
    // darken the translucent cases: blue at alpha 10 would arrive as about 10, not 255. The inner
    // temporary lives until the end of this declaration, long enough to be converted.
    BitmapPtr rgb(Gdiplus_ModifyBitmapFormat(BitmapPtr(Gdiplus_CreateColorBmp(2, 1, c.in | 0xFF000000)).get(),
                                             PixelFormat24bppRGB));
    BitmapPtr greyRgb(Gdiplus_Gray(rgb.get()));
    ASSERT_TRUE(greyRgb);
    EXPECT_EQ(greyRgb->GetPixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(Pixel(greyRgb.get(), 1, 0), qRgb(c.grey, c.grey, c.grey));
  }
  // Indexed pictures are copied; other formats stay as created.
  BitmapPtr indexed(Gdiplus_CreateBitmap(2, 2, PixelFormat8bppIndexed));
  // On an 8-bit indexed image setPixel takes a palette index, not a colour, so 200 is an index
  // here.
  indexed->Image().setPixel(1, 1, 200);
  BitmapPtr greyIndexed(Gdiplus_Gray(indexed.get()));
  ASSERT_TRUE(greyIndexed);
  EXPECT_EQ(greyIndexed->Image().pixelIndex(1, 1), 200);
  BitmapPtr rgb32(
      Gdiplus_ModifyBitmapFormat(BitmapPtr(Gdiplus_CreateColorBmp(2, 2, 0xFFFFFFFF)).get(), PixelFormat32bppRGB));
  BitmapPtr black(Gdiplus_Gray(rgb32.get()));
  ASSERT_TRUE(black);
  // White went in and black comes out: for this format the result keeps its initial black.
  // Building a QColor from the value drops its alpha, so only the three primaries are compared.
  EXPECT_EQ(QColor(Pixel(black.get(), 0, 0)).rgb(), qRgb(0, 0, 0));
  EXPECT_EQ(Gdiplus_Gray(nullptr), nullptr);
}

TEST(GdiplusDraw, BufferRowsArePaddedAndTheAreaIsClipped) {
  BitmapPtr red(Gdiplus_CreateColorBmp(3, 2, 0xFFFF0000));
  // 0xEE marks bytes the call must leave alone. The size is exactly two rows of the 20-byte
  // stride.
  std::vector<BYTE> out(40, 0xEE);
  ASSERT_EQ(Gdiplus_GetBitmapBuffer(red.get(), nullptr, PixelFormat24bppRGB, out.data(), 20), 1);
  // Three pixels of 3 bytes make 9, padded to 12 as rows end on a multiple of 4. Bytes run blue,
  // green, red, so red is 0, 0, 0xFF, and the padding is written as zeros.
  const BYTE row[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out.data(), row, 12), 0);
  // The second row starts at the caller's stride of 20, not at the packed 12, so bytes 12-19 are
  // the gap checked next.
  EXPECT_EQ(std::memcmp(out.data() + 20, row, 12), 0);
  EXPECT_EQ(out[12], 0xEE) << "12 bytes a row, no more";
  EXPECT_EQ(out[32], 0xEE);

  // Past the edge: only the part inside, 2 x 1 pixels of 32 bits.
  std::vector<BYTE> part(16, 0xEE);
  // Clipped to the 3 x 2 bitmap, this leaves columns 1-2 of row 1. The clipped area is written
  // from the start of the buffer, not at the offset it has in the bitmap.
  RECT area{1, 1, 10, 10};
  ASSERT_EQ(Gdiplus_GetBitmapBuffer(red.get(), &area, PixelFormat32bppARGB, part.data(), 8), 1);
  const BYTE two[8] = {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(part.data(), two, 8), 0);
  EXPECT_EQ(part[8], 0xEE);
  EXPECT_EQ(Gdiplus_GetBitmapBuffer(nullptr, nullptr, PixelFormat24bppRGB, out.data(), 20), 0);
  EXPECT_EQ(Gdiplus_GetBitmapBuffer(red.get(), nullptr, PixelFormat24bppRGB, nullptr, 20), 0);
}

TEST(GdiplusDraw, HBitmapsShowTheSourceOverAnOpaqueBackground) {
  BitmapPtr source = MakeBitmap(2, 2, [](int x, int y) { return y == 0 ? qRgba(255, 0, 0, x ? 255 : 0) : 0xFF0000FF; });
  for (int reverse : {0, 1}) {
    // The background is passed with alpha 0, yet it must show as solid green under the clear pixel
    // at (0, 0).
    HBITMAP hbitmap = Gdiplus_GetHBitmap(source.get(), 0x0000FF00, reverse);
    ASSERT_NE(hbitmap, nullptr);
    EXPECT_EQ(hbitmap->bottomUp, reverse != 0);
    EXPECT_EQ(hbitmap->memory.depth(), 32);
    // Gives the picture the right way up whichever way its rows are stored, so the next three
    // checks are the same for both values of reverse.
    QImage picture = UiHBitmapImage(hbitmap);
    EXPECT_EQ(picture.pixel(0, 0), 0xFF00FF00u) << "background, made opaque";
    EXPECT_EQ(picture.pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(1, 1), 0xFF0000FFu);
    // Bottom-up memory starts with the picture's last row.
    EXPECT_EQ(hbitmap->memory.pixel(1, 0), reverse ? 0xFF0000FFu : 0xFFFF0000u);
    DeleteObject(hbitmap);
  }
  // A source without alpha at 24 bits yields a 24-bit HBITMAP, while the ARGB source above yielded
  // 32 bits.
  BitmapPtr rgb(Gdiplus_CreateBitmap(3, 3, PixelFormat24bppRGB));
  HBITMAP deep = Gdiplus_GetHBitmap(rgb.get(), 0, 0);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->memory.depth(), 24);
  DeleteObject(deep);
  EXPECT_EQ(Gdiplus_GetHBitmap(nullptr, 0, 0), nullptr);
}

TEST(GdiplusDraw, AlphaRegionsCountTheThresholdAsInside) {
  BitmapPtr clear(Gdiplus_CreateColorBmp(50, 20, 0x00FFFFFF));
  HRGN empty = Gdiplus_CreateRgnFromBitmap(clear.get(), 1);
  // No pixel reaches alpha 1, yet the result is a valid handle to an empty region, which still has
  // to be deleted. Null is kept for a missing bitmap.
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(UiRegionOf(empty).isEmpty());
  DeleteObject(empty);

  BitmapPtr opaque(Gdiplus_CreateColorBmp(3000, 1, 0xFF000000));
  HRGN one = Gdiplus_CreateRgnFromBitmap(opaque.get(), 255);
  // Neighbouring pixels inside are joined into one run, so 3000 pixels make a single rectangle.
  // Alpha 255 at threshold 255 counts as inside.
  EXPECT_EQ(UiRegionOf(one).rectCount(), 1);
  EXPECT_EQ(UiRegionOf(one).boundingRect(), QRect(0, 0, 3000, 1));
  DeleteObject(one);

  // Every other pixel of 4001 at the threshold: 2001 runs, past one batch
  // of 2000; the others just below it.
  BitmapPtr comb = MakeBitmap(4001, 1, [](int x, int) { return qRgba(0, 0, 0, x % 2 ? 99 : 100); });
  // Alpha 100 meets the threshold and 99 misses it by one. If the comparison were off by one, the
  // region would be either empty or one solid run.
  HRGN runs = Gdiplus_CreateRgnFromBitmap(comb.get(), 100);
  QRegion region = UiRegionOf(runs);
  EXPECT_EQ(region.rectCount(), 2001);
  // The count alone can't tell where the runs lie. Testing each column shows a run lost, doubled
  // or shifted where one batch ends and the next begins.
  for (int x = 0; x < 4001; ++x)
    ASSERT_EQ(region.contains(QPoint(x, 0)), x % 2 == 0) << x;
  DeleteObject(runs);
  EXPECT_EQ(Gdiplus_CreateRgnFromBitmap(nullptr, 1), nullptr);
}

TEST(GdiplusDraw, SetAlphaChangesOnlyPixelsInTheRange) {
  BitmapPtr bitmap =
      MakeBitmap(4, 1, [](int x, int) { return qRgba(10 * x, 20, 30, x * 60); });  // alpha 0, 60, 120, 180
  // After the area come the new alpha, then the lowest and highest old alpha to change. Both ends
  // are included: 60 and 120 become 255, while 0 and 180 stay, and the colours are untouched.
  Gdiplus_SetBitmapAlpha(bitmap.get(), nullptr, 255, 60, 120);
  EXPECT_EQ(Pixel(bitmap.get(), 0, 0), qRgba(0, 20, 30, 0));
  EXPECT_EQ(Pixel(bitmap.get(), 1, 0), qRgba(10, 20, 30, 255));
  EXPECT_EQ(Pixel(bitmap.get(), 2, 0), qRgba(20, 20, 30, 255));
  EXPECT_EQ(Pixel(bitmap.get(), 3, 0), qRgba(30, 20, 30, 180));

  // An area: only inside it; an area outside the bitmap sets the status.
  BitmapPtr area(Gdiplus_CreateColorBmp(4, 4, 0xFF808080));
  // Runs past the 4 x 4 bitmap, so it is clipped to columns and rows 2-3. Clipping alone isn't an
  // error: the status stays good below.
  RECT corner{2, 2, 10, 10};
  Gdiplus_SetBitmapAlpha(area.get(), &corner, 0, 0, 255);
  EXPECT_EQ(qAlpha(Pixel(area.get(), 3, 3)), 0);
  // Row 3 is inside the area but column 1 isn't, so this pixel keeps its alpha.
  EXPECT_EQ(qAlpha(Pixel(area.get(), 1, 3)), 255);
  EXPECT_EQ(Gdiplus_BitmapOK(area.get()), 1);
  RECT outside{5, 5, 9, 9};
  // Nothing of this area is left after clipping, and the refusal is seen through the bitmap's
  // status.
  Gdiplus_SetBitmapAlpha(area.get(), &outside, 0, 0, 255);
  EXPECT_EQ(Gdiplus_BitmapOK(area.get()), 0);

  // Over the caller's memory: the change lands there.
  std::vector<uint32_t> pixels(4, 0x40FFFFFF);
  // The stride is in bytes: 2 pixels * 4 bytes = 8. The vector must outlive the bitmap that uses
  // its memory; being declared first, it is destroyed last.
  BitmapPtr over(Gdiplus_LoadBitmapFromImageBits(pixels.data(), 2, 2, 8, PixelFormat32bppARGB));
  ASSERT_TRUE(over);
  // The old alpha 0x40 is the top of the range, so 0x40FFFFFF becomes 0xFFFFFFFF in the vector
  // itself.
  Gdiplus_SetBitmapAlpha(over.get(), nullptr, 0xFF, 0, 0x40);
  EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0xFFFFFFFF));
}

TEST(GdiplusDraw, ImageBitsAreUsedInPlace) {
  std::vector<uint32_t> pixels(6, 0xFF000000);
  BitmapPtr bitmap(Gdiplus_LoadBitmapFromImageBits(pixels.data(), 3, 2, 12, PixelFormat32bppARGB));
  ASSERT_TRUE(bitmap);
  // Changed after the bitmap was made: element 4 is row 1, column 1 (1 * 3 + 1), and the bitmap
  // must show it, which a copy taken at creation wouldn't.
  pixels[4] = 0xFF00FF00;
  EXPECT_EQ(Pixel(bitmap.get(), 1, 1), 0xFF00FF00u);
  EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(nullptr, 3, 2, 12, PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(pixels.data(), 0, 2, 12, PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(pixels.data(), 3, 0, 12, PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(pixels.data(), 3, 2, 0, PixelFormat32bppARGB), nullptr);
  // Three pixels of 4 bytes need 12 bytes a row; a stride of 8 would make rows overlap and is
  // refused.
  EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(pixels.data(), 3, 2, 8, PixelFormat32bppARGB), nullptr) << "short rows";
}

// Encodes in memory with Qt's own writer, so decoding is tested on bytes this library didn't
// produce. The result of save isn't checked; a format Qt can't write leaves the array empty.
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return data;
}

TEST(GdiplusDraw, DecodingKeepsEveryPixelAndRefusesBrokenData) {
  QImage image(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      image.setPixel(x, y, qRgba(x * 6, y * 11, (x * y) % 256, (x + y * 3) % 256));
  std::vector<char> bytes;
  {
    QByteArray png = Encode(image, "PNG");
    // Copied into a buffer the test owns, so it can be wiped and released after decoding.
    bytes.assign(png.begin(), png.end());
  }
  BitmapPtr decoded(Gdiplus_LoadBitmapFromData(bytes.data(), static_cast<unsigned>(bytes.size())));
  // The bytes may go at once: the picture was decoded completely.
  std::fill(bytes.begin(), bytes.end(), 0);
  // Emptying and shrinking asks for the memory back as well, so a decoder that put off reading
  // would find neither the old bytes nor, as a rule, the old buffer.
  bytes.clear();
  bytes.shrink_to_fit();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->GetPixelFormat(), PixelFormat32bppARGB);
  // Includes colours at very low alpha: pixel (1, 0) is red 6 at alpha 1. Passing through
  // premultiplied colour would round that red to 0 and break the equality.
  EXPECT_EQ(decoded->Image(), image);

  QByteArray png = Encode(image, "PNG");
  // Half a PNG still has a valid signature and header. It must give null, not a picture with its
  // lower part missing.
  EXPECT_EQ(Gdiplus_LoadBitmapFromData(png.constData(), static_cast<unsigned>(png.size() / 2)), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromData(png.constData(), 0), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromData(nullptr, 10), nullptr);
  const char garbage[] = "not a picture at all";
  EXPECT_EQ(Gdiplus_LoadBitmapFromData(garbage, sizeof garbage), nullptr);
  // A format outside the kept ones is refused even though Qt reads it.
  const char pbm[] = "P1\n2 1\n1 0\n";
  // sizeof counts the terminating zero, so 1 is taken off to pass just the text of the picture.
  EXPECT_EQ(Gdiplus_LoadBitmapFromData(pbm, sizeof pbm - 1), nullptr);

  // Opaque pictures load as 24 bpp, palette pictures as 8 bpp indexed.
  QByteArray jpeg = Encode(QImage(8, 8, QImage::Format_RGB32), "JPEG");
  // Only the pixel format is checked, since JPEG is lossy and its pixels wouldn't compare exactly.
  BitmapPtr fromJpeg(Gdiplus_LoadBitmapFromData(jpeg.constData(), static_cast<unsigned>(jpeg.size())));
  ASSERT_TRUE(fromJpeg);
  EXPECT_EQ(fromJpeg->GetPixelFormat(), PixelFormat24bppRGB);
  QImage palette(4, 4, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
  // fill takes a palette index here: 1 is the table's red, which the last check gets back through
  // the table.
  palette.fill(1);
  // Despite its name this holds PNG data with a palette; no GIF is involved.
  QByteArray gif = Encode(palette, "PNG");
  BitmapPtr fromPalette(Gdiplus_LoadBitmapFromData(gif.constData(), static_cast<unsigned>(gif.size())));
  ASSERT_TRUE(fromPalette);
  EXPECT_EQ(fromPalette->GetPixelFormat(), PixelFormat8bppIndexed);
  EXPECT_EQ(Pixel(fromPalette.get(), 3, 3), 0xFFFF0000u);
}

TEST(GdiplusDraw, ResourcesComeFromTheModuleAndMayBeResized) {
  // The two numbers after the resource id are the target width and height. One negative side is
  // enough to skip resizing, so the height of 10 has no effect and the picture stays 2 x 2.
  BitmapPtr asIs(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", 59990, -1, 10, 0, 0));
  ASSERT_TRUE(asIs);
  EXPECT_EQ(SizeOf(asIs.get()), QSize(2, 2));
  EXPECT_EQ(Pixel(asIs.get(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(asIs.get(), 1, 1), 0xFFFFFF00u);
  // Mode 1 fits 2 x 2 into 40 x 20 by the smaller factor, min(20, 10) = 10, giving 20 x 20.
  BitmapPtr resized(Gdiplus_LoadBitmapFromResourceA(UiGetModuleInstance(), "PNG", 59990, 40, 20, 1, 0));
  ASSERT_TRUE(resized);
  EXPECT_EQ(SizeOf(resized.get()), QSize(20, 20));
  // A resource that loads but can't be resized as asked gives null, not the unscaled picture.
  EXPECT_EQ(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", 59990, 40, 20, 9, 0), nullptr) << "bad resize mode";
  EXPECT_EQ(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", 0, -1, -1, 0, 0), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromResourceW(nullptr, nullptr, 59990, -1, -1, 0, 0), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", 59991, -1, -1, 0, 0), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromResourceA(nullptr, "PNG", -59990, -1, -1, 0, 0), nullptr);
}

TEST(GdiplusDraw, PictureTypesAndEncoders) {
  const struct {
    const char* name;
    int type;
  } cases[] = {{"x.tif", 4}, {"x.tiff", 3}, {"X.BMP", 0}, {"a/b.jpg", 1}, {"b.JPEG", 1},
               {"c.gif", 2}, {"d.png", 4},  {"noext", 4}, {"", 4},        {"dir.bmp/file", 4}};
  // The extension is compared without regard to case. Anything unknown falls back to 4, which is
  // PNG, including ".tif", and a dot in a folder name, as in "dir.bmp/file", doesn't count.
  for (const auto& c : cases) {
    EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameA(c.name), c.type) << c.name;
    EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameW(QString(c.name).toStdWString().c_str()), c.type) << c.name;
  }
  CLSID png{}, tiff{}, byType{};
  EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeW(L"IMAGE/PNG", &png), 1);
  EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA("image/tiff", &tiff), 1);
  EXPECT_NE(std::memcmp(&png, &tiff, sizeof png), 0);
  EXPECT_EQ(Gdiplus_GetEncoderClsidByPictureType(4, &byType), 1);
  // Ties the two look-ups together: picture type 4 and the MIME name "image/png" must lead to the
  // same encoder.
  EXPECT_EQ(std::memcmp(&png, &byType, sizeof png), 0);
  // The fallback differs from the one for file names: an unknown extension means PNG, an unknown
  // type number means BMP.
  EXPECT_EQ(Gdiplus_GetEncoderClsidByPictureType(-7, &byType), 1) << "other types are BMP";
  CLSID gif{};
  EXPECT_EQ(Gdiplus_GetEncoderClsidByPictureType(2, &byType), 1);
  EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeW(L"image/gif", &gif), 1);
  EXPECT_EQ(std::memcmp(&gif, &byType, sizeof gif), 0);
  EXPECT_NE(std::memcmp(&gif, &png, sizeof gif), 0);
  EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA(nullptr, &byType), 0);
}

TEST_F(GdiplusFiles, SavingPicksTheEncoderByExtensionAndRoundTrips) {
  BitmapPtr picture = MakeBitmap(9, 5, [](int x, int y) { return qRgba(x * 20, y * 40, 90, 55 + x * 20); });
  // ".tif" is not "tiff": it gets PNG data.
  std::wstring tif = Path("x.tif");
  ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), tif.c_str()), 1);
  EXPECT_EQ(Read(tif).left(4), QByteArray("\x89PNG"));
  // The file is named .tif but holds PNG data, so reading it back works only if the format is
  // found from the contents.
  BitmapPtr back(Gdiplus_LoadBitmapFromFileW(tif.c_str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Image(), picture->Image());

  std::wstring tiff = Path("y.tiff");
  // The narrow call is given the path as UTF-8.
  ASSERT_EQ(Gdiplus_SaveBitmapToFileA(picture.get(), QString::fromStdWString(tiff).toUtf8().constData()), 1);
  // A TIFF file starts with "II*\0" or "MM\0*" depending on its byte order. The lengths are passed
  // explicitly because the text contains a zero byte.
  QByteArray head = Read(tiff).left(4);
  EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4));
  std::wstring bmp = Path("z.BMP");
  ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), bmp.c_str()), 1);
  EXPECT_EQ(Read(bmp).left(2), QByteArray("BM"));

  // A missing folder fails and leaves no file.
  EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), Path("none/x.png").c_str()), 0);
  EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), Path("none/x.gif").c_str()), 0);
  // A failed save must not create the missing folder either.
  EXPECT_FALSE(QDir(QString::fromStdWString(Path("none"))).exists());
  EXPECT_EQ(Gdiplus_SaveBitmapToFileW(nullptr, tif.c_str()), 0);
  EXPECT_EQ(Gdiplus_SaveBitmapToFileA(picture.get(), nullptr), 0);

  EXPECT_EQ(Gdiplus_LoadBitmapFromFileW(Path("missing.png").c_str()), nullptr);
  EXPECT_EQ(Gdiplus_LoadBitmapFromFileW(nullptr), nullptr);
  QFile broken(QString::fromStdWString(Path("broken.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The first 40 bytes keep the PNG signature but not a whole picture.
  broken.write(Read(tif).left(40));
  // Closing writes out what QFile still buffers, so the loader below sees all 40 bytes.
  broken.close();
  EXPECT_EQ(Gdiplus_LoadBitmapFromFileA(broken.fileName().toUtf8().constData()), nullptr);
}

// GIF: one palette of at most 256 colours, so colours come back within the
// palette's precision (5 bits per primary where the picture has no more
// colours than the palette, close on average where it has more) and clear
// pixels stay clear.
TEST_F(GdiplusFiles, GifIsWrittenWithAPaletteAndReadsBack) {
  const struct Case {
    const char* name;
    int width, height;
    // A plain function pointer works because none of the lambdas below captures anything.
    QRgb (*colour)(int x, int y);
    // Keeping the top 5 of 8 bits makes steps of 8, so a value is off by at most 7. "ramp.gif" has
    // 64 * 64 = 4096 different colours for at most 256 entries, so single pixels may be far off
    // and its mean carries the real check.
    int maxError;        // per primary
    double meanError;    // per primary
  } cases[] = {
      {"blocks.gif", 31, 17, [](int x, int y) { return qRgb(x / 8 * 85, y / 6 * 120, (x + y) % 2 * 200); }, 7, 7},
      {"few.GIF", 300, 2, [](int x, int) { return qRgb(x % 7 * 36, 255 - x % 7 * 36, 99); }, 7, 7},
      {"clear.gif", 12, 9, [](int x, int y) { return x < 4 ? qRgba(0, 0, 0, 0) : qRgba(200, y * 25, 40, 255); }, 7, 7},
      {"ramp.gif", 64, 64, [](int x, int y) { return qRgb(x * 4, y * 4, (x + y) * 2); }, 64, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapPtr picture = MakeBitmap(c.width, c.height, c.colour);
    const std::wstring path = Path(c.name);
    ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), path.c_str()), 1);
    EXPECT_EQ(Read(path).left(6), QByteArray("GIF89a"));
    BitmapPtr back(Gdiplus_LoadBitmapFromFileW(path.c_str()));
    ASSERT_TRUE(back);
    ASSERT_EQ(SizeOf(back.get()), QSize(c.width, c.height));
    int worst = 0;
    double sum = 0;
    int counted = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const QRgb want = c.colour(x, y), got = Pixel(back.get(), x, y);
        // Clear must stay clear and opaque must stay opaque; a pixel turning either way fails.
        ASSERT_EQ(qAlpha(got) == 0, qAlpha(want) == 0) << x << "," << y;
        // A clear pixel has no visible colour, so it is left out of the error figures.
        if (qAlpha(want) == 0) continue;
        for (int error : {std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))}) {
          worst = std::max(worst, error);
          sum += error;
          ++counted;
        }
      }
    EXPECT_LE(worst, c.maxError);
    // counted can't be zero: each case has opaque pixels, "clear.gif" in its columns 4-11.
    EXPECT_LE(sum / counted, c.meanError);
  }
  // A side a GIF cannot hold is refused and leaves no file.
  BitmapPtr wide(Gdiplus_CreateColorBmp(65536, 1, 0xFF000000));
  ASSERT_TRUE(wide);
  // A GIF stores each side in 16 bits, so 65535 is the limit and 65536 is one too many.
  EXPECT_EQ(Gdiplus_SaveBitmapToFileW(wide.get(), Path("wide.gif").c_str()), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdWString(Path("wide.gif"))));
}

TEST_F(GdiplusFiles, ConversionWritesADateStampedFileOfTheType) {
  BitmapPtr picture(Gdiplus_CreateColorBmp(6, 4, 0xFF336699));
  std::wstring source = Path("source.png");
  ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), source.c_str()), 1);

  wchar_t out[260] = {};
  ASSERT_EQ(Gdiplus_ConvertImageFormatW(source.c_str(), out, 3), 1);
  QString name = QString::fromWCharArray(out);
  EXPECT_TRUE(QRegularExpression("^Temp_\\d{8}_\\d{6}\\.tif$").match(name).hasMatch()) << name.toStdString();
  // The name comes back without a folder, so it is resolved against the working folder, which the
  // fixture has pointed at its temporary one.
  QFile converted(name);  // in the working folder
  ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
  QByteArray head = converted.read(4);
  EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4)) << "type 3 is real TIFF";
  BitmapPtr back(Gdiplus_LoadBitmapFromFileW(out));
  ASSERT_TRUE(back);
  EXPECT_EQ(Pixel(back.get(), 5, 3), 0xFF336699u);

  EXPECT_EQ(Gdiplus_ConvertImageFormatW(Path("missing.png").c_str(), out, 4), 0);
  ASSERT_EQ(Gdiplus_ConvertImageFormatW(source.c_str(), out, 2), 1);
  EXPECT_TRUE(QString::fromWCharArray(out).endsWith(".gif"));
  EXPECT_EQ(Read(out).left(6), QByteArray("GIF89a"));
  BitmapPtr gif(Gdiplus_LoadBitmapFromFileW(out));
  ASSERT_TRUE(gif);
  // Type 2 goes through the GIF palette, so the colour is compared with a tolerance, 7 for each of
  // three primaries, instead of exactly as for TIFF above.
  const QRgb kept = Pixel(gif.get(), 5, 3);
  EXPECT_EQ(qAlpha(kept), 255);
  EXPECT_LE(std::abs(qRed(kept) - 0x33) + std::abs(qGreen(kept) - 0x66) + std::abs(qBlue(kept) - 0x99), 3 * 7)
      << "within the palette's 5 bits per primary";
  EXPECT_EQ(Gdiplus_ConvertImageFormatW(nullptr, out, 4), 0);
  EXPECT_EQ(Gdiplus_ConvertImageFormatW(source.c_str(), nullptr, 4), 0);
  // Only the return value is checked for the narrow call; the wide one above is where the produced
  // name is read back.
  EXPECT_EQ(Gdiplus_ConvertImageFormatA(QString::fromStdWString(source).toUtf8().constData(), "ignored", 0), 1);
  EXPECT_EQ(Gdiplus_ConvertImageFormatA(nullptr, "ignored", 0), 0);
}

// Conversions within one second never share a name: the next free "_n".
TEST_F(GdiplusFiles, ConversionsInOneSecondGetFreeNames) {
  // Files named for this second and the next ones are someone else's.
  const time_t now = time(nullptr);
  std::vector<QString> taken;
  // Occupies the names for ten seconds, from now to now + 9. If the clock ticks over between this
  // loop and the conversions, they still meet a taken name and must add a suffix.
  for (int k = 0; k < 10; ++k) {
    CBaseStringW name;
    GetFileNameByDateW(&name, L"Temp_", L".png", now + k);
    taken.push_back(QString::fromWCharArray(name.GetString()));
    QFile file(taken.back());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("someone else's");
  }
  const struct {
    ARGB colour;
    const char* name;
  } sources[] = {{0xFFFF0000, "red.png"}, {0xFF0000FF, "blue.png"}};
  std::vector<QString> names;
  for (const auto& source : sources) {
    BitmapPtr picture(Gdiplus_CreateColorBmp(3, 2, source.colour));
    ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), Path(source.name).c_str()), 1);
    wchar_t out[260] = {};
    ASSERT_EQ(Gdiplus_ConvertImageFormatW(Path(source.name).c_str(), out, 4), 1);
    names.push_back(QString::fromWCharArray(out));
    // The trailing "_n" is required here, since the plain name for the current second is already
    // taken.
    EXPECT_TRUE(QRegularExpression("^Temp_\\d{8}_\\d{6}_\\d+\\.png$").match(names.back()).hasMatch())
        << names.back().toStdString();
  }
  EXPECT_NE(names[0], names[1]);
  for (size_t i = 0; i < names.size(); ++i) {
    BitmapPtr back(Gdiplus_LoadBitmapFromFileW(names[i].toStdWString().c_str()));
    ASSERT_TRUE(back) << names[i].toStdString();
    // names and sources are filled in the same order, so index i compares each file with its own
    // colour. Had the second conversion overwritten the first, red would come back blue.
    EXPECT_EQ(Pixel(back.get(), 2, 1), sources[i].colour) << "each conversion kept its own file";
  }
  for (const QString& name : taken) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The files that were there first must be unchanged, so a suffix has to be chosen without
    // opening them for writing.
    EXPECT_EQ(file.readAll(), QByteArray("someone else's")) << name.toStdString();
  }
}

// A white 40 x 40 canvas to draw on.
class GdiplusCanvas : public ::testing::Test {
protected:
  // Tests also call this midway to get a fresh white canvas. The old bitmap is freed at once, so
  // no Graphics may still be attached to it; that is why drawing sits in its own inner blocks.
  void SetUp() override { canvas.reset(Gdiplus_CreateColorBmp(40, 40, 0xFFFFFFFF)); }
  // Pixels that are not white.
  QRect Ink() const {
    QRect ink;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (Pixel(canvas.get(), x, y) != 0xFFFFFFFFu) ink |= QRect(x, y, 1, 1);
    // The union grows to the rectangle around all marked pixels, so gaps inside it don't show.
    // Nothing drawn leaves the rectangle empty.
    return ink;
  }
  BitmapPtr canvas;
};

TEST_F(GdiplusCanvas, DrawBitmapModes) {
  BitmapPtr red(Gdiplus_CreateColorBmp(20, 10, 0xFFFF0000));
  RECT all{0, 0, 40, 40};
  {
    Graphics g(canvas.get());
    // Mode 1 scales 20 x 10 by min(40/20, 40/10) = 2 to 40 x 20 and centres it, which leaves (40 -
    // 20) / 2 = 10 rows above.
    Gdiplus_DrawBitmap(&g, &all, red.get(), nullptr, 1);
  }
  // Fitted inside and centred: rows 10-29, the whole width.
  EXPECT_EQ(Ink(), QRect(0, 10, 40, 20));
  // Goes across the whole row, because a scaler that blends with the canvas would tint columns 0
  // and 39.
  for (int x = 0; x < 40; ++x)
    ASSERT_EQ(Pixel(canvas.get(), x, 20), 0xFFFF0000u);

  // Unscaled and centred: at (10, 15).
  SetUp();
  {
    Graphics g(canvas.get());
    Gdiplus_DrawBitmap(&g, &all, red.get(), nullptr, 3);
  }
  EXPECT_EQ(Ink(), QRect(10, 15, 20, 10));

  // Tiles start at the surface's origin whatever the destination's corner.
  SetUp();
  BitmapPtr pattern = MakeBitmap(30, 20, Pattern);
  RECT inner{5, 5, 45, 45};
  {
    Graphics g(canvas.get());
    Gdiplus_DrawBitmap(&g, &inner, pattern.get(), nullptr, 2);
  }
  // The destination starts at (5, 5), yet (0, 0) carries the first tile pixel: the rectangle
  // neither shifts the tiles nor limits them at the top left.
  EXPECT_EQ(Pixel(canvas.get(), 0, 0), Pattern(0, 0));
  EXPECT_EQ(Pixel(canvas.get(), 29, 19), Pattern(29, 19));
  EXPECT_EQ(Ink(), QRect(0, 0, 40, 40));

  // Stretched, and mode 0: the centred crop at the destination's shape.
  SetUp();
  BitmapPtr banded = MakeBitmap(80, 40, [](int x, int) { return x >= 20 && x < 60 ? 0xFF00FF00 : 0xFFFF0000; });
  RECT left{0, 0, 20, 40};
  {
    Graphics g(canvas.get());
    // Stretching 80 columns into 20 divides positions by 4, so the green band 20-59 lands on
    // columns 5-14: column 1 is red and column 10 green.
    Gdiplus_DrawBitmap(&g, &left, banded.get(), nullptr, 4);
    RECT right{20, 0, 40, 40};
    // The crop takes the destination's 1:2 shape: the full height of 40 and a width of 20, centred
    // on columns 30-49, which are all green.
    Gdiplus_DrawBitmap(&g, &right, banded.get(), nullptr, 0);
  }
  EXPECT_EQ(Pixel(canvas.get(), 1, 20), 0xFFFF0000u);
  EXPECT_EQ(Pixel(canvas.get(), 10, 20), 0xFF00FF00u);
  for (int x = 20; x < 40; ++x)
    ASSERT_EQ(Pixel(canvas.get(), x, 20), 0xFF00FF00u) << x;

  // Nothing for null arguments or an empty destination.
  SetUp();
  {
    Graphics g(canvas.get());
    // Left equals right, so the width is zero although the height isn't.
    RECT none{5, 5, 5, 30};
    Gdiplus_DrawBitmap(&g, &none, red.get(), nullptr, 4);
    Gdiplus_DrawBitmap(&g, &all, nullptr, nullptr, 4);
    Gdiplus_DrawBitmap(nullptr, &all, red.get(), nullptr, 4);
  }
  EXPECT_TRUE(Ink().isEmpty());
}

TEST_F(GdiplusCanvas, RectanglesStayInsideAndPolygonsFillEvenOdd) {
  {
    Graphics g(canvas.get());
    RECT box{0, 0, 10, 10};
    Gdiplus_DrawRect(&g, &box, 0xFF000000, 1.0f);
  }
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(Pixel(canvas.get(), 0, y), 0xFF000000u) << y;
    EXPECT_EQ(Pixel(canvas.get(), 9, y), 0xFF000000u) << y;
    // The right side of the outline falls on column 9, inside the box. A pen centred on the edge
    // itself would spill into column 10.
    EXPECT_EQ(Pixel(canvas.get(), 10, y), 0xFFFFFFFFu) << y;
  }
  EXPECT_EQ(Pixel(canvas.get(), 5, 9), 0xFF000000u);
  EXPECT_EQ(Pixel(canvas.get(), 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Ink(), QRect(0, 0, 10, 10));

  SetUp();
  {
    Graphics g(canvas.get());
    RECT fill{20, 20, 30, 25};
    Gdiplus_FillRect2(&g, &fill, 0xFF0000FF);
    SolidBrush green{Color(0, 255, 0)};
    RECT fill2{0, 0, 3, 3};
    Gdiplus_FillRect(&g, &fill2, &green);
  }
  // Ink spans both fills, from (0, 0) to (29, 24); the white pixel at (10, 10) shows that the
  // space between them wasn't painted.
  EXPECT_EQ(Ink(), QRect(0, 0, 30, 25));
  EXPECT_EQ(Pixel(canvas.get(), 10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(canvas.get(), 29, 24), 0xFF0000FFu);
  EXPECT_EQ(Pixel(canvas.get(), 2, 2), 0xFF00FF00u);

  // A five-pointed star drawn in one stroke: its centre is crossed twice,
  // so even-odd leaves it empty while the points are filled.
  SetUp();
  const Point star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  {
    Graphics g(canvas.get());
    SolidBrush black{Color(0, 0, 0)};
    Gdiplus_FillPolygon(&g, star, 5, &black);
    // Two points enclose no area, so this call must leave the star as it is.
    Gdiplus_FillPolygon(&g, star, 2, &black);
  }
  EXPECT_EQ(Pixel(canvas.get(), 20, 22), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(canvas.get(), 20, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(canvas.get(), 4, 15), 0xFF000000u);
}

TEST_F(GdiplusCanvas, AlphaBitmapsBlendByAlphaOver256) {
  canvas.reset(Gdiplus_CreateColorBmp(40, 40, 0xFF000000));
  BitmapPtr white(Gdiplus_CreateColorBmp(10, 10, 0xFFFFFFFF));
  RECT all{0, 0, 40, 40};
  {
    Graphics g(canvas.get());
    // With mode 1 the picture fills the destination. White at 128 over black gives 255 * 128 / 256
    // = 127.5, so 127 or 128 passes.
    Gdiplus_DrawAlphaBitmap(&g, &all, white.get(), nullptr, 1, 128);
  }
  for (QPoint p : {QPoint(0, 0), QPoint(20, 20), QPoint(39, 39)})
    EXPECT_NEAR(qRed(Pixel(canvas.get(), p.x(), p.y())), 128, 1);

  // Unscaled: the 10 x 10 picture centred in the destination.
  canvas.reset(Gdiplus_CreateColorBmp(40, 40, 0xFF000000));
  {
    Graphics g(canvas.get());
    Gdiplus_DrawAlphaBitmap(&g, &all, white.get(), nullptr, 0, 255);
  }
  // The picture covers 15-24 both ways, (40 - 10) / 2 = 15. Even the top alpha of 255 isn't fully
  // opaque: 255 * 255 / 256 is about 254.
  EXPECT_NEAR(qRed(Pixel(canvas.get(), 15, 15)), 254, 1) << "255 / 256";
  EXPECT_NEAR(qRed(Pixel(canvas.get(), 24, 24)), 254, 1);
  EXPECT_EQ(qRed(Pixel(canvas.get(), 14, 15)), 0);
  EXPECT_EQ(qRed(Pixel(canvas.get(), 25, 25)), 0);
}

TEST_F(GdiplusCanvas, TextIsDrawnAntiAliasedInItsColour) {
  Font font(L"DejaVu Sans", 14, FontStyleBold);
  Color blue(0, 0, 255);
  RectF layout(0, 0, 40, 40);
  {
    Graphics g(canvas.get());
    // Empty text and a null Graphics must both leave the canvas white.
    Gdiplus_DrawText(&g, L"", &layout, &blue, nullptr, &font);
    Gdiplus_DrawText(nullptr, L"W", &layout, &blue, nullptr, &font);
  }
  EXPECT_TRUE(Ink().isEmpty());
  {
    Graphics g(canvas.get());
    Gdiplus_DrawText(&g, L"W", &layout, &blue, nullptr, &font);
  }
  int full = 0, partial = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      QRgb p = Pixel(canvas.get(), x, y);
      if (p == 0xFFFFFFFFu) continue;
      // Mixing blue (0, 0, 255) with white (255, 255, 255) changes only red and green, so blue
      // stays at 255 at any coverage.
      EXPECT_EQ(qBlue(p), 255) << "only blue ink on white";
      if (p == 0xFF0000FFu)
        ++full;
      else
        ++partial;
    }
  EXPECT_GT(full, 0);
  EXPECT_GT(partial, 0) << "edges are smoothed";
}

TEST(GdiplusDraw, CalcFontSizeFindsTheLargestSizeThatFits) {
  // Declared before the Graphics drawing on it, so it is destroyed after it.
  Bitmap canvas(10, 10);
  Graphics g(&canvas);
  const wchar_t* text = L"Radar";
  // The size the box allows, measured with the same fonts.
  auto width = [&](int points) {
    Font font(L"DejaVu Sans", static_cast<REAL>(points));
    // The huge layout box keeps the text from being wrapped or limited, so this is its natural
    // size. Despite the lambda's name, the whole rectangle is returned, and the text must match
    // the one above.
    return QFontMetricsF(font.QtFont(), &canvas.Image()).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, "Radar");
  };
  QRectF at20 = width(20);
  // Rounded up, because the box holds whole numbers and rounding down could make size 20 itself
  // too large.
  Size box(static_cast<int>(std::ceil(at20.width())), static_cast<int>(std::ceil(at20.height())));
  int size = Gdiplus_CalcFontSize(&g, text, box, L"DejaVu Sans", 40, FontStyleRegular, nullptr);
  // Not exactly 20: the rounded-up box may leave room for a slightly larger size.
  EXPECT_GE(size, 20);
  EXPECT_LT(size, 40);
  EXPECT_LE(width(size).width(), box.Width);
  // One point more must overflow in at least one direction, which proves the result is the largest
  // size and not just one that fits.
  EXPECT_TRUE(width(size + 1).width() > box.Width || width(size + 1).height() > box.Height);

  // 0 means that no size fits; a maximum of 0 gives the same answer below.
  EXPECT_EQ(Gdiplus_CalcFontSize(&g, text, Size(2, 2), L"DejaVu Sans", 40, 0, nullptr), 0);
  EXPECT_EQ(Gdiplus_CalcFontSize(&g, text, box, L"DejaVu Sans", 0, 0, nullptr), 0);
  EXPECT_EQ(Gdiplus_CalcFontSize(&g, text, box, L"DejaVu Sans", 12, 0, nullptr), 12) << "never above maxSize";
  // Without a Graphics there is nothing to measure with, and the maximum comes back unchanged.
  EXPECT_EQ(Gdiplus_CalcFontSize(nullptr, text, box, nullptr, 12, 0, nullptr), 12);
}

}  // namespace
