/*
 * Drives CXEdit in real dialogs with simulated keys, input-method events and the clipboard, and
 * checks its text, its notifications, its balloon and its painted pixels. The fixture puts two
 * edits in one dialog: input goes mainly to the first, and moving the focus to the second is what
 * makes the first commit. NotifyRecorder keeps the codes in the order they came, so a test can
 * check the sequence as well as the count. The pixel tests grab the widget and use loose
 * thresholds, because glyph shapes depend on the font.
 */
#include "dialvex/controls/XEdit.h"

#include "dialvex/controls/EditTestSupport.h"

#include "ui/UiModule.h"
#include "ui/UiPreTranslate.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QTest>
#include <QToolTip>

#include <vector>

namespace {

// The second edit gives the focus somewhere to go, and the default button is there to show that
// Enter does not press it. The one-edit template below relies on an edit being the first entry.
const tagUI_DLG_ITEM kItems[] = {
    {100, UI_CUSTOM, nullptr, nullptr, 7, 7, 80, 12, 0, &CXEdit::Create},
    {101, UI_CUSTOM, nullptr, nullptr, 7, 24, 80, 12, 0, &CXEdit::Create},
    {IDOK, UI_DEFPUSHBUTTON, "OK", nullptr, 7, 40, 40, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{50400, "Edits", nullptr, 100, 60, "黑体", 9, 0, kItems, 3};

// The same dialog with its first edit alone.
const tagUI_DLG_TEMPLATE kOneEditTemplate{50401, "Edit", nullptr, 100, 30, "黑体", 9, 0, kItems, 1};

// Starts a test with the first edit focused and one EN_SETFOCUS recorded for it. dlg has to stay
// the first member, since the two pointers are initialised from it.
struct XEditTest : ::testing::Test {
  CEditTestDlg dlg{&kTemplate};
  CXEdit* edit = dlg.Item<CXEdit>(100);
  CXEdit* other = dlg.Item<CXEdit>(101);
  NotifyRecorder parent;
  void SetUp() override {
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(other, nullptr);
    parent.Listen(edit);
    parent.Listen(other);
    // The detour over the second edit makes the later setFocus a real focus change, whichever
    // control the dialog focused when it opened. Clearing the record in between drops what the
    // detour reported.
    other->setFocus();
    parent.seen.clear();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
  }
};

TEST(XEditTemplate, TheFactoryTakesTheItemsTextAndStyle) {
  const tagUI_DLG_ITEM items[] = {
      {110, UI_CUSTOM, "Gate", "距离门", 7, 7, 80, 12, UI_STYLE_READONLY, &CXEdit::Create},
      {111, UI_CUSTOM, nullptr, nullptr, 7, 24, 80, 12, UI_STYLE_PASSWORD, &CXEdit::Create},
  };
  const tagUI_DLG_TEMPLATE tpl{50402, "Items", nullptr, 100, 40, "黑体", 9, 0, items, 2};
  CEditTestDlg dlg(&tpl);
  auto* gate = dlg.Item<CXEdit>(110);
  auto* secret = dlg.Item<CXEdit>(111);
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(gate->text(), UiGetLanguage() == UI_LANG_CHINESE ? "距离门" : "Gate");
  EXPECT_TRUE(gate->isReadOnly());
  EXPECT_EQ(gate->IsChanged(), 0) << "the item's text is the program's";
  EXPECT_EQ(secret->text(), "");
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
}

TEST_F(XEditTest, TypedTextIsReportedOnceWhenTheEditIsLeft) {
  EXPECT_EQ(parent.Of(100), std::vector<UINT>{EN_SETFOCUS});
  QTest::keyClicks(edit, "12");
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 0) << "nothing while typing";
  EXPECT_EQ(edit->IsChanged(), 1);
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(parent.Of(100), (std::vector<UINT>{EN_SETFOCUS, EN_CHANGE, EN_KILLFOCUS}));
  EXPECT_EQ(parent.Of(101), std::vector<UINT>{EN_SETFOCUS});
  EXPECT_EQ(edit->IsChanged(), 0);
}

TEST_F(XEditTest, TextSetByTheProgramReportsNothing) {
  edit->setText("5");
  other->setText("6");
  other->setFocus();
  EXPECT_EQ(parent.Of(100), std::vector<UINT>{EN_SETFOCUS}) << "no change, and the unchanged focus loss is consumed";
}

TEST_F(XEditTest, AFocusLossWithoutChangeReachesTheParentOnlyWithTheConsumeFlagCleared) {
  other->setFocus();
  EXPECT_EQ(parent.Count(100, EN_KILLFOCUS), 0);
  edit->SetConsumeUnchangedFocusLoss(0);
  edit->setFocus();
  other->setFocus();
  EXPECT_EQ(parent.Count(100, EN_KILLFOCUS), 1);
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 0);
}

TEST_F(XEditTest, WithoutNotifyOnCommitEveryAcceptedCharacterIsReportedAtOnce) {
  edit->SetNotifyOnCommit(0);
  edit->SetAllowedChars("0123456789");
  QTest::keyClicks(edit, "12");
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 2);
  QTest::keyClick(edit, 'x');
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 2) << "a refused character changes nothing";
  // Backspace arrives as character 8. It is not in the allowed set, yet it passes and counts as
  // the third change after 1 and 2.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1");
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 3);
  other->setFocus();
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 3) << "nothing left to commit";
}

TEST_F(XEditTest, EditsWithoutATypedCharacterCountAsChanges) {
  // Delete types no character, the context menu's paste neither.
  edit->setText("12");
  // setText leaves the cursor at the end, where Delete would remove nothing; from position 0 it
  // takes the 1 and leaves the 2.
  edit->setCursorPosition(0);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "2");
  EXPECT_EQ(edit->IsChanged(), 1);
  other->setFocus();
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 1);

  // The cursor is still at 0 after Delete, so the paste goes in front: 34 and 2 give 342. A plain
  // setFocus selects nothing, otherwise the paste would replace the 2.
  QGuiApplication::clipboard()->setText("34");
  edit->setFocus();
  edit->paste();
  EXPECT_EQ(edit->text(), "342");
  other->setFocus();
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 2);

  edit->SetNotifyOnCommit(0);
  edit->setFocus();
  edit->paste();
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 3) << "reported once, at once";
}

TEST_F(XEditTest, EnterMovesToTheNextControlInsteadOfPressingTheDefaultButton) {
  QTest::keyClicks(edit, "7");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 1);
  EXPECT_EQ(dlg.okCount, 0);
  EXPECT_TRUE(dlg.isVisible());
  // Shift+Tab goes back.
  QTest::keyClick(other, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(edit->hasFocus());
}

// With no other stop the edit keeps the focus, so EN_CHANGE comes without an EN_KILLFOCUS, and the
// Enter still must not press a button or close the dialog.
TEST(XEditOnly, EnterInTheDialogsOnlyEditCommitsAndIsConsumed) {
  // Once straight to the edit, once as the program offers every key to the
  // pre-translation chain first.
  for (bool chain : {false, true}) {
    SCOPED_TRACE(chain);
    // Declared before the dialog, the filter outlives it; its own destruction at the end of the
    // pass takes it off qApp, so it does not act on later tests.
    CUiPreTranslateFilter filter({&UiPreTranslateMessage});
    if (chain) qApp->installEventFilter(&filter);
    CEditTestDlg dlg(&kOneEditTemplate);
    auto* edit = dlg.Item<CXEdit>(100);
    ASSERT_NE(edit, nullptr);
    NotifyRecorder parent;
    parent.Listen(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "7");
    if (chain) QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    else QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(parent.Count(100, EN_CHANGE), 1);
    EXPECT_EQ(parent.Count(100, EN_KILLFOCUS), 0);
    EXPECT_EQ(dlg.okCount, 0);
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays";
    EXPECT_EQ(edit->text(), "7");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(parent.Count(100, EN_CHANGE), 1) << "committed already";
  }
}

// A dialog that keeps its edit's notifications in a member.
class CListeningDlg : public CEditTestDlg {
public:
  // The lambda writes into codes, a member that is destroyed before the base class takes the
  // window down. Qt cuts the connection by itself only in the QObject destructor, which runs later
  // still, so the notifier has to be silent in between.
  CListeningDlg() : CEditTestDlg(&kTemplate) {
    connect(CUiNotifier::Of(GetDlgItem(100)), &CUiNotifier::Notified, this, [this](int, UINT code) {
      codes.push_back(code);
    });
  }
  std::vector<UINT> codes;
};

// There is no check after the delete: a notification sent while the window goes would push into
// the destroyed vector. The typed 5 leaves a change waiting, so a focus loss would have something
// to report.
TEST(XEditDialog, ADialogThatGoesAwayTellsItsHandlersNothing) {
  auto* dlg = new CListeningDlg;
  auto* edit = dlg->Item<CXEdit>(100);
  dlg->Item<CXEdit>(101)->setFocus();
  edit->setFocus();
  QTest::keyClicks(edit, "5");
  ASSERT_EQ(dlg->codes, std::vector<UINT>{EN_SETFOCUS});
  // The edit loses the focus as the window goes, after the member went.
  delete dlg;
}

TEST_F(XEditTest, TheAllowedSetRefusesWithABalloonAtTheCaret) {
  edit->SetAllowedChars("0123456789");
  QTest::keyClicks(edit, "12a");
  EXPECT_EQ(edit->text(), "12");
  ASSERT_EQ(BalloonCount(edit), 1);
  const tagBALLOON_MESSAGE m = BalloonMessage(edit);
  EXPECT_EQ(m.title, "Input Error");
  EXPECT_EQ(m.text, "Invalid character 'a'");
  EXPECT_EQ(m.iconKind, TTI_ERROR);
  EXPECT_EQ(m.id, 1);
  EXPECT_TRUE(edit->GetBalloonWnd()->isVisible());
  EXPECT_TRUE(edit->hasFocus()) << "the balloon leaves the focus where it was";

  const RECT anchor = edit->GetBalloonWnd()->GetAnchor();
  const QPoint top = edit->mapToGlobal(QPoint(0, 0));
  // The caret's x is widened by 2 on both sides, which makes 4. Adding 2 to the left edge below
  // gives back the caret itself, and cursor position 2 lies after the second digit.
  EXPECT_EQ(anchor.right - anchor.left, 4);
  EXPECT_EQ(anchor.top, top.y());
  EXPECT_EQ(anchor.bottom, top.y() + edit->height());
  const QPoint caret = edit->mapFromGlobal(QPoint(anchor.left + 2, top.y() + edit->height() / 2));
  EXPECT_EQ(edit->cursorPositionAt(caret), 2) << "the anchor is at the caret, after \"12\"";

  QTest::keyClick(edit, 'a');
  EXPECT_EQ(BalloonCount(edit), 1) << "the same balloon again";
  QTest::keyClick(edit, 'b');
  ASSERT_EQ(BalloonCount(edit), 1);
  EXPECT_EQ(BalloonMessage(edit).text, "Invalid character 'b'") << "one message for id 1";
  EXPECT_EQ(edit->IsChanged(), 1);
}

TEST_F(XEditTest, TheForbiddenSetAndOwnMessages) {
  edit->SetForbiddenChars(" ;", "No separators");
  QTest::keyClicks(edit, "a;b c");
  EXPECT_EQ(edit->text(), "abc");
  EXPECT_EQ(BalloonMessage(edit).text, "No separators");
  // Called without a message, the setter also drops the earlier one, so the default wording comes
  // back.
  edit->SetForbiddenChars(";");
  QTest::keyClick(edit, ';');
  EXPECT_EQ(BalloonMessage(edit).text, "Invalid character ';'");
  edit->SetAllowedChars("xyz", "Only x, y or z");
  QTest::keyClick(edit, 'q');
  EXPECT_EQ(BalloonMessage(edit).text, "Only x, y or z");
  // The filters look at what is typed, not at what is there: a, b and c are outside the new
  // allowed set and stay.
  EXPECT_EQ(edit->text(), "abc");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "ab") << "control characters pass every set";
}

TEST_F(XEditTest, InputMethodTextIsFilteredCharacterByCharacter) {
  edit->SetAllowedChars("0123456789");
  QInputMethodEvent commit;
  commit.setCommitString("1a2");
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(BalloonMessage(edit).text, "Invalid character 'a'");
  other->setFocus();
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 1);

  edit->SetNotifyOnCommit(0);
  edit->setFocus();
  parent.seen.clear();
  QInputMethodEvent more;
  more.setCommitString("34b");
  QApplication::sendEvent(edit, &more);
  EXPECT_EQ(edit->text(), "1234");
  EXPECT_EQ(parent.Count(100, EN_CHANGE), 2) << "one per accepted character";
}

TEST_F(XEditTest, ShowBalloonTipMessageHasNoId) {
  const EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), L"Title", L"Some text", TTI_INFO};
  EXPECT_EQ(edit->SendMessage(EM_SHOWBALLOONTIP, 0, reinterpret_cast<int64_t>(&tip)), 1);
  // An anonymous message with the same content does not stack, so two calls leave a count of 1;
  // the different one sent below makes it 2.
  EXPECT_EQ(edit->SendMessage(EM_SHOWBALLOONTIP, 0, reinterpret_cast<int64_t>(&tip)), 1);
  ASSERT_EQ(BalloonCount(edit), 1);
  EXPECT_EQ(BalloonMessage(edit).id, -1);
  EXPECT_EQ(BalloonMessage(edit).title, "Title");
  EXPECT_EQ(BalloonMessage(edit).text, "Some text");
  EXPECT_EQ(BalloonMessage(edit).iconKind, TTI_INFO);
  const EDITBALLOONTIP noText{sizeof(EDITBALLOONTIP), nullptr, nullptr, TTI_WARNING};
  edit->SendMessage(EM_SHOWBALLOONTIP, 0, reinterpret_cast<int64_t>(&noText));
  EXPECT_EQ(BalloonCount(edit), 2);
  EXPECT_EQ(BalloonMessage(edit).text, "");
  EXPECT_EQ(edit->SendMessage(EM_SHOWBALLOONTIP, 0, 0), 0);
}

// Pixels of the edit's text colour.
int PixelsOf(QWidget* widget, const QColor& colour) {
  // The comparison is exact, so smoothed glyph edges do not count; a caller has to turn
  // antialiasing off to get solid pixels.
  const QImage image = widget->grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

TEST_F(XEditTest, BlackWhileFocusedTheChosenColourOtherwiseOnWhite) {
  QFont font = edit->font();
  font.setStyleStrategy(QFont::NoAntialias);
  edit->setFont(font);
  edit->setText("888");
  edit->SetUnfocusedTextColor(0x0000FF);  // red
  other->setFocus();
  EXPECT_GT(PixelsOf(edit, QColor(255, 0, 0)), 10);
  const QImage image = edit->grab().toImage();
  // Six pixels in from the right edge at half height is clear of the frame and of the short
  // left-aligned text, so this samples the background.
  EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2), QColor(Qt::white));
  edit->setFocus();
  EXPECT_EQ(PixelsOf(edit, QColor(255, 0, 0)), 0);
  EXPECT_GT(PixelsOf(edit, QColor(Qt::black)), 10);
  other->setFocus();
  edit->setReadOnly(true);
  EXPECT_EQ(PixelsOf(edit, QColor(255, 0, 0)), 0) << "a read-only edit keeps the usual look";
}

// The darkest grey level of the edit's text area (255: nothing drawn);
// smoothed text is never darker than its colour.
int DarkestGrey(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  int darkest = 255;
  // The margin of 3 pixels keeps the frame out, which may be darker than the text.
  for (int y = 3; y < image.height() - 3; ++y)
    for (int x = 3; x < image.width() - 3; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() == c.green() && c.green() == c.blue()) darkest = std::min(darkest, c.red());
    }
  return darkest;
}

TEST_F(XEditTest, TheHintShowsInGreyUntilTheFirstCharacter) {
  edit->SetHintText("Input Hex number");
  CColorStatic* hint = edit->GetHintStatic();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->objectName(), "65535");
  EXPECT_EQ(hint->GetWindowText(), "Input Hex number");
  EXPECT_TRUE(hint->isVisible());
  // The default hint colour is 128 in each channel, so smoothing can only make it lighter. A value
  // below 200 shows that something was drawn, and the black text typed later has to fall under
  // 100.
  EXPECT_GE(DarkestGrey(edit), 128) << "grey, not black";
  EXPECT_LT(DarkestGrey(edit), 200) << "and drawn";
  QTest::keyClick(edit, '5');
  EXPECT_FALSE(hint->isVisible());
  EXPECT_LT(DarkestGrey(edit), 100) << "the typed text in black";
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_TRUE(hint->isVisible());
  edit->setText("7");
  EXPECT_FALSE(hint->isVisible()) << "text from the program hides it too";
  edit->clear();
  EXPECT_TRUE(hint->isVisible());
  // While the edit is hidden its hint is invisible in any case, so the result is read after
  // show(): the hint must have followed the text in the meantime, in both directions.
  edit->hide();
  edit->setText("5");
  edit->show();
  EXPECT_FALSE(hint->isVisible()) << "text set while the edit was hidden";
  edit->hide();
  edit->clear();
  edit->show();
  EXPECT_TRUE(hint->isVisible());
  edit->SetHintColor(0xFF0000);  // blue
  EXPECT_EQ(hint->GetTextColor(), 0xFF0000u);
  edit->SetHintText(QString());
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(other->GetHintStatic(), nullptr) << "made only when needed";
}

// A hint wider than the edit stays on one line and is cut at the right
// edge; nothing of a second line shows below it.
TEST_F(XEditTest, ALongHintIsOneLineCutAtTheRight) {
  edit->SetHintText("Input a hexadecimal number from 0 to FFFF, then press Tab");
  CColorStatic* hint = edit->GetHintStatic();
  ASSERT_NE(hint, nullptr);
  const QImage image = hint->grab().toImage();
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).red() < 230) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  const int lineHeight = QFontMetrics(hint->font()).height();
  // Without spare height below the first line the next check could not fail and would prove
  // nothing.
  ASSERT_GT(image.height(), lineHeight) << "room below the first line";
  EXPECT_LT(ink.bottom(), lineHeight) << "no second line";
  EXPECT_GT(ink.right(), image.width() - lineHeight) << "the line runs to the right edge";
  // The cut shows as an ellipsis: the line ends in three small dots.
  std::vector<QRect> marks;  // runs of inked columns, from the right
  // Walks left from the last inked column and joins touching columns into marks; a blank column
  // ends a mark. The loop stops as soon as a third mark begins, so that one holds just its
  // rightmost column.
  for (int x = ink.right(); x >= 0 && marks.size() < 3; --x) {
    QRect column;
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y).red() < 230) column |= QRect(x, y, 1, 1);
    if (column.isEmpty()) continue;
    if (!marks.empty() && marks.back().left() == x + 1) marks.back() |= column;
    else marks.push_back(column);
  }
  ASSERT_EQ(marks.size(), 3u);
  // Letters are taller than dots: with a line height of 16 a mark may be at most 4 pixels high.
  for (const QRect& mark : marks) EXPECT_LE(mark.height(), lineHeight / 4) << mark.left();
}

TEST_F(XEditTest, TheToolTipShowsOnceEnabled) {
  edit->SetToolTipText("Gate count");
  const QPoint at(5, 5);
  QHelpEvent before(QEvent::ToolTip, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &before);
  EXPECT_FALSE(QToolTip::isVisible());
  edit->EnableToolTip();
  QHelpEvent after(QEvent::ToolTip, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &after);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Gate count");
  // The tooltip is shared by the whole application, so it is taken down before the next test.
  QToolTip::hideText();
}

}  // namespace
