// Drawing as the controls were written to draw: the system's frame
// controls (check box, push button, drop-down arrow) through the widget's
// QStyle, DrawText with its format flags, and 3-D rectangles.
//
// Rectangles are QRects; a RECT's exclusive right and bottom edges are
// QRect::left() + width() and top() + height(). Text is drawn in the
// painter's font and pen colour, without a background.
//
// Threads: GUI thread (the style and fonts).
#pragma once

#include "ui/UiWinTypes.h"

#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QPainter;
class QWidget;

// DrawFrameControl kinds and states.
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;

// Draws a check box (DFC_BUTTON, DFCS_BUTTONCHECK, with DFCS_CHECKED and
// DFCS_INACTIVE), a push button face (DFC_BUTTON, DFCS_BUTTONPUSH, with
// DFCS_PUSHED and DFCS_INACTIVE) or a scroll button with a down arrow
// (DFC_SCROLL, DFCS_SCROLLDOWN) filling rect, in the style and palette of
// widget (null: the application's). 0 for other kinds or an empty rect.
BOOL DrawFrameControl(QPainter* painter, const QRect& rect, UINT type, UINT state, const QWidget* widget = nullptr);

// DrawText format flags.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Draws text in *rect with DrawText's format flags: DT_VCENTER and
// DT_BOTTOM act on single-line text only; '&' marks a mnemonic unless
// DT_NOPREFIX; the text is clipped to the rectangle unless DT_NOCLIP;
// DT_END_ELLIPSIS ends a line that does not fit with "...". With
// DT_CALCRECT nothing is drawn: *rect's right and bottom grow or shrink to
// the text's extent. Returns the height of the text.
int UiDrawText(QPainter* painter, const QString& text, QRect* rect, UINT format);
// The extent DT_CALCRECT gives for text in font: one line's for
// DT_SINGLELINE or a text without line breaks (and without DT_WORDBREAK),
// else the laid-out lines' (DT_WORDBREAK breaks them at width).
QSize UiTextExtent(const QFont& font, const QString& text, UINT format, int width = 0);

// A one-pixel frame: top and left lines in topLeft, right and bottom lines
// in bottomRight, all inside rect.
void UiDraw3dRect(QPainter* painter, const QRect& rect, COLORREF topLeft, COLORREF bottomRight);
// A one-pixel frame in one colour inside rect.
void UiFrameRect(QPainter* painter, const QRect& rect, COLORREF colour);
