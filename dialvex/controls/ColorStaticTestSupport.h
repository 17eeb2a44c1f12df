// The layout check's measure of colour statics (UiLayoutFaults): what the
// control shows and the room it has. Header only; for tests.
#pragma once

#include "dialvex/controls/ColorStatic.h"

#include <QSize>

inline bool ColorStaticTextRoom(const QWidget* w, QSize* needed, QSize* room) {
  auto* color = dynamic_cast<const CColorStatic*>(w);
  if (!color) return false;
  *needed = color->ShownTextSize();
  *room = color->TextRoom();
  return needed->width() > 0;
}
