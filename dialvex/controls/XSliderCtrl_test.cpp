/*
 * Checks CXSliderCtrl through synthetic clicks, drags, keys and wheel turns on a slider in a shown
 * window. SliderListener records each callback as a SliderCall, and the tests compare those
 * records with the slider's value. Expected positions are worked out from the channel rectangle
 * the slider reports, so they do not depend on one style's groove width. The colour test grabs the
 * widget and reads a pixel of the thumb instead.
 */
#include "dialvex/controls/XSliderCtrl.h"

#include "ui/UiSysColors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One callback. down marks a button press, which carries no position and is stored with pos 0. The
// defaulted comparison lets a test check a whole record at once, control and user value included.
struct SliderCall {
  bool down;
  CXSliderCtrl* ctrl;
  int pos;
  uint64_t user;
  bool operator==(const SliderCall&) const = default;
};

struct SliderListener : IXSliderCtrlListener {
  std::vector<SliderCall> calls;
  void OnXSliderCtrlButtonDown(CXSliderCtrl* ctrl, uint64_t user) override { calls.push_back({true, ctrl, 0, user}); }
  void OnXSliderCtrlPosChanged(CXSliderCtrl* ctrl, int pos, uint64_t user) override {
    calls.push_back({false, ctrl, pos, user});
  }
};

class XSliderCtrlTest : public ::testing::Test {
protected:
  // The range is 0 to 100 and the user value 77; tests that need another range set it themselves.
  void SetUp() override {
    QCursor::setPos(-1000, -1000);  // no hot tracking by chance
    slider = new CXSliderCtrl(&window);
    slider->setGeometry(10, 10, 220, 30);
    slider->setRange(0, 100);
    slider->SetListener(&listener, 77);
    window.resize(260, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  int Middle() const { return slider->height() / 2; }
  // Press and release at x (the press where the release is unless given).
  void Click(int x, int pressX = -1) {
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(pressX < 0 ? x : pressX, Middle()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, Middle()));
  }
  // -999 stands for no call at all and lies outside the fixture's range of 0 to 100.
  int LastPos() const { return listener.calls.empty() ? -999 : listener.calls.back().pos; }
  // Reads the pixel in the thumb's middle column but only 2 rows below its top, which is in the
  // solid block and away from the point. grab() renders the widget afresh, so the current state is
  // what gets read.
  QRgb ThumbCentre() {
    const QRect thumb = slider->GetThumbRect();
    return slider->grab().toImage().pixel(thumb.center().x(), thumb.top() + 2);
  }

  QWidget window;
  CXSliderCtrl* slider = nullptr;
  SliderListener listener;
};

TEST_F(XSliderCtrlTest, TheReleasePointSetsThePosition) {
  const QRect channel = slider->GetChannelRect();
  ASSERT_GT(channel.width(), 0);
  struct Case {
    int x;
    int pos;
  } cases[] = {
      {channel.left() - 8 > 0 ? channel.left() - 8 : 0, 0},
      {slider->width() - 1, 100},
      {channel.left() + channel.width() / 2, static_cast<int>(std::lround(100.0 * (channel.width() / 2) / channel.width()))},
  };
  for (const Case& c : cases) {
    listener.calls.clear();
    Click(c.x);
    EXPECT_EQ(slider->value(), c.pos) << c.x;
    ASSERT_EQ(listener.calls.size(), 2u);
    // The press must be told before the release, each exactly once.
    EXPECT_EQ(listener.calls[0], (SliderCall{true, slider, 0, 77}));
    EXPECT_EQ(listener.calls[1], (SliderCall{false, slider, c.pos, 77}));
  }
  // Holds for an odd width too: 109 of 219 pixels is 49.77, which rounds to 50.
  EXPECT_EQ(slider->PosFromPoint(channel.left() + channel.width() / 2), 50);
}

// Ranges up to the int limits: the span is computed wider than int.
TEST_F(XSliderCtrlTest, ClicksOnRangesAtTheIntLimits) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const struct {
    int low, high;
  } ranges[] = {{kMin, kMax}, {-2000000000, 2000000000}, {kMin, 0}, {0, kMax}, {kMax - 10, kMax}, {kMin, kMin + 10}};
  const QRect channel = slider->GetChannelRect();
  const int quarter = channel.left() + channel.width() / 4;
  for (const auto& r : ranges) {
    slider->setRange(r.low, r.high);
    const double span = static_cast<double>(r.high) - r.low;
    // Repeats the mapping without the clamp, which is enough for points inside the channel. For
    // the full int range and a width divisible by 4, the quarter point is -2147483648 +
    // 1073741823.75, rounded to -1073741824.
    const auto expected = [&](int x) {
      return static_cast<int>(std::lround(r.low + static_cast<double>(x - channel.left()) * span / channel.width()));
    };
    const struct {
      int x, pos;
    } clicks[] = {{channel.left(), r.low}, {channel.left() + channel.width(), r.high}, {quarter, expected(quarter)}};
    for (const auto& c : clicks) {
      listener.calls.clear();
      Click(c.x);
      EXPECT_EQ(slider->value(), c.pos) << r.low << ".." << r.high << " at " << c.x;
      EXPECT_EQ(LastPos(), c.pos) << r.low << ".." << r.high << " at " << c.x;
    }
    // Keeps the quarter case meaningful: if it equalled the minimum, a slider stuck at its low end
    // would pass. Even the ranges of 10 put it about 2.5 steps up.
    EXPECT_NE(expected(quarter), r.low) << "a quarter in is not the minimum";
  }
}

TEST_F(XSliderCtrlTest, AfterADragTheReleasePointDecidesAndEveryReleaseIsTold) {
  const QRect channel = slider->GetChannelRect();
  const QPoint thumb = slider->GetThumbRect().center();
  const int releaseX = channel.left() + channel.width() / 4;
  QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
  // The drag passes three quarters and comes back, so a value near 75 would mean that the drag had
  // won over the release point.
  QTest::mouseMove(slider, QPoint(channel.left() + channel.width() * 3 / 4, thumb.y()));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(releaseX, thumb.y()));
  EXPECT_EQ(slider->value(), 25);
  EXPECT_EQ(LastPos(), 25);
  listener.calls.clear();
  Click(releaseX);
  ASSERT_EQ(listener.calls.size(), 2u) << "told although nothing changed";
  EXPECT_EQ(LastPos(), 25);
}

// The release handler returns before it reaches the listener, which leaves the press as the only
// record.
TEST_F(XSliderCtrlTest, ASingleValueRangeNeverTellsTheListener) {
  slider->setRange(5, 5);
  Click(slider->width() - 1);
  EXPECT_EQ(slider->value(), 5) << "set to 0, kept inside the range";
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_TRUE(listener.calls[0].down);
}

TEST_F(XSliderCtrlTest, AGrooveOfNoWidthGivesTheMinimum) {
  // A minimum other than 0 tells the early return apart from a result that is merely zero. Without
  // that return, the mapping would divide by the width of 0.
  slider->setRange(-20, 80);
  slider->resize(0, 30);
  EXPECT_LE(slider->GetChannelRect().width(), 0);
  EXPECT_EQ(slider->PosFromPoint(15), -20);
}

// Keys move the thumb as the trackbar's own keyboard interface does; the
// listener hears of each move as of a click, so its owner follows the thumb.
TEST_F(XSliderCtrlTest, KeyboardMovesAreToldAsClicksAre) {
  // Page keys move by this step, 50 to 60 or 40, while the arrows use the single step of 1.
  slider->setPageStep(10);
  slider->setFocus();
  ASSERT_TRUE(slider->hasFocus());
  const struct {
    Qt::Key key;
    int from, to;
  } cases[] = {
      {Qt::Key_Right, 50, 51}, {Qt::Key_Left, 50, 49},   {Qt::Key_Up, 50, 51},       {Qt::Key_Down, 50, 49},
      {Qt::Key_PageUp, 50, 60}, {Qt::Key_PageDown, 50, 40}, {Qt::Key_Home, 50, 0},    {Qt::Key_End, 50, 100},
      {Qt::Key_Right, 100, 100}, {Qt::Key_Home, 0, 0},
  };
  for (const auto& c : cases) {
    // setValue itself does not call the listener; clearing the log removes the previous case's
    // call.
    slider->setValue(c.from);
    listener.calls.clear();
    QTest::keyClick(slider, c.key);
    EXPECT_EQ(slider->value(), c.to) << c.key;
    ASSERT_EQ(listener.calls.size(), 1u) << c.key << ": told once, also at the end of the range";
    EXPECT_EQ(listener.calls[0], (SliderCall{false, slider, c.to, 77})) << c.key;
  }
  listener.calls.clear();
  QTest::keyClick(slider, Qt::Key_A);
  QTest::keyClick(slider, Qt::Key_Tab);
  EXPECT_TRUE(listener.calls.empty()) << "keys that move nothing tell nothing";
  // Tab may have moved the focus away, so it is set again before the next key.
  slider->setFocus();
  slider->setRange(5, 5);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_TRUE(listener.calls.empty()) << "a single-value range is not told, as on a click";
}

// The wheel moves the thumb too: told as a key is, and only when it moved.
TEST_F(XSliderCtrlTest, WheelMovesAreToldAsKeysAre) {
  slider->setSingleStep(1);
  // One notch is 120 units of angle delta, and a positive one raises the value.
  const auto wheel = [&](int steps) {
    const QPointF at = slider->rect().center();
    QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
  };
  slider->setValue(50);
  listener.calls.clear();
  wheel(2);
  // Only the fact of a move is asserted, because the distance per notch depends on the system's
  // wheel setting.
  ASSERT_NE(slider->value(), 50);
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0], (SliderCall{false, slider, slider->value(), 77}));
  slider->setValue(slider->maximum());
  listener.calls.clear();
  wheel(1);
  EXPECT_TRUE(listener.calls.empty()) << "a wheel at the end moves nothing and tells nothing";
}

TEST_F(XSliderCtrlTest, TheThumbColoursFollowItsState) {
  slider->setValue(50);
  // Keeps the focus flag out of the thumb state, so that the press below gives exactly
  // CDIS_SELECTED.
  slider->setFocusPolicy(Qt::NoFocus);
  slider->clearFocus();
  EXPECT_EQ(ThumbCentre(), qRgb(64, 128, 128)) << "at rest";
  QTest::mousePress(slider, Qt::LeftButton, {}, slider->GetThumbRect().center());
  ASSERT_EQ(slider->GetThumbState(), CDIS_SELECTED);
  EXPECT_EQ(ThumbCentre(), qRgb(53, 164, 210)) << "pressed";
  QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->GetThumbRect().center());
  slider->setFocusPolicy(Qt::StrongFocus);
  slider->setFocus();
  ASSERT_EQ(slider->GetThumbState(), CDIS_FOCUS);
  EXPECT_EQ(ThumbCentre(), qRgb(64, 128, 128)) << "focused: normal, no hot tracking";
  // The focus goes first: any non-zero state would choose the colour before the disabled check is
  // reached.
  slider->clearFocus();
  slider->setEnabled(false);
  EXPECT_EQ(ThumbCentre(), qRgb(134, 134, 134)) << "disabled";
}

}  // namespace
