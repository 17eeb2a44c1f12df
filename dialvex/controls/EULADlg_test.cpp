/*
 * Tests the agreement dialog through its exported functions, as a host would drive it, and through
 * its Qt controls, as a user would. Most tests create a dialog behind a handle, show it, press its
 * buttons and then read back the stored state. Each uses application names of its own where the
 * stored answer matters, because that answer outlives the dialog. Text loading, the showing above
 * an owner and the exit after a reject are all queued, so tests that depend on them run the event
 * loop before checking.
 */
#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/controls/EULADlg.h"

#include "ui/UiModule.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Runs posted events until done() or 10 s passed.
template <class Done>
bool WaitFor(Done done) {
  // Each pass handles events for at most about 20 ms before done() is asked again. The last call
  // to done() decides the result, so a condition met in the final pass still counts.
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// A modeless agreement dialog behind its handle, as a host makes it.
class EULADlgTest : public ::testing::Test {
protected:
  void TearDown() override {
    for (VRX_DLG_HANDLE handle : m_handles) VRX_EULADlg_Destroy(handle);
    // A reject asked every loop to end (its request may still be queued);
    // a loop run by the application clears that for the next test of this
    // process.
    if (m_rejected) {
      // Delivers a request that is still queued, so that it cannot end a loop of a later test.
      QCoreApplication::processEvents();
      // Queued before exec(), which would otherwise block; the loop ends as soon as it gets to
      // this timer.
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
      QCoreApplication::exec();
    }
  }
  // Makes an unowned dialog and remembers its handle, so TearDown destroys it even when an ASSERT
  // leaves the test early.
  VRX_DLG_HANDLE Create(const wchar_t* appName, const wchar_t* caption = nullptr) {
    VRX_DLG_HANDLE handle = VRX_EULADlg_Create(nullptr, appName, caption);
    m_handles.push_back(handle);
    return handle;
  }
  static CEULADlg* Dlg(VRX_DLG_HANDLE handle) { return DialvexFindDlg<CEULADlg>(handle); }
  // The controls carry their template id as object name, which is how findChild reaches them here
  // and below.
  static QCheckBox* Box(VRX_DLG_HANDLE handle) { return Dlg(handle)->findChild<QCheckBox*>("50204"); }
  static void Click(VRX_DLG_HANDLE handle, const char* id) { Dlg(handle)->findChild<QPushButton*>(id)->click(); }
  static void Accept(VRX_DLG_HANDLE handle) { Click(handle, "50202"); }
  void Reject(VRX_DLG_HANDLE handle) {
    // Set before the click, because the click itself queues the request to exit.
    m_rejected = true;
    Click(handle, "50203");
  }
  static std::pair<int, int> State(const wchar_t* appName) {
    // Neither value is ever a stored answer, so -1 shows that the call wrote nothing.
    int agree = -1, show = -1;
    VRX_EULA_ReadState(appName, agree, show);
    return {agree, show};
  }

  std::vector<VRX_DLG_HANDLE> m_handles;
  bool m_rejected = false;
};

TEST_F(EULADlgTest, TheFirstStartShowsTheAgreementWithTheBoxChecked) {
  EXPECT_EQ(State(L"FirstStart"), std::make_pair(0, 1)) << "nothing stored: not agreed, shown at start";
  VRX_DLG_HANDLE handle = Create(L"FirstStart");
  CEULADlg* dlg = Dlg(handle);
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(dlg->isVisible()) << "created hidden";
  EXPECT_EQ(VRX_EULADlg_CheckShowEULA(handle), 1);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(Box(handle)->isChecked());
  EXPECT_EQ(dlg->windowTitle(), "End User License Agreement");
  EXPECT_FALSE(dlg->windowIcon().isNull());
  EXPECT_EQ(dlg->findChild<QPushButton*>("50202")->text(), "Accept");
  EXPECT_EQ(dlg->findChild<QPushButton*>("50203")->text(), "Reject(Exit program)");
  EXPECT_EQ(Box(handle)->text(), "Show on program startup");

  // The text comes with the first turn of the event loop after set-up.
  auto* text = dlg->findChild<QTextBrowser*>("50201");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  ASSERT_TRUE(WaitFor([&] { return !text->toPlainText().isEmpty(); }));
  EXPECT_TRUE(text->toPlainText().contains("End User License Agreement"));
}

// The host creates it while its own window is still small at the corner
// and shows it again from its menu later, moved by the user in between.
TEST_F(EULADlgTest, TheAgreementIsCentredOnTheScreenAtEveryShowing) {
  QWidget host;
  host.setGeometry(0, 0, 320, 180);
  VRX_DLG_HANDLE handle = VRX_EULADlg_Create(&host, L"Centred", nullptr);
  CEULADlg* dlg = Dlg(handle);
  ASSERT_NE(dlg, nullptr);
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The horizontal and vertical distances added up. The tolerance of 2 used below leaves a pixel
  // on each axis for halving odd sizes.
  auto offCentre = [&] { return (dlg->frameGeometry().center() - centre).manhattanLength(); };

  ASSERT_EQ(VRX_EULADlg_CheckShowEULA(handle), 1);
  EXPECT_LE(offCentre(), 2) << "first start";
  // Moved away before it is hidden, so the second showing passes only if it centres the dialog
  // anew.
  dlg->move(10, 10);
  Accept(handle);
  EXPECT_FALSE(dlg->isVisible());
  host.setGeometry(QGuiApplication::primaryScreen()->geometry());
  host.show();
  VRX_EULADlg_Show(handle, SW_SHOW);
  EXPECT_LE(offCentre(), 2) << "shown again from the menu";
  // The handle did not come from Create(), so TearDown does not know it; it is destroyed here
  // while its owner still exists.
  VRX_EULADlg_Destroy(handle);
}

TEST_F(EULADlgTest, AcceptStoresTheBoxAndDecidesTheNextStart) {
  struct Case {
    const wchar_t* app;
    bool box;
    int shownNext;
  } cases[] = {{L"Cleared", false, 0}, {L"Checked", true, 1}};
  // With the box cleared, Agree 1 and ShowOnStartup 0 are stored and the next start shows nothing.
  // With it checked, both are 1 and the agreement appears again although it was accepted.
  for (const Case& c : cases) {
    VRX_DLG_HANDLE first = Create(c.app);
    ASSERT_EQ(VRX_EULADlg_CheckShowEULA(first), 1);
    Box(first)->setChecked(c.box);
    Accept(first);
    EXPECT_FALSE(Dlg(first)->isVisible()) << "accepting hides the modeless dialog";
    EXPECT_EQ(State(c.app), std::make_pair(1, c.box ? 1 : 0));

    // The next start of the host.
    VRX_DLG_HANDLE next = Create(c.app);
    // A second dialog of the same name stands for the restarted program: it shares only the stored
    // values with the first.
    EXPECT_EQ(VRX_EULADlg_CheckShowEULA(next), c.shownNext) << "box " << c.box;
    EXPECT_EQ(Dlg(next)->isVisible(), c.shownNext == 1);
    EXPECT_EQ(Box(next)->isChecked(), c.box);
  }
}

TEST_F(EULADlgTest, RejectStoresAgreeZeroAndEndsTheHostsLoop) {
  VRX_DLG_HANDLE accepted = Create(L"Rejecting");
  // Stores Agree 1 first, so that the 0 read at the end can only come from the reject. The button
  // works although the dialog was never shown.
  Accept(accepted);
  ASSERT_EQ(State(L"Rejecting"), std::make_pair(1, 1));

  VRX_DLG_HANDLE handle = Create(L"Rejecting");
  VRX_EULADlg_Show(handle, SW_SHOW);
  Box(handle)->setChecked(false);
  QEventLoop host;
  // The host's loop: ends with 0 when asked to quit, 99 if it never is.
  QTimer::singleShot(0, Dlg(handle), [&] { Reject(handle); });
  // Keeps a missing exit request from hanging the test: after 10 s the loop ends with 99 and the
  // comparison fails.
  QTimer failSafe;
  failSafe.setSingleShot(true);
  QObject::connect(&failSafe, &QTimer::timeout, &host, [&] { host.exit(99); });
  failSafe.start(10000);
  // QCoreApplication::exit(0) ends this nested loop too and hands its code to it, hence 0.
  EXPECT_EQ(host.exec(), 0);
  EXPECT_FALSE(Dlg(handle)->isVisible());
  // Agree 0 hides ShowOnStartup: it reads as 1 again.
  EXPECT_EQ(State(L"Rejecting"), std::make_pair(0, 1));
}

TEST_F(EULADlgTest, TheModalDialogAnswersAcceptOrReject) {
  struct Case {
    const char* button;
    long long result;
    int agree;
  } cases[] = {{"50202", IDOK, 1}, {"50203", IDCANCEL, 0}};
  // Reject comes last, since its queued exit could end a following modal loop before the button in
  // it is clicked.
  for (const Case& c : cases) {
    // The click below goes straight to the button and not through Reject(), so the flag for
    // TearDown is set by hand.
    if (c.result == IDCANCEL) m_rejected = true;
    // The button is clicked once the modal loop runs.
    QTimer::singleShot(0, qApp, [&] {
      // DoModal gives out no handle, so the running dialog is found as the active modal widget.
      auto* dlg = dynamic_cast<CEULADlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->windowTitle(), "Agreement of the test");
      dlg->findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(VRX_EULADlg_DoModal(nullptr, L"Modal", L"Agreement of the test"), c.result) << c.button;
    // Each round overwrites the same name's answer, so the second one also shows that a reject
    // replaces an earlier accept.
    EXPECT_EQ(State(L"Modal").first, c.agree) << c.button;
  }
}

// A host shows its window after the agreement (which is then shown once
// more, so that the window system keeps it above its owner): the agreement
// stays shown as the user left it, and a modal one keeps running until
// answered.
TEST_F(EULADlgTest, AnOwnerShownAfterTheAgreementLeavesItAsItWas) {
  QWidget host;
  host.setGeometry(0, 0, 320, 180);
  VRX_DLG_HANDLE handle = VRX_EULADlg_Create(&host, L"OwnerLater", nullptr);
  m_handles.push_back(handle);
  CEULADlg* dlg = Dlg(handle);
  ASSERT_EQ(VRX_EULADlg_CheckShowEULA(handle), 1);
  // A choice not stored yet: hiding and showing the dialog again must not set the box back to the
  // stored value.
  Box(handle)->setChecked(false);
  host.show();
  // The owner's show event only queues the second showing, so the loop has to run before anything
  // can be checked.
  QTest::qWait(200);
  EXPECT_TRUE(dlg->isVisible());
  // The link to the owner's window is what lets a window manager keep the agreement above it.
  EXPECT_EQ(dlg->windowHandle()->transientParent(), host.windowHandle());
  EXPECT_FALSE(Box(handle)->isChecked());
  Accept(handle);
  EXPECT_EQ(State(L"OwnerLater"), std::make_pair(1, 0));
  // The owner must be hidden again, or showing it in the modal part would raise no show event.
  host.hide();

  // Both timers fire inside the loop of DoModal below: the owner appears first, and the click
  // follows 200 ms later. Had the dialog been hidden and shown again as a modeless one is, its
  // loop would have ended and no modal widget would be found.
  QTimer::singleShot(0, qApp, [&] { host.show(); });
  QTimer::singleShot(200, qApp, [&] {
    auto* modal = dynamic_cast<CEULADlg*>(QApplication::activeModalWidget());
    ASSERT_NE(modal, nullptr) << "still running";
    modal->findChild<QPushButton*>("50202")->click();
  });
  EXPECT_EQ(VRX_EULADlg_DoModal(&host, L"OwnerLaterModal", nullptr), IDOK);
}

TEST_F(EULADlgTest, EscOnlyHidesAndStoresNothing) {
  VRX_DLG_HANDLE handle = Create(L"Escaping");
  ASSERT_EQ(VRX_EULADlg_CheckShowEULA(handle), 1);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key is addressed to the check box, as a real press goes to the focused control, and the
  // nonzero result means the dialog used it up.
  MSG msg{Box(handle), &esc};
  EXPECT_NE(DllPreTranslateMessage(&msg), 0);
  EXPECT_FALSE(Dlg(handle)->isVisible());
  int agree = -1, show = -1;
  VRX_EULA_ReadState(L"Escaping", agree, show);
  EXPECT_EQ(agree, 0);
  // Agree reads as 0 both after a reject and when absent, so only the empty key list proves that
  // Esc stored nothing.
  EXPECT_TRUE(QSettings("VRX", "Escaping").allKeys().isEmpty()) << "nothing was stored";
}

TEST_F(EULADlgTest, EachApplicationNameKeepsItsOwnState) {
  VRX_DLG_HANDLE first = Create(L"First");
  VRX_DLG_HANDLE second = Create(L"Second");
  VRX_DLG_HANDLE unnamed = Create(nullptr);
  Box(first)->setChecked(false);
  Accept(first);
  EXPECT_EQ(State(L"First"), std::make_pair(1, 0));
  // Second was never answered, so it still reads the defaults: not agreed, shown at start.
  EXPECT_EQ(State(L"Second"), std::make_pair(0, 1));
  EXPECT_EQ(VRX_EULADlg_CheckShowEULA(second), 1);
  // Without a name the dialog keeps its state as "EULA".
  Box(unnamed)->setChecked(false);
  Accept(unnamed);
  EXPECT_EQ(State(L"EULA"), std::make_pair(1, 0));
  EXPECT_EQ(State(L"Second"), std::make_pair(0, 1));
}

TEST_F(EULADlgTest, ALinkOpensOnceThroughTheUrlOpenerWhenReleased) {
  // Records requests to open an address while the scope lives, so the test can inspect them.
  CUiTestChooser chooser;
  CUiTestChooserScope scope(&chooser);
  VRX_DLG_HANDLE handle = Create(L"Scoutra");
  VRX_EULADlg_CheckShowEULA(handle);
  auto* text = Dlg(handle)->findChild<QTextBrowser*>("50201");
  ASSERT_TRUE(WaitFor([&] { return !text->toPlainText().isEmpty(); }));

  // The first link of the text, scrolled into view.
  QTextCursor link;
  QString href;
  // Walks the text block by block and fragment by fragment. The break leaves only the inner loop;
  // the outer one stops because href is no longer empty.
  for (QTextBlock block = text->document()->begin(); block.isValid() && href.isEmpty(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) {
        link = QTextCursor(text->document());
        // The middle of the link, so the click does not land on its edge: a fragment at 40 with
        // length 10 gives 45.
        link.setPosition(it.fragment().position() + it.fragment().length() / 2);
        href = it.fragment().charFormat().anchorHref();
        break;
      }
  ASSERT_FALSE(href.isEmpty()) << "the agreement has a link";
  text->setTextCursor(link);
  text->ensureCursorVisible();
  // cursorRect() answers in viewport coordinates, so the mouse events below go to the viewport and
  // not to the view itself.
  QPoint at = text->cursorRect(link).center();

  QTest::mousePress(text->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(chooser.questions.empty()) << "nothing opens on the press";
  QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, at);
  // Exactly one request: the view's own link opening is off, and the dialog's handler asks once
  // for each click.
  ASSERT_EQ(chooser.questions.size(), 1u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::OPEN_URL);
  EXPECT_EQ(chooser.questions[0].text, href);
  EXPECT_TRUE(href.startsWith("https://"));
}

TEST_F(EULADlgTest, TheWindowNeverShrinksBelowItsFirstSizeAndGrowsInProportion) {
  VRX_DLG_HANDLE handle = Create(L"Scoutra");
  VRX_EULADlg_Show(handle, SW_SHOW);
  CEULADlg* dlg = Dlg(handle);
  QSize first = dlg->size();
  ASSERT_FALSE(first.isEmpty());
  std::vector<QRect> before;
  // The order of the ids matters: before[1] is the Accept button, which the last check uses.
  for (const char* id : {"50201", "50202", "50203", "50204"}) before.push_back(dlg->findChild<QWidget*>(id)->geometry());

  // The minimum size set during set-up holds the window at its first size.
  dlg->resize(first.width() / 2, first.height() / 2);
  EXPECT_EQ(dlg->size(), first);

  // Different factors for each axis, 2 and 1.5, so mixed-up axes would show: a control at 100, 100
  // belongs at 200, 150.
  QSize grown(first.width() * 2, first.height() * 3 / 2);
  dlg->resize(grown);
  ASSERT_TRUE(WaitFor([&] { return dlg->size() == grown; })) << "it may grow";
  int i = 0;
  for (const char* id : {"50201", "50202", "50203", "50204"}) {
    QRect now = dlg->findChild<QWidget*>(id)->geometry();
    QRect was = before[i++];
    // Scaled positions are rounded to whole pixels, hence the tolerance of 1 here and below.
    EXPECT_NEAR(now.left(), was.left() * 2, 1) << id;
    EXPECT_NEAR(now.width(), was.width() * 2, 1) << id;
    EXPECT_NEAR(now.top(), was.top() * 3 / 2, 1) << id;
    EXPECT_NEAR(now.height(), was.height() * 3 / 2, 1) << id;
  }
  dlg->resize(first);
  ASSERT_TRUE(WaitFor([&] { return dlg->size() == first; }));
  // Compared exactly, so rounding from the larger layout must not remain after the way back.
  EXPECT_EQ(dlg->findChild<QWidget*>("50202")->geometry(), before[1]) << "back to its first layout";
}

TEST_F(EULADlgTest, EachLanguageHasItsOwnAgreement) {
  // Set before the dialog is made, because its captions are checked at once and the text's file
  // name contains the language.
  UiSetPreferredLanguage("zh-cn");
  VRX_DLG_HANDLE handle = Create(L"Scoutra");
  CEULADlg* dlg = Dlg(handle);
  EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("最终用户许可协议"));
  EXPECT_EQ(dlg->findChild<QPushButton*>("50203")->text(), QString::fromUtf8("拒绝(退出程序)"));
  auto* text = dlg->findChild<QTextBrowser*>("50201");
  ASSERT_TRUE(WaitFor([&] { return !text->toPlainText().isEmpty(); }));
  EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8("最终用户许可协议")));
  // The language outlives the dialog, and other tests expect English captions.
  UiSetPreferredLanguage("en-US");
}

// Chinese sets no space after its full-width punctuation ("。", "：") nor
// between its characters; a line break in the text must not show as one.
TEST_F(EULADlgTest, TheChineseAgreementHasNoStraySpaces) {
  UiSetPreferredLanguage("zh-cn");
  VRX_DLG_HANDLE handle = Create(L"Scoutra");
  auto* text = Dlg(handle)->findChild<QTextBrowser*>("50201");
  ASSERT_TRUE(WaitFor([&] { return !text->toPlainText().isEmpty(); }));
  // The text is loaded by now, so the language can go back before an ASSERT below might leave the
  // test.
  UiSetPreferredLanguage("en-US");
  const QString shown = text->toPlainText();
  // Without this, a text in another language would pass simply because the pattern finds nothing
  // in it.
  ASSERT_TRUE(shown.contains(QString::fromUtf8("。")));
  // The first alternative finds spaces after a character of the two punctuation ranges, such as
  // "。" (U+3002) or "：" (U+FF1A); the second finds spaces between two Han characters.
  static const QRegularExpression kStray(
      QStringLiteral("[\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}] +|\\p{Han} +\\p{Han}"));
  QStringList found;
  for (auto it = kStray.globalMatch(shown); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Adds up to four characters on each side, so a failure shows where the space is: a match of
    // length 2 at 10 prints the ten characters from 6 on. Near the start the cut begins at 0.
    found << shown.mid(std::max<qsizetype>(0, m.capturedStart() - 4), m.capturedLength() + 8);
  }
  EXPECT_TRUE(found.isEmpty()) << found.join(" | ").toStdString();
}

TEST_F(EULADlgTest, DeadHandlesDoNothing) {
  EXPECT_EQ(VRX_EULADlg_CheckShowEULA(nullptr), 0);
  VRX_EULADlg_Show(nullptr, SW_SHOW);
  VRX_EULADlg_Destroy(nullptr);
  // Made without Create(), since this test destroys the dialog itself and then uses the stale
  // handle on purpose.
  VRX_DLG_HANDLE handle = VRX_EULADlg_Create(nullptr, L"Scoutra", nullptr);
  VRX_EULADlg_Destroy(handle);
  EXPECT_EQ(VRX_EULADlg_CheckShowEULA(handle), 0);
  VRX_EULADlg_Show(handle, SW_SHOW);
  // A second destroy of the same handle has to pass without effect, like the null one above.
  VRX_EULADlg_Destroy(handle);
}

}  // namespace
