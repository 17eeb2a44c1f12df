// The drawing objects the dialogs and the Gdiplus_* functions pass around,
// over QImage and QPainter.
//
// Bitmap: a picture in one pixel format. Pixels keep the byte order of the
// code that reads them: 32 bpp ARGB is QImage::Format_ARGB32 (B, G, R, A
// in memory), 32 bpp RGB Format_RGB32, 24 bpp Format_BGR888 (B, G, R),
// 16 bpp Format_RGB555 / Format_RGB16, 8 bpp indexed Format_Indexed8.
// A pixel format code carries its bits per pixel in bits 8 to 15
// (GetPixelFormatSize).
//
// Graphics: a drawing surface over a bitmap, a device bitmap (UiGdi.h) or a
// painter the caller runs (a widget's paintEvent). Lines, rectangles and
// polygons are drawn unsmoothed unless SetSmoothingMode asks otherwise;
// pictures are scaled bilinearly with their edges repeated outwards, so a
// stretched picture is not faded at its border.
//
// Status: every object keeps the last failure of a call on it;
// GetLastStatus reads it and resets it to Ok. A constructor that failed
// leaves its status set (Bitmap of an unknown format, a Graphics on an
// indexed bitmap).
//
// Font sizes in points follow the surface's resolution (96 dots per inch
// on images and on the offscreen platform). The faces "黑体" and "SimHei"
// draw with the system's CJK font; an unknown face falls back to the
// generic sans-serif family.
//
// Objects are values of this module: one module may delete a Bitmap that
// another made (no virtual functions). GUI thread, or one thread per
// object for bitmaps that are not shown.
#pragma once

#include "ui/UiWinTypes.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
struct CUiBitmapObject;

namespace Gdiplus {

using BYTE = unsigned char;
using INT = int;
using REAL = float;
using ARGB = uint32_t;  // 0xAARRGGBB
using LANGID = uint16_t;

enum Status : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
};

// Pixel formats: a number in bits 0-7, bits per pixel in bits 8-15, kind
// flags above.
using PixelFormat = INT;
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatAlpha = 0x00020000;
constexpr PixelFormat PixelFormatPAlpha = 0x00040000;
constexpr PixelFormat UiPixelFormatCode(int number, int bits, int flags) { return number | (bits << 8) | flags; }
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormat8bppIndexed = UiPixelFormatCode(1, 8, PixelFormatIndexed);
constexpr PixelFormat PixelFormat16bppRGB555 = UiPixelFormatCode(2, 16, 0);
constexpr PixelFormat PixelFormat16bppRGB565 = UiPixelFormatCode(3, 16, 0);
constexpr PixelFormat PixelFormat24bppRGB = UiPixelFormatCode(4, 24, 0);
constexpr PixelFormat PixelFormat32bppRGB = UiPixelFormatCode(5, 32, 0);
constexpr PixelFormat PixelFormat32bppARGB = UiPixelFormatCode(6, 32, PixelFormatAlpha);
constexpr PixelFormat PixelFormat32bppPARGB = UiPixelFormatCode(7, 32, PixelFormatAlpha | PixelFormatPAlpha);

constexpr int GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xFF; }
// The QImage format of a pixel format; Format_Invalid for one this layer
// does not keep.
QImage::Format UiImageFormatOf(PixelFormat format);
// The pixel format of a QImage format; PixelFormatUndefined for others.
PixelFormat UiPixelFormatOf(QImage::Format format);

enum FontStyle : int {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum StringAlignment : int {
  StringAlignmentNear = 0,
  StringAlignmentCenter = 1,
  StringAlignmentFar = 2,
};

// Format flags that this layer honours; others are kept and ignored.
enum StringFormatFlags : int {
  StringFormatFlagsDirectionRightToLeft = 0x0001,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsNoClip = 0x4000,
};

// How a line that does not fit is cut. The ellipsis kinds apply to lines
// that do not wrap (StringFormatFlagsNoWrap): each is cut to the layout's
// width and ends in "…" (the path kind keeps both ends).
enum StringTrimming : int {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5,
};

enum Unit : int { UnitPixel = 2, UnitPoint = 3 };

enum TextRenderingHint : int {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAlias = 4,
};

enum SmoothingMode : int {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
};

class Color {
public:
  Color() : m_argb(0xFF000000) {}
  Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
  explicit Color(ARGB argb) : m_argb(argb) {}

  BYTE GetA() const { return static_cast<BYTE>(m_argb >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(m_argb >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(m_argb >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(m_argb); }
  ARGB GetValue() const { return m_argb; }
  void SetValue(ARGB argb) { m_argb = argb; }
  // From a COLORREF (0x00BBGGRR), opaque.
  void SetFromCOLORREF(COLORREF colour);
  static Color FromCOLORREF(COLORREF colour) {
    Color made;
    made.SetFromCOLORREF(colour);
    return made;
  }
  COLORREF ToCOLORREF() const;
  QColor ToQColor() const { return QColor::fromRgba(m_argb); }

  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
  }

private:
  ARGB m_argb;
};

struct Point {
  INT X = 0;
  INT Y = 0;
  Point() = default;
  Point(INT x, INT y) : X(x), Y(y) {}
};

struct Size {
  INT Width = 0;
  INT Height = 0;
  Size() = default;
  Size(INT width, INT height) : Width(width), Height(height) {}
};

struct RectF {
  REAL X = 0;
  REAL Y = 0;
  REAL Width = 0;
  REAL Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
  QRectF ToQRectF() const { return QRectF(X, Y, Width, Height); }
};

// A picture. It owns its pixels, except one made over caller memory,
// whose memory must outlive it.
class Bitmap {
public:
  // Empty (zeroed: transparent or black) pixels of the format; status
  // InvalidParameter for a size below 1 or a format this layer lacks.
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // Over the caller's pixel rows (not copied): stride bytes apart, first
  // row first. Status InvalidParameter for null bits, a size below 1, a
  // stride below one row (negative strides included) or an unknown format.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  // A copy of image (shared until either is written), converted to the
  // nearest kept format; status InvalidParameter for a null image.
  explicit Bitmap(const QImage& image);

  UINT GetWidth() const { return static_cast<UINT>(m_image.width()); }
  UINT GetHeight() const { return static_cast<UINT>(m_image.height()); }
  PixelFormat GetPixelFormat() const { return UiPixelFormatOf(m_image.format()); }
  // The last failure, then Ok again.
  Status GetLastStatus();
  // Records a failure; Ok leaves the last status as it is. Returns status.
  Status SetStatus(Status status);

  const QImage& Image() const { return m_image; }
  QImage& Image() { return m_image; }

private:
  QImage m_image;
  Status m_lastStatus = Ok;
};

class Brush {
public:
  explicit Brush(const QBrush& brush) : m_brush(brush) {}
  const QBrush& QtBrush() const { return m_brush; }
  Status GetLastStatus();

protected:
  QBrush m_brush;
  Status m_lastStatus = Ok;
};

class SolidBrush : public Brush {
public:
  explicit SolidBrush(const Color& colour) : Brush(QBrush(colour.ToQColor())) {}
  Color GetColor() const { return Color(m_brush.color().rgba()); }
  void SetColor(const Color& colour) { m_brush = QBrush(colour.ToQColor()); }
};

class Font {
public:
  // A face (null or unknown: the generic sans-serif family) at emSize in
  // unit (points or pixels) with FontStyle bits. Status InvalidParameter
  // for a size that is not above 0.
  Font(const wchar_t* face, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const QString& face, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  const QFont& QtFont() const { return m_font; }
  Status GetLastStatus();

private:
  QFont m_font;
  Status m_lastStatus = Ok;
};

// Alignments of text in its layout rectangle and format flags. A new
// format aligns near (left, top) and wraps at words.
class StringFormat {
public:
  explicit StringFormat(INT flags = 0, LANGID language = 0);

  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment() const { return m_align; }
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment() const { return m_lineAlign; }
  Status SetFormatFlags(INT flags);
  INT GetFormatFlags() const { return m_flags; }
  Status SetTrimming(StringTrimming trimming);
  StringTrimming GetTrimming() const { return m_trimming; }
  Status GetLastStatus();

  // Qt's text flags for drawText and boundingRect.
  int QtTextFlags() const;
  // text as drawn in a layout width wide: unwrapped lines cut with an
  // ellipsis where the trimming asks for one.
  QString TrimmedText(const QString& text, const QFontMetricsF& metrics, qreal width) const;

private:
  StringAlignment m_align = StringAlignmentNear;
  StringAlignment m_lineAlign = StringAlignmentNear;
  INT m_flags = 0;
  StringTrimming m_trimming = StringTrimmingCharacter;
  Status m_lastStatus = Ok;
};

class Graphics {
public:
  // Draws on bitmap's pixels. Indexed bitmaps cannot be drawn on: the
  // status is WrongState and every call fails.
  explicit Graphics(Bitmap* bitmap);
  // Draws on a device bitmap as its picture is seen, top row first, whatever
  // its row order in memory.
  explicit Graphics(CUiBitmapObject* bitmap);
  // Draws with the caller's active painter; its state is restored when
  // the Graphics ends.
  explicit Graphics(QPainter* painter);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  static Graphics* FromImage(Bitmap* bitmap) { return new Graphics(bitmap); }

  // Null when the surface could not be drawn on.
  QPainter* GetPainter() const { return m_painter; }
  Status GetLastStatus();

  Status SetTextRenderingHint(TextRenderingHint hint);
  Status SetSmoothingMode(SmoothingMode mode);

  Status FillRectangle(const Brush* brush, const RectF& rect);
  // image's part src stretched onto dest (a src reaching past the image
  // draws the part inside it, into the matching part of dest); opacity 0
  // to 1 multiplies the image's alpha.
  Status DrawImage(const QImage& image, const QRectF& dest, const QRectF& src, qreal opacity = 1.0);
  Status DrawImage(const Bitmap* image, const RectF& dest) {
    return image ? DrawImage(image->Image(), dest.ToQRectF(), image->Image().rect()) : SetStatus(InvalidParameter);
  }
  // Text in layout with format (null: near, wrapping) and font (null: the
  // surface's font), in brush's colour. A layout of zero width or height
  // does not bound the text in that direction.
  Status DrawString(const QString& text, const Font* font, const RectF& layout, const StringFormat* format,
                    const Brush* brush);
  // The box (x, y from the layout's origin) that DrawString would fill.
  Status MeasureString(const QString& text, const Font* font, const RectF& layout, const StringFormat* format,
                       RectF* box);

  Status SetStatus(Status status);

private:
  void Begin(QImage* image);

  QPainter* m_painter = nullptr;
  std::unique_ptr<QPainter> m_own;
  Status m_lastStatus = Ok;
};

}  // namespace Gdiplus
