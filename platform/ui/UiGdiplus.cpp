/*
 * Draws rectangles, pictures and text on QImage surfaces through QPainter, and converts pixel
 * formats, colours, fonts and text layout options to their Qt forms. A Graphics either owns a
 * painter, started by Begin on a bitmap's image, or borrows one that the caller keeps active; a
 * null m_painter marks a surface that cannot be drawn on. Failures are returned and also stored in
 * the object through KeepStatus, until TakeStatus reads and clears them. Text goes through
 * StringFormat for both drawing and measuring, so the two use the same wrapping and trimming.
 */
#include "ui/UiGdiplus.h"

#include "ui/UiDialogTemplate.h"
#include "ui/UiGdi.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Gdiplus {

namespace {

struct FormatPair {
  PixelFormat code;
  QImage::Format format;
};

// Searched in both directions, so each code and each QImage format may appear once only; a second
// entry for either would never be found from that side.
constexpr FormatPair kFormats[] = {
    {PixelFormat8bppIndexed, QImage::Format_Indexed8},
    {PixelFormat16bppRGB555, QImage::Format_RGB555},
    {PixelFormat16bppRGB565, QImage::Format_RGB16},
    {PixelFormat24bppRGB, QImage::Format_BGR888},
    {PixelFormat32bppRGB, QImage::Format_RGB32},
    {PixelFormat32bppARGB, QImage::Format_ARGB32},
    {PixelFormat32bppPARGB, QImage::Format_ARGB32_Premultiplied},
};

// Ok does not overwrite the stored value, so an earlier failure survives later successful calls
// until it is read; a newer failure replaces it.
Status KeepStatus(Status* last, Status status) {
  if (status != Ok) *last = status;
  return status;
}

Status TakeStatus(Status* last) {
  Status status = *last;
  *last = Ok;
  return status;
}

QFont MakeFont(const QString& face, REAL emSize, INT style, Unit unit) {
  UiInstallFontSubstitutes();
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setFamily(face.isEmpty() ? QStringLiteral("Sans Serif") : face);
  if (emSize > 0) {
    // Pixel sizes are whole numbers in QFont, so 12.5 becomes 13 and 0.3 is raised from 0 to 1.
    // Point sizes keep their fraction. A size that is not positive leaves the default size of
    // QFont.
    if (unit == UnitPixel)
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(emSize))));
    else
      font.setPointSizeF(emSize);
  }
  font.setBold(style & FontStyleBold);
  font.setItalic(style & FontStyleItalic);
  font.setUnderline(style & FontStyleUnderline);
  font.setStrikeOut(style & FontStyleStrikeout);
  return font;
}

}  // namespace

QImage::Format UiImageFormatOf(PixelFormat format) {
  for (const FormatPair& pair : kFormats)
    if (pair.code == format) return pair.format;
  return QImage::Format_Invalid;
}

PixelFormat UiPixelFormatOf(QImage::Format format) {
  for (const FormatPair& pair : kFormats)
    if (pair.format == format) return pair.code;
  return PixelFormatUndefined;
}

void Color::SetFromCOLORREF(COLORREF colour) {
  // Red sits in the low byte of a COLORREF but above green and blue in ARGB: 0x00FF8000 has red
  // 0x00, green 0x80 and blue 0xFF, and becomes 0xFF0080FF.
  m_argb = MakeARGB(255, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Alpha has no place in the result, so a translucent colour comes back opaque after a round trip.
COLORREF Color::ToCOLORREF() const { return GetR() | (GetG() << 8) | (GetB() << 16); }

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
    : m_image(UiNewImage(width, height, UiImageFormatOf(format))) {
  if (m_image.isNull()) m_lastStatus = InvalidParameter;
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
  QImage::Format qt = UiImageFormatOf(format);
  // The fewest bytes that hold one row, without padding: 3 pixels at 24 bpp give (72 + 7) / 8 = 9.
  // The product is formed in long long so that a large width cannot overflow int.
  long long row = (static_cast<long long>(width) * GetPixelFormatSize(format) + 7) / 8;
  if (!scan0 || width < 1 || height < 1 || qt == QImage::Format_Invalid || stride < row) {
    m_lastStatus = InvalidParameter;
    return;
  }
  // No cleanup function is passed, so the image never frees scan0; that stays with the caller.
  m_image = QImage(scan0, width, height, stride, qt);
  if (qt == QImage::Format_Indexed8) m_image.setColorTable(UiGreyColorTable());
}

Bitmap::Bitmap(const QImage& image) {
  if (image.isNull()) {
    m_lastStatus = InvalidParameter;
    return;
  }
  // A format from kFormats shares the pixels as they are. Others are converted, keeping alpha
  // where there is some: Format_Grayscale8, for instance, becomes Format_RGB32.
  if (UiPixelFormatOf(image.format()) != PixelFormatUndefined)
    m_image = image;
  else
    m_image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

Status Bitmap::GetLastStatus() { return TakeStatus(&m_lastStatus); }

Status Bitmap::SetStatus(Status status) { return KeepStatus(&m_lastStatus, status); }

Status Brush::GetLastStatus() { return TakeStatus(&m_lastStatus); }

Font::Font(const wchar_t* face, REAL emSize, INT style, Unit unit)
    : Font(face ? QString::fromWCharArray(face) : QString(), emSize, style, unit) {}

Font::Font(const QString& face, REAL emSize, INT style, Unit unit) : m_font(MakeFont(face, emSize, style, unit)) {
  // Written as a negation so that NaN is caught too, which emSize <= 0 would let through. The font
  // stays usable at the default size.
  if (!(emSize > 0)) m_lastStatus = InvalidParameter;
}

Status Font::GetLastStatus() { return TakeStatus(&m_lastStatus); }

StringFormat::StringFormat(INT flags, LANGID) : m_flags(flags) {}

Status StringFormat::SetAlignment(StringAlignment align) {
  // QtTextFlags indexes its tables with this value, so anything outside 0 to 2 must be refused
  // here; the old alignment then stays.
  if (align < StringAlignmentNear || align > StringAlignmentFar) return KeepStatus(&m_lastStatus, InvalidParameter);
  m_align = align;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
  if (align < StringAlignmentNear || align > StringAlignmentFar) return KeepStatus(&m_lastStatus, InvalidParameter);
  m_lineAlign = align;
  return Ok;
}

Status StringFormat::SetFormatFlags(INT flags) {
  m_flags = flags;
  return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming) {
  if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath)
    return KeepStatus(&m_lastStatus, InvalidParameter);
  m_trimming = trimming;
  return Ok;
}

Status StringFormat::GetLastStatus() { return TakeStatus(&m_lastStatus); }

QString StringFormat::TrimmedText(const QString& text, const QFontMetricsF& metrics, qreal width) const {
  // Only the ellipsis kinds, which are numbered from StringTrimmingEllipsisCharacter up, shorten
  // text, and only when it neither wraps nor has an unbounded width.
  if (m_trimming < StringTrimmingEllipsisCharacter || !(m_flags & StringFormatFlagsNoWrap) || width <= 0) return text;
  const Qt::TextElideMode mode = m_trimming == StringTrimmingEllipsisPath ? Qt::ElideMiddle : Qt::ElideRight;
  // Each line is cut on its own, because elidedText fits its whole argument into one width.
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = metrics.elidedText(line, mode, width);
  return lines.join(QLatin1Char('\n'));
}

int StringFormat::QtTextFlags() const {
  // The order follows the values of StringAlignment: near 0, center 1, far 2.
  static const int horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  static const int vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  int flags = horizontal[m_align] | vertical[m_lineAlign];
  if (!(m_flags & StringFormatFlagsNoWrap)) flags |= Qt::TextWordWrap;
  if (m_flags & StringFormatFlagsNoClip) flags |= Qt::TextDontClip;
  return flags;
}

Graphics::Graphics(Bitmap* bitmap) {
  if (!bitmap || bitmap->Image().isNull()) {
    m_lastStatus = InvalidParameter;
    return;
  }
  Begin(&bitmap->Image());
}

Graphics::Graphics(CUiBitmapObject* bitmap) {
  if (!bitmap) {
    m_lastStatus = InvalidParameter;
    return;
  }
  Begin(&bitmap->memory);
  // Begin leaves m_painter null when it refuses the image, as for 8 bpp, so it is tested before
  // the transform is set.
  if (m_painter && bitmap->bottomUp) {
    // Bottom-up rows: draw upside down in memory.
    m_painter->translate(0, bitmap->memory.height());
    // Together the two steps map y to height - y: with 3 rows, the strip from 0 to 1 lands between
    // 3 and 2, which is the last row in memory.
    m_painter->scale(1, -1);
  }
}

Graphics::Graphics(QPainter* painter) {
  if (!painter || !painter->isActive()) {
    m_lastStatus = InvalidParameter;
    return;
  }
  m_painter = painter;
  // Paired with the restore in the destructor, so the caller's painter must still be active when
  // this object ends.
  m_painter->save();
}

Graphics::~Graphics() {
  if (m_own)
    m_own->end();
  else if (m_painter)
    m_painter->restore();
}

void Graphics::Begin(QImage* image) {
  // Qt draws on neither indexed nor one-bit images.
  if (image->format() == QImage::Format_Indexed8 || image->format() == QImage::Format_Mono ||
      image->format() == QImage::Format_MonoLSB) {
    m_lastStatus = WrongState;
    return;
  }
  m_own = std::make_unique<QPainter>();
  if (!m_own->begin(image)) {
    // Dropping the painter keeps m_own set only while it is active, which is what the destructor
    // relies on to choose between end and restore.
    m_own.reset();
    m_lastStatus = WrongState;
    return;
  }
  m_painter = m_own.get();
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  m_painter->setRenderHint(QPainter::TextAntialiasing, true);
}

Status Graphics::GetLastStatus() { return TakeStatus(&m_lastStatus); }

Status Graphics::SetStatus(Status status) { return KeepStatus(&m_lastStatus, status); }

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  if (!m_painter) return SetStatus(WrongState);
  m_painter->setRenderHint(QPainter::TextAntialiasing, hint != TextRenderingHintSingleBitPerPixel);
  return Ok;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (!m_painter) return SetStatus(WrongState);
  m_painter->setRenderHint(QPainter::Antialiasing, mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality);
  return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
  if (!m_painter) return SetStatus(WrongState);
  if (!brush) return SetStatus(InvalidParameter);
  m_painter->fillRect(rect.ToQRectF(), brush->QtBrush());
  return Ok;
}

Status Graphics::DrawImage(const QImage& image, const QRectF& dest, const QRectF& src, qreal opacity) {
  if (!m_painter) return SetStatus(WrongState);
  if (image.isNull() || src.width() <= 0 || src.height() <= 0) return SetStatus(InvalidParameter);
  // The part of src inside the image, and the part of dest it maps to.
  QRectF inside = src.intersected(QRectF(image.rect()));
  // Nothing visible is not a failure, unlike a src without area, which is refused above and would
  // make the divisions below divide by zero.
  if (inside.isEmpty() || dest.isEmpty()) return Ok;
  qreal sx = dest.width() / src.width();
  qreal sy = dest.height() / src.height();
  // Shifts and scales the visible part. With src (-10, 0, 20, 20) and dest (0, 0, 40, 40), inside
  // is (0, 0, 10, 20) and both scales are 2, so the target is (20, 0, 20, 40), the right half of
  // dest.
  QRectF target(dest.x() + (inside.x() - src.x()) * sx, dest.y() + (inside.y() - src.y()) * sy, inside.width() * sx,
                inside.height() * sy);
  // Cut the part out first: the bilinear filter then repeats its own edge
  // pixels instead of blending in the pixels around it.
  QRect whole = inside.toAlignedRect();
  QImage part = whole == image.rect() ? image : image.copy(whole);
  // The source rectangle relative to the cut part, which starts on a whole pixel: if inside runs
  // from x 1.5 to 3.5, whole covers 1 to 4 and from.x() is 0.5.
  QRectF from(inside.x() - whole.x(), inside.y() - whole.y(), inside.width(), inside.height());
  m_painter->save();
  // Filtering is only turned on when the size changes.
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, target.size() != from.size());
  m_painter->setOpacity(m_painter->opacity() * opacity);
  m_painter->drawImage(target, part, from);
  m_painter->restore();
  return Ok;
}

namespace {

// A layout side of 0 does not bound the text.
QRectF LayoutRect(const RectF& layout) {
  constexpr qreal kUnbounded = 1e6;
  QRectF rect = layout.ToQRectF();
  if (rect.width() <= 0) rect.setWidth(kUnbounded);
  if (rect.height() <= 0) rect.setHeight(kUnbounded);
  return rect;
}

}  // namespace

Status Graphics::DrawString(const QString& text, const Font* font, const RectF& layout, const StringFormat* format,
                            const Brush* brush) {
  if (!m_painter) return SetStatus(WrongState);
  if (!brush) return SetStatus(InvalidParameter);
  if (text.isEmpty()) return Ok;
  StringFormat near;
  const StringFormat& f = format ? *format : near;
  QRectF rect = layout.ToQRectF();
  int flags = f.QtTextFlags();
  // An unbounded side: the text starts at the layout's edge whatever the
  // alignment says in that direction.
  if (rect.width() <= 0) flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
  if (rect.height() <= 0) flags = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
  m_painter->save();
  if (font) m_painter->setFont(font->QtFont());
  if (f.GetFormatFlags() & StringFormatFlagsDirectionRightToLeft) m_painter->setLayoutDirection(Qt::RightToLeft);
  m_painter->setPen(brush->QtBrush().color());
  // Must follow setFont: the trimming has to measure with the font and device that drawText will
  // use.
  const QFontMetricsF metrics(m_painter->font(), m_painter->device());
  m_painter->drawText(LayoutRect(layout), flags, f.TrimmedText(text, metrics, rect.width()));
  m_painter->restore();
  return Ok;
}

Status Graphics::MeasureString(const QString& text, const Font* font, const RectF& layout, const StringFormat* format,
                               RectF* box) {
  if (!box) return SetStatus(InvalidParameter);
  *box = RectF(layout.X, layout.Y, 0, 0);
  if (text.isEmpty()) return Ok;
  // Measuring works without a surface too; the default font and metrics then stand in for the
  // painter's.
  QFont qfont = font ? font->QtFont() : (m_painter ? m_painter->font() : QFont());
  QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
  QFontMetricsF metrics = device ? QFontMetricsF(qfont, device) : QFontMetricsF(qfont);
  StringFormat near;
  int flags = (format ? *format : near).QtTextFlags();
  flags &= ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
  const StringFormat& f = format ? *format : near;
  // Only the size of the bounds is used, so alignment is fixed to left and top. The trimmed text
  // is measured, so a line cut with an ellipsis reports its shortened width.
  QRectF bounds = metrics.boundingRect(QRectF(0, 0, LayoutRect(layout).width(), LayoutRect(layout).height()),
                                       flags | Qt::AlignLeft | Qt::AlignTop,
                                       f.TrimmedText(text, metrics, layout.ToQRectF().width()));
  box->Width = static_cast<REAL>(bounds.width());
  box->Height = static_cast<REAL>(bounds.height());
  return Ok;
}

}  // namespace Gdiplus
