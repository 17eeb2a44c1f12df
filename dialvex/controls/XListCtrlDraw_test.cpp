/*
 * Checks the list by its pixels: a test inserts rows, sets fields of their cells, takes a picture
 * with Shot and then samples points or counts exact colours inside the rectangles that Cell
 * returns. Positions are derived from those rectangles, so most checks follow the font and row
 * height in use. A picture is a snapshot, so a changed field needs a new Shot before it can be
 * checked. The last tests leave the colours for geometry, hit testing, scrolling and the row
 * model's bookkeeping.
 */
#include "dialvex/controls/XListCtrlTestSupport.h"

#include "ui/UiGdiplus.h"
#include "ui/UiImageList.h"
#include "ui/UiSysDraw.h"

#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

using XListCtrlDraw = XListCtrlFixture;

// Colours expected in check box cells: the outline, the tick of an enabled box and the tick of a
// disabled one. They are matched exactly, so a blended edge pixel does not count.
constexpr QRgb kFrame = qRgb(51, 102, 153);
constexpr QRgb kTick = qRgb(51, 153, 51);
constexpr QRgb kGrey = qRgb(204, 204, 204);

TEST_F(XListCtrlDraw, RowsAlternateTheirColoursAndCellsMayTakeTheirOwn) {
  QFont plain = list->font();
  plain.setStyleStrategy(QFont::NoAntialias);  // glyphs in the text colour itself
  list->setFont(plain);
  for (int row = 0; row < 4; ++row)
    list->InsertItem(row, QString());
  list->SetItemText(0, 1, "HHHH");
  list->SetItemText(1, 1, "HHHH");
  QImage shot = Shot();
  // Two pixels in from the corner lies past the background ring, so this samples the row's own
  // colour. Rows 0 and 2 must agree and row 1 must differ.
  EXPECT_EQ(shot.pixel(Cell(0, 0).topLeft() + QPoint(2, 2)), qRgb(255, 247, 247));
  EXPECT_EQ(shot.pixel(Cell(1, 0).topLeft() + QPoint(2, 2)), qRgb(239, 239, 231));
  EXPECT_EQ(shot.pixel(Cell(2, 2).topLeft() + QPoint(2, 2)), qRgb(255, 247, 247));
  EXPECT_GT(Count(shot, Cell(0, 1), qRgb(17, 190, 225)), 0) << "even-row text";
  EXPECT_GT(Count(shot, Cell(1, 1), qRgb(186, 16, 197)), 0) << "odd-row text";
  EXPECT_EQ(shot.pixel(Cell(0, 0).topLeft()), Rgb(CXListCtrl::kBackground)) << "a 1-pixel ring of background";

  // Red text from the cell, grey once the cell is disabled; a background of
  // its own.
  tagXLISTCTRL_CELL* cell = list->GetCell(0, 1);
  ASSERT_NE(cell, nullptr);
  // crText and crBk are ignored while their default flags are 1, so each colour needs its flag
  // cleared as well.
  cell->bDefaultTextColor = 0;
  cell->crText = RGB(255, 0, 0);
  cell->bDefaultBkColor = 0;
  cell->crBk = RGB(0, 0, 255);
  list->InvalidateItem(0, 1);
  shot = Shot();
  EXPECT_GT(Count(shot, Cell(0, 1), qRgb(255, 0, 0)), 0);
  EXPECT_EQ(shot.pixel(Cell(0, 1).topLeft() + QPoint(2, 2)), qRgb(0, 0, 255));
  // crText is still red here; the disabled state has to win over the cell's own colour.
  cell->bEnabled = 0;
  shot = Shot();
  EXPECT_EQ(Count(shot, Cell(0, 1), qRgb(255, 0, 0)), 0);
  EXPECT_GT(Count(shot, Cell(0, 1), Rgb(GetSysColor(COLOR_GRAYTEXT))), 0);
  EXPECT_EQ(list->ResetItemColors(0, 1), 1);
  // The pointer from before the reset is read again, so the reset has to change the cell in place.
  EXPECT_EQ(cell->bDefaultTextColor, 1);
  EXPECT_EQ(cell->crBk, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(list->ResetItemColors(9, 1), 0);
}

TEST_F(XListCtrlDraw, BoldAndItalicTextTakesItsOwnFont) {
  list->InsertItem(0, "Wave");
  list->InsertItem(1, "Wave");
  list->InsertItem(2, "Wave");
  list->GetCell(1, 0)->bBold = 1;
  list->GetCell(2, 0)->bItalic = 1;
  const QImage shot = Shot();
  // Returns the bounding box of the pixels that differ from the cell's corner pixel. Only the
  // shape matters, so the differing colours of even and odd rows do not disturb the comparison,
  // and shifting the box by the cell's top makes rows comparable.
  auto ink = [&](int row) {
    QRect box;
    // Leaves out the background ring, whose colour would otherwise be taken for ink.
    const QRect cell = Cell(row, 0).adjusted(1, 1, -1, -1);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (shot.pixel(x, y) != shot.pixel(cell.topLeft())) box |= QRect(x, y, 1, 1);
    return box.translated(0, -cell.top());
  };
  EXPECT_GT(ink(1).width(), ink(0).width());
  // Slanting need not widen the text, so only a different box is asked for.
  EXPECT_NE(ink(2), ink(0));
}

TEST(XListProgressText, FormatsWithOneNumberOnly) {
  // An empty format means a whole percentage, so 66.66 gives "67%". A format without exactly one
  // floating-point conversion falls back to one decimal: "%s" with 5 gives "5.0", and so do "%d",
  // "%f %f" and plain words with their values. Literal text and a field width are kept, so
  // "%5.1fdB" pads 7.5 to five characters before the unit.
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"%.1f", 66.66, "66.7"}, {"", 66.66, "67%"},       {"%.2f%%", 12.5, "12.50%"},
      {"%s", 5, "5.0"},        {"%d", 3, "3.0"},         {"%f %f", 1, "1.0"},
      {"no number", 2, "2.0"}, {"%5.1fdB", 7.5, "  7.5dB"}, {"%lf", 1.5, "1.500000"},
  };
  for (const Case& c : cases) EXPECT_EQ(XListProgressText(c.format, c.value), c.text) << c.format;
}

TEST_F(XListCtrlDraw, ProgressCellsDrawABarOfTheirPercentage) {
  CImageList tall;
  // The small image list sets the row height, and rows 40 pixels tall keep the sampled line near
  // the bar's top clear of the percentage text.
  tall.Create(1, 40, ILC_COLOR32 | ILC_MASK, 1, 0);
  list->SetImageList(&tall, LVSIL_SMALL);
  for (int row = 0; row < 3; ++row) {
    list->InsertItem(row, QString());
    tagXLISTCTRL_CELL* cell = list->GetCell(row, 2);
    cell->bProgress = 1;
  }
  list->GetCell(0, 2)->fProgress = 50;
  list->GetCell(1, 2)->fProgress = -1;
  list->GetCell(2, 2)->fProgress = 150;
  const QImage shot = Shot();
  const QRgb highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
  // The bar runs from 2 pixels inside the frame, its top 2 pixels down.
  const QRect frame = Cell(0, 2).adjusted(2, 2, -2, -2);
  const int left = frame.left() + 2, y = frame.top() + 2;
  // The bar may fill the frame less 2 pixels at either end. In a frame 96 pixels wide that is 92,
  // so 50 percent gives 46. The sum uses left plus width because QRect::right() is one pixel short
  // of the edge.
  const int width = static_cast<int>((frame.left() + frame.width() - left - 2) * 0.5);
  EXPECT_EQ(shot.pixel(left, y), highlight);
  // The last bar pixel and the first grey pixel after it pin the bar's end exactly.
  EXPECT_EQ(shot.pixel(left + width - 1, y), highlight);
  EXPECT_EQ(shot.pixel(left + width, y), qRgb(224, 224, 224));
  EXPECT_EQ(shot.pixel(frame.topLeft()), qRgb(0, 0, 0)) << "3-D frame";
  // -1: the frame and the grey area only.
  const QRect empty = Cell(1, 2).adjusted(2, 2, -2, -2);
  EXPECT_EQ(Count(shot, empty, highlight), 0);
  // Every pixel within the one-pixel frame must be grey, which also proves that a negative value
  // draws no text.
  EXPECT_EQ(Count(shot, empty.adjusted(1, 1, -1, -1), qRgb(224, 224, 224)), (empty.width() - 2) * (empty.height() - 2));
  // 150: on past the cell's right edge.
  const QRect over = Cell(2, 2);
  // The share is not capped at 100: in a cell 100 pixels wide the bar would be 92 * 1.5 = 138 long
  // from 4 pixels in, well beyond the point sampled here.
  EXPECT_EQ(shot.pixel(over.left() + over.width() + 5, over.top() + 4), highlight);
}

// Contrast of two colours as readers perceive it: 1 (same lightness) to
// 21 (black on white); text reads well from 4.5.
double Contrast(QRgb a, QRgb b) {
  auto luminance = [](QRgb c) {
    auto linear = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black has luminance 0 and white 1, and their contrast is 1.05 /
    // 0.05 = 21.
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
  };
  const double la = luminance(a), lb = luminance(b);
  // Larger over smaller makes the order of the arguments irrelevant.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The best contrast any pixel inside area has against background: the
// text's ink where it is drawn over that background (0 when none is).
double InkContrast(const QImage& shot, const QRect& area, QRgb background) {
  // The best pixel is kept rather than an average, since smoothed glyph edges blend into the
  // background. An area without ink yields 0 and so fails a minimum of 4.5.
  double best = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (shot.pixel(x, y) != background) best = std::max(best, Contrast(shot.pixel(x, y), background));
  return best;
}

// The percentage of a progress cell reads over the blue bar and over the
// grey rest alike, whatever the row's text colour.
TEST_F(XListCtrlDraw, ProgressTextReadsOverTheBarAndOverTheRest) {
  const struct {
    int row;  // even rows have cyan text, odd rows magenta
    double progress;
    const char* format;
    bool onBar, onRest;  // where the text lies
  } cases[] = {
      {0, 50, "%.1f", true, true}, {1, 50, "%.1f", true, true}, {2, 100, "", true, false},
      {3, 100, "", true, false},   {4, 0, "%.1f", false, true},  {5, 0, "%.1f", false, true},
  };
  // The cases must stay in row order from 0, because a row inserted past the end is appended and
  // would no longer match c.row.
  for (const auto& c : cases) {
    list->InsertItem(c.row, QString());
    tagXLISTCTRL_CELL* cell = list->GetCell(c.row, 1);
    cell->bProgress = 1;
    cell->fProgress = c.progress;
    cell->strProgressFormat = c.format;
  }
  const QImage shot = Shot();
  const QRgb bar = Rgb(GetSysColor(COLOR_HIGHLIGHT));
  const QRgb rest = qRgb(224, 224, 224);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " at " << c.progress);
    // Inside the frame, at the bar's height: the bar from its left, the
    // rest right of it.
    const QRect inside = Cell(c.row, 1).adjusted(4, 4, -4, -4);
    // Finds the bar's end by walking along its top line to the first pixel of another colour. At 0
    // percent the walk stops at once and onBar is empty; at 100 it passes the right edge and
    // onRest is empty.
    int barEnd = inside.left();
    while (barEnd <= inside.right() && shot.pixel(barEnd, inside.top()) == bar) ++barEnd;
    const QRect onBar(inside.left(), inside.top(), barEnd - inside.left(), inside.height());
    const QRect onRest(barEnd, inside.top(), inside.right() - barEnd + 1, inside.height());
    // Centred text at 50 percent straddles the boundary and must be readable on both sides; at 0
    // or 100 only one side exists to check.
    if (c.onBar) {
      EXPECT_GE(InkContrast(shot, onBar, bar), 4.5) << "over the bar";
    }
    if (c.onRest) {
      EXPECT_GE(InkContrast(shot, onRest, rest), 4.5) << "over the rest";
    }
  }
}

TEST_F(XListCtrlDraw, CheckBoxCellsFrameTheirBoxAndTickWhenChecked) {
  for (int row = 0; row < 3; ++row) {
    list->InsertItem(row, QString());
    // Row 0 is unchecked, rows 1 and 2 are checked, and only row 2 has its box disabled.
    list->GetCell(row, 1)->nCheck = row == 0 ? 0 : 1;
    list->GetCell(row, 1)->bCheckEnabled = row < 2;
  }
  const QImage shot = Shot();
  EXPECT_GT(Count(shot, Cell(0, 1), kFrame), 20);
  EXPECT_EQ(Count(shot, Cell(0, 1), kTick), 0) << "unchecked";
  EXPECT_GT(Count(shot, Cell(1, 1), kTick), 10) << "checked and enabled: green";
  EXPECT_EQ(Count(shot, Cell(2, 1), kTick), 0);
  EXPECT_GT(Count(shot, Cell(2, 1), kGrey), 10) << "checked, not enabled: grey";
}

TEST_F(XListCtrlDraw, DropDownCellsShowAnArrowAtTheirRightEnd) {
  list->InsertItem(0, QString());
  list->InsertItem(1, QString());
  list->GetCell(0, 1)->bCombo = 1;
  const QImage shot = Shot();
  const QRect arrow = Cell(0, 1).adjusted(1, 1, -1, -1);
  // The arrow's area is 20 pixels wide and ends 2 pixels before the cell's inner right edge; more
  // than half of it must be covered.
  const QRect square(arrow.left() + arrow.width() - 22, arrow.top(), 20, arrow.height());
  const QRgb bk = qRgb(255, 247, 247);
  EXPECT_LT(Count(shot, square, bk), square.width() * square.height() / 2);
  // Row 1 has no arrow, so its whole inside must be plain background. Both cells have the same
  // size, which lets the count reuse the arrow cell's measures.
  EXPECT_EQ(Count(shot, Cell(1, 1).adjusted(1, 1, -1, -1), qRgb(239, 239, 231)), (arrow.width()) * (arrow.height()));
}

// A narrow drop-down cell, its text centred: the text is centred in what
// the arrow leaves, not under the arrow.
TEST_F(XListCtrlDraw, ANarrowDropDownCellShowsItsTextBesideTheArrow) {
  QFont plain = list->font();
  plain.setStyleStrategy(QFont::NoAntialias);  // glyphs in the text colour itself
  list->setFont(plain);
  list->InsertColumn(3, "Count", LVCFMT_CENTER, 40);
  list->InsertItem(0, QString());
  list->SetItemText(0, 3, "8");
  tagXLISTCTRL_CELL* cell = list->GetCell(0, 3);
  ASSERT_NE(cell, nullptr);
  cell->bCombo = 1;
  cell->bDefaultTextColor = 0;
  cell->crText = RGB(255, 0, 0);
  const QImage shot = Shot();
  const QRect inner = Cell(0, 3).adjusted(1, 1, -1, -1);
  // The arrow takes 20 pixels and its gap 2: a 40-pixel cell has 38 inside the ring, which leaves
  // 16 for the text.
  const QRect beside(inner.left(), inner.top(), inner.width() - 22, inner.height());
  EXPECT_GT(Count(shot, beside, qRgb(255, 0, 0)), 4) << "the value is seen";
  // Equal counts mean that no red pixel lies in the arrow's part.
  EXPECT_EQ(Count(shot, inner, qRgb(255, 0, 0)), Count(shot, beside, qRgb(255, 0, 0))) << "none of it under the arrow";
}

TEST_F(XListCtrlDraw, ButtonsTakeTheCaptionsExtentOrTheCellsSize) {
  list->InsertItem(0, QString());
  ASSERT_EQ(list->SetItemButton(0, 1, "Go", -1, 0, 0), 1);
  const tagXLISTCTRL_CELL* cell = list->GetCell(0, 1);
  EXPECT_EQ(cell->bButton, 1);
  EXPECT_EQ(cell->nButtonWidth, UiTextExtent(list->font(), "Go", DT_SINGLELINE).width() + 4);
  EXPECT_EQ(cell->nButtonHeight, Cell(0, 1).height());
  EXPECT_EQ(cell->nButtonFormat, static_cast<int>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  // Column 7 and row 3 do not exist, and the call reports that with 0.
  EXPECT_EQ(list->SetItemButton(0, 7, "Go", -1, 0, 0), 0);
  EXPECT_EQ(list->SetItemButton(3, 1, "Go", -1, 0, 0), 0);
  const QRect inner = Cell(0, 1).adjusted(1, 1, -1, -1);
  // More than four lines' worth of the button's width must differ from the row colour.
  EXPECT_LT(Count(Shot(), inner, qRgb(255, 247, 247)), inner.width() * inner.height() - cell->nButtonWidth * 4)
      << "a button face covers the middle";

  // A picture in place of the face.
  Gdiplus::Bitmap green(8, 8, Gdiplus::PixelFormat32bppARGB);
  green.Image().fill(QColor(0, 200, 0));
  // The cell stores just the pointer, so the bitmap has to outlive every Shot that draws it.
  list->GetCell(0, 1)->pButtonImage = &green;
  list->InvalidateItem(0, 1);
  EXPECT_GT(Count(Shot(), inner, qRgb(0, 200, 0)), cell->nButtonWidth * 4);
}

TEST_F(XListCtrlDraw, CellImagesComeFromTheSmallImageList) {
  CImageList images;
  images.Create(12, 12, ILC_COLOR32, 1, 1);
  QImage red(12, 12, QImage::Format_ARGB32);
  red.fill(Qt::red);
  images.Add(red);
  list->SetImageList(&images, LVSIL_SMALL);
  list->InsertItem(0, QString());
  list->GetCell(0, 1)->nImage = 0;
  const QRect cell = Cell(0, 1);
  const QImage shot = Shot();
  // The exact count shows that the picture is drawn at its own size and not cut off.
  EXPECT_EQ(Count(shot, cell, qRgb(255, 0, 0)), 12 * 12);
  EXPECT_EQ(shot.pixel(cell.left() + 1 + 6, cell.center().y()), qRgb(255, 0, 0)) << "after the header's spacing";
  EXPECT_EQ(Count(shot, Cell(0, 0), qRgb(255, 0, 0)), 0) << "nImage -1 draws none";
}

TEST_F(XListCtrlDraw, SelectedRowsTakeTheHighlightAsTheStylesSay) {
  list->InsertItem(0, QString());
  list->InsertItem(1, QString());
  list->setFocus();
  // The highlight depends on the focus, so without it the following checks would mean nothing.
  ASSERT_TRUE(list->hasFocus());
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  const QRgb highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
  // Takes a fresh picture on each call, so every check below sees the style set just before it.
  auto at = [&](int col) { return Shot().pixel(Cell(0, col).topLeft() + QPoint(2, 2)); };
  EXPECT_EQ(at(0), highlight);
  EXPECT_EQ(at(1), qRgb(255, 247, 247)) << "only column 0 without full-row selection";
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  EXPECT_EQ(at(1), highlight);
  list->clearFocus();
  EXPECT_EQ(at(1), qRgb(255, 247, 247)) << "unfocused, without LVS_SHOWSELALWAYS";
  list->ModifyStyle(0, LVS_SHOWSELALWAYS);
  EXPECT_EQ(at(1), highlight);
  list->SetUnfocusedSelectionStyle(1);
  EXPECT_EQ(at(1), Rgb(GetSysColor(COLOR_BTNFACE)));

  // Rows that cannot be selected stay as they are.
  list->SetSelectable(0);
  list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // The request is refused while selecting is off, but row 0 keeps the selection it already had.
  EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), 0u);
  EXPECT_EQ(list->GetItemState(0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED)) << "an old selection stays";
}

TEST_F(XListCtrlDraw, CellRectsAndRowHeights) {
  list->InsertItem(0, QString());
  const QRect first = Cell(0, 0), second = Cell(0, 1);
  EXPECT_EQ(first.left() + first.width(), second.left()) << "column 0 ends where column 1 starts";
  // Without a small image list the font decides the height.
  EXPECT_EQ(list->rowHeight(0), QFontMetrics(list->font()).height() + 4);
  CImageList rows;
  rows.Create(1, 28, ILC_COLOR32 | ILC_MASK, 1, 0);
  list->SetImageList(&rows, LVSIL_SMALL);
  EXPECT_EQ(list->rowHeight(0), 28) << "the small image list's height";
  EXPECT_EQ(list->GetCellRect(1, 0, nullptr), 0);
  // Arbitrary values that a failed call must leave alone.
  QRect untouched(1, 2, 3, 4);
  EXPECT_EQ(list->GetCellRect(0, 3, &untouched), 0);
  EXPECT_EQ(untouched, QRect(1, 2, 3, 4));
  int row, col;
  QRect rowRect, cellRect;
  // second was measured before the row grew to 28 pixels, but its centre still lies in row 0. The
  // expected cell rectangle is therefore read anew.
  list->HitTestCell(second.center(), &row, &col, &rowRect, &cellRect);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(cellRect, Cell(0, 1));
  // The row rectangle spans the three columns, 300 pixels together, so x = 310 below misses them.
  EXPECT_EQ(rowRect, QRect(0, 0, 300, 28));
  list->HitTestCell(QPoint(310, 5), &row, &col, nullptr, nullptr);
  EXPECT_EQ(row, -1) << "right of the columns";
  list->HitTestCell(QPoint(5, 100), &row, &col, nullptr, nullptr);
  EXPECT_EQ(row, -1) << "below the rows";
}

TEST_F(XListCtrlDraw, ACellPartlyUnderTheHeaderIsNotDrawn) {
  for (int row = 0; row < 40; ++row)
    list->InsertItem(row, QString());
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Per-pixel scrolling makes half a row a possible offset, and 40 rows give the bar enough range
  // for it.
  list->verticalScrollBar()->setValue(list->rowHeight(0) / 2);
  const QImage shot = Shot();
  // This point lies in the visible lower half of row 0, yet shows the list's background.
  EXPECT_EQ(shot.pixel(5, 1), Rgb(CXListCtrl::kBackground)) << "row 0, half hidden";
  EXPECT_EQ(shot.pixel(Cell(1, 0).topLeft() + QPoint(2, 2)), qRgb(239, 239, 231));
}

TEST_F(XListCtrlDraw, EveryRowKeepsACellPerColumn) {
  // Created before the first row so that it watches every later change; a model that breaks Qt's
  // notification rules ends the test run.
  QAbstractItemModelTester tester(list->GetRowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  list->InsertItem(0, "a");
  list->InsertItem(5, "b");  // past the end: appended
  EXPECT_EQ(list->InsertItem(-1, "c"), -1);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(1, 0), "b");
  // A column added while rows exist gives them a cell and an empty text.
  EXPECT_EQ(list->InsertColumn(3, "C3", LVCFMT_CENTER, 40), 3);
  ASSERT_NE(list->GetCell(1, 3), nullptr);
  EXPECT_EQ(list->GetCell(1, 3)->nCheck, -1);
  EXPECT_EQ(list->GetCell(1, 3)->crText, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(list->GetCellCount(1), 4);
  EXPECT_EQ(list->SetItemText(1, 3, "x"), 1);
  EXPECT_EQ(list->GetItemText(1, 3), "x");
  // Accesses end at the row's own cells.
  EXPECT_EQ(list->GetCell(1, 4), nullptr);
  EXPECT_EQ(list->GetCell(2, 0), nullptr);
  EXPECT_EQ(list->GetCell(0, -1), nullptr);
  EXPECT_EQ(list->DeleteColumn(0), 1);
  // Removing column 0 moves the later ones down by one, so the "x" written to column 3 is now read
  // from column 2.
  EXPECT_EQ(list->GetCellCount(1), 3);
  EXPECT_EQ(list->GetItemText(1, 2), "x");
  EXPECT_EQ(list->DeleteItem(0), 1);
  EXPECT_EQ(list->DeleteItem(4), 0);
  EXPECT_EQ(list->DeleteAllItems(), 1);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetCellCount(0), 0);
}

}  // namespace
