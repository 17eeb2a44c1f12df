/*
 * Tests number entry on two levels: the bound check and text reading as plain functions, then real
 * edits inside a test dialog. The dialog tests drive the edit with synthetic keys, input-method
 * commits, pastes and focus changes, then compare its text, its balloons and the notifications a
 * recorder collected. Leaving the field is simulated by focusing a second edit, which is what
 * triggers the commit. Many tests are tables whose rows share one widget, so each row first clears
 * what the previous one left behind.
 */
#include "dialvex/controls/DigitalEdit.h"

#include "dialvex/controls/EditTestSupport.h"

#include "commora/DelayPostMsg.h"
#include "ui/UiWheelTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// The conversion keeps the two's complement bits: -5 becomes 0xFFFFFFFFFFFFFFFB, whose low 32 bits
// read as int32 give -5 again.
UINT64 Int(int64_t v) { return static_cast<UINT64>(v); }

tagDIGITAL_RANGE_ITEM Item(int type, UINT64 bound, const char* label, double tolerance = DIGITAL_DEFAULT_TOLERANCE) {
  return {type, bound, tolerance, label, QString()};
}

// One row for the check without a window: the bounds, the number tried, and what must come back.
// The texts expected here lack the "raised to" line, because the edit adds that one, not the range
// check.
struct RangeCase {
  const char* name;
  int type;
  CDigitalRanges ranges;
  double x;
  bool ok;
  std::vector<int> ids;  // balloons in order
  QString firstText;     // text of the first balloon
  QString boundText;     // of a must violation
};

// Each set of bounds isolates one reading of the 64-bit word or one rule about order. The rows
// then try values just inside and just outside the limits.
TEST(DigitalRanges, MustAndSuggestBoundsWithTheirSlackAndTexts) {
  const int I32 = DIGITAL_EDIT_INT32, U32 = DIGITAL_EDIT_UINT32, I64 = DIGITAL_EDIT_INT64, U64 = DIGITAL_EDIT_UINT64,
            F = DIGITAL_EDIT_FLOAT, D = DIGITAL_EDIT_DOUBLE;
  CDigitalRanges gate;
  gate.mustMin = {Item(I32, 1, "MinValue")};
  gate.mustMax = {Item(I32, 1023, "MaxValue")};
  CDigitalRanges negative;
  // A negative bound catches a word read as unsigned, which would turn -5 into a huge minimum.
  negative.mustMin = {Item(I32, Int(-5), "Low")};
  CDigitalRanges wide;
  wide.mustMin = {Item(I64, Int(-9000000000LL), "Low")};
  // This maximum lies above the largest int64, about 9.22e18, so it is right only when read as
  // uint64.
  wide.mustMax = {Item(U64, 18000000000000000000ULL, "High")};
  CDigitalRanges unsignedMax;
  unsignedMax.mustMax = {Item(U32, 0xFFFFFFFFu, "High")};
  CDigitalRanges real;
  real.mustMin = {Item(D, DigitalBoundOf(1.0), "MinValue")};
  // The bound is 2.333... without end, so its row shows that the text written back stops at ten
  // decimals.
  real.mustMax = {Item(D, DigitalBoundOf(1.0 / 3 + 2), "MaxValue")};
  CDigitalRanges single;
  single.mustMax = {Item(F, DigitalBoundOf(1.5f), "MaxValue")};
  CDigitalRanges suggest;
  // Two minima in rising order tell the first violated one from the strictest: 7 breaks only B,
  // while 3 breaks both and must report A.
  suggest.suggestMin = {Item(I32, 5, "A"), Item(I32, 10, "B")};
  suggest.suggestMax = {Item(I32, 100, "M")};
  suggest.mustMin = {Item(I32, 1, "MinValue")};
  CDigitalRanges crossed;  // the max list counts only when the min list holds
  crossed.mustMin = {Item(I32, 10, "Low")};
  crossed.mustMax = {Item(I32, 5, "High")};

  // Integer bounds give way by half a unit, so must-min 1 really cuts at 0.5: 0.6 passes and 0.4
  // fails. The last row checks with type 9 against int32 items, which shows that the type passed
  // to Check decides, not the type stored in the item.
  const RangeCase cases[] = {
      {"inside", I32, gate, 500, true, {}, "", ""},
      {"below", I32, gate, 0, false, {13}, "MinValue Must >= 1", "1"},
      {"top", I32, gate, 1023, true, {}, "", ""},
      {"above", I32, gate, 1024, false, {14}, "MaxValue Must <= 1023", "1023"},
      {"half a unit above", I32, gate, 1023.4, true, {}, "", ""},
      {"half a unit below", I32, gate, 0.6, true, {}, "", ""},
      {"more than half below", I32, gate, 0.4, false, {13}, "MinValue Must >= 1", "1"},
      {"negative bound", I32, negative, -6, false, {13}, "Low Must >= -5", "-5"},
      {"int64 bound", I64, wide, -9e9 - 1, false, {13}, "Low Must >= -9000000000", "-9000000000"},
      {"uint64 bound", U64, wide, 1.9e19, false, {14}, "High Must <= 18000000000000000000", "18000000000000000000"},
      {"uint32 bound", U32, unsignedMax, 5e9, false, {14}, "High Must <= 4294967295", "4294967295"},
      {"double exactly", D, real, 1.0, true, {}, "", ""},
      {"double below", D, real, 0.99, false, {13}, "MinValue Must >= 1", "1"},
      {"double ten decimals", D, real, 3, false, {14}, "MaxValue Must <= 2.3333333333", "2.3333333333"},
      {"float", F, single, 1.6, false, {14}, "MaxValue Must <= 1.5", "1.5"},
      {"float exactly", F, single, 1.5, true, {}, "", ""},
      {"between two suggested minima", I32, suggest, 7, true, {11}, "B Suggest >= 10", ""},
      {"below both suggested minima", I32, suggest, 3, true, {11}, "A Suggest >= 5", ""},
      {"above the suggested maximum", I32, suggest, 101, true, {12}, "M Suggest <= 100", ""},
      {"a warning and an error", I32, suggest, 0, false, {11, 13}, "A Suggest >= 5", "1"},
      {"crossed, below", I32, crossed, 7, false, {13}, "Low Must >= 10", "10"},
      {"crossed, above", I32, crossed, 12, false, {14}, "High Must <= 5", "5"},
      {"unknown type skips every bound", 9, gate, -100, true, {}, "", ""},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tagDIGITAL_RANGE_BALLOON> balloons;
    QString bound;
    EXPECT_EQ(c.ranges.Check(c.x, c.type, &balloons, &bound), c.ok);
    std::vector<int> ids;
    for (const auto& b : balloons) {
      ids.push_back(b.id);
      // Relies on the must ids, 13 and 14, being higher than the suggest ids, 11 and 12.
      EXPECT_EQ(b.iconKind, b.id >= DIGITAL_BALLOON_MUST_MIN ? TTI_ERROR : TTI_WARNING);
    }
    EXPECT_EQ(ids, c.ids);
    if (!balloons.empty()) {
      EXPECT_EQ(balloons.front().text, c.firstText);
    }
    // An empty expected text also proves that a mere warning offers no replacement value.
    EXPECT_EQ(bound, c.boundText);
  }
}

// Equality decides whether a suggest bound is relabelled or appended, so it has to follow the type
// the stored item was set under. 0x100000005 has 5 in its low 32 bits: equal to 5 as int32,
// different as int64.
TEST(DigitalRanges, EqualityFollowsTheItemsOwnType) {
  EXPECT_TRUE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_INT32, 0x100000005ULL, ""), 5)) << "32 bits only";
  EXPECT_FALSE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_INT64, 0x100000005ULL, ""), 5));
  EXPECT_TRUE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_UINT64, 7, ""), 7));
  // The sum 0.1 + 0.2 differs from 0.3 by about 5.6e-17, which is within the default tolerance of
  // 1e-16.
  EXPECT_TRUE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_DOUBLE, DigitalBoundOf(0.1 + 0.2), ""), DigitalBoundOf(0.3)));
  EXPECT_FALSE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_DOUBLE, DigitalBoundOf(1.0), ""), DigitalBoundOf(1.001)));
  // The difference of 0.001 failed under the default tolerance one line up and passes here because
  // this item carries 0.01.
  EXPECT_TRUE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_DOUBLE, DigitalBoundOf(1.0), "", 0.01), DigitalBoundOf(1.001)));
  EXPECT_TRUE(DigitalRangeItemEquals(Item(DIGITAL_EDIT_FLOAT, DigitalBoundOf(2.5f), ""), DigitalBoundOf(2.5f)));
  EXPECT_FALSE(DigitalRangeItemEquals(Item(7, 1, ""), 1)) << "other types never match";
}

// Reading stops at the first character that cannot continue a decimal number. An exponent counts
// only with digits behind it, so "1e+" is 1, and "0x10" is 0 because reading ends at the x.
TEST(DigitalText, ReadsTheLeadingDecimalNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"  3.5abc", 3.5}, {"abc", 0},   {"", 0},      {"-2", -2},    {"+4.5", 4.5}, {".5", 0.5},
               {"5.", 5},         {"1e3", 1000}, {"1e", 1},    {"2E-1x", 0.2}, {"1e+", 1},   {"0x10", 0},
               {"-", 0},          {".", 0},      {"\t7 8", 7}, {"1,5", 1},    {"inf", 0},    {"1024", 1024}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DigitalTextToDouble(c.text), c.value) << c.text;
}

// ---------------------------------------------------------------------------

const tagUI_DLG_ITEM kItems[] = {
    {200, UI_CUSTOM, nullptr, nullptr, 7, 7, 80, 12, 0, &CDigitalEdit::Create},
    {201, UI_CUSTOM, nullptr, nullptr, 7, 24, 80, 12, 0, &CXEdit::Create},
    {202, UI_CUSTOM, nullptr, nullptr, 7, 41, 80, 60, 0, &CDigitalEditComboBox::Create},
    {203, UI_EDIT, nullptr, nullptr, 7, 58, 80, 12},
};
// The 4 at the end is the number of rows in kItems; the two have to change together.
const tagUI_DLG_TEMPLATE kTemplate{50410, "Numbers", nullptr, 100, 80, "黑体", 9, 0, kItems, 4};

// Members are built in the order written, so dlg must stay first: the two pointers are looked up
// in it. Destruction runs backwards, which removes the recorder while the edit it listens to still
// exists.
struct DigitalEditTest : ::testing::Test {
  CEditTestDlg dlg{&kTemplate};
  CDigitalEdit* edit = dlg.Item<CDigitalEdit>(200);
  CXEdit* other = dlg.Item<CXEdit>(201);
  NotifyRecorder parent;
  void SetUp() override {
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(other, nullptr);
    parent.Listen(edit);
    edit->setFocus();
  }
  // Types one character as a key that carries it.
  void Type(char32_t c) {
    // The key code is left unknown, so the text alone decides what is typed and any character can
    // be tried without a matching key.
    const QString text = QString::fromUcs4(&c, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
  }
  // An input method commits text.
  void Commit(const QString& text) {
    // Arrives as an input-method event rather than a key press, the way a Chinese input method
    // delivers its full stop.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }
  // Sends just the release, since the delayed point is decided when the key goes up.
  void PeriodKeyUp(const QString& text) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Period, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &release);
  }
  // Goes through the real clipboard and Ctrl+V, which brings in text the character filter would
  // have refused.
  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  // Moving the focus makes the edit commit: it checks its bounds and then notifies the parent.
  void Leave() { other->setFocus(); }
};

// Each row gives a starting text, a cursor place and one typed character, then the text and
// balloon expected. The ideographic full stop is the one refused character here that must raise no
// balloon.
TEST_F(DigitalEditTest, TypedCharactersFitTheValueType) {
  const struct {
    int type;
    int hex;
    const char* before;
    int cursor;  // -1: the whole text selected
    char32_t typed;
    const char* after;
    const char* balloon;  // "" : none
  } cases[] = {
      {DIGITAL_EDIT_FLOAT, 0, "", 0, '.', ".", ""},
      {DIGITAL_EDIT_DOUBLE, 0, "1.5", 3, '.', "1.5", "Invalid character '.'"},
      {DIGITAL_EDIT_INT32, 0, "1", 1, '.', "1", "Invalid character '.'"},
      {DIGITAL_EDIT_UINT32, 0, "", 0, '-', "", "Invalid character '-'"},
      {DIGITAL_EDIT_UINT64, 0, "", 0, '-', "", "Invalid character '-'"},
      {DIGITAL_EDIT_INT32, 0, "-1", 0, '-', "-1", "Invalid character '-'"},
      {DIGITAL_EDIT_INT64, 0, "5", 1, '-', "5", "'-' can only the first character"},
      {DIGITAL_EDIT_DOUBLE, 0, "5", 0, '-', "-5", ""},
      {DIGITAL_EDIT_INT32, 0, "5", -1, '-', "-", ""},
      {DIGITAL_EDIT_INT32, 0, "", 0, 0x3002, "", ""},
      {DIGITAL_EDIT_INT32, 1, "1", 1, 'A', "1A", ""},
      {DIGITAL_EDIT_INT32, 1, "1", 1, 'f', "1f", ""},
      {DIGITAL_EDIT_INT32, 1, "1", 1, 'g', "1", "Invalid character 'g'"},
      {DIGITAL_EDIT_INT32, 0, "1", 1, 'A', "1", "Invalid character 'A'"},
      {DIGITAL_EDIT_DOUBLE, 0, "1", 1, 'e', "1", "Invalid character 'e'"},
      {DIGITAL_EDIT_UINT32, 0, "1", 1, ' ', "1", "Invalid character ' '"},
      {DIGITAL_EDIT_UINT32, 0, "1", 1, '+', "1", "Invalid character '+'"},
      {DIGITAL_EDIT_UINT64, 0, "1", 1, '9', "19", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " + " + QString::fromUcs4(&c.typed, 1).toStdString());
    // Removes the balloon of the row before; otherwise a row that expects none would count the old
    // one.
    delete edit->GetBalloonWnd();
    edit->SetValueType(c.type);
    edit->SetHexEntry(c.hex);
    edit->setText(c.before);
    // With everything selected, the typed minus replaces the 5 and leaves "-"; with the cursor
    // behind the 5 the same key is refused.
    if (c.cursor < 0) edit->selectAll();
    else edit->setCursorPosition(c.cursor);
    Type(c.typed);
    EXPECT_EQ(edit->text(), c.after);
    if (*c.balloon) {
      ASSERT_EQ(BalloonCount(edit), 1);
      EXPECT_EQ(BalloonMessage(edit).title, "Input Error");
      EXPECT_EQ(BalloonMessage(edit).text, c.balloon);
      EXPECT_EQ(BalloonMessage(edit).id, 1);
    } else {
      EXPECT_EQ(BalloonCount(edit), 0);
    }
  }
}

// Clearing the flag affects later typing only: the A already in the text stays, and the next
// letter is refused.
TEST_F(DigitalEditTest, HexDigitsAreTypedOnlyWithTheHexFlag) {
  edit->SetHexEntry(1);
  QTest::keyClicks(edit, "1A");
  EXPECT_EQ(edit->text(), "1A");
  edit->SetHexEntry(0);
  QTest::keyClicks(edit, "B");
  EXPECT_EQ(edit->text(), "1A");
  EXPECT_EQ(BalloonMessage(edit).text, "Invalid character 'B'");
}

TEST_F(DigitalEditTest, APeriodKeyTurnedIntoAnIdeographicFullStopTypesOnePoint) {
  edit->SetValueType(DIGITAL_EDIT_DOUBLE);
  edit->setText("2");
  edit->setCursorPosition(1);
  // Pressed twice while the point waits: one point. (Waits an hour here,
  // so the second press surely comes first.)
  edit->SetPeriodKeyDelay(3600 * 1000);
  // Both rounds drop the full stop and ask for a point; the second finds the first still waiting
  // and adds none.
  for (int i = 0; i < 2; ++i) {
    Commit(QString(QChar(0x3002)));
    PeriodKeyUp(QString(QChar(0x3002)));
  }
  EXPECT_EQ(edit->text(), "2") << "the full stop is dropped silently";
  EXPECT_EQ(BalloonCount(edit), 0);
  // The call also takes the hour-long point out of the queue. Left there, it would count as
  // already waiting and keep the next release from posting its own.
  EXPECT_EQ(gDelayPostMsgEngine.RemoveDelayPostMsg(edit), 1) << "one point waits";

  // The real delay: the point comes, and never before 70 ms.
  edit->SetPeriodKeyDelay(70);
  QElapsedTimer clock;
  // The clock starts before the key goes up, so the measured time cannot come out shorter than the
  // real delay.
  clock.start();
  Commit(QString(QChar(0x3002)));
  PeriodKeyUp(QString());
  ASSERT_TRUE(UiProcessUntil([&] { return edit->text() == "2."; }));
  EXPECT_GE(clock.elapsed(), 70);
  EXPECT_EQ(BalloonCount(edit), 0);
  EXPECT_EQ(edit->IsChanged(), 1) << "a typed point";
}

// Checks the other branch on key release: when the press itself produced '.', a delayed one would
// double it.
TEST_F(DigitalEditTest, APeriodKeyThatTypesAPointTypesNothingMore) {
  edit->SetValueType(DIGITAL_EDIT_FLOAT);
  QTest::keyClick(edit, Qt::Key_Period);
  EXPECT_EQ(edit->text(), ".");
  EXPECT_FALSE(gDelayPostMsgEngine.HasDelayPostMsg(edit, edit, WM_CHAR, '.', 0));
  // The keypad's point is another key.
  Commit(QString(QChar(0x3002)));
  QTest::keyClick(edit, Qt::Key_Period, Qt::KeypadModifier);
  // The field already holds ".", so the keypad's second point is refused with a balloon; the
  // dropped full stop before it raised none.
  EXPECT_EQ(BalloonCount(edit), 1) << "the keypad's own point was refused, once";
  EXPECT_FALSE(gDelayPostMsgEngine.HasDelayPostMsg(edit, edit, WM_CHAR, '.', 0));
}

// The row with 1023 passes and gets its single EN_CHANGE from the commit. The others get theirs
// from writing the bound, after which the commit must stay quiet, so the count is 1 either way.
TEST_F(DigitalEditTest, MustBoundsReplaceTheValueAndTheParentSeesOneChange) {
  edit->SetMustMinValue(1, "MinValue");
  edit->SetMustMaxValue(1023, "MaxValue");
  const struct {
    const char* typed;
    const char* after;
    int balloonId;  // 0: none
    const char* balloon;
  } cases[] = {
      {"0", "1", DIGITAL_BALLOON_MUST_MIN, "MinValue Must >= 1\n0 raised to 1"},
      {"1023", "1023", 0, ""},
      {"1024", "1023", DIGITAL_BALLOON_MUST_MAX, "MaxValue Must <= 1023\n1024 lowered to 1023"},
      {"-7", "1", DIGITAL_BALLOON_MUST_MIN, "MinValue Must >= 1\n-7 raised to 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    delete edit->GetBalloonWnd();
    // Notifications from the previous row and from its change of focus must not enter this row's
    // counts.
    parent.seen.clear();
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, c.typed);
    Leave();
    EXPECT_EQ(edit->text(), c.after);
    EXPECT_EQ(parent.Count(200, EN_CHANGE), 1);
    EXPECT_EQ(parent.Count(200, EN_KILLFOCUS), 1);
    // The commit clears the changed mark even when it replaced the text.
    EXPECT_EQ(edit->IsChanged(), 0);
    if (c.balloonId) {
      ASSERT_EQ(BalloonCount(edit), 1);
      EXPECT_EQ(BalloonMessage(edit).title, "Data Invalid");
      EXPECT_EQ(BalloonMessage(edit).text, c.balloon);
      EXPECT_EQ(BalloonMessage(edit).id, c.balloonId);
      EXPECT_EQ(BalloonMessage(edit).iconKind, TTI_ERROR);
    } else {
      EXPECT_EQ(BalloonCount(edit), 0);
    }
  }
}

// Text that the filter would refuse gets in by pasting, so the bounds have to cope with a fraction
// in an integer field and with letters.
TEST_F(DigitalEditTest, IntegerBoundsHaveHalfAUnitOfSlackAndTextThatIsNoNumberReadsAsZero) {
  edit->SetMustMaxValue(10, "MaxValue");
  QTest::keyClicks(edit, "10");
  Leave();
  EXPECT_EQ(edit->text(), "10");
  edit->setFocus();
  edit->clear();
  // Must-max 10 cuts at 10.5, so 10.4 stays exactly as pasted and is not rounded to a whole
  // number.
  Paste("10.4");
  EXPECT_EQ(edit->text(), "10.4") << "a paste is not filtered";
  Leave();
  EXPECT_EQ(edit->text(), "10.4");
  EXPECT_EQ(BalloonCount(edit), 0);

  edit->SetMustMinValue(1, "MinValue");
  edit->setFocus();
  edit->clear();
  // "abc" reads as 0, which is below 1 less half a unit, so the bound replaces it.
  Paste("abc");
  Leave();
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(BalloonMessage(edit).text, "MinValue Must >= 1\n0 raised to 1");
}

TEST_F(DigitalEditTest, DoubleBoundsHoldExactly) {
  edit->SetValueType(DIGITAL_EDIT_DOUBLE);
  edit->SetMustMinValue(DigitalBoundOf(1.0), "MinValue");
  QTest::keyClicks(edit, "1.0");
  Leave();
  // A value that holds is left as typed; "1.0" is not rewritten as "1".
  EXPECT_EQ(edit->text(), "1.0");
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, "0.99");
  Leave();
  EXPECT_EQ(edit->text(), "1");

  // The operator program's setters: bound and tolerance, fixed labels.
  edit->SetMustMaxValue(DigitalBoundOf(31.0), 0.5);
  edit->setText("31.4");
  EXPECT_EQ(edit->CheckValue(), 1);
  edit->setText("31.6");
  EXPECT_EQ(edit->CheckValue(), 0);
  EXPECT_EQ(edit->text(), "31");
  EXPECT_EQ(BalloonMessage(edit).text, "MaxValue Must <= 31\n31.6 lowered to 31");
  edit->SetMustMinValue(DigitalBoundOf(2.0), 1e-16);
  EXPECT_EQ(edit->GetRanges().mustMin.front().label, "MinValue");
}

// Follows one suggest-min list through adding, relabelling and replacing, and then lets a must
// bound fail at the same time.
TEST_F(DigitalEditTest, SuggestedMinimaAddUpWarnKeepTheValueAndShowBesideAnError) {
  edit->SetSuggestMinValue(1, 5, "A");
  edit->SetSuggestMinValue(0, 10, "B");
  QTest::keyClicks(edit, "7");
  Leave();
  EXPECT_EQ(edit->text(), "7") << "a warning keeps the value";
  EXPECT_EQ(parent.Count(200, EN_CHANGE), 1) << "and commits it";
  ASSERT_EQ(BalloonCount(edit), 1);
  EXPECT_EQ(BalloonMessage(edit).text, "B Suggest >= 10");
  EXPECT_EQ(BalloonMessage(edit).id, DIGITAL_BALLOON_SUGGEST_MIN);
  EXPECT_EQ(BalloonMessage(edit).iconKind, TTI_WARNING);
  edit->setText("3");
  edit->CheckValue();
  // The new warning takes the place of the one still showing, so the count stays at 1.
  EXPECT_EQ(BalloonCount(edit), 1);
  EXPECT_EQ(BalloonMessage(edit).text, "A Suggest >= 5") << "the first violated, in the order set";

  // 5 equals the first entry, so that entry becomes "C" in its old place and the list keeps its
  // order.
  edit->SetSuggestMinValue(0, 5, "C");
  ASSERT_EQ(edit->GetRanges().suggestMin.size(), 2u) << "the same bound again only takes the new label";
  EXPECT_EQ(edit->GetRanges().suggestMin[0].label, "C");
  edit->SetSuggestMinValue(1, 20, "D");
  EXPECT_EQ(edit->GetRanges().suggestMin.size(), 1u);

  edit->SetMustMinValue(1, "MinValue");
  edit->setText("0");
  EXPECT_EQ(edit->CheckValue(), 0);
  ASSERT_EQ(BalloonCount(edit), 2) << "a warning and an error together";
  // The error comes first here although the check lists the warning before it, so these indexes do
  // not follow the order of the check.
  EXPECT_EQ(BalloonMessage(edit, 0).id, DIGITAL_BALLOON_MUST_MIN);
  EXPECT_EQ(BalloonMessage(edit, 1).id, DIGITAL_BALLOON_SUGGEST_MIN);
  EXPECT_EQ(BalloonMessage(edit, 1).text, "D Suggest >= 20");

  edit->ClearSuggestMinValue();
  edit->ClearMustMinValue();
  // With both lists empty, the 0 that failed a moment ago passes.
  edit->setText("0");
  EXPECT_EQ(edit->CheckValue(), 1);
}

TEST_F(DigitalEditTest, CheckValueByTheOwnerReportsTheWrittenBoundAndCommitsItLater) {
  edit->SetMustMinValue(16, "MinValue");
  edit->setText("20");
  // A passing check writes nothing, and text set by the program is quiet, so the parent has heard
  // nothing yet.
  EXPECT_EQ(edit->CheckValue(), 1);
  EXPECT_EQ(parent.Count(200, EN_CHANGE), 0);
  edit->setText("3");
  EXPECT_EQ(edit->CheckValue(), 0);
  EXPECT_EQ(edit->text(), "16");
  EXPECT_EQ(parent.Count(200, EN_CHANGE), 1) << "the written bound";
  EXPECT_EQ(edit->IsChanged(), 1);
  edit->setText("4");
  EXPECT_EQ(parent.Count(200, EN_CHANGE), 1) << "program text is quiet again";
  // 17 satisfies the bound and was not typed, yet leaving still reports it: the bound written
  // earlier marked the edit as changed, and no commit has cleared that since.
  edit->setText("17");
  Leave();
  EXPECT_EQ(parent.Count(200, EN_CHANGE), 2) << "counted as changed until its next commit";
}

TEST_F(DigitalEditTest, TheComboBoxCommitsItsEditOnceWhenLeftAndStillTellsTheParent) {
  auto* combo = dlg.Item<CDigitalEditComboBox>(202);
  ASSERT_NE(combo, nullptr);
  CDigitalEdit* comboEdit = combo->GetEdit();
  ASSERT_EQ(combo->lineEdit(), comboEdit);
  comboEdit->SetMustMaxValue(3, "MaxValue");
  combo->addItems({"1", "2"});
  combo->setEditText(QString());
  NotifyRecorder listener;
  listener.Listen(combo);
  listener.Listen(comboEdit);
  combo->setFocus();
  // Taking the focus may itself notify, so the record starts after it.
  listener.seen.clear();
  QTest::keyClicks(combo, "5");
  EXPECT_EQ(combo->currentText(), "5");
  Leave();
  // 5 breaks must-max 3, so the text is corrected before the combo box reports the loss of focus.
  EXPECT_EQ(combo->currentText(), "3");
  EXPECT_EQ(listener.Count(-1, EN_CHANGE), 1) << "the edit's bound, once";
  EXPECT_EQ(listener.Count(202, CBN_KILLFOCUS), 1);
  EXPECT_EQ(combo->count(), 2) << "typed text adds no entry";

  combo->setFocus();
  listener.seen.clear();
  // The backspace removes the 3 left from before. The 2 holds, so this EN_CHANGE is the commit's
  // own and not that of a written bound.
  QTest::keyClicks(combo, "\b2");
  Leave();
  EXPECT_EQ(combo->currentText(), "2");
  EXPECT_EQ(listener.Count(-1, EN_CHANGE), 1);
  EXPECT_EQ(listener.Count(202, CBN_KILLFOCUS), 1);
}

// One notch or arrow key moves one entry from what the combo box shows:
// an entry selected, an entry's value written over no selection, a value
// between entries, typed or written. At an end nothing moves, and the
// wheel is left to the parent.
TEST_F(DigitalEditTest, TheComboBoxStepsOneEntryFromTheValueShown) {
  auto* combo = dlg.Item<CDigitalEditComboBox>(202);
  ASSERT_NE(combo, nullptr);
  // The values rise from entry to entry, as stepping expects; "Default" reads as 0 and stands
  // below 16.
  combo->addItems({"Default", "16", "32", "64", "256"});
  std::vector<int> picked;
  QObject::connect(combo, &QComboBox::activated, [&](int index) { picked.push_back(index); });
  int parentWheels = 0;
  CEventCounter counter(QEvent::Wheel, &parentWheels);
  // The filter on the dialog counts wheel events that the combo box passed up instead of using.
  dlg.installEventFilter(&counter);

  enum eSHOWN { SELECTED, WRITTEN, TYPED };
  const struct {
    const char* shown;
    eSHOWN how;
    int step;  // +1 down the list (a notch towards the user), -1 up
    const char* after;
  } cases[] = {
      {"32", SELECTED, 1, "64"},      {"32", SELECTED, -1, "16"},        {"32", WRITTEN, 1, "64"},
      {"32", WRITTEN, -1, "16"},      {"100", WRITTEN, 1, "256"},        {"100", WRITTEN, -1, "64"},
      {"100", TYPED, 1, "256"},       {"100", TYPED, -1, "64"},          {"0", WRITTEN, 1, "16"},
      {"5", WRITTEN, -1, "Default"},  {"Default", SELECTED, -1, nullptr}, {"256", WRITTEN, 1, nullptr},
      {"300", TYPED, 1, nullptr},     {"300", WRITTEN, -1, "256"},       {"", WRITTEN, 1, "16"},
  };
  enum eINPUT { NOTCH, NOTCH_IN_FOCUS, ARROW_KEY, PAGE_KEY };
  // 100 has no entry, so down finds 256 and up finds 64. "0" and the empty text both read as 0 and
  // count as "Default", so a step down gives 16. From 300 a step down finds nothing, while a step
  // up returns to 256.
  for (const auto& c : cases) {
    for (eINPUT input : {NOTCH, NOTCH_IN_FOCUS, ARROW_KEY, PAGE_KEY}) {
      SCOPED_TRACE(testing::Message() << c.shown << " (" << c.how << "), step " << c.step << ", input " << input);
      Leave();
      // Index -1 leaves no entry selected, so the step has to start from the text alone.
      combo->setCurrentIndex(c.how == SELECTED ? combo->findText(c.shown) : -1);
      if (c.how == WRITTEN) combo->setEditText(c.shown);
      // A plain notch is tried without focus; keys and typing need it.
      if (c.how == TYPED || input != NOTCH) combo->setFocus();
      if (c.how == TYPED) {
        combo->GetEdit()->selectAll();
        QTest::keyClicks(combo->GetEdit(), c.shown);
      }
      ASSERT_EQ(combo->currentText().toStdString(), c.shown);
      const int before = combo->currentIndex();
      picked.clear();
      parentWheels = 0;
      if (input == ARROW_KEY) QTest::keyClick(combo->GetEdit(), c.step > 0 ? Qt::Key_Down : Qt::Key_Up);
      else if (input == PAGE_KEY) QTest::keyClick(combo->GetEdit(), c.step > 0 ? Qt::Key_PageDown : Qt::Key_PageUp);
      else UiTurnWheel(combo, c.step > 0 ? -120 : 120);

      // A null after means the step must change nothing, so the shown text is expected again.
      const QString after = c.after ? c.after : c.shown;
      EXPECT_EQ(combo->currentText().toStdString(), after.toStdString());
      EXPECT_EQ(combo->currentIndex(), c.after ? combo->findText(after) : before);
      // A step that succeeds must emit activated exactly once, and one at the list's end not at
      // all.
      EXPECT_EQ(picked, c.after ? std::vector<int>{combo->findText(after)} : std::vector<int>{});
      if (input == NOTCH || input == NOTCH_IN_FOCUS) {
        EXPECT_EQ(parentWheels, c.after ? 0 : 1) << "the parent's share of the wheel";
      }
    }
  }
}

TEST_F(DigitalEditTest, DialogItemsAsHexAndDoubleNumbers) {
  // Read as hexadecimal, "1A" is 1 * 16 + 10 = 26. The next text shows that a "0x" prefix is
  // accepted too.
  dlg.SetDlgItemText(203, "1A");
  EXPECT_EQ(GetDlgItemHex(&dlg, 203), 26u);
  dlg.SetDlgItemText(203, "0xffffffff");
  EXPECT_EQ(GetDlgItemHex(&dlg, 203), 0xFFFFFFFFu);
  dlg.SetDlgItemText(203, "  3.5abc");
  EXPECT_DOUBLE_EQ(GetDlgItemDouble(&dlg, 203), 3.5);
  dlg.SetDlgItemText(203, "abc");
  EXPECT_DOUBLE_EQ(GetDlgItemDouble(&dlg, 203), 0);

  // A format ending in f or F sets an upper limit of decimals: "%.2f" cuts 3.14159 to 3.14, while
  // "%.1f" prints 2 as plain "2". "%f" names no decimals and so allows none, turning 2.7 into "3".
  // "%e" is printed as given.
  const struct {
    double value;
    const wchar_t* format;
    const char* text;
  } cases[] = {
      {1.5, nullptr, "1.5"},        {1.0 / 3, nullptr, "0.3333333333"}, {2, nullptr, "2"},
      {-0.125, L"", "-0.125"},      {3.14159, L"%.2f", "3.14"},          {2, L"%.1f", "2"},
      {2.7, L"%f", "3"},            {2.7, L"%e", "2.700000e+00"},        {12.25, L"%8.3F", "12.25"},
  };
  for (const auto& c : cases) {
    SetDlgItemDouble(&dlg, 203, c.value, c.format);
    EXPECT_EQ(dlg.GetDlgItemText(203), c.text) << c.value;
  }
  SetDlgItemDouble(&dlg, 202, 0.5);
  EXPECT_EQ(dlg.GetDlgItemText(202), "0.5") << "a combo box's edit";
  EXPECT_DOUBLE_EQ(GetDlgItemDouble(&dlg, 202), 0.5);
}

}  // namespace

namespace {

// Every balloon the edits raise by themselves, in Chinese: titles, the
// refused-character texts and the bound texts with the labels the edit
// gives a bound its caller did not name.
TEST_F(DigitalEditTest, InChineseEveryBalloonTheEditsRaiseIsChinese) {
  // A QLocale made without arguments is the current default. It is saved because the default
  // locale belongs to the whole process, and the end of the test puts it back.
  const QLocale saved;
  UiSetPreferredLanguage("zh-cn");
  const struct {
    const char* name;
    // The fixture is passed in because the lambdas capture nothing; each one causes exactly the
    // balloon its row describes.
    std::function<void(DigitalEditTest&)> act;
    bool onOther;  // the filtering edit beside the numeric one
    const char* title;
    const char* text;
  } cases[] = {
      {"a letter in a number", [](DigitalEditTest& t) { t.Type('b'); }, false, "输入错误",
       "无效字符 'b'"},
      {"a second minus",
       [](DigitalEditTest& t) {
         t.edit->SetValueType(DIGITAL_EDIT_INT64);
         t.edit->setText("5");
         // Behind the 5 the minus is out of place, which brings up the text about the first
         // character rather than the one about an invalid character.
         t.edit->setCursorPosition(1);
         t.Type('-');
       },
       false, "输入错误", "'-' 只能是第一个字符"},
      {"below an unnamed must minimum",
       [](DigitalEditTest& t) {
         // Passing a tolerance picks the overload that supplies the label itself. It looks the
         // label up at once, so Chinese has to be set before this call.
         t.edit->SetMustMinValue(1, DIGITAL_DEFAULT_TOLERANCE);
         QTest::keyClicks(t.edit, "0");
         t.Leave();
       },
       false, "数据无效", "最小值 必须 >= 1\n0 已提高为 1"},
      {"above an unnamed must maximum",
       [](DigitalEditTest& t) {
         t.edit->SetMustMaxValue(40, DIGITAL_DEFAULT_TOLERANCE);
         QTest::keyClicks(t.edit, "41");
         t.Leave();
       },
       false, "数据无效", "最大值 必须 <= 40\n41 已降低为 40"},
      {"below a suggested minimum",
       [](DigitalEditTest& t) {
         t.edit->SetSuggestMinValue(TRUE, 5, "T0");
         QTest::keyClicks(t.edit, "4");
         t.Leave();
       },
       false, "数据无效", "T0 建议 >= 5"},
      {"above a suggested maximum",
       [](DigitalEditTest& t) {
         t.edit->SetSuggestMaxValue(5, "T0");
         QTest::keyClicks(t.edit, "6");
         t.Leave();
       },
       false, "数据无效", "T0 建议 <= 5"},
      {"a character outside a filtering edit's set",
       [](DigitalEditTest& t) {
         // This edit is a plain CXEdit, which filters by a set of characters instead of a value
         // type, yet its refusal must read the same.
         t.other->SetAllowedChars("0123456789");
         t.other->setFocus();
         QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
         QApplication::sendEvent(t.other, &press);
       },
       true, "输入错误", "无效字符 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CXEdit* target = c.onOther ? other : static_cast<CXEdit*>(edit);
    delete target->GetBalloonWnd();
    // The rows share one edit, so a bound left over from an earlier row would replace the value or
    // raise a balloon of its own.
    edit->ClearMustMinValue();
    edit->ClearMustMaxValue();
    edit->ClearSuggestMinValue();
    edit->ClearSuggestMaxValue();
    edit->SetValueType(DIGITAL_EDIT_INT32);
    edit->setFocus();
    edit->clear();
    c.act(*this);
    ASSERT_GE(BalloonCount(target), 1);
    EXPECT_EQ(BalloonMessage(target).title.toStdString(), c.title);
    EXPECT_EQ(BalloonMessage(target).text.toStdString(), c.text);
  }
  QLocale::setDefault(saved);
  UiSetPreferredLanguage(QString());
}

}  // namespace
