// A list in a window for the list tests: three 100-pixel columns, shown
// and exposed; helpers to read its viewport's pixels.
#pragma once

#include "dialvex/controls/XListCtrl.h"

#include "ui/UiSysColors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

class XListCtrlFixture : public ::testing::Test {
protected:
  void SetUp() override {
    QCursor::setPos(-1000, -1000);
    list = new CXListCtrl(&window);
    list->setGeometry(0, 0, 360, 260);
    for (int col = 0; col < 3; ++col)
      list->InsertColumn(col, QStringLiteral("C%1").arg(col), LVCFMT_LEFT, 100);
    window.resize(380, 280);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QImage Shot() const { return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QRect Cell(int row, int col) const {
    QRect rect;
    EXPECT_EQ(list->GetCellRect(row, col, &rect), 1) << row << ", " << col;
    return rect;
  }
  QPoint CellCentre(int row, int col) const { return Cell(row, col).center(); }
  // Pixels of colour inside the cell's rectangle.
  static int Count(const QImage& image, const QRect& rect, QRgb colour) {
    int found = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        found += image.valid(x, y) && image.pixel(x, y) == colour;
    return found;
  }
  static QRgb Rgb(COLORREF colour) { return UiColorOf(colour).rgb(); }

  QWidget window;
  CXListCtrl* list = nullptr;
};
