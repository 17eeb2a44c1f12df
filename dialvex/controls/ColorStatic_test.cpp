/*
 * Checks the colour static in two ways: the layout functions against tables of worked numbers, and
 * the painted control by grabbing it as an image and looking at its pixels. The image tests cannot
 * know exact glyph shapes, so they look at which rows hold ink, count pixels of an exact colour or
 * sample points away from the text. The fixture gives a white control with black text in a fixed
 * font, and its LineHeight repeats the control's own font rounding so that expected positions can
 * be computed from it. The last tests cover set-up from a resource, the paint hook, the tooltip
 * and the template factory.
 */
#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/GdiplusDraw.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <vector>

using namespace Gdiplus;

namespace {

const wchar_t* const kFace = L"DejaVu Sans";

// Rows of the grabbed control that hold a pixel other than the background.
std::vector<int> InkRows(const QImage& image, QRgb background) {
  // Each row is listed once and in ascending order, so front() and back() are the top and bottom
  // of the ink.
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// Pixels of exactly that colour.
int Count(const QImage& image, QRgb colour) {
  // Blended pixels at anti-aliased glyph edges do not match, so for text this counts only fully
  // covered pixels.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += image.pixel(x, y) == colour;
  return n;
}

// RGB32 makes the pixels opaque, so they compare equal to qRgb values.
QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A white 200 x 120 control with black text in a fixed font.
class ColorStaticTest : public ::testing::Test {
protected:
  void SetUp() override {
    control.resize(200, 120);
    control.SetBackColor(0xFFFFFF);
    control.SetTextColor(0);
    control.SetTextFont(kFace, 10, 400);
  }
  // The height of one line as the control measures it: its font's pixel
  // height as whole points.
  double LineHeight() const {
    int pixels = control.font().pixelSize();
    // Must round as the control does: 10 points at 96 dpi are 13 pixels, which come back as 9
    // whole points. Measuring at 10 points would make the expected rows too tall.
    Font font(kFace, static_cast<REAL>(pixels * 72 / control.logicalDpiY()));
    RectF box;
    Graphics(static_cast<QPainter*>(nullptr)).MeasureString("AB", &font, RectF(), nullptr, &box);
    return box.Height;
  }
  CColorStatic control;
};

// The heights add up to 50. In 10 to 110 that leaves 50 free for three spaces, hence 50 / 3; in 0
// to 30 they do not fit, so the gap is 0 and far alignment starts at 30 - 50 = -20.
TEST(ColorStaticLayout, GapAndFirstTopByLineAlignment) {
  const std::vector<double> two{20, 30};
  const struct {
    int fixedGap;
    int align;
    double top, bottom;
    double gap, first;
  } cases[] = {
      {0, StringAlignmentNear, 10, 110, 50.0 / 3, 10},
      {0, StringAlignmentCenter, 10, 110, 50.0 / 3, 10 + 50.0 / 3},
      {0, StringAlignmentFar, 10, 110, 50.0 / 3, 110 - 50 - 50.0 / 3},
      {0, 7, 10, 110, 50.0 / 3, 0},
      {5, StringAlignmentCenter, 10, 110, 5, 15},
      {5, StringAlignmentFar, 10, 110, 5, 55},
      {-1, StringAlignmentNear, 0, 30, 0, 0},  // taller than the rectangle: no negative gap
      {0, StringAlignmentFar, 0, 30, 0, -20},
  };
  for (const auto& c : cases) {
    tagCOLOR_STATIC_LINES layout = ColorStaticLineLayout(c.top, c.bottom, two, c.fixedGap, c.align);
    EXPECT_DOUBLE_EQ(layout.gap, c.gap) << c.fixedGap << " " << c.align;
    EXPECT_DOUBLE_EQ(layout.firstTop, c.first) << c.fixedGap << " " << c.align;
  }
}

// With gap 8 and near alignment the start is 8, and two gaps, the heights and the fixed 4 make 8 +
// 16 + 50 + 4 = 78. A gap of -5 is raised to 1 and gives 57. Alignment 9 is no known value, so the
// start is 0.
TEST(ColorStaticLayout, MeasuredBottomOfSplitLines) {
  const std::vector<double> two{20, 30};
  const struct {
    int lineGap;
    int align;
    double bottom;
  } cases[] = {
      // gap (100 - 50) / 3, start top + gap, then gap + height per line.
      {0, StringAlignmentNear, 50.0 / 3 * 3 + 50 + 4},
      {0, StringAlignmentCenter, (100 - 50 - 50.0) / 2 + 50.0 / 3 * 3 + 50 + 4},
      {0, StringAlignmentFar, 100 - 50 - 2 * 50.0 / 3 + 2 * 50.0 / 3 + 50 + 4},
      {0, 9, 2 * 50.0 / 3 + 50 + 4},
      {8, StringAlignmentNear, 8 + 2 * 8 + 50 + 4},
      {-5, StringAlignmentNear, 1 + 2 * 1 + 50 + 4},  // at least 1
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ColorStaticMeasuredBottom(0, 100, two, c.lineGap, c.align), c.bottom)
        << c.lineGap << " " << c.align;
}

TEST(ColorStatic, APictureIsStretchedOverTheWholeControlUnderTheText) {
  CColorStatic control;
  control.resize(100, 40);
  // Magenta is not among the picture's colours, so any background left uncovered can be told
  // apart. The value reads the same in either byte order.
  control.SetBackColor(0x00FF00FF);
  // Each of the four pixels should fill one 50 x 20 quarter of the control; the samples lie well
  // inside the quarters and away from the centred "x".
  Bitmap* picture = Gdiplus_CreateBitmap(2, 2, PixelFormat32bppARGB);
  picture->Image().setPixel(0, 0, 0xFFFF0000);
  picture->Image().setPixel(1, 0, 0xFF00FF00);
  picture->Image().setPixel(0, 1, 0xFF0000FF);
  picture->Image().setPixel(1, 1, 0xFFFFFF00);
  // The control owns the picture from here on, so the test does not delete it.
  control.SetPicture(picture);
  control.SetWindowText("x");
  QImage image = Grab(control);
  EXPECT_EQ(image.pixel(10, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(90, 5), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(10, 35), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(90, 35), qRgb(255, 255, 0));
  // Smooth scaling could blend the outermost pixels with the background, so the corners must have
  // the picture's pure colours.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0)) << "no background at the edge";
  EXPECT_EQ(image.pixel(99, 39), qRgb(255, 255, 0));
  EXPECT_EQ(Count(image, qRgb(255, 0, 255)), 0);
  // Removing the picture must bring the background back at a point it had covered.
  control.SetPicture(nullptr);
  EXPECT_EQ(Grab(control).pixel(10, 5), qRgb(255, 0, 255));
}

TEST_F(ColorStaticTest, ALineGapOfMinusOneDrawsOneCentredBlock) {
  control.SetWindowText("AB\nCD");
  std::vector<int> rows = InkRows(Grab(control), qRgb(255, 255, 255));
  ASSERT_FALSE(rows.empty());
  double h = LineHeight();
  // Top of a block of two lines centred in 120 pixels; the checks below allow one pixel for
  // rounding.
  double top = (120 - 2 * h) / 2;
  EXPECT_GE(rows.front(), top - 1);
  EXPECT_LE(rows.back(), top + 2 * h + 1);
  // The two lines touch: no blank band wider than the leading between them.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(rows[i] - rows[i - 1], h / 2) << rows[i];
}

TEST_F(ColorStaticTest, ALineGapOfZeroSpreadsTheLinesEvenly) {
  control.SetWindowText("AB\nCD");
  control.SetLineGap(0);
  std::vector<int> rows = InkRows(Grab(control), qRgb(255, 255, 255));
  ASSERT_FALSE(rows.empty());
  double h = LineHeight();
  // Uses the layout function with the measured height twice, so this test checks that painting
  // follows it; its numbers are checked in the table test.
  tagCOLOR_STATIC_LINES layout = ColorStaticLineLayout(0, 120, {h, h}, 0, StringAlignmentCenter);
  EXPECT_DOUBLE_EQ(layout.gap, (120 - 2 * h) / 3);
  // The second line starts one line height and one gap below the first. Ink in neither band fails
  // the test, and each band must hold some.
  double second = layout.firstTop + h + layout.gap;
  int first = 0, other = 0;
  for (int y : rows) {
    if (y >= layout.firstTop - 1 && y <= layout.firstTop + h + 1)
      ++first;
    else if (y >= second - 1 && y <= second + h + 1)
      ++other;
    else
      ADD_FAILURE() << "ink outside both lines at row " << y;
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(other, 0);
  // A fixed gap of 30 keeps them 30 pixels apart.
  control.SetLineGap(30);
  rows = InkRows(Grab(control), qRgb(255, 255, 255));
  ASSERT_FALSE(rows.empty());
  // From the top ink of the first line to the bottom ink of the second there is at least the gap
  // itself.
  EXPECT_GE(rows.back() - rows.front(), 30);
}

TEST_F(ColorStaticTest, SettingTheWindowTextDropsTheStyledLines) {
  // A COLORREF keeps red in its lowest byte, so 0x000000FF is red. The styled lines carry their
  // own colour, which is why no black from the control's text colour may appear.
  control.SetMultiLineText(L"Red\nlines", 10, 0x000000FF);
  QImage styled = Grab(control);
  EXPECT_GT(Count(styled, qRgb(255, 0, 0)), 0);
  EXPECT_EQ(Count(styled, qRgb(0, 0, 0)), 0);

  // Goes past SetWindowText, so only changeEvent can drop the styled lines.
  control.setWindowTitle("Plain");  // as SetDlgItemText sets it
  QImage plain = Grab(control);
  EXPECT_EQ(Count(plain, qRgb(255, 0, 0)), 0);
  EXPECT_GT(Count(plain, qRgb(0, 0, 0)), 0);

  // Also when the text does not change.
  control.SetMultiLineText(L"Red", 10, 0x000000FF);
  // The title is already "Plain", so Qt sends no change event and SetWindowText has to drop the
  // lines itself.
  control.SetWindowText("Plain");
  EXPECT_EQ(Count(Grab(control), qRgb(255, 0, 0)), 0);
}

TEST_F(ColorStaticTest, TextSizeIsMeasuredAsTheControlDrawsIt) {
  // Starts with other values, so the empty text must really write zeros.
  RECT size{1, 1, 1, 1};
  control.SetLineGap(0);
  control.CalcTextSize(L"", &size);
  EXPECT_EQ(size.right - size.left, 0);
  EXPECT_EQ(size.bottom - size.top, 0);

  double h = LineHeight();
  control.CalcTextSize(L"AB\nCD", &size);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  // The expected height includes the gaps for a 120 pixel high control, not just the two lines.
  EXPECT_EQ(size.bottom,
            static_cast<int>(std::ceil(ColorStaticMeasuredBottom(0, 120, {h, h}, 0, StringAlignmentCenter))));
  EXPECT_GT(size.right, 0);

  control.SetLineGap(-1);
  RECT block{};
  control.CalcTextSize(L"AB\nCD", &block);
  // The line gap changes only the height; the widest line is the same in both modes.
  EXPECT_EQ(block.right, size.right);
  EXPECT_NEAR(block.bottom, 2 * h, 1);
  control.CalcTextSize(L"", &block);
  EXPECT_EQ(block.bottom, 0);
}

TEST_F(ColorStaticTest, TheAncestorsFontIsUsedAndDrawnBoldAboveWeight599) {
  // Sets the font on the parent only, so the child must inherit it, and counts the pixels that are
  // not pure white as a measure of stroke thickness.
  auto inkOf = [](int weight) {
    QWidget parent;
    QFont font(QString::fromWCharArray(kFace));
    font.setPixelSize(24);
    font.setWeight(static_cast<QFont::Weight>(weight));
    parent.setFont(font);
    auto* child = new CColorStatic(&parent);
    child->resize(200, 60);
    child->SetBackColor(0xFFFFFF);
    child->SetTextColor(0);
    child->SetWindowText("Weight");
    QImage image = Grab(*child);
    return static_cast<int>(image.width() * image.height()) - Count(image, qRgb(255, 255, 255));
  };
  int regular = inkOf(599);
  int bold = inkOf(600);
  EXPECT_GT(regular, 0);
  // The margin of a tenth makes sure that weight 600 is really drawn bold and not just slightly
  // different.
  EXPECT_GT(bold, regular + regular / 10);
}

TEST(ColorStatic, InitLoadsTheModulesPictureAndSetsUpTheText) {
  CColorStatic control;
  control.resize(100, 40);
  InitColorStatic(&control, 59990, 0x00FF00FF, L"Hello", 9, 0);
  ASSERT_NE(control.GetPicture(), nullptr);
  EXPECT_EQ(control.GetPicture()->GetWidth(), 2u);
  EXPECT_EQ(control.GetWindowText(), "Hello");
  EXPECT_EQ(control.GetLineGap(), 0);
  EXPECT_EQ(control.GetTextColor(), 0u);
  EXPECT_EQ(control.GetStringFormat()->GetAlignment(), StringAlignmentCenter);
  EXPECT_EQ(control.GetStringFormat()->GetLineAlignment(), StringAlignmentCenter);
  EXPECT_EQ(control.font().family(), QString::fromUtf8("黑体"));
  QImage image = Grab(control);
  // Corner pixels show that the picture was painted over the magenta background passed to
  // InitColorStatic.
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(97, 37), qRgb(255, 255, 0));

  // A missing picture leaves none: the background shows; a null text keeps
  // the text.
  InitColorStatic(&control, 59991, 0x00FF00FF, nullptr, 9, -1);
  // The failed load must also remove the picture set by the first call.
  EXPECT_EQ(control.GetPicture(), nullptr);
  EXPECT_EQ(control.GetWindowText(), "Hello");
  EXPECT_EQ(Grab(control).pixel(2, 2), qRgb(255, 0, 255));
  // A null control must simply return.
  InitColorStatic(nullptr, 59990, 0, L"x", 9, 0);
}

class CHook : public IColorStaticDrawHook {
public:
  BOOL answer = FALSE;
  std::vector<int> calls;  // 1 before, 2 after, with the hook value added
  BOOL OnColorStaticPrePaint(QPainter* painter, const RECT& item, int hookValue) override {
    calls.push_back(10 + hookValue);
    // Fills the whole item, so the test can tell by the pixel count that nothing was painted over
    // it.
    if (answer) painter->fillRect(item.left, item.top, item.right - item.left, item.bottom - item.top, Qt::cyan);
    return answer;
  }
  void OnColorStaticPostPaint(QPainter* painter, const RECT&, int hookValue) override {
    calls.push_back(20 + hookValue);
    // A small corner mark that survives only if it is painted after the background.
    painter->fillRect(0, 0, 3, 3, Qt::magenta);
  }
};

TEST_F(ColorStaticTest, ADrawHookPaintsBeforeAndAfterOrInstead) {
  CHook hook;
  control.SetWindowText("Hooked");
  control.SetDrawHook(&hook, 5);
  QImage image = Grab(control);
  // Hook value 5 gives 15 for the call before and 25 for the call after, in that order.
  EXPECT_EQ(hook.calls, (std::vector<int>{15, 25}));
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 255));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_GT(Count(image, qRgb(0, 0, 0)), 0);

  hook.calls.clear();
  hook.answer = TRUE;
  image = Grab(control);
  // Once the hook has painted the control itself, the call after painting must not come.
  EXPECT_EQ(hook.calls, (std::vector<int>{15}));
  EXPECT_EQ(Count(image, qRgb(0, 255, 255)), 200 * 120);
  // The control belongs to the fixture and outlives the local hook, so it must let go of the hook
  // here.
  control.SetDrawHook(nullptr, 0);
}

TEST(ColorStatic, TheToolTipShowsItsTextOnlyWhileEnabled) {
  CColorStatic control;
  control.SetToolTipText("Tip");
  // Setting the text alone shows nothing; it is kept until the tooltip is enabled.
  EXPECT_TRUE(control.toolTip().isEmpty());
  control.EnableToolTip(TRUE);
  EXPECT_EQ(control.toolTip(), "Tip");
  control.SetToolTipText("Other");
  EXPECT_EQ(control.toolTip(), "Other");
  control.EnableToolTip(FALSE);
  EXPECT_TRUE(control.toolTip().isEmpty());
}

TEST(ColorStatic, TemplatesMakeItWithTheirText) {
  const tagUI_DLG_ITEM item{50500, UI_CUSTOM, "Heading", "标题", 0, 0, 50, 10, 0, &CColorStatic::Create};
  QWidget parent;
  QWidget* made = CColorStatic::Create(&parent, item);
  auto* control = dynamic_cast<CColorStatic*>(made);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->parentWidget(), &parent);
  QString text = control->GetWindowText();
  // The test does not set the current language, so either of the item's two texts is right.
  EXPECT_TRUE(text == "Heading" || text == QString::fromUtf8("标题"));
}

}  // namespace
