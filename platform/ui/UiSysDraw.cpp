/*
 * Draws button frames, text and borders with Qt from Win32-style flags. DrawFrameControl leaves
 * the look to the widget's QStyle, or to the application's when there is no widget. Text takes one
 * of two paths: a single line without a mnemonic is measured and placed by hand, and everything
 * else goes through Qt's rectangle layout. TextExtent and UiDrawText choose the path by the same
 * test, so a measured size belongs to the way the text is drawn.
 */
#include "ui/UiSysDraw.h"

#include "ui/UiSysColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace {

QStyle* StyleOf(const QWidget* widget) { return widget ? widget->style() : QApplication::style(); }

void InitOption(QStyleOption* option, const QRect& rect, bool enabled, const QWidget* widget) {
  if (widget) option->initFrom(widget);
  else option->palette = QApplication::palette();
  // initFrom fills in the widget's own rectangle and state, so these assignments must follow it to
  // describe the part being drawn instead.
  option->rect = rect;
  option->state = enabled ? QStyle::State_Enabled : QStyle::State_None;
  option->palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
}

int QtAlignment(UINT format, bool singleLine) {
  int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical centring and bottom alignment count only for a single line; other text starts at the
  // top.
  if (singleLine && (format & DT_VCENTER)) flags |= Qt::AlignVCenter;
  else if (singleLine && (format & DT_BOTTOM)) flags |= Qt::AlignBottom;
  else flags |= Qt::AlignTop;
  return flags;
}

}  // namespace

BOOL DrawFrameControl(QPainter* painter, const QRect& rect, UINT type, UINT state, const QWidget* widget) {
  if (!painter || rect.isEmpty()) return 0;
  const UINT kind = state & 0xFF;
  const bool check = type == DFC_BUTTON && kind == DFCS_BUTTONCHECK;
  const bool push = type == DFC_BUTTON && kind == DFCS_BUTTONPUSH;
  const bool arrow = type == DFC_SCROLL && kind == DFCS_SCROLLDOWN;
  // Nothing has been drawn yet, and 0 tells the caller that this type and kind are not supported.
  if (!check && !push && !arrow) return 0;
  QStyle* style = StyleOf(widget);
  QStyleOptionButton option;
  InitOption(&option, rect, !(state & DFCS_INACTIVE), widget);
  if (check) {
    option.state |= (state & DFCS_CHECKED) ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
    return 1;
  }
  // A push button's face; the scroll button carries a down arrow on it.
  option.state |= (state & DFCS_PUSHED) ? QStyle::State_Sunken : QStyle::State_Raised;
  style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, painter, widget);
  if (arrow) {
    // A quarter of the width comes off each side, so a 16 by 16 button gets an 8 by 8 arrow.
    const int inset = rect.width() / 4;
    option.rect = rect.adjusted(inset, inset, -inset, -inset);
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, widget);
  }
  return 1;
}

namespace {

bool HasPrefix(const QString& text, UINT format) {
  return !(format & DT_NOPREFIX) && text.contains(QLatin1Char('&'));
}

bool IsOneLine(const QString& text, UINT format) {
  // With DT_SINGLELINE even "a\nb" is one line. Without it, a newline or DT_WORDBREAK is enough to
  // need the layout path.
  return (format & DT_SINGLELINE) || (!(format & DT_WORDBREAK) && !text.contains(QLatin1Char('\n')));
}

int QtTextFlags(const QString& text, UINT format) {
  int flags = QtAlignment(format, IsOneLine(text, format));
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (HasPrefix(text, format)) flags |= Qt::TextShowMnemonic;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  return flags;
}

QSize TextExtent(const QFontMetrics& metrics, const QString& text, UINT format, int width) {
  if (IsOneLine(text, format) && !HasPrefix(text, format)) {
    QString line = text;
    // UiDrawText makes the same replacement, so the measured width matches the drawn glyphs.
    if (format & DT_SINGLELINE) line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QSize(metrics.horizontalAdvance(line), metrics.height());
  }
  // Without word breaks the width must not limit the lines, so the room is practically unbounded.
  // Alignment may then place the text far from the origin, which is why only the size of the
  // result is used.
  const int room = (format & DT_WORDBREAK) ? width : 0x3FFFFFFF;
  return metrics.boundingRect(QRect(0, 0, room, 0x3FFFFFFF), QtTextFlags(text, format), text).size();
}

}  // namespace

QSize UiTextExtent(const QFont& font, const QString& text, UINT format, int width) {
  return TextExtent(QFontMetrics(font), text, format, width);
}

int UiDrawText(QPainter* painter, const QString& text, QRect* rect, UINT format) {
  if (!painter || !rect) return 0;
  const QFontMetrics metrics = painter->fontMetrics();
  if (format & DT_CALCRECT) {
    const QSize extent = TextExtent(metrics, text, format, rect->width());
    // Measuring draws nothing. The top-left corner stays and only the size changes.
    rect->setSize(extent);
    return extent.height();
  }
  if (IsOneLine(text, format) && !HasPrefix(text, format)) {
    // The common case, without a text layout: one run of glyphs.
    QString shown = text;
    if (format & DT_SINGLELINE) shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    int width = metrics.horizontalAdvance(shown);
    const int height = metrics.height();
    if ((format & DT_END_ELLIPSIS) && width > rect->width()) {
      shown = metrics.elidedText(shown, Qt::ElideRight, rect->width());
      width = metrics.horizontalAdvance(shown);
    }
    const bool single = format & DT_SINGLELINE;
    int x = rect->left();
    // Text wider than the rectangle sticks out on both sides: 80 pixels centred in 50 start 15
    // pixels left of it, which the clip below cuts off.
    if (format & DT_CENTER) x += (rect->width() - width) / 2;
    else if (format & DT_RIGHT) x = rect->left() + rect->width() - width;
    int y = rect->top();
    if (single && (format & DT_VCENTER)) y += (rect->height() - height) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect->top() + rect->height() - height;
    const bool clip = !(format & DT_NOCLIP) && (x < rect->left() || width > rect->width() || height > rect->height());
    if (clip) {
      painter->save();
      // Intersecting respects a clip the painter already has, and restore() brings that clip back.
      // Text that fits skips the save and restore altogether.
      painter->setClipRect(*rect, Qt::IntersectClip);
    }
    // This overload takes a point on the baseline, so the ascent is added to the top of the line.
    painter->drawText(QPoint(x, y + metrics.ascent()), shown);
    if (clip) painter->restore();
    return height;
  }
  const int flags = QtTextFlags(text, format);
  QString shown = text;
  if (format & DT_END_ELLIPSIS) {
    // Lines are shortened one by one, so a long first line doesn't swallow those after it. The
    // mnemonic flag keeps the "&" marks out of the measured width.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
      line = metrics.elidedText(line, Qt::ElideRight, rect->width(), flags & Qt::TextShowMnemonic);
    shown = lines.join(QLatin1Char('\n'));
  }
  QRect bound;
  painter->drawText(*rect, flags, shown, &bound);
  return bound.height();
}

void UiDraw3dRect(QPainter* painter, const QRect& rect, COLORREF topLeft, COLORREF bottomRight) {
  if (!painter || rect.isEmpty()) return;
  const QColor light = UiColorOf(topLeft);
  const QColor dark = UiColorOf(bottomRight);
  const int x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
  // The light strips stop one pixel short, which leaves the top-right and bottom-left corners to
  // the dark ones. In a 10 by 10 rectangle at 0,0 the top strip covers x 0 to 8 and the right one
  // takes x 9.
  painter->fillRect(QRect(x, y, w - 1, 1), light);
  painter->fillRect(QRect(x, y, 1, h - 1), light);
  painter->fillRect(QRect(x + w - 1, y, 1, h), dark);
  painter->fillRect(QRect(x, y + h - 1, w, 1), dark);
}

// With one colour on all sides it no longer matters which strip owns a corner, so this gives an
// even frame one pixel wide inside the rectangle.
void UiFrameRect(QPainter* painter, const QRect& rect, COLORREF colour) { UiDraw3dRect(painter, rect, colour, colour); }
