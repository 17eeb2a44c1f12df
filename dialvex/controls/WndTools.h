// Window tests and window shapes shared by several dialogs and controls.
// GUI thread only.
#pragma once

#include "ui/UiGdi.h"
#include "ui/UiWinTypes.h"

class QWidget;

// TRUE when window, or a window up its parent chain (pop-ups lead on to
// the widget that owns them), lies inside ancestor's own window: a child
// of it at any depth without crossing into another top-level window.
// FALSE for null arguments and when the chain ends.
BOOL IsDescendantWindow(QWidget* ancestor, QWidget* window);

// The region of every pixel of bitmap that is not pure red (red 255,
// green and blue at most 16): the shape of a window drawn on red. Null
// for a null bitmap. The caller frees it with DeleteObject.
HRGN CreateRgnFromHBitmap(HBITMAP bitmap);
