/*
 * Checks the balloon on three levels. The message, timer and mouse rules run on FakeBalloon
 * without a window, the geometry and the shape run on BalloonLayout and DrawBalloonShape with
 * fixed sizes, and the rest runs on a real CBalloonWnd above a target with a focused edit. In the
 * first and last group ShowMessage puts a message on top and starts timer 1, the tests call the
 * ticks themselves instead of waiting 100 ms for each, and a hide ends in OnHidden, which empties
 * the list. Text is compared through grey levels, because the edges of glyphs are smoothed and
 * seldom have one exact colour.
 */
#include "dialvex/controls/BalloonWnd.h"

#include "dialvex/controls/WndTools.h"

#include "commora/DbgOutputTestSupport.h"
#include "ui/UiDialogTemplate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Compares the four edges, so two empty rectangles at different places count as different. The
// layout tests need that: an empty title box still has a position to check.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT& got, const RECT& want) {
  // Returns an AssertionResult rather than a bool so that a failing EXPECT_TRUE prints both
  // rectangles instead of just "false".
  if (SameRect(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.left << ", " << got.top << ", " << got.right << ", "
                                       << got.bottom << ") instead of (" << want.left << ", " << want.top << ", "
                                       << want.right << ", " << want.bottom << ")";
}

// The balloon's behaviour without a window: every effect recorded, the
// target's state set by the test, titles 100 x 20 and texts 80 x 15.
class FakeBalloon : public CBalloonCore {
public:
  // The ids of the running timers. A test reads the phase of the balloon from it: {1} is the
  // countdown, {2} the fade, and empty means frozen by the mouse or hidden.
  std::set<UINT> timers;
  // The last value given to ApplyAlpha, as opposed to GetAlpha, which is the core's own state. It
  // starts at -1, outside 0 to 255, so a first show that forgot to apply the opacity cannot pass
  // for an opaque one.
  int alpha = -1;
  bool visible = false;
  int layouts = 0;
  int redraws = 0;
  int raised = 0;
  bool targetVisible = true;
  // Serves both as the rectangle handed to ShowMessage and as the answer of GetTargetRect.
  // Changing it after Show therefore looks to the core like a target that has moved since the
  // message was shown.
  RECT targetRect{100, 100, 200, 120};

  // The anchor is the one of the layout test below: far from the right and bottom edges of the
  // 1920 x 1080 screen, so the balloon stands below it with placement 0.
  void Show(const QString& title, const QString& text, int id = -1, int icon = TTI_ERROR) {
    ShowMessage(title, text, icon, targetRect, RECT{100, 200, 104, 220}, id);
  }
  // Ticks of a timer while it runs.
  void Ticks(UINT id, int count) {
    // The running state is checked before each tick, as a stopped timer delivers none. Ticks(1,
    // 30) on a fresh message thus ends with the fade started, and a larger count would change
    // nothing more.
    for (int i = 0; i < count && timers.count(id); ++i) OnTimer(id);
  }
  std::vector<int> Lives() {
    std::vector<int> lives;
    for (int i = 0; i < GetMessageCount(); ++i) lives.push_back(GetMessage(i).lifeMs);
    return lives;
  }

protected:
  void SetTimerRunning(UINT id, bool run) override {
    if (run) timers.insert(id);
    else timers.erase(id);
  }
  void ApplyAlpha(int a) override { alpha = a; }
  void HideWindow() override {
    // A real widget gets no hide event when it is already hidden. The early return copies that, so
    // OnHidden runs once per real hide and the count of "BalloonWnd Hide" lines stays meaningful.
    if (!visible) return;
    visible = false;
    OnHidden();
  }
  void ShowWindowNoActivate() override { visible = true; }
  void BringToFront() override { ++raised; }
  void UpdateLayout() override {
    ++layouts;
    // The lock covers the loop and StoreLayout together: BalloonLayout writes the boxes into
    // m_messages, and StoreLayout expects its caller to hold m_lock.
    CAutoBaseLock guard(m_lock);
    for (tagBALLOON_MESSAGE& m : m_messages) {
      m.titleExtent = QSize(100, 20);
      m.textExtent = QSize(80, 15);
    }
    StoreLayout(BalloonLayout(m_messages, GetAnchor(), 1920, 1080));
  }
  void RedrawCloseButton() override { ++redraws; }
  bool IsTargetVisible() override { return targetVisible; }
  RECT GetTargetRect() override { return targetRect; }
};

// Walks through the ways a message is found again: by title and text while the id is -1, and by id
// alone otherwise. The five ticks take the first message to 2500 ms, so reading 3000 afterwards
// proves a refresh and not merely an untouched life.
TEST(BalloonList, RepeatedMessagesRefreshInsteadOfStacking) {
  FakeBalloon b;
  b.Show("Input Error", "Invalid character 'a'");
  b.Ticks(1, 5);
  b.Show("Input Error", "Invalid character 'a'");
  ASSERT_EQ(b.GetMessageCount(), 1);
  EXPECT_EQ(b.GetMessage(0).lifeMs, 3000) << "the same title and text live 3000 ms again";

  b.Show("Input Error", "Invalid character 'b'");
  ASSERT_EQ(b.GetMessageCount(), 2);
  EXPECT_EQ(b.GetMessage(0).text, "Invalid character 'b'") << "another text goes on top";
  EXPECT_EQ(b.GetMessage(1).text, "Invalid character 'a'");

  b.Show("Data Invalid", "MinValue Must >= 1", 13);
  // Same id but another text. Had the search gone by title and text, this would have become a
  // fourth message; by id 13 the text is replaced in place and the count stays at 3.
  b.Show("Data Invalid", "MinValue Must >= 2", 13);
  ASSERT_EQ(b.GetMessageCount(), 3);
  EXPECT_EQ(b.GetMessage(0).id, 13);
  EXPECT_EQ(b.GetMessage(0).text, "MinValue Must >= 2") << "one message per id, with the newer text";

  // Refreshing an older one moves it to the top with its new icon.
  b.Show("Input Error", "Invalid character 'a'", -1, TTI_WARNING);
  EXPECT_EQ(b.GetMessageCount(), 3);
  EXPECT_EQ(b.GetMessage(0).text, "Invalid character 'a'");
  EXPECT_EQ(b.GetMessage(0).iconKind, TTI_WARNING);
}

TEST(BalloonList, ANullTextIsEmptyAndANullTitleMatchesAnyTitle) {
  FakeBalloon b;
  b.Show("Title", QString());
  b.Show("Title", "");
  EXPECT_EQ(b.GetMessageCount(), 1) << "a null text reads as an empty one";

  b.Show("Other", "text", -1, TTI_ERROR);
  // A null title is a wildcard, unlike a null text, which is turned into an empty one before the
  // comparison. The match is made on "text" alone and changes just the icon, so the stored title
  // "Other" survives.
  b.Show(QString(), "text", -1, TTI_INFO);
  ASSERT_EQ(b.GetMessageCount(), 2);
  EXPECT_EQ(b.GetMessage(0).title, "Other") << "found by its text; the title stays";
  EXPECT_EQ(b.GetMessage(0).iconKind, TTI_INFO);
}

// Follows one message through its whole life: 3000 ms at 100 ms per tick gives 30 countdown ticks,
// then 255 / 17 = 15 fade ticks. The tick that starts the fade does not lower the opacity itself,
// hence the 255 after tick 30.
TEST(BalloonTicks, OneMessageStaysOpaqueThenFadesOutAndIsGone) {
  CDbgLogCapture log;
  FakeBalloon b;
  b.Show("Title", "Text");
  EXPECT_TRUE(b.visible);
  EXPECT_EQ(b.alpha, 255);
  EXPECT_EQ(b.timers, std::set<UINT>{1});
  b.Ticks(1, 29);
  EXPECT_EQ(b.timers, std::set<UINT>{1}) << "still counting down after 29 ticks";
  EXPECT_EQ(b.GetMessage(0).lifeMs, 100);
  b.OnTimer(1);
  EXPECT_EQ(b.timers, std::set<UINT>{2}) << "the 30th tick starts the fade";
  EXPECT_EQ(b.alpha, 255);
  std::vector<int> alphas;
  // The bound of 20 ends the loop even if the fade were never to stop. The tick that hides is not
  // recorded, so the list runs 238, 221, ... 17, which is 14 values.
  while (b.timers.count(2) && alphas.size() < 20) {
    b.OnTimer(2);
    if (b.visible) alphas.push_back(b.alpha);
  }
  std::vector<int> expected;
  for (int a = 238; a > 0; a -= 17) expected.push_back(a);
  EXPECT_EQ(alphas, expected);
  EXPECT_EQ(alphas.size(), 14u) << "hidden at the 15th fade tick";
  EXPECT_FALSE(b.visible);
  EXPECT_EQ(b.GetMessageCount(), 0);
  EXPECT_TRUE(b.timers.empty());
  EXPECT_EQ(log.Count("BalloonWnd Hide\r\n"), 1);
}

TEST(BalloonTicks, ANewMessageDuringTheFadeMakesItOpaqueAndRestarts) {
  FakeBalloon b;
  b.Show("Title", "Old");
  b.Ticks(1, 30);
  b.Ticks(2, 3);
  EXPECT_EQ(b.alpha, 255 - 3 * 17);
  b.Show("Title", "New");
  EXPECT_EQ(b.alpha, 255);
  EXPECT_EQ(b.timers, std::set<UINT>{1});
  // A message that ran out stays in the list with life 0 until the balloon hides; it takes no room
  // and is not drawn. So the count is still 2 here, and indexes must not be taken for visible
  // positions.
  EXPECT_EQ(b.Lives(), (std::vector<int>{3000, 0})) << "the old message ran out and is not drawn";
  b.Ticks(1, 29);
  EXPECT_EQ(b.timers, std::set<UINT>{1});
  b.OnTimer(1);
  EXPECT_EQ(b.timers, std::set<UINT>{2});
}

// Lives in numbers: "First" falls to 2000 in ten ticks, then both lose 500, giving 2500 and 1500.
// Leaving raises a life to 2000 where it is lower and never shortens one, so the 2500 stays.
TEST(BalloonTicks, TheMouseInsideFreezesTheCountdownAndLeavingLeavesTimeToRead) {
  FakeBalloon b;
  b.Show("Title", "First");
  b.Ticks(1, 10);
  b.Show("Title", "Second");
  b.Ticks(1, 5);
  ASSERT_EQ(b.Lives(), (std::vector<int>{2500, 1500}));
  b.OnMouseMove(5, 30);
  EXPECT_TRUE(b.IsMouseInside());
  EXPECT_TRUE(b.timers.empty()) << "no countdown while the mouse is inside";
  b.OnMouseMove(6, 30);
  b.OnMouseLeave();
  EXPECT_FALSE(b.IsMouseInside());
  EXPECT_EQ(b.Lives(), (std::vector<int>{2500, 2000})) << "every message keeps at least 2000 ms";
  EXPECT_EQ(b.timers, std::set<UINT>{1});

  // During the fade: the mouse makes it opaque again, leaving brings back
  // even the messages that ran out.
  b.Ticks(1, 25);
  b.Ticks(2, 4);
  ASSERT_LT(b.alpha, 255);
  b.OnMouseMove(5, 30);
  EXPECT_EQ(b.alpha, 255);
  EXPECT_TRUE(b.timers.empty());
  b.OnMouseLeave();
  // Leaving treats the messages with life 0 like the others, which brings both back at 2000. This
  // works because entering the balloon during the fade keeps the list instead of emptying it.
  EXPECT_EQ(b.Lives(), (std::vector<int>{2000, 2000}));
  EXPECT_EQ(b.timers, std::set<UINT>{1});
}

TEST(BalloonTicks, AHiddenTargetHidesAtTheNextTickAMovedOneAtTheNextTickWhereNoneRunsOut) {
  for (UINT timer : {1u, 2u}) {
    SCOPED_TRACE(timer);
    FakeBalloon b;
    b.Show("Title", "Text");
    // The fade timer does not run until the countdown has ended, so the second round first uses up
    // the 30 ticks. Both rounds then expect the same result, since the visibility check comes
    // before the work of either timer.
    if (timer == 2) b.Ticks(1, 30);
    b.targetVisible = false;
    b.OnTimer(timer);
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(b.GetMessageCount(), 0);
    EXPECT_TRUE(b.timers.empty());
  }

  FakeBalloon b;
  b.Show("Title", "Short");
  b.Ticks(1, 29);
  b.Show("Title", "Long");
  ASSERT_EQ(b.Lives(), (std::vector<int>{3000, 100}));
  // The move comes after the last Show, which remembered the old rectangle. The order matters: a
  // Show after the move would remember the new place, and no tick would see a difference.
  b.targetRect.left += 5;
  const int layouts = b.layouts;
  // "Short" goes from 100 to 0 in this tick while "Long" drops to 2900, so the layout is redone
  // and the check for a moved target is left to the next tick.
  b.OnTimer(1);
  EXPECT_TRUE(b.visible) << "a message ran out in this tick: the layout is redone instead";
  EXPECT_EQ(b.layouts, layouts + 1);
  b.OnTimer(1);
  EXPECT_FALSE(b.visible) << "no message ran out: the moved target hides the balloon";
  EXPECT_EQ(b.GetMessageCount(), 0);
}

TEST(BalloonMouse, TheCloseBoxLightsUpAndDropsEveryMessage) {
  FakeBalloon b;
  b.Show("Title", "One");
  b.Show("Title", "Two");
  const RECT close = b.GetCloseBox();
  ASSERT_GT(close.right, close.left);
  // The move enters the balloon and the close box at once, so it both freezes the countdown and
  // counts as the first redraw. The second move stays inside the box and must not add another.
  b.OnMouseMove(close.left + 1, close.top + 1);
  EXPECT_TRUE(b.IsCloseHot());
  b.OnMouseMove(close.left + 2, close.top + 2);
  EXPECT_EQ(b.redraws, 1) << "redrawn only when the look changes";
  b.OnMouseMove(close.left - 1, close.top + 2);
  EXPECT_FALSE(b.IsCloseHot());
  EXPECT_EQ(b.redraws, 2);

  b.OnLButtonDown();
  EXPECT_EQ(b.raised, 1);
  b.OnLButtonUp(close.left - 1, close.top + 1);
  EXPECT_TRUE(b.visible) << "a click beside the close box";
  // The right and bottom edges of a RECT lie outside it, so (right - 1, bottom - 1) is the last
  // pixel that still hits the close box.
  b.OnLButtonUp(close.right - 1, close.bottom - 1);
  EXPECT_FALSE(b.visible);
  EXPECT_EQ(b.GetMessageCount(), 0);
}

TEST(BalloonMouse, LosingTheFocusFadesOutOnlyWithItsFlag) {
  FakeBalloon b;
  b.Show("Title", "Text");
  b.SetHideWhenFocusLost(0);
  b.OnKillFocus();
  EXPECT_EQ(b.GetMessageCount(), 1);
  EXPECT_EQ(b.timers, std::set<UINT>{1});
  b.SetHideWhenFocusLost(1);
  // The messages are deleted at once but the window stays up, because the fade works on the cached
  // picture and needs no list. The opacity is still 255 as no fade tick has run yet.
  b.OnKillFocus();
  EXPECT_EQ(b.GetMessageCount(), 0);
  EXPECT_EQ(b.timers, std::set<UINT>{2}) << "the picture fades out";
  EXPECT_EQ(b.alpha, 255);
}

// One message with an icon, a title of 100 x 20 and a text of 80 x 15.
std::vector<tagBALLOON_MESSAGE> OneMessage() {
  tagBALLOON_MESSAGE m;
  m.iconKind = TTI_ERROR;
  m.titleExtent = QSize(100, 20);
  m.textExtent = QSize(80, 15);
  m.lifeMs = 3000;
  return {m};
}

// The numbers follow from the extents: each box is 2 pixels larger than its text both ways, so the
// title ends at 54 + 102 = 156 and the text at 52 + 17 = 69. The width is 156 + 40 = 196, already
// a multiple of 4, and the height 69 + 8 = 77. The window starts 20 left of the anchor and 2 below
// it, at (80, 222).
TEST(BalloonLayout, BelowTheAnchorWithTheTailOnTop) {
  auto messages = OneMessage();
  const tagBALLOON_LAYOUT layout = BalloonLayout(messages, RECT{100, 200, 104, 220}, 1920, 1080);
  EXPECT_TRUE(RectIs(messages[0].iconBox, {14, 30, 44, 60}));
  EXPECT_TRUE(RectIs(messages[0].titleBox, {54, 28, 156, 50}));
  EXPECT_TRUE(RectIs(messages[0].textBox, {54, 52, 136, 69}));
  EXPECT_EQ(layout.width, 196);
  EXPECT_EQ(layout.height, 77);
  EXPECT_EQ(layout.left, 80);
  EXPECT_EQ(layout.top, 222);
  EXPECT_EQ(layout.placement, 0);
  EXPECT_TRUE(RectIs(layout.closeBox, {166, 32, 186, 52}));
}

TEST(BalloonLayout, NearTheRightEdgeCentredNearTheBottomAbove) {
  auto messages = OneMessage();
  // Exactly on the limit: 1744 - 20 + 196 = 1920 reaches the screen's width and centres the
  // balloon. One pixel further left gives 1919, which still fits and keeps the tail at the left.
  EXPECT_EQ(BalloonLayout(messages, RECT{1744, 200, 1748, 220}, 1920, 1080).placement, BALLOON_CENTERED);
  const tagBALLOON_LAYOUT centred = BalloonLayout(messages, RECT{1744, 200, 1748, 220}, 1920, 1080);
  EXPECT_EQ(centred.left, 1744 - 196 / 2);
  EXPECT_EQ(BalloonLayout(messages, RECT{1743, 200, 1747, 220}, 1920, 1080).placement, 0);

  // 1030 + 77 = 1107 passes the 1080 of the screen, so the balloon goes above: top = 1010 - 77 - 2
  // = 931. The stored boxes stay those of the tail-on-top layout and must go through
  // BalloonDrawnBox, whereas closeBox already comes as drawn, 20 pixels higher.
  const tagBALLOON_LAYOUT above = BalloonLayout(messages, RECT{100, 1010, 104, 1030}, 1920, 1080);
  EXPECT_EQ(above.placement, BALLOON_ABOVE);
  EXPECT_EQ(above.left, 80);
  EXPECT_EQ(above.top, 931);
  EXPECT_TRUE(RectIs(BalloonDrawnBox(messages[0].titleBox, above.placement), {54, 8, 156, 30}));
  EXPECT_TRUE(RectIs(above.closeBox, {166, 12, 186, 32}));
}

// Without an icon the text column starts at 24 instead of 54. The first message ends at 47, the
// next begins at 47 + 8 = 55 and its text ends at 96, which gives the height 96 + 8 = 104. The
// widest message decides the width: 326 + 40 = 366, rounded up to 368.
TEST(BalloonLayout, MessagesStackAndRunOutMessagesTakeNoRoom) {
  auto messages = OneMessage();
  tagBALLOON_MESSAGE plain;  // no icon, no title
  plain.titleExtent = QSize(0, 0);
  plain.textExtent = QSize(300, 15);
  plain.lifeMs = 100;
  messages.insert(messages.begin(), plain);
  tagBALLOON_LAYOUT layout = BalloonLayout(messages, RECT{0, 0, 4, 20}, 1920, 1080);
  EXPECT_TRUE(RectIs(messages[0].titleBox, {24, 28, 26, 28})) << "an empty title is 0 high, without its 2 pixels";
  EXPECT_TRUE(RectIs(messages[0].textBox, {24, 30, 326, 47}));
  EXPECT_TRUE(RectIs(messages[1].titleBox, {54, 55, 156, 77})) << "the second message starts 8 below the first";
  EXPECT_EQ(layout.width, 368) << "326 + 40 rounded up to a multiple of 4";
  EXPECT_EQ(layout.height, 104);

  messages[0].lifeMs = 0;
  layout = BalloonLayout(messages, RECT{0, 0, 4, 20}, 1920, 1080);
  EXPECT_EQ(layout.width, 196);
  EXPECT_EQ(layout.height, 77);
}

// The window region of a bubble of w x h.
QRegion ShapeRegion(int w, int h, int placement, QImage* picture = nullptr) {
  HBITMAP bitmap = CreateHBitmap(nullptr, w, h, 24);
  DrawBalloonShape(&bitmap->memory, placement);
  HRGN region = CreateRgnFromHBitmap(bitmap);
  const QRegion shape = UiRegionOf(region);
  // The region and the picture are both taken before the two handles are released below.
  if (picture) *picture = UiHBitmapImage(bitmap);
  DeleteObject(region);
  DeleteObject(bitmap);
  return shape;
}

// The sample points come from the layout: the caret covers x 100 to 104 on the screen and the
// window starts at 80, so the tail is probed at x = 22. The tail takes 20 rows, which puts the
// upper border of the body at y = 20, or its lower border at 77 - 20 - 1 = 56 when the balloon is
// above.
TEST(BalloonShape, TheTailPointsAtTheAnchorAndTheCornersAreRound) {
  QImage picture;
  const QRegion below = ShapeRegion(196, 77, 0, &picture);
  EXPECT_TRUE(below.contains(QPoint(22, 5))) << "inside the tail";
  EXPECT_TRUE(below.contains(QPoint(98, 48))) << "the body's centre";
  EXPECT_FALSE(below.contains(QPoint(0, 0)));
  EXPECT_FALSE(below.contains(QPoint(35, 5))) << "beside the tail";
  EXPECT_FALSE(below.contains(QPoint(195, 76))) << "outside the round corner";
  EXPECT_EQ(picture.pixelColor(98, 48), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(30, 20), QColor(Qt::white)) << "the border is open where the tail joins";
  EXPECT_EQ(picture.pixelColor(60, 20), QColor(Qt::black)) << "the border";

  const QRegion above = ShapeRegion(196, 77, BALLOON_ABOVE, &picture);
  EXPECT_TRUE(above.contains(QPoint(22, 70)));
  EXPECT_FALSE(above.contains(QPoint(35, 70)));
  EXPECT_TRUE(above.contains(QPoint(98, 28)));
  EXPECT_EQ(picture.pixelColor(30, 56), QColor(Qt::white)) << "open where the tail joins";

  const QRegion centred = ShapeRegion(196, 77, BALLOON_CENTERED);
  EXPECT_TRUE(centred.contains(QPoint(98, 5))) << "the tail in the middle";
  EXPECT_FALSE(centred.contains(QPoint(22, 5)));
}

// A top-level target with a focused edit, and a balloon created for it.
struct BalloonWindowFixture : ::testing::Test {
  // Members are destroyed in reverse order, so the balloon goes before the target it follows. The
  // edit needs no delete because it is a child of target.
  QWidget target;
  QLineEdit* edit = new QLineEdit(&target);
  CBalloonWnd balloon;
  void SetUp() override {
    target.setGeometry(50, 60, 200, 80);
    target.show();
    QApplication::setActiveWindow(&target);
    edit->setFocus();
    ASSERT_EQ(balloon.Create(&target), 1);
  }
  RECT Anchor() const { return {100, 200, 104, 220}; }
};

TEST_F(BalloonWindowFixture, ShowsWithoutTakingTheFocusAndPaintsItsMessage) {
  CBalloonWnd uncreated;
  const RECT anchor = Anchor();
  EXPECT_EQ(uncreated.ShowMessage("Title", "Text", TTI_INFO, &target, &anchor, -1), 0);

  ASSERT_EQ(balloon.ShowMessage("Input Error", "Invalid character 'a'", TTI_ERROR, &target, &anchor, 1), 1);
  EXPECT_TRUE(balloon.isVisible());
  EXPECT_TRUE(balloon.isWindow());
  EXPECT_EQ(balloon.windowOpacity(), 1.0);
  EXPECT_EQ(QApplication::focusWidget(), edit) << "the balloon never takes the focus";

  const tagBALLOON_MESSAGE m = balloon.GetMessage(0);
  const QFontMetrics titleFont(BalloonFont(14));
  EXPECT_EQ(m.titleExtent.height(), titleFont.height());
  EXPECT_EQ(m.titleExtent.width(), titleFont.horizontalAdvance("Input Error"));
  const QImage picture = balloon.GetPicture();
  EXPECT_EQ(balloon.geometry(), QRect(80, 222, picture.width(), picture.height()));
  EXPECT_EQ(picture.width() % 4, 0);

  // The error icon: red disc, white cross.
  const RECT icon = m.iconBox;
  EXPECT_EQ(picture.pixelColor(icon.left + 15, icon.top + 3), QColor(240, 58, 23));
  EXPECT_EQ(picture.pixelColor(icon.left + 15, icon.top + 15), QColor(Qt::white));
  // Title in blue, text in black, each inside its box.
  auto count = [&](const RECT& box, const QColor& colour) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) n += picture.pixelColor(x, y) == colour;
    return n;
  };
  EXPECT_GT(count(m.titleBox, QColor(0, 51, 153)), 20);
  EXPECT_EQ(count(m.textBox, QColor(0, 51, 153)), 0);
  int black = 0;  // the text's ink: grey levels between black and the white body
  for (int y = m.textBox.top; y < m.textBox.bottom; ++y)
    for (int x = m.textBox.left; x < m.textBox.right; ++x) {
      const QColor c = picture.pixelColor(x, y);
      // Counts neutral greys darker than 96, because smoothing leaves few pixels purely black.
      // Requiring equal channels keeps coloured pixels, such as the blue of a title, out of the
      // count.
      black += c.red() == c.green() && c.green() == c.blue() && c.red() < 96;
    }
  EXPECT_GT(black, 20);

  // The window is the bubble: the tail on top points at the anchor.
  const QRegion shape = balloon.mask();
  EXPECT_TRUE(shape.contains(QPoint(22, 5)));
  EXPECT_TRUE(shape.contains(QPoint(picture.width() / 2, picture.height() / 2)));
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  EXPECT_FALSE(shape.contains(QPoint(35, 5)));
  EXPECT_FALSE(shape.contains(QPoint(picture.width() - 1, picture.height() - 1)));
}

// The ink of a picture: pixels at least half-way from the background's
// lightness to black.
std::vector<QPoint> Ink(const QImage& picture, const QRect& area) {
  // The top-left pixel stands for the background, so the area must lie inside the picture and
  // begin on a pixel without ink. On white (255) a pixel counts as ink up to grey 127.
  const int background = qGray(picture.pixel(area.topLeft()));
  std::vector<QPoint> ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(picture.pixel(x, y)) * 2 < background) ink.push_back(QPoint(x, y));
  return ink;
}

// A text's glyphs as grey levels from 0 (background) to 255 (black), cut
// to the pixels they touch, so that texts drawn on different backgrounds
// and at different places compare.
QImage Glyphs(const QImage& picture, const QRect& area) {
  const int background = qGray(picture.pixel(area.topLeft()));
  QImage weights(area.size(), QImage::Format_Grayscale8);
  QRect used;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) {
      const int grey = qGray(picture.pixel(area.left() + x, area.top() + y));
      // Scales by the background so that white and grey grounds compare: on a background of 240,
      // grey 120 gives 120 * 255 / 240 = 127. The clamp drops pixels lighter than the background,
      // and the max avoids a division by zero on a black one.
      const int weight = std::clamp((background - grey) * 255 / std::max(background, 1), 0, 255);
      weights.setPixel(x, y, qRgb(weight, weight, weight));
      if (weight > 0) used |= QRect(x, y, 1, 1);
    }
  // With no ink at all the rectangle stays null, and QImage::copy then returns the whole area, all
  // 0. Distance to a real text is then that text's full ink, so a text that was not drawn cannot
  // pass as equal.
  return weights.copy(used);
}

// How far two glyph pictures are apart, laid on each other at their
// top-left corners: the sum of their grey differences in units of one
// wholly black pixel.
double Distance(const QImage& a, const QImage& b) {
  auto weight = [](const QImage& image, int x, int y) {
    // Pixels outside a picture count as 0, so a stroke that just one of two differently sized
    // pictures has adds its full weight.
    return image.rect().contains(x, y) ? qGray(image.pixel(x, y)) : 0;
  };
  double sum = 0;
  for (int y = 0; y < std::max(a.height(), b.height()); ++y)
    for (int x = 0; x < std::max(a.width(), b.width()); ++x) sum += std::abs(weight(a, x, y) - weight(b, x, y));
  return sum / 255;
}

// A text as a dialog's own 9-pt label shows it.
QImage DialogText(const QString& text) {
  const tagUI_DLG_TEMPLATE dialog{1, nullptr, nullptr, 100, 20, "黑体", 9, 0, nullptr, 0};
  QLabel label(text);
  label.setFont(UiTemplateFont(dialog));
  label.adjustSize();
  const QImage shot = label.grab().toImage();
  return Glyphs(shot, shot.rect());
}

// Chinese look-alikes differ by one short stroke ("已" and "巳"); the
// balloon's text must keep it, as a dialog's 9-pt text does.
TEST_F(BalloonWindowFixture, TextReadsAsTheDialogsOwnNinePointText) {
  const RECT anchor = Anchor();
  // The yardstick is measured rather than fixed: the distance between the two look-alikes in the
  // dialog's own font. The balloon's text must come within a quarter of it, which leaves room for
  // small drawing differences but not for a lost stroke.
  const double lookAlikes = Distance(DialogText(QString::fromUtf8("已")), DialogText(QString::fromUtf8("巳")));
  for (const char* glyph : {"已", "巳", "Min"}) {
    SCOPED_TRACE(glyph);
    const QString text = QString::fromUtf8(glyph);
    balloon.ShowMessage("Data Invalid", text, TTI_WARNING, &target, &anchor, -1);
    const RECT box = balloon.GetMessage(0).textBox;
    const QImage drawn = Glyphs(balloon.GetPicture(), QRect(box.left, box.top, box.right - box.left,
                                                            box.bottom - box.top));
    EXPECT_LT(Distance(drawn, DialogText(text)), lookAlikes / 4) << "the balloon draws the glyphs as the dialogs do";
    // Hiding empties the list, so the next text is again the single message and its box is not
    // shifted by an older one.
    balloon.hide();
  }
}

// "Min T_2PD" must not read "Min T 2PD": the underscore has ink between
// the "T" and the "2", below the letters' baseline.
TEST_F(BalloonWindowFixture, TheUnderscoreIsDrawn) {
  const RECT anchor = Anchor();
  for (const char* text : {"Min T_2PD", "Min T_2PD\r\nMax T_2PD"}) {
    SCOPED_TRACE(text);
    balloon.ShowMessage("Data Invalid", text, TTI_WARNING, &target, &anchor, -1);
    const RECT box = balloon.GetMessage(0).textBox;
    const QFontMetrics metrics(BalloonFont(9));
    const int from = box.left + metrics.horizontalAdvance("Min T");
    // The strip starts at the baseline of the first line and is as wide as the underscore's
    // advance. In the two-line text it still looks at the first line, whose underscore the second
    // line could cover.
    const QRect underscore(from, box.top + metrics.ascent(), metrics.horizontalAdvance("_"), metrics.descent() + 1);
    EXPECT_FALSE(Ink(balloon.GetPicture(), underscore).empty())
        << "nothing drawn under the first line between x " << from << " and " << underscore.right();
    balloon.hide();
  }
}

// Two edits of one window out of bounds at once: the newer balloon
// replaces the older, which would cover it or the controls around.
TEST_F(BalloonWindowFixture, OneBalloonPerWindowAtATime) {
  QWidget other;
  other.setGeometry(400, 60, 200, 80);
  other.show();
  CBalloonWnd second;
  CBalloonWnd elsewhere;
  // Created for the edit, not for the window, yet it must share the rule with the balloon created
  // for target: what counts is the top-level window both belong to.
  ASSERT_EQ(second.Create(edit), 1);
  ASSERT_EQ(elsewhere.Create(&other), 1);
  const RECT anchor = Anchor();
  const RECT below{100, 230, 104, 250};
  const RECT far{450, 200, 454, 220};
  elsewhere.ShowMessage("Other", "window", TTI_INFO, &other, &far, -1);
  balloon.ShowMessage("Bound", "first", TTI_WARNING, &target, &anchor, -1);
  second.ShowMessage("Bound", "second", TTI_WARNING, edit, &below, -1);
  EXPECT_TRUE(second.isVisible());
  EXPECT_FALSE(balloon.isVisible()) << "replaced by the newer one";
  EXPECT_EQ(balloon.GetMessageCount(), 0);
  EXPECT_TRUE(elsewhere.isVisible()) << "another window keeps its own";
  EXPECT_TRUE(edit->isVisible() && edit->hasFocus()) << "the window's controls stay as they were";
  // Shows the rule in the other direction as well: the balloon shown last wins, not the one
  // created last, and a replaced balloon can be used again.
  balloon.ShowMessage("Bound", "again", TTI_WARNING, &target, &anchor, -1);
  EXPECT_TRUE(balloon.isVisible());
  EXPECT_FALSE(second.isVisible());
}

TEST_F(BalloonWindowFixture, NearTheScreensBottomItStandsAboveTheAnchor) {
  const QSize screen = QGuiApplication::primaryScreen()->availableSize();
  // The anchor's bottom is 10 pixels above the screen's end, so a balloon higher than that has no
  // room below. The test thus holds whatever height the fonts give.
  const RECT anchor{100, screen.height() - 30, 104, screen.height() - 10};
  balloon.ShowMessage("Title", "Text", TTI_INFO, &target, &anchor, -1);
  const int h = balloon.height();
  EXPECT_EQ(balloon.GetPlacement(), BALLOON_ABOVE);
  EXPECT_EQ(balloon.pos(), QPoint(80, anchor.top - h - 2));
  EXPECT_TRUE(balloon.mask().contains(QPoint(22, h - 7))) << "the tail at the bottom";
  EXPECT_FALSE(balloon.mask().contains(QPoint(35, h - 7)));
  EXPECT_FALSE(balloon.mask().contains(QPoint(0, h - 1)));
  const RECT title = BalloonDrawnBox(balloon.GetMessage(0).titleBox, BALLOON_ABOVE);
  int blue = 0;
  const QImage picture = balloon.GetPicture();
  for (int y = title.top; y < title.bottom; ++y)
    for (int x = title.left; x < title.right; ++x) blue += picture.pixelColor(x, y) == QColor(0, 51, 153);
  EXPECT_GT(blue, 20) << "the title drawn 20 pixels higher";
}

TEST_F(BalloonWindowFixture, EveryIconKindHasItsColours) {
  const RECT anchor = Anchor();
  const struct {
    int kind;
    QColor fill;  // a pixel inside the icon, away from its glyph
  } cases[] = {{TTI_INFO, QColor(0, 120, 215)}, {TTI_INFO_LARGE, QColor(0, 120, 215)},
               {TTI_WARNING, QColor(252, 225, 0)}, {TTI_WARNING_LARGE, QColor(252, 225, 0)},
               {TTI_ERROR_LARGE, QColor(240, 58, 23)}, {9, QColor(Qt::white)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The fixed id 5 makes each round replace the one message instead of stacking six, so index 0
    // and its icon box belong to the current kind.
    balloon.ShowMessage("Title", "Text", c.kind, &target, &anchor, 5);
    const RECT icon = balloon.GetMessage(0).iconBox;
    EXPECT_EQ(icon.right - icon.left, 30) << "every kind keeps the icon column";
    // The warning icons are sampled lower, at row 20 instead of 4, where column 10 lies on their
    // fill. Kind 9 is no known icon: nothing is drawn, so the white body shows through, but the
    // column stays reserved.
    const int y = c.kind == TTI_WARNING || c.kind == TTI_WARNING_LARGE ? icon.top + 20 : icon.top + 4;
    EXPECT_EQ(balloon.GetPicture().pixelColor(icon.left + 10, y), c.fill);
  }
}

TEST_F(BalloonWindowFixture, TheCloseButtonLightsUpUnderTheMouse) {
  const RECT anchor = Anchor();
  balloon.ShowMessage("Title", "Text", TTI_NONE, &target, &anchor, -1);
  const RECT close = balloon.GetCloseBox();
  const QPoint inside(close.left + 10, close.top + 3);  // in the disc, off the cross
  QImage normal = balloon.grab().toImage();
  EXPECT_EQ(normal.pixelColor(inside), balloon.palette().color(QPalette::Button));
  balloon.OnMouseMove(close.left + 10, close.top + 10);
  // The mouse move merely schedules a repaint through update(); grab() renders the widget at once,
  // so the hot look is visible without running the event loop.
  QImage hot = balloon.grab().toImage();
  EXPECT_EQ(hot.pixelColor(inside), balloon.palette().color(QPalette::Highlight));
  EXPECT_EQ(hot.pixelColor(close.left + 10, close.top + 10), QColor(Qt::white)) << "the cross";
}

TEST_F(BalloonWindowFixture, FadesByOpacityAndEveryHideIsLoggedAndEmptiesIt) {
  CDbgLogCapture log;
  const RECT anchor = Anchor();
  balloon.ShowMessage("Title", "Text", TTI_WARNING, &target, &anchor, -1);
  for (int i = 0; i < 30; ++i) balloon.Tick(1);
  balloon.Tick(2);
  EXPECT_DOUBLE_EQ(balloon.windowOpacity(), 238 / 255.0);
  EXPECT_TRUE(balloon.isVisible());

  // Shown again in the middle of the fade with the same title and text: the message is refreshed,
  // the opacity returns to 1.0, and no hide is logged in between. The direct hide() that follows
  // must take the same path as one by the timer.
  balloon.ShowMessage("Title", "Text", TTI_WARNING, &target, &anchor, -1);
  EXPECT_DOUBLE_EQ(balloon.windowOpacity(), 1.0);
  balloon.hide();
  EXPECT_EQ(log.Count("BalloonWnd Hide\r\n"), 1);
  EXPECT_EQ(balloon.GetMessageCount(), 0);

  // A hidden target hides it at the next tick.
  balloon.ShowMessage("Title", "Text", TTI_WARNING, &target, &anchor, -1);
  target.hide();
  balloon.Tick(1);
  EXPECT_FALSE(balloon.isVisible());
  EXPECT_EQ(log.Count("BalloonWnd Hide\r\n"), 2);
  EXPECT_EQ(balloon.GetMessageCount(), 0);
}

TEST_F(BalloonWindowFixture, FollowsItsTargetWhenTheLayoutIsRedone) {
  const RECT anchor = Anchor();
  balloon.ShowMessage("Title", "Short", TTI_NONE, edit, &anchor, -1);
  for (int i = 0; i < 29; ++i) balloon.Tick(1);
  balloon.ShowMessage("Title", "Long", TTI_NONE, edit, &anchor, -1);
  const QPoint before = balloon.pos();
  edit->move(edit->x() + 30, edit->y() + 10);
  balloon.Tick(1);  // "Short" runs out: the layout is redone where the target went
  ASSERT_TRUE(balloon.isVisible());
  // The anchor was given in screen coordinates at the last ShowMessage, so the redone layout adds
  // the target's move since then: (80, 222) becomes (110, 232). The remembered rectangle is not
  // renewed by this, which is why the next tick still sees a moved target and hides.
  EXPECT_EQ(balloon.pos(), before + QPoint(30, 10));
  balloon.Tick(1);  // none runs out: the moved target hides it
  EXPECT_FALSE(balloon.isVisible());
}

}  // namespace
