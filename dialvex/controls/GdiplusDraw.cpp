/*
 * Builds, converts, draws, loads and saves bitmaps whose pixels live in a QImage, with QPainter
 * doing the drawing behind Graphics. Each exported function runs its body inside VrxExportGuard,
 * and many call one another, so guards nest. Pictures enter through Decode, which settles them on
 * a few pixel layouts that the pixel loops further down rely on. Scaled and cropped copies go
 * through DrawnBitmap, and saving goes from a picture type to a MIME type to an encoder id to a
 * file replaced in one step. Picture type numbers are shared by several tables that must stay in
 * step.
 */
#include "dialvex/controls/GdiplusDraw.h"

#include "dialvex/controls/ExportGuard.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "commora/PathUtil.h"
#include "commora/RectUtil.h"
#include "ui/UiDialogTemplate.h"
#include "ui/UiGifWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>

using namespace Gdiplus;

namespace {

// Stored in Data2 of the ids that EncoderOfMime makes; EncoderMime refuses an id without it.
constexpr uint16_t kEncoderTag = 0x5652;
// How many converted files one second may name.
constexpr int kMaxNameSuffix = 9999;

// Null text becomes a null QString, which isEmpty() also catches, so callers need no separate null
// test.
QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

// Hands a new bitmap over, or frees it and gives null when it failed.
Bitmap* Checked(Bitmap* bitmap) {
  // A constructor cannot return null, so a failed Bitmap reports itself through its status.
  // Wrapping each new Bitmap here lets callers test for null alone.
  if (bitmap && bitmap->GetLastStatus() != Ok) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

// Type 0 and every number not listed fall to BMP. The numbers must agree with kExtensions in
// Gdiplus_ConvertImageFormatW and with the results of Gdiplus_GetPictureTypeByFileNameW.
const char* MimeOfPictureType(int pictureType) {
  switch (pictureType) {
    case 1: return "image/jpeg";
    case 2: return "image/gif";
    case 3: return "image/tiff";
    case 4: return "image/png";
    default: return "image/bmp";
  }
}

const QByteArray kGifMime = QByteArrayLiteral("image/gif");

// The installed encoders: Qt's writers, and GIF through giflib.
QList<QByteArray> EncoderMimes() {
  // An encoder id is a position in this list, so its order matters. GIF goes at the end, where it
  // does not shift the positions of Qt's own types.
  QList<QByteArray> mimes = QImageWriter::supportedMimeTypes();
  if (!mimes.contains(kGifMime)) mimes.append(kGifMime);
  return mimes;
}

// The MIME type of an encoder id; empty when it names none.
QByteArray EncoderMime(const CLSID& id) {
  QList<QByteArray> mimes = EncoderMimes();
  // Data1 counts from 1, so a zeroed CLSID names no encoder. With five types, 1 to 5 pass, while 0
  // and 6 give an empty MIME type.
  if (id.Data2 != kEncoderTag || id.Data1 < 1 || id.Data1 > static_cast<uint32_t>(mimes.size())) return QByteArray();
  return mimes[id.Data1 - 1];
}

// Searches the list from the front and gives the first match. With a null out it just answers
// whether an encoder exists; on failure *out stays as it was.
int EncoderOfMime(const QString& mimeType, CLSID* out) {
  if (mimeType.isEmpty()) return 0;
  QList<QByteArray> mimes = EncoderMimes();
  for (qsizetype i = 0; i < mimes.size(); ++i) {
    if (QString::fromLatin1(mimes[i]).compare(mimeType, Qt::CaseInsensitive) != 0) continue;
    // The third entry gets Data1 = 3, and EncoderMime turns that back into mimes[2].
    if (out) *out = CLSID{static_cast<uint32_t>(i + 1), kEncoderTag, 0, {}};
    return 1;
  }
  return 0;
}

bool WriteWithEncoder(const QImage& image, QIODevice* device, const CLSID& encoder) {
  const QByteArray mime = EncoderMime(encoder);
  // GIF is tested before Qt is asked, so it goes through UiWriteGif even where Qt lists a GIF
  // writer of its own.
  if (mime == kGifMime) return UiWriteGif(image, device);
  QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mime);
  if (formats.isEmpty()) return false;
  // The format is named outright, so the data follows the encoder and not the file's extension.
  QImageWriter writer(device, formats.first());
  return writer.write(image);
}

// Writes through a temporary file: a failed save keeps the old file.
int SaveWithEncoder(const Bitmap* bitmap, const QString& path, const char* mimeType) {
  CLSID encoder{};
  // The encoder is looked up before the file is opened, so a type without one fails with nothing
  // touched on disk.
  if (!bitmap || path.isEmpty() || !EncoderOfMime(QString::fromLatin1(mimeType), &encoder)) return 0;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  if (!WriteWithEncoder(bitmap->Image(), &file, encoder)) {
    file.cancelWriting();
    return 0;
  }
  // The new data takes the target's name only in commit(), so a failure at this last step counts
  // as a failed save too.
  return file.commit() ? 1 : 0;
}

// The formats a picture may come in (the system's pictures are PNG; the
// others are what operators keep as backgrounds).
bool IsKeptEncoding(const QByteArray& format) {
  // Both spellings of JPEG and TIFF are listed because the comparison is exact. Data that Qt does
  // not recognise has an empty format name and matches none of them.
  static const char* const kFormats[] = {"png", "bmp", "jpeg", "jpg", "gif", "tif", "tiff", "ico"};
  for (const char* kept : kFormats)
    if (format == kept) return true;
  return false;
}

Bitmap* Decode(QIODevice* device) {
  // The reader does not own the device: the caller opens it and keeps it alive for the call. A
  // single read follows, so an animated file yields its first frame.
  QImageReader reader(device);
  if (!IsKeptEncoding(reader.format())) return nullptr;
  QImage image;
  if (!reader.read(&image)) return nullptr;
  // Palette pictures keep their indexes and colour table. The rest end up as ARGB32 when they
  // carry alpha and as BGR888 otherwise, the two layouts Gdiplus_Gray can work on; an 8-bit
  // greyscale file, for instance, becomes 24-bit.
  if (image.format() != QImage::Format_Indexed8)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  return Checked(new Bitmap(image));
}

// QRectF wants a size where RECT has exclusive edges: {10, 20, 110, 70} becomes 100 x 50 at (10,
// 20).
QRectF RectOf(const RECT& r) { return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A transparent (or background-filled) 32-bit ARGB bitmap with src's part
// from drawn onto to.
Bitmap* DrawnBitmap(int width, int height, ARGB fill, const QImage& src, const QRectF& to, const QRectF& from) {
  Bitmap* out = Checked(new Bitmap(width, height, PixelFormat32bppARGB));
  if (!out) return nullptr;
  // Filling comes before drawing, so whatever the picture does not cover keeps this value. A fill
  // of 0 leaves it fully transparent.
  out->Image().fill(fill);
  Graphics g(out);
  g.DrawImage(src, to, from);
  return out;
}

// image in format as if drawn 1:1 onto a new bitmap of that format: alpha
// blends onto black where the format has none.
QImage Converted(const QImage& image, QImage::Format format) {
  // copy() detaches the pixels, so the result stays valid even when image lies over memory that a
  // caller later frees.
  if (image.format() == format) return image.copy();
  // Without alpha in the source, or with room for it in the target, there is nothing to blend and
  // a plain conversion keeps the colours.
  if (!image.hasAlphaChannel() || QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha)
    return image.convertToFormat(format);
  // Dropping the alpha bytes alone would show the hidden colours of transparent pixels. Painted
  // over black, white at alpha 128 comes out as a mid grey of about 128.
  QImage black(image.size(), QImage::Format_RGB32);
  black.fill(0xFF000000);
  {
    // The inner block ends the painter before black is read for the conversion.
    QPainter painter(&black);
    painter.drawImage(0, 0, image);
  }
  return black.convertToFormat(format);
}

}  // namespace

// Every call makes a context of its own and no count is kept, so each one needs its own
// Gdiplus_DeInit.
tagGDIPLUS_CONTEXT* Gdiplus_Init() {
  return VrxExportGuard(__func__, [&]() -> tagGDIPLUS_CONTEXT* {
    UiInstallFontSubstitutes();
    return new tagGDIPLUS_CONTEXT{1};
  });
}

void Gdiplus_DeInit(tagGDIPLUS_CONTEXT* context) {
  // Frees the context and nothing else; the font substitutes are not taken back. A null context is
  // fine for delete.
  VrxExportGuard(__func__, [&] { delete context; });
}

int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, CLSID* out) {
  return VrxExportGuard(__func__, [&]() -> int { return EncoderOfMime(FromWide(mimeType), out); });
}

int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, CLSID* out) {
  return VrxExportGuard(__func__, [&]() -> int {
    return mimeType ? EncoderOfMime(QString::fromUtf8(mimeType), out) : 0;
  });
}

int Gdiplus_GetEncoderClsidByPictureType(int pictureType, CLSID* out) {
  return VrxExportGuard(__func__, [&]() -> int {
    // An unknown type asks for the BMP encoder instead of failing.
    return EncoderOfMime(QString::fromLatin1(MimeOfPictureType(pictureType)), out);
  });
}

int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* fileName) {
  return VrxExportGuard(__func__, [&]() -> int {
    CBaseStringW ext;
    GetFileExtNameW(fileName, &ext);
    QString e = QString::fromWCharArray(ext.GetString()).toLower();
    if (e == "bmp") return 0;
    if (e == "jpeg" || e == "jpg") return 1;
    if (e == "gif") return 2;
    if (e == "tiff") return 3;
    // A name without an extension lands here as well, so Gdiplus_SaveBitmapToFileW writes it as
    // PNG.
    return 4;
  });
}

int Gdiplus_GetPictureTypeByFileNameA(const char* fileName) {
  return VrxExportGuard(__func__, [&]() -> int {
    if (!fileName) return Gdiplus_GetPictureTypeByFileNameW(nullptr);
    return Gdiplus_GetPictureTypeByFileNameW(Utf8ToWide(fileName).c_str());
  });
}

int Gdiplus_ConvertImageFormatW(const wchar_t* srcPath, wchar_t* outPath, int pictureType) {
  return VrxExportGuard(__func__, [&]() -> int {
    if (!srcPath || !outPath) return 0;
    static const wchar_t* const kExtensions[] = {L".bmp", L".jpg", L".gif", L".tif", L".png"};
    // Indexed by picture type; a number outside 1 to 4 takes ".bmp", matching the encoder that
    // MimeOfPictureType picks for it.
    const wchar_t* ext = kExtensions[pictureType >= 1 && pictureType <= 4 ? pictureType : 0];
    CBaseStringW stamp;
    GetFileNameByDateW(&stamp, L"Temp_", nullptr);
    const std::wstring base = stamp.GetString();
    // outPath is filled before the source is even loaded, so it holds a name after a failed call
    // too; the return value alone tells whether a file was written.
    std::wcscpy(outPath, (base + ext).c_str());
    // Loading comes before a name is taken, so an unreadable source leaves no empty file behind.
    std::unique_ptr<Bitmap> bitmap(Gdiplus_LoadBitmapFromFileW(srcPath));
    if (!bitmap) return 0;
    // Conversions within one second get "_1", "_2", ...: the name is taken by
    // creating the file, so no other conversion writes over it.
    for (int n = 0; n <= kMaxNameSuffix; ++n) {
      const std::wstring name = n == 0 ? base + ext : base + L"_" + std::to_wstring(n) + ext;
      QFile reserved(QString::fromStdWString(name));
      if (!reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // NewOnly makes the open fail when the file exists, and then the next suffix is tried.
        // Failure without such a file means the folder cannot be written, and trying thousands of
        // further names would not help.
        if (reserved.exists()) continue;
        return 0;
      }
      // Closed here because SaveWithEncoder writes its own temporary file and puts it in place of
      // this empty one.
      reserved.close();
      // The longest name is "Temp_" (5), the time stamp (15), "_9999" (5) and the extension (4):
      // 29 characters and the terminator, within the 32 that callers must provide.
      std::wcscpy(outPath, name.c_str());
      if (SaveWithEncoder(bitmap.get(), reserved.fileName(), MimeOfPictureType(pictureType))) return 1;
      // Removes the empty file that held the name, as nothing was saved into it.
      reserved.remove();
      return 0;
    }
    DbgOutputA(3, "Gdiplus_ConvertImageFormatW: no free name for %ls\r\n", outPath);
    return 0;
  });
}

int Gdiplus_ConvertImageFormatA(const char* srcPath, const char* outPath, int pictureType) {
  return VrxExportGuard(__func__, [&]() -> int {
    if (!srcPath || !outPath) return 0;
    // The generated name lands in this buffer of our own.
    wchar_t out[64] = {};
    // outPath is tested for null above but not written to; callers learn just whether the
    // conversion worked.
    return Gdiplus_ConvertImageFormatW(Utf8ToWide(srcPath).c_str(), out, pictureType);
  });
}

Bitmap* Gdiplus_CreateBitmap(int width, int height, PixelFormat format) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* { return Checked(new Bitmap(width, height, format)); });
}

Bitmap* Gdiplus_CreateColorBmp(int width, int height, ARGB colour) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    Bitmap* bitmap = Gdiplus_CreateBitmap(width, height, PixelFormat32bppARGB);
    // The value goes into the pixels as it is, alpha included: 0x80FF0000 gives half-transparent
    // red.
    if (bitmap) bitmap->Image().fill(colour);
    return bitmap;
  });
}

Bitmap* Gdiplus_CopyBitmap(Bitmap* src) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!src) return nullptr;
    // A deep copy, so the new bitmap does not depend on src, nor on the caller's memory when src
    // came from Gdiplus_LoadBitmapFromImageBits.
    return Checked(new Bitmap(src->Image().copy()));
  });
}

Bitmap* Gdiplus_ModifyBitmapFormat(Bitmap* src, PixelFormat format) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    QImage::Format qt = UiImageFormatOf(format);
    // A format without a Qt counterpart gives null and leaves src's status alone, unlike in
    // Gdiplus_GetBitmapBuffer.
    if (!src || qt == QImage::Format_Invalid) return nullptr;
    return Checked(new Bitmap(Converted(src->Image(), qt)));
  });
}

HBITMAP Gdiplus_GetHBitmap(Bitmap* src, ARGB background, int reverseRows) {
  return VrxExportGuard(__func__, [&]() -> HBITMAP {
    if (!src) return nullptr;
    int width = static_cast<int>(src->GetWidth());
    int height = static_cast<int>(src->GetHeight());
    HBITMAP out =
        CreateHBitmap(nullptr, width, reverseRows ? -height : height, GetPixelFormatSize(src->GetPixelFormat()));
    if (!out) return nullptr;
    QImage picture(width, height, QImage::Format_ARGB32);
    // Alpha is forced to 255, so 0x00FF0000 fills with solid red and the blended picture has no
    // transparent pixels left.
    picture.fill(background | 0xFF000000);
    {
      QPainter painter(&picture);
      painter.drawImage(0, 0, src->Image());
    }
    // The device bitmap decides the final format. For 8-bit ones the colours are matched to the
    // table it already has, so the stored indexes point at the right entries.
    QImage::Format format = out->memory.format();
    picture = format == QImage::Format_Indexed8 ? picture.convertToFormat(format, out->memory.colorTable())
                                                : picture.convertToFormat(format);
    // The vertical flip belongs with the negative height passed to CreateHBitmap above; both
    // depend on reverseRows and must change together.
    out->memory = reverseRows ? picture.mirrored(false, true) : picture;
    return out;
  });
}

int Gdiplus_GetBitmapBuffer(Bitmap* src, const RECT* area, PixelFormat format, BYTE* out, int outStride) {
  return VrxExportGuard(__func__, [&]() -> int {
    if (!src || !out) return 0;
    RECT bounds{0, 0, static_cast<int32_t>(src->GetWidth()), static_cast<int32_t>(src->GetHeight())};
    RECT r = area ? *area : bounds;
    QImage::Format qt = UiImageFormatOf(format);
    // BoundRect clips r to the bitmap in place and reports whether anything is left, so the code
    // below works on a non-empty area inside the image.
    if (!BoundRect(&r, &bounds) || qt == QImage::Format_Invalid) {
      src->SetStatus(InvalidParameter);
      return 0;
    }
    // Cropping first means that only the wanted pixels are converted.
    QImage part = Converted(src->Image().copy(r.left, r.top, r.right - r.left, r.bottom - r.top), qt);
    // Counted in 64 bits so that width times bits cannot overflow. Five pixels at 24 bits are 120
    // bits: used is 15 bytes and padded is 16.
    long long bits = static_cast<long long>(part.width()) * GetPixelFormatSize(format);
    size_t used = static_cast<size_t>((bits + 7) / 8);
    size_t padded = static_cast<size_t>((bits + 31) / 32 * 4);
    for (int y = 0; y < part.height(); ++y) {
      // The multiplication is done in ptrdiff_t, which keeps large buffers from overflowing int.
      // The caller's buffer must have room for padded bytes in every row, the last included.
      BYTE* row = out + static_cast<ptrdiff_t>(y) * outStride;
      std::memcpy(row, part.constScanLine(y), used);
      // The padding is zeroed rather than copied from Qt's row, where those bytes carry no defined
      // value.
      std::memset(row + used, 0, padded - used);
    }
    return 1;
  });
}

Bitmap* Gdiplus_StretchBitmap(Bitmap* src, int width, int height) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!src || width < 1 || height < 1) return nullptr;
    // The whole source goes onto the whole target, so the aspect ratio is not kept.
    return DrawnBitmap(width, height, 0, src->Image(), QRectF(0, 0, width, height), src->Image().rect());
  });
}

Bitmap* Gdiplus_ResizeBitmap(Bitmap* src, int width, int height, int mode, ARGB background) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!src || width < 1 || height < 1 || mode < 0 || mode > 4) return nullptr;
    double sw = src->GetWidth();
    double sh = src->GetHeight();
    double fw = width / sw;
    double fh = height / sh;
    double f = 1;
    int rw = width;
    int rh = height;
    if (mode != 0) {
      // For a 200 x 100 source and a 100 x 100 target, fw is 0.5 and fh is 1. Modes 1 and 3 give
      // 100 x 50, modes 2 and 4 give 200 x 100.
      f = mode == 1 ? std::min(fw, fh) : mode == 2 ? std::max(fw, fh) : mode == 3 ? fw : fh;
      rw = static_cast<int>(sw * f);
      rh = static_cast<int>(sh * f);
    }
    QRectF from(0, 0, sw, sh);
    // Mode 0 is left out because f stays 1 there: rw / f would be the target's width and not a
    // width in source pixels.
    if (mode != 0) from.moveTo(static_cast<int>((sw - rw / f) / 2), static_cast<int>((sh - rh / f) / 2));
    return DrawnBitmap(rw, rh, background, src->Image(), QRectF(0, 0, rw, rh), from);
  });
}

Bitmap* Gdiplus_DisposeBitmapByMode(Bitmap* src, int width, int height, int mode, ARGB background) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!src || width < 1 || height < 1) return nullptr;
    int sw = static_cast<int>(src->GetWidth());
    int sh = static_cast<int>(src->GetHeight());
    switch (mode) {
      case 0: {
        // k is the largest scale at which a crop of the target's shape still fits in the source.
        // From 400 x 200 to 100 x 100, k is min(2, 4) = 2, so the 200 x 200 square at (100, 0) is
        // taken. On a very thin source cw or ch can truncate to 0, and the result is then null.
        double k = std::min(static_cast<double>(sh) / height, static_cast<double>(sw) / width);
        int cw = static_cast<int>(k * width);
        int ch = static_cast<int>(k * height);
        Size size(width, height);
        return Gdiplus_GetBitmapFromBitmap(src, (sw - cw) / 2, (sh - ch) / 2, cw, ch, &size);
      }
      case 1: return Gdiplus_ResizeBitmap(src, width, height, 1, background);
      case 2: {
        Bitmap* out = Gdiplus_CreateColorBmp(width, height, background);
        if (!out) return nullptr;
        Graphics g(out);
        // The steps are the source's own size, which must be at least 1. Tiles that run past the
        // right or bottom edge are cut by the surface: 40-pixel tiles across 100 start at 0, 40
        // and 80, and the last shows 20 columns.
        for (int y = 0; y < height; y += sh)
          for (int x = 0; x < width; x += sw)
            g.DrawImage(src->Image(), QRectF(x, y, sw, sh), QRectF(0, 0, sw, sh));
        return out;
      }
      case 3: {
        Bitmap* out = Gdiplus_CreateColorBmp(width, height, background);
        if (!out) return nullptr;
        Graphics g(out);
        // The offset turns negative when the source is larger: 140 wide on a width of 100 starts
        // at -20, which cuts 20 columns from each side.
        g.DrawImage(src->Image(), QRectF((width - sw) / 2, (height - sh) / 2, sw, sh), QRectF(0, 0, sw, sh));
        return out;
      }
      case 4: return Gdiplus_StretchBitmap(src, width, height);
      default: return nullptr;
    }
  });
}

Bitmap* Gdiplus_GetBitmapFromBitmap(Bitmap* src, int x, int y, int width, int height, const Size* outSize) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!src || width < 1 || height < 1) return nullptr;
    Size size = outSize ? *outSize : Size(width, height);
    // An outSize with a side below 1 is refused here, before anything is allocated.
    if (size.Width < 1 || size.Height < 1) return nullptr;
    return DrawnBitmap(size.Width, size.Height, 0, src->Image(), QRectF(0, 0, size.Width, size.Height),
                       QRectF(x, y, width, height));
  });
}

Bitmap* Gdiplus_GetBitmapFromBitmapByRect(Bitmap* src, const RECT* rect, const Size* outSize) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!rect) return nullptr;
    // An empty or reversed rect gives a width or height below 1, which the called function turns
    // into null, as it does a null src.
    return Gdiplus_GetBitmapFromBitmap(src, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                                       outSize);
  });
}

Bitmap* Gdiplus_Gray(Bitmap* src) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!src) return nullptr;
    const QImage& in = src->Image();
    // Indexed pixels are palette positions, not colours, so the weighting below would make no
    // sense on them.
    if (in.format() == QImage::Format_Indexed8) return Gdiplus_CopyBitmap(src);
    Bitmap* out = Gdiplus_CreateBitmap(in.width(), in.height(), src->GetPixelFormat());
    if (!out) return nullptr;
    // ARGB32 is a 32-bit word, so its bytes lie as B, G, R, A on a little-endian machine, in line
    // with the B, G, R of BGR888. That lets one loop serve both with a different step.
    int bytes = in.format() == QImage::Format_ARGB32 ? 4 : in.format() == QImage::Format_BGR888 ? 3 : 0;
    if (bytes == 0) return out;
    for (int y = 0; y < in.height(); ++y) {
      const uchar* from = in.constScanLine(y);
      uchar* to = out->Image().scanLine(y);
      // The weights add up to 256, so the shift by 8 brings white back to exactly 255 and no sum
      // can exceed a byte. Pure red gives 77 x 255 >> 8 = 76.
      for (int x = 0; x < in.width(); ++x, from += bytes, to += bytes) {
        // B, G, R (, A) in memory.
        auto grey = static_cast<uchar>((77 * from[2] + 150 * from[1] + 29 * from[0]) >> 8);
        to[0] = to[1] = to[2] = grey;
        if (bytes == 4) to[3] = from[3];
      }
    }
    return out;
  });
}

int Gdiplus_GetStringFormat(int languageId) {
  return VrxExportGuard(__func__, [&]() -> int {
    // Only the low 16 bits are compared, so 0x10401 is treated like 0x0401, which is 1025.
    int language = languageId & 0xFFFF;
    return language == 1025 || language == 1037 ? StringFormatFlagsDirectionRightToLeft : 0;
  });
}

void Gdiplus_DrawText(Graphics* g, const wchar_t* text, const RectF* layout, const Color* colour,
                      const StringFormat* format, const Font* font) {
  VrxExportGuard(__func__, [&] {
    if (!g || !text || !*text) return;
    // The hint is set on the caller's surface and is not put back afterwards.
    g->SetTextRenderingHint(TextRenderingHintAntiAlias);
    SolidBrush brush(colour ? *colour : Color());
    // A null layout becomes an empty rectangle at the surface's origin.
    g->DrawString(QString::fromWCharArray(text), font, layout ? *layout : RectF(), format, &brush);
  });
}

int Gdiplus_CalcFontSize(Graphics* g, const wchar_t* text, Size box, const wchar_t* face, int maxSize, int style,
                         const StringFormat* format) {
  return VrxExportGuard(__func__, [&]() -> int {
    QString string = FromWide(text);
    QString family = FromWide(face);
    // Without a surface the text is measured for the screen.
    Graphics screen(static_cast<QPainter*>(nullptr));
    Graphics* surface = g ? g : &screen;
    // Tries sizes from the top, so the first that fits is the largest. With maxSize 20 and a fit
    // at 14, the text is measured seven times. The loop has no condition of its own: it ends at a
    // fit or once size has reached 1, and a maxSize below 1 returns 0 without measuring.
    for (int size = maxSize;; --size) {
      if (size >= 1) {
        Font font(family, static_cast<REAL>(size), style, UnitPoint);
        RectF measured;
        Status status = surface->MeasureString(string, &font, RectF(), format, &measured);
        // A failed measurement counts as not fitting, and the search goes on with the next smaller
        // size.
        if (status == Ok && measured.Width <= box.Width && measured.Height <= box.Height) return size;
      }
      if (size <= 1) return 0;
    }
  });
}

void Gdiplus_DrawBitmap(Graphics* g, const RECT* dest, Bitmap* src, const RECT* srcRect, int mode) {
  VrxExportGuard(__func__, [&] {
    if (!g || !src || !dest) return;
    QRectF from = srcRect ? RectOf(*srcRect) : QRectF(src->Image().rect());
    QRectF to = RectOf(*dest);
    double sw = from.width(), sh = from.height(), dw = to.width(), dh = to.height();
    // Empty or reversed rectangles stop here. The modes below divide by dw and dh, and the tiling
    // loops step by sw and sh, which would not end with a step of 0.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const QImage& image = src->Image();
    switch (mode) {
      case 0: {
        // The centred crop at dest's aspect ratio.
        double k = std::min(sh / dh, sw / dw);
        // The caps keep rounding in k from pushing the crop past the source. For 300 x 100 into 50
        // x 50, k is 2 and the 100 x 100 part starting 100 pixels in is used.
        double cw = std::min(sw, k * dw), ch = std::min(sh, k * dh);
        g->DrawImage(image, to, QRectF(from.x() + (sw - cw) / 2, from.y() + (sh - ch) / 2, cw, ch));
        break;
      }
      case 1: {
        // The tighter side sets the scale: 200 x 100 into 50 x 50 has ratios 4 and 2, so f is 0.25
        // and the picture is 50 x 25, placed 12 pixels below dest's top.
        double f = 1 / std::max(sh / dh, sw / dw);
        int w = static_cast<int>(sw * f), h = static_cast<int>(sh * f);
        g->DrawImage(
            image, QRectF(dest->left + (static_cast<int>(dw) - w) / 2, dest->top + (static_cast<int>(dh) - h) / 2, w, h),
            from);
        break;
      }
      case 2:
        for (double y = 0; y < dh; y += sh)
          for (double x = 0; x < dw; x += sw)
            g->DrawImage(image, QRectF(x, y, std::min(sw, dw - x), std::min(sh, dh - y)), from);
        break;
      case 3: {
        // On each axis either the source or the target is trimmed. A source 40 wide for a dest of
        // 100 is used whole and placed at x 30; one 140 wide is placed at 0 and read from 20
        // pixels in.
        double vw = std::min(dw, sw), vh = std::min(dh, sh);
        QRectF middle(from.x() + static_cast<int>((sw - vw) / 2), from.y() + static_cast<int>((sh - vh) / 2), vw, vh);
        g->DrawImage(
            image, QRectF(std::max(0, static_cast<int>(dw - sw) / 2), std::max(0, static_cast<int>(dh - sh) / 2), vw, vh),
            middle);
        break;
      }
      default: g->DrawImage(image, to, from); break;
    }
  });
}

void Gdiplus_DrawAlphaBitmap(Graphics* g, const RECT* dest, Bitmap* src, const RECT* srcRect, int stretch, BYTE alpha) {
  VrxExportGuard(__func__, [&] {
    if (!g || !src || !dest) return;
    QRectF from = srcRect ? RectOf(*srcRect) : QRectF(src->Image().rect());
    QRectF to = RectOf(*dest);
    // 128 means half. 255 comes to just under 1, so the picture is not quite fully opaque.
    qreal opacity = alpha / 256.0;
    if (stretch) {
      g->DrawImage(src->Image(), to, from, opacity);
      return;
    }
    // Takes the part from the source's top-left corner and places it relative to dest's corner,
    // where mode 3 of Gdiplus_DrawBitmap takes the middle and places it from the surface's origin.
    double vw = std::min(to.width(), from.width()), vh = std::min(to.height(), from.height());
    if (vw <= 0 || vh <= 0) return;
    QRectF part(from.x(), from.y(), vw, vh);
    g->DrawImage(
        src->Image(),
        QRectF(to.x() + static_cast<int>(to.width() - vw) / 2, to.y() + static_cast<int>(to.height() - vh) / 2, vw, vh),
        part, opacity);
  });
}

void Gdiplus_FillRect(Graphics* g, const RECT* rect, const Brush* brush) {
  VrxExportGuard(__func__, [&] {
    if (!g || !rect || !brush) return;
    g->FillRectangle(brush, RectF(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  });
}

void Gdiplus_FillRect2(Graphics* g, const RECT* rect, ARGB colour) {
  VrxExportGuard(__func__, [&] {
    // The brush lives on the stack for this one call; null surfaces and rectangles are caught in
    // Gdiplus_FillRect.
    SolidBrush brush{Color(colour)};
    Gdiplus_FillRect(g, rect, &brush);
  });
}

void Gdiplus_FillPolygon(Graphics* g, const Point* points, int count, const Brush* brush) {
  VrxExportGuard(__func__, [&] {
    if (!g || !g->GetPainter() || !points || count < 3 || !brush) return;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
      polygon.append(QPoint(points[i].X, points[i].Y));
    QPainter* painter = g->GetPainter();
    // This works on the surface's own painter, so pen and brush are saved and restored to keep
    // later drawing unaffected.
    painter->save();
    // With a pen the outline would be stroked as well and make the shape larger than its points.
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush->QtBrush());
    painter->drawPolygon(polygon, Qt::OddEvenFill);
    painter->restore();
  });
}

void Gdiplus_DrawRect(Graphics* g, const RECT* rect, ARGB colour, float penWidth) {
  VrxExportGuard(__func__, [&] {
    if (!g || !g->GetPainter() || !rect) return;
    QPainter* painter = g->GetPainter();
    painter->save();
    QPen pen(Color(colour).ToQColor(), penWidth);
    // Qt's default join cuts corners off; mitred ones keep the outline square when the pen is
    // thick.
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Qt draws the line on the far edge itself. For a rect 100 wide and a pen of 1, the width of
    // 99 puts the right line on column 99, the last one inside.
    painter->drawRect(
        QRectF(rect->left, rect->top, rect->right - rect->left - penWidth, rect->bottom - rect->top - penWidth));
    painter->restore();
  });
}

Bitmap* Gdiplus_LoadBitmapFromImageBits(void* bits, int width, int height, int stride, PixelFormat format) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    // A negative stride is refused, so rows stored bottom-up cannot be wrapped this way.
    if (!bits || width <= 0 || height <= 0 || stride <= 0) return nullptr;
    return Checked(new Bitmap(width, height, stride, format, static_cast<BYTE*>(bits)));
  });
}

Bitmap* Gdiplus_LoadBitmapFromData(const void* data, unsigned size) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    // Larger sizes are turned away so that the length stays within int range.
    if (!data || size == 0 || size > static_cast<unsigned>(std::numeric_limits<int>::max())) return nullptr;
    // fromRawData does not copy. That is enough because Decode finishes before the function
    // returns, so data may be freed right after the call.
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
    return Decode(&buffer);
  });
}

Bitmap* Gdiplus_LoadBitmapFromResourceW(HINSTANCE module, const wchar_t* typeName, int id, int width, int height,
                                        int mode, ARGB background) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!typeName || id == 0) return nullptr;
    QByteArray data = UiLoadResource(module, QString::fromWCharArray(typeName), id);
    Bitmap* bitmap = Gdiplus_LoadBitmapFromData(data.constData(), static_cast<unsigned>(data.size()));
    // A -1 in either width or height is enough to skip the resize.
    if (!bitmap || width == -1 || height == -1) return bitmap;
    Bitmap* resized = Gdiplus_ResizeBitmap(bitmap, width, height, mode, background);
    // The decoded picture is freed whether or not the resize worked, so a bad size or mode gives
    // null and not the unscaled picture.
    delete bitmap;
    return resized;
  });
}

Bitmap* Gdiplus_LoadBitmapFromResourceA(HINSTANCE module, const char* typeName, int id, int width, int height, int mode,
                                        ARGB background) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!typeName || id <= 0) return nullptr;
    return Gdiplus_LoadBitmapFromResourceW(module, Utf8ToWide(typeName).c_str(), id, width, height, mode, background);
  });
}

Bitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    if (!path || !IsFileExistW(path)) return nullptr;
    QFile file(QString::fromWCharArray(path));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    // The pixels are in memory when Decode returns and the file closes with this scope, so the
    // bitmap keeps no hold on the path and may be saved back to it.
    return Decode(&file);
  });
}

Bitmap* Gdiplus_LoadBitmapFromFileA(const char* path) {
  return VrxExportGuard(__func__, [&]() -> Bitmap* {
    return path ? Gdiplus_LoadBitmapFromFileW(Utf8ToWide(path).c_str()) : nullptr;
  });
}

int Gdiplus_SaveBitmapToFileW(Bitmap* bmp, const wchar_t* path) {
  return VrxExportGuard(__func__, [&]() -> int {
    if (!bmp || !path) return 0;
    // The file's name alone decides the format; where the bitmap was loaded from plays no part.
    return SaveWithEncoder(bmp, QString::fromWCharArray(path),
                           MimeOfPictureType(Gdiplus_GetPictureTypeByFileNameW(path)));
  });
}

int Gdiplus_SaveBitmapToFileA(Bitmap* bmp, const char* path) {
  return VrxExportGuard(__func__, [&]() -> int {
    return path ? Gdiplus_SaveBitmapToFileW(bmp, Utf8ToWide(path).c_str()) : 0;
  });
}

HRGN Gdiplus_CreateRgnFromBitmap(Bitmap* src, BYTE alphaThreshold) {
  return VrxExportGuard(__func__, [&]() -> HRGN {
    if (!src) return nullptr;
    // The comparison includes the threshold: at 128, alpha 128 is in and 127 is out. A threshold
    // of 0 takes in every pixel, and a picture without alpha counts as 255 throughout.
    return UiCreateRegion(
        UiRegionFromPixels(src->Image(), [alphaThreshold](QRgb pixel) { return qAlpha(pixel) >= alphaThreshold; }));
  });
}

void Gdiplus_SetBitmapAlpha(Bitmap* bmp, const RECT* area, BYTE alpha, int low, int high) {
  VrxExportGuard(__func__, [&] {
    if (!bmp) return;
    QImage& image = bmp->Image();
    RECT bounds{0, 0, image.width(), image.height()};
    RECT r = area ? *area : bounds;
    if (!BoundRect(&r, &bounds)) {
      bmp->SetStatus(InvalidParameter);
      return;
    }
    QImage::Format format = image.format();
    bool direct = format == QImage::Format_ARGB32;
    // Other formats go through 32-bit ARGB and back into the same memory
    // (which may be the caller's).
    QImage argb = direct ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    // From here one loop serves both cases, working on the bitmap itself or on the temporary ARGB
    // copy.
    QImage& pixels = direct ? image : argb;
    for (int y = r.top; y < r.bottom; ++y) {
      auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
      for (int x = r.left; x < r.right; ++x) {
        int a = qAlpha(row[x]);
        // low and high are both included. ARGB32 is not premultiplied, so the top byte can change
        // alone: 0xFF102030 with alpha 0x80 becomes 0x80102030.
        if (a >= low && a <= high) row[x] = (row[x] & 0x00FFFFFF) | (QRgb(alpha) << 24);
      }
    }
    if (direct) return;
    // Indexed pictures are matched to their own colour table, so the indexes written back still
    // fit the palette that stays in place.
    QImage back = format == QImage::Format_Indexed8 ? argb.convertToFormat(format, image.colorTable())
                                                    : argb.convertToFormat(format);
    // Rows are copied because assigning back to image would swap in new memory and leave a
    // caller's buffer unchanged. The two may pad rows differently, so the shorter length is used.
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(image.scanLine(y), back.constScanLine(y),
                  static_cast<size_t>(std::min(image.bytesPerLine(), back.bytesPerLine())));
  });
}

int Gdiplus_BitmapOK(Bitmap* bmp) {
  // Reading the status clears it, so asking twice after one failure gives 0 and then 1.
  return VrxExportGuard(__func__, [&]() -> int { return bmp && bmp->GetLastStatus() == Ok ? 1 : 0; });
}

Status Gdiplus_BitmapLastError(Bitmap* bmp) {
  return VrxExportGuard(__func__, GenericError, [&]() -> Status { return bmp ? bmp->GetLastStatus() : GenericError; });
}

void Gdiplus_DeleteBitmap(Bitmap* bmp) {
  // Null is allowed. Pixel memory passed to Gdiplus_LoadBitmapFromImageBits remains the caller's
  // to free, and only after this call.
  VrxExportGuard(__func__, [&] { delete bmp; });
}
