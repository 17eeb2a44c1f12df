// System colours: the current palette under the indexes the controls were
// written against (COLOR_WINDOW, COLOR_BTNFACE, ...), as COLORREF.
//
// GetSysColor reads the application's palette each time. A control that
// keeps copies (read at construction) reads them again when
// UiIsSysColorChange says its palette changed, as the controls did on
// WM_SYSCOLORCHANGE.
//
// Threads: GUI thread (the application palette).
#pragma once

#include "ui/UiWinTypes.h"

#include <QColor>

class QEvent;

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// The colour of a COLORREF (opaque) and back (alpha dropped).
inline QColor UiColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF UiColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// One of the COLOR_* colours of the current palette; black for an index
// this layer does not know.
COLORREF GetSysColor(int index);

// The widget's palette followed a change of the application's palette (or
// was set anew): copies of system colours are stale.
bool UiIsSysColorChange(const QEvent* event);
