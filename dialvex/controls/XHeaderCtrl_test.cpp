/*
 * Renders a real header over a shown three-column table and judges it by counting pixels of exact
 * colours in a grab of its picture. SetCheck writes fields through SetItem, Shot takes the
 * picture, and Count and FirstInk search one column of it. The remaining cases read geometry back
 * after a layout, or send mouse events and look at what a recording listener noted.
 */
#include "dialvex/controls/XHeaderCtrl.h"

#include "ui/UiSysColors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <utility>
#include <vector>

namespace {

// The header's three check colours written out again as QRgb, so that changing a constant there
// fails here. COLORREF keeps red in the low byte: 0x00996633 is red 0x33, green 0x66, blue 0x99,
// or 51, 102, 153.
constexpr QRgb kFrame = qRgb(51, 102, 153);
constexpr QRgb kTick = qRgb(51, 153, 51);
constexpr QRgb kGrey = qRgb(204, 204, 204);

struct HeaderListener : IXHeaderCtrlListener {
  std::vector<std::pair<uint64_t, int>> clicks, doubleClicks;
  void OnXHeaderCtrlItemClick(uint64_t user, int item) override { clicks.emplace_back(user, item); }
  void OnXHeaderCtrlItemDblClick(uint64_t user, int item) override { doubleClicks.emplace_back(user, item); }
};

// A table of three 120-pixel columns "Hi" under a CXHeaderCtrl.
class XHeaderCtrlTest : public ::testing::Test {
protected:
  // The view takes ownership of the header. Three columns of 120 pixels end at x = 360 in a view
  // 400 wide, which leaves the bare strip the separator test looks at.
  void SetUp() override {
    model.setColumnCount(3);
    header = new CXHeaderCtrl;
    view.setHorizontalHeader(header);
    view.setModel(&model);
    for (int col = 0; col < 3; ++col) {
      model.setHeaderData(col, Qt::Horizontal, "Hi");
      header->resizeSection(col, 120);
    }
    view.resize(400, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void SetCheck(int col, int state, int64_t param = 0) {
    HDITEM item;
    item.mask = HDI_IMAGE | HDI_LPARAM;
    item.iImage = state;
    item.lParam = param;
    ASSERT_EQ(header->SetItem(col, item), 1);
  }
  // How many pixels of colour the column shows.
  int Count(const QImage& image, int col, QRgb colour) const {
    // Matches are exact, so blended edge pixels do not count. Image and widget coordinates are
    // taken as equal, which needs a device pixel ratio of 1.
    int found = 0;
    const int left = header->sectionViewportPosition(col);
    for (int y = 0; y < image.height(); ++y)
      for (int x = left; x < left + header->sectionSize(col); ++x)
        found += image.pixel(x, y) == colour;
    return found;
  }
  // The first column of the section with a dark pixel (the text's ink).
  int FirstInk(const QImage& image, int col) const {
    // Scans column by column from the left and returns the offset inside the section, or -1
    // without ink. The box frame counts as ink too: its grey value is 92, below the limit of 100.
    const int left = header->sectionViewportPosition(col);
    for (int x = left; x < left + header->sectionSize(col); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < 100) return x - left;
    return -1;
  }
  QImage Shot() { return header->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Declared before the view, so it is destroyed after the view that shows it.
  QStandardItemModel model;
  QTableView view;
  CXHeaderCtrl* header = nullptr;
};

TEST_F(XHeaderCtrlTest, CheckStatesDrawABoxATickOrNothing) {
  SetCheck(0, 2);
  SetCheck(1, 1);
  SetCheck(2, 0);
  const QImage shot = Shot();
  EXPECT_GT(Count(shot, 0, kFrame), 20) << "state 2: framed box";
  EXPECT_GT(Count(shot, 0, kTick), 10) << "state 2: ticked";
  EXPECT_GT(Count(shot, 1, kFrame), 20) << "state 1: framed box";
  EXPECT_EQ(Count(shot, 1, kTick), 0) << "state 1: no tick";
  EXPECT_EQ(Count(shot, 2, kFrame), 0) << "state 0: no box";
  const int margin = FirstInk(shot, 2);
  EXPECT_GE(margin, 6) << "the text keeps the 6-pixel margin";
  EXPECT_LT(margin, 6 + header->fontMetrics().horizontalAdvance('H'));
  EXPECT_GE(FirstInk(shot, 1), 8) << "the box starts 2 pixels into the margin";
  HDITEM read;
  read.mask = HDI_IMAGE | HDI_TEXT | HDI_FORMAT;
  ASSERT_EQ(header->GetItem(0, &read), 1);
  EXPECT_EQ(read.iImage, 2);
  EXPECT_EQ(read.pszText, "Hi");
  EXPECT_EQ(read.fmt, HDF_STRING | HDF_LEFT) << "without a stored format";
  EXPECT_EQ(header->GetItem(3, &read), 0);
}

// The box is drawn whole inside the header's raised edge: a closed square
// frame, none of it painted over by the edge.
TEST_F(XHeaderCtrlTest, TheCheckBoxIsDrawnWhole) {
  SetCheck(0, 1);
  const QImage shot = Shot();
  // Grows to the bounding rectangle of all frame pixels. A closed one-pixel frame of 20 by 20 has
  // 2 * 40 - 4 = 76 of them, as the four corners belong to two sides; a gap gives fewer.
  QRect box;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < header->sectionSize(0); ++x)
      if (shot.pixel(x, y) == kFrame) box |= QRect(x, y, 1, 1);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(box.width(), box.height()) << "square";
  EXPECT_GE(box.top(), 1);
  EXPECT_LE(box.bottom(), shot.height() - 2);
  EXPECT_EQ(Count(shot, 0, kFrame), 2 * (box.width() + box.height()) - 4) << "all four sides";
}

TEST_F(XHeaderCtrlTest, AColumnWithItsParamSetGreysItsBoxWhileEverythingIsEnabled) {
  SetCheck(0, 2, 1);
  ASSERT_TRUE(header->isEnabled());
  const QImage shot = Shot();
  EXPECT_GT(Count(shot, 0, kGrey), 20);
  EXPECT_EQ(Count(shot, 0, kFrame), 0);
  EXPECT_EQ(Count(shot, 0, kTick), 0);
  view.setEnabled(false);
  // This column's param is 0, so the grey can come from the disabled view alone.
  SetCheck(1, 2);
  EXPECT_EQ(Count(Shot(), 1, kTick), 0) << "a disabled header greys every box";
}

TEST_F(XHeaderCtrlTest, SeparatorsFollowEveryColumnButTheLast) {
  const QImage shot = Shot();
  const QRgb shadow = UiColorOf(GetSysColor(COLOR_BTNSHADOW)).rgb();
  const int middle = shot.height() / 2;
  // Pixel 120 is the first of column 1: the separator lies there, shadow first, then highlight at
  // 121.
  EXPECT_EQ(shot.pixel(120, middle), shadow);
  EXPECT_EQ(shot.pixel(240, middle), shadow);
  const QRgb highlight = UiColorOf(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb();
  EXPECT_EQ(shot.pixel(121, middle), highlight);
  EXPECT_EQ(shot.pixel(360, middle), shadow) << "the frame's right edge";
  EXPECT_EQ(shot.pixel(361, middle), UiColorOf(GetSysColor(COLOR_BTNFACE)).rgb()) << "nothing beyond the columns";
}

TEST_F(XHeaderCtrlTest, AFixedHeightHoldsWhateverTheFont) {
  QFont big = header->font();
  big.setPointSize(40);
  header->setFont(big);
  header->SetHeight(28);
  QApplication::processEvents();
  EXPECT_EQ(header->height(), 28);
  EXPECT_EQ(view.viewport()->y(), view.frameWidth() + 28) << "the rows start below it";
  header->SetHeight(-1);
  QApplication::processEvents();
  EXPECT_GT(header->height(), 28) << "the style's own height for the big font";
}

TEST_F(XHeaderCtrlTest, ClicksAndDoubleClicksReachTheListenerWithUserValueAndItem) {
  HeaderListener listener;
  header->SetListener(&listener, 0x1234567890ULL);
  // x = 120 + 60 = 180, the middle of column 1. The user value needs more than 32 bits, so a
  // truncated one would show.
  const QPoint second(header->sectionViewportPosition(1) + 60, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, second);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, second);
  ASSERT_FALSE(listener.clicks.empty());
  EXPECT_EQ(listener.clicks.front(), std::make_pair(uint64_t{0x1234567890ULL}, 1));
  ASSERT_EQ(listener.doubleClicks.size(), 1u);
  EXPECT_EQ(listener.doubleClicks.front(), std::make_pair(uint64_t{0x1234567890ULL}, 1));
  // The listener is a local and the header outlives it, so it is detached before the test ends.
  header->SetListener(nullptr, 0);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(listener.doubleClicks.size(), 1u);
}

}  // namespace
