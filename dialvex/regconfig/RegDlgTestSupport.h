// Helpers of the register dialog tests: a dialog made, shown and active
// as its modal run shows it, and its controls by id. Header only; for
// tests.
#pragma once

#include "dialvex/controls/XListCtrl.h"

#include "ui/UiDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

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

// The user selects the whole text of edit id and types text.
inline void TypeInto(const CUiDialog& dlg, int id, const char* text) {
  auto* edit = Item<QLineEdit>(dlg, id);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// Escape as the host's pre-translation hands it to the dialog.
inline void PressEscape(CUiDialog& dlg) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  MSG msg{&dlg, &esc};
  dlg.PreTranslateMessage(&msg);
}

// A click at pt of the list's viewport.
inline void ClickList(CXListCtrl* list, QPoint pt) {
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, pt);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, pt);
}

// Scrolls row into view.
inline void ShowRow(CXListCtrl* list, int row) { list->scrollTo(list->model()->index(row, 0)); }

inline QRect CellRect(const CXListCtrl* list, int row, int col) {
  QRect rect;
  list->GetCellRect(row, col, &rect);
  return rect;
}

// Opens a drop-down cell by its arrow; the open drop-down, or null.
inline QComboBox* OpenDropDown(CXListCtrl* list, int row, int col) {
  ShowRow(list, row);
  const QRect cell = CellRect(list, row, col);
  ClickList(list, QPoint(cell.left() + cell.width() - 8, cell.center().y()));
  QComboBox* combo = list->GetComboBox();
  return combo && combo->isVisible() ? combo : nullptr;
}

// The user picks item index in the open drop-down's list by the keyboard
// (clicks on the same spot of the list twice in a row would make a double
// click).
inline void PickItem(QComboBox* combo, int index) {
  QAbstractItemView* popup = combo->view();
  popup->setCurrentIndex(popup->model()->index(index, 0));
  QTest::keyClick(popup, Qt::Key_Return);
}

// The items of a drop-down.
inline QStringList ItemsOf(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// A double click on header item col, as the window system delivers one.
inline void DoubleClickHeader(CXListCtrl* list, int col) {
  CXHeaderCtrl* header = list->GetHeaderCtrl();
  const QPoint pt(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pt);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, pt);
}
