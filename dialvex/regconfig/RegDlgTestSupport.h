// Helpers of the register dialog tests: a dialog made, shown and active
// as its modal run shows it, and its controls by id. Header only; for
// tests.
#pragma once

#include "ui/UiDialog.h"

#include <QApplication>
#include <QKeyEvent>

// Makes dlg's controls, shows it and makes it the active window, so that
// focus and typed keys reach its controls.
inline void ShowActive(CUiDialog& dlg) {
  dlg.Create();
  dlg.show();
  QApplication::setActiveWindow(&dlg);
}

template <class T>
T* Item(const CUiDialog& dlg, int id) {
  return dynamic_cast<T*>(dlg.GetDlgItem(id));
}

// Escape as the host's pre-translation hands it to the dialog.
inline void PressEscape(CUiDialog& dlg) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  MSG msg{&dlg, &esc};
  dlg.PreTranslateMessage(&msg);
}
