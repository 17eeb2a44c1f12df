/*
 * Tests window containment along parent links and cuts a region out of a bitmap by colour.
 */
#include "dialvex/controls/WndTools.h"

#include <QWidget>

namespace {

// window lies in parent's window, reached through child widgets only.
bool IsChildWindow(QWidget* parent, QWidget* window) {
  while (window && !window->isWindow()) {
    window = window->parentWidget();
    if (window == parent) return true;
  }
  return false;
}

}  // namespace

BOOL IsDescendantWindow(QWidget* ancestor, QWidget* window) {
  if (!ancestor) return FALSE;
  // IsChildWindow stops at a window boundary; starting again one parent higher carries the search
  // past it to a pop-up's owner.
  for (QWidget* w = window; w; w = w->parentWidget())
    if (IsChildWindow(ancestor, w)) return TRUE;
  return FALSE;
}

HRGN CreateRgnFromHBitmap(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  return UiCreateRegion(UiRegionFromPixels(UiHBitmapImage(bitmap), [](QRgb pixel) {
    return !(qRed(pixel) == 255 && qGreen(pixel) <= 16 && qBlue(pixel) <= 16);
  }));
}
