/*
 * Translates system colour indexes into roles of the application's palette and recognises the
 * events after which copied colours are stale. Nothing is cached here, so a call after a palette
 * change already returns the new colour.
 */
#include "ui/UiSysColors.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

COLORREF GetSysColor(int index) {
  const QPalette palette = QApplication::palette();
  switch (index) {
    case COLOR_WINDOW:
      // Naming the group makes the result independent of the palette's current group; a window
      // losing focus doesn't change it.
      return UiColorRef(palette.color(QPalette::Active, QPalette::Base));
    case COLOR_WINDOWTEXT:
      return UiColorRef(palette.color(QPalette::Active, QPalette::Text));
    case COLOR_HIGHLIGHT:
      return UiColorRef(palette.color(QPalette::Active, QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
      return UiColorRef(palette.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_BTNFACE:
      return UiColorRef(palette.color(QPalette::Active, QPalette::Button));
    case COLOR_BTNSHADOW:
      return UiColorRef(palette.color(QPalette::Active, QPalette::Dark));
    case COLOR_GRAYTEXT:
      // Grey text has no role of its own: it is the ordinary text role taken from the Disabled
      // group.
      return UiColorRef(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT:
      return UiColorRef(palette.color(QPalette::Active, QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
      return UiColorRef(palette.color(QPalette::Active, QPalette::Light));
    default:
      return 0;
  }
}

bool UiIsSysColorChange(const QEvent* event) {
  return event && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange);
}
