/*
 * Exercises the system colours, the frame controls, text drawing and measuring, 3-D rectangles and
 * the image list by painting into small white images and reading the pixels back. White makes the
 * blank canvas, Text draws one string on it, and Ink reduces the result to the box of changed
 * pixels. Text positions are compared with QFontMetrics or with another drawing, not with stored
 * pictures, so they do not depend on the installed font. The tests need a running QApplication for
 * its palette, style and font.
 */
#include "ui/UiImageList.h"
#include "ui/UiSysColors.h"
#include "ui/UiSysDraw.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

// RGB32 pixels read back with alpha 255, so they compare directly with qRgb values.
QImage White(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The bounding box of the pixels that are not white.
QRect Ink(const QImage& image) {
  // Starts as a null rectangle, which |= replaces with the first pixel found; an image without ink
  // therefore returns a null box.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return box;
}

// Takes rect by value because UiDrawText gets a pointer to it and may resize it; the caller's
// rectangle stays as it was.
QImage Text(const QString& text, QRect rect, UINT format, QSize size = QSize(200, 60)) {
  QImage image = White(size.width(), size.height());
  QPainter painter(&image);
  painter.setPen(Qt::black);
  UiDrawText(&painter, text, &rect, format);
  return image;
}

TEST(UiSysColors, ComeFromTheApplicationPaletteAndTheirChangeIsSeen) {
  const QPalette saved = QApplication::palette();
  QPalette palette = saved;
  palette.setColor(QPalette::Base, QColor(1, 2, 3));
  palette.setColor(QPalette::Text, QColor(4, 5, 6));
  palette.setColor(QPalette::Button, QColor(7, 8, 9));
  palette.setColor(QPalette::Highlight, QColor(10, 11, 12));
  // Must follow the Text colour above: setColor without a group writes the disabled group too and
  // would overwrite this one.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(13, 14, 15));
  QWidget window;
  auto* widget = new QWidget(&window);
  struct Watch : QObject {
    int changes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // Adds 1 for an event recognised as a colour change; returning false lets the widget handle
      // the event as usual.
      changes += UiIsSysColorChange(event);
      return false;
    }
  } watch;
  widget->installEventFilter(&watch);
  QApplication::setPalette(palette);
  // Delivers events still queued, so that the watcher has counted them before the checks.
  QApplication::processEvents();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(4, 5, 6));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(7, 8, 9));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 11, 12));
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(13, 14, 15));
  EXPECT_EQ(GetSysColor(999), 0u);
  EXPECT_GE(watch.changes, 1) << "a widget learns that the colours changed";
  // The palette belongs to the whole application, so later tests would otherwise draw in these
  // colours.
  QApplication::setPalette(saved);
  QApplication::processEvents();
  // Three different channel values reveal a swap of red and blue: the COLORREF is 0x00996633, with
  // red 51 (0x33) in the low byte.
  EXPECT_EQ(UiColorRef(UiColorOf(RGB(51, 102, 153))), RGB(51, 102, 153));
  EXPECT_EQ(UiColorOf(RGB(51, 102, 153)), QColor(51, 102, 153));
}

TEST(UiSysDraw, FrameControlsDrawTheirStates) {
  // Draws one control on a fresh canvas with a 2-pixel margin, so two results differ only through
  // type and state.
  auto draw = [](UINT type, UINT state) {
    QImage image = White(24, 24);
    QPainter painter(&image);
    EXPECT_EQ(DrawFrameControl(&painter, QRect(2, 2, 20, 20), type, state), 1) << type << " " << state;
    return image;
  };
  const QImage unchecked = draw(DFC_BUTTON, DFCS_BUTTONCHECK);
  const QImage checked = draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  const QImage inactive = draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
  EXPECT_NE(unchecked, White(24, 24));
  EXPECT_NE(unchecked, checked);
  EXPECT_NE(checked, inactive);
  const QImage push = draw(DFC_BUTTON, DFCS_BUTTONPUSH);
  EXPECT_NE(push, White(24, 24));
  EXPECT_NE(push, draw(DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
  const QImage arrow = draw(DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_NE(arrow, White(24, 24));
  EXPECT_NE(arrow, push) << "the arrow is drawn on the button";

  // Both refused calls share one canvas, which must still be blank afterwards.
  QImage untouched = White(24, 24);
  QPainter painter(&untouched);
  EXPECT_EQ(DrawFrameControl(&painter, QRect(2, 2, 20, 20), 7, 0), 0) << "an unknown kind";
  EXPECT_EQ(DrawFrameControl(&painter, QRect(2, 2, 0, 20), DFC_BUTTON, DFCS_BUTTONPUSH), 0) << "no room";
  painter.end();
  EXPECT_EQ(untouched, White(24, 24));
}

TEST(UiSysDraw, TextIsPlacedByItsFormatFlags) {
  const QFontMetrics metrics(QApplication::font());
  const QString text = QStringLiteral("Wave");
  const int advance = metrics.horizontalAdvance(text);
  const QRect rect(10, 5, 150, 40);
  // Serves as the reference: the other placements are this ink box shifted, which cancels the
  // blank space around the glyphs.
  const QRect left = Ink(Text(text, rect, DT_LEFT | DT_SINGLELINE));
  // Without ink on either side the last case, whose shift is 0, would pass without proving
  // anything.
  ASSERT_FALSE(left.isEmpty());
  // Shifts come from the spare room in the 150 x 40 rectangle. With an advance of 30 and a height
  // of 16, centring gives dx 60, right alignment dx 120, vertical centring dy 12 and bottom
  // alignment dy 24.
  struct Case {
    UINT format;
    int dx, dy;
  } cases[] = {
      {DT_CENTER | DT_SINGLELINE, (150 - advance) / 2, 0},
      {DT_RIGHT | DT_SINGLELINE, 150 - advance, 0},
      {DT_LEFT | DT_SINGLELINE | DT_VCENTER, 0, (40 - metrics.height()) / 2},
      {DT_LEFT | DT_SINGLELINE | DT_BOTTOM, 0, 40 - metrics.height()},
      {DT_LEFT | DT_VCENTER, 0, 0},  // vertical placement needs a single line
  };
  for (const Case& c : cases)
    EXPECT_EQ(Ink(Text(text, rect, c.format)), left.translated(c.dx, c.dy)) << std::hex << c.format;
}

TEST(UiSysDraw, TextIsClippedUnlessAskedNotToAndCanEndWithAnEllipsis) {
  const QString text = QStringLiteral("A rather long caption");
  const QRect rect(10, 10, 40, 30);
  // QRect::contains rejects a null rectangle, so this also demands that something was drawn.
  EXPECT_TRUE(rect.contains(Ink(Text(text, rect, DT_SINGLELINE))));
  EXPECT_FALSE(rect.contains(Ink(Text(text, rect, DT_SINGLELINE | DT_NOCLIP))));
  const QRect ellipsis = Ink(Text(text, rect, DT_SINGLELINE | DT_END_ELLIPSIS));
  EXPECT_TRUE(rect.contains(ellipsis));
  EXPECT_NE(ellipsis, Ink(Text(text, rect, DT_SINGLELINE)));
}

TEST(UiSysDraw, CalcRectMeasuresLinesAndMnemonics) {
  const QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  EXPECT_EQ(UiTextExtent(font, "Addr(Hex)", DT_SINGLELINE), QSize(metrics.horizontalAdvance("Addr(Hex)"), metrics.height()));
  // The '&' marks the mnemonic and takes no width; one pixel of tolerance is left for rounding.
  EXPECT_NEAR(UiTextExtent(font, "&Open", DT_SINGLELINE).width(), metrics.horizontalAdvance("Open"), 1);
  EXPECT_EQ(UiTextExtent(font, "&Open", DT_SINGLELINE | DT_NOPREFIX).width(), metrics.horizontalAdvance("&Open"));
  // Leading counts between the lines but not after the last: with height 14 and leading 1, two
  // lines take 2 * 15 - 1 = 29.
  EXPECT_EQ(UiTextExtent(font, "one\ntwo", DT_LEFT).height(), 2 * metrics.lineSpacing() - metrics.leading());
  // DT_SINGLELINE keeps the line break from starting a second line.
  EXPECT_EQ(UiTextExtent(font, "one\ntwo", DT_SINGLELINE).height(), metrics.height());
  // Through a painter, DT_CALCRECT sizes the rectangle and draws nothing.
  QImage image = White(100, 40);
  QPainter painter(&image);
  QRect rect(5, 5, 1, 1);
  EXPECT_EQ(UiDrawText(&painter, "Addr", &rect, DT_CALCRECT | DT_SINGLELINE), metrics.height());
  painter.end();
  // The top left corner stays at (5, 5); only the 1 x 1 size has grown to the text's.
  EXPECT_EQ(rect, QRect(5, 5, metrics.horizontalAdvance("Addr"), metrics.height()));
  EXPECT_EQ(image, White(100, 40));
}

TEST(UiSysDraw, ThreeDRectanglesLightTheTopLeftAndShadeTheBottomRight) {
  QImage image = White(10, 8);
  QPainter painter(&image);
  // The rectangle covers x 1 to 8 and y 1 to 6. The corners at (8, 1) and (1, 6) belong to the
  // bottom-right colour, so the top line ends at x 7 and the left line at y 5.
  UiDraw3dRect(&painter, QRect(1, 1, 8, 6), RGB(255, 0, 0), RGB(0, 0, 255));
  painter.end();
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(7, 1), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(8, 1), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(1, 6), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(8, 6), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(4, 3), qRgb(255, 255, 255)) << "the inside stays";
  EXPECT_EQ(image.pixel(9, 7), qRgb(255, 255, 255)) << "nothing outside";
}

TEST(UiImageList, KeepsPicturesOfOneSizeAndDrawsThemByIndex) {
  CImageList list;
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(Qt::red);
  EXPECT_EQ(list.Add(red), -1) << "before Create";
  EXPECT_EQ(list.GetIconSize(), QSize(0, 0));
  // A zero width is refused; the next call shows that the list can still be created afterwards.
  EXPECT_EQ(list.Create(0, 28, ILC_COLOR32 | ILC_MASK, 1, 0), 0);
  ASSERT_EQ(list.Create(1, 28, ILC_COLOR32 | ILC_MASK, 1, 0), 1);
  EXPECT_EQ(list.GetIconSize(), QSize(1, 28)) << "a row-height list holds no picture";
  EXPECT_EQ(list.GetImageCount(), 0);
  // Creating again gives the list a new picture size, and the first picture added gets index 0.
  ASSERT_EQ(list.Create(8, 8, ILC_COLOR32, 2, 1), 1);
  EXPECT_EQ(list.Add(red), 0);
  EXPECT_EQ(list.Add(QImage()), -1);
  EXPECT_EQ(list.GetImage(0).size(), QSize(8, 8)) << "scaled to the list's size";
  QImage image = White(12, 12);
  QPainter painter(&image);
  EXPECT_EQ(list.Draw(&painter, 0, QPoint(2, 2)), 1);
  EXPECT_EQ(list.Draw(&painter, 1, QPoint(2, 2)), 0);
  painter.end();
  // The 4 x 4 picture covers 8 x 8 pixels from (2, 2), and the refused index 1 has added no ink.
  EXPECT_EQ(Ink(image), QRect(2, 2, 8, 8));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
}

}  // namespace
