/*
 * Drives both dialogs through their exports and then looks at the widgets behind the handles. The
 * parameterised fixture runs the common rules for showing, hiding, cancelling and destroying once
 * for each dialog. Separate tests cover what differs: the text that fills the waiting dialog, and
 * the range, drawing and listener of the progress dialog. Some grab the dialog as an image and
 * judge its pixels. Control ids appear here as plain numbers, so they must follow the templates.
 * The last test checks which exports log when a handle is of no use.
 */
#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/controls/WaitingDlg.h"

#include "commora/DbgOutputTestSupport.h"
#include "ui/UiLayoutTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <set>
#include <utility>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The two dialogs through their exports, so one test covers both.
struct Kind {
  // Becomes the end of the test's name, so it must be unique and made of characters that
  // GoogleTest accepts there.
  const char* name;
  VRX_DLG_HANDLE (*create)(QWidget* parent);
  void (*show)(VRX_DLG_HANDLE handle, int enableParent, int cancellable);
  void (*hide)(VRX_DLG_HANDLE handle);
  void (*destroy)(VRX_DLG_HANDLE handle);
};
// The waiting dialog's Show also takes a text; this wrapper supplies one, so that both dialogs fit
// the same pointer type.
void ShowWaiting(VRX_DLG_HANDLE handle, int enableParent, int cancellable) {
  VRX_WaitingDlg_Show(handle, enableParent, cancellable, L"Opening the radar");
}
const Kind kWaiting{"waiting", &VRX_WaitingDlg_Create, &ShowWaiting, &VRX_WaitingDlg_Hide, &VRX_WaitingDlg_Destroy};
const Kind kProgress{"progress", &VRX_ProgressDlg_Create, &VRX_ProgressDlg_Show, &VRX_ProgressDlg_Hide,
                     &VRX_ProgressDlg_Destroy};

// Records the cancel call-backs.
class CCancelRecorder : public IProgressDlgListener {
public:
  // Keeps each value in order, so a second call shows up as well as a wrong value.
  std::vector<unsigned long long> calls;
  void OnProgressCancel(unsigned long long userData) override { calls.push_back(userData); }
};

// A dialog of one kind under a visible host window.
class WaitDlgTest : public ::testing::TestWithParam<Kind> {
protected:
  // The parent is shown first, and the ASSERT stops a test from running its body without a dialog.
  void SetUp() override {
    m_parent.resize(400, 300);
    m_parent.show();
    m_handle = GetParam().create(&m_parent);
    ASSERT_NE(Dlg(), nullptr);
  }
  // Also runs after a test that has destroyed the handle itself; a second Destroy on it does
  // nothing. The dialog goes before m_parent, which is a member and is destroyed later.
  void TearDown() override { GetParam().destroy(m_handle); }
  // Looks the handle up afresh on each call, so it gives null once the dialog is destroyed. Asking
  // for the base class finds either kind.
  CWaitDlgBase* Dlg() const { return DialvexFindDlg<CWaitDlgBase>(m_handle); }
  void Show(int enableParent, int cancellable) { GetParam().show(m_handle, enableParent, cancellable); }
  void Hide() { GetParam().hide(m_handle); }
  // A key as the host's event loop offers it to the library.
  int Key(Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The key goes to the widget that has the focus within the dialog, or to the dialog itself if
    // none has. A result other than 0 means that the library has consumed the key.
    QWidget* focus = Dlg()->focusWidget() ? Dlg()->focusWidget() : Dlg();
    MSG msg{focus, &press};
    return DllPreTranslateMessage(&msg);
  }

  QWidget m_parent;
  VRX_DLG_HANDLE m_handle = nullptr;
};

TEST_P(WaitDlgTest, ShowDisablesTheParentOnlyWhenAskedAndHideEnablesIt) {
  EXPECT_FALSE(Dlg()->isVisible()) << "created hidden";
  // The second round shows that a Hide leaves the dialog ready for another Show that disables the
  // parent again.
  for (int round = 0; round < 2; ++round) {
    Show(0, 1);
    EXPECT_TRUE(Dlg()->isVisible());
    EXPECT_FALSE(m_parent.isEnabled());
    EXPECT_TRUE(Dlg()->isEnabled()) << "the dialog itself stays usable";
    Hide();
    EXPECT_FALSE(Dlg()->isVisible());
    EXPECT_TRUE(m_parent.isEnabled()) << "round " << round;
  }
  Show(1, 1);
  EXPECT_TRUE(Dlg()->isVisible());
  EXPECT_TRUE(m_parent.isEnabled());
}

TEST_P(WaitDlgTest, ASecondShowChangesNothingAndOneHideEnablesTheParent) {
  Show(0, 1);
  // This Show asks for an enabled parent, but the dialog is already visible, so the request is
  // dropped. One Hide is still enough, as Shows are not counted.
  Show(1, 1);
  EXPECT_FALSE(m_parent.isEnabled()) << "a Show while visible does not enable";
  Hide();
  EXPECT_TRUE(m_parent.isEnabled());

  // Hiding a hidden dialog leaves the parent as someone else set it.
  m_parent.setEnabled(false);
  Hide();
  EXPECT_FALSE(m_parent.isEnabled());
}

TEST_P(WaitDlgTest, EscAndTheCloseBoxCancelOnlyACancellableDialog) {
  Show(0, 0);
  // Esc is consumed even though it cancels nothing, so the host does not handle it either.
  EXPECT_NE(Key(Qt::Key_Escape), 0);
  Dlg()->close();
  EXPECT_TRUE(Dlg()->isVisible());
  EXPECT_FALSE(m_parent.isEnabled());
  EXPECT_EQ(Dlg()->IsCancellable(), 0);

  // A Show while visible makes it cancellable.
  Show(0, 1);
  EXPECT_NE(Key(Qt::Key_Escape), 0);
  EXPECT_FALSE(Dlg()->isVisible());
  EXPECT_TRUE(m_parent.isEnabled());

  // The cancel by Esc has hidden the dialog, so it is shown again to try the close box from the
  // same state.
  Show(0, 1);
  Dlg()->close();
  EXPECT_FALSE(Dlg()->isVisible());
  EXPECT_TRUE(m_parent.isEnabled());
}

TEST_P(WaitDlgTest, EnterIsIgnored) {
  Show(0, 1);
  // The result is not checked: what counts is that the dialog stays up and the parent stays
  // disabled.
  Key(Qt::Key_Return);
  EXPECT_TRUE(Dlg()->isVisible());
  EXPECT_FALSE(m_parent.isEnabled());
}

TEST_P(WaitDlgTest, HideReleasesTheMouseAndMakesTheDialogCancellableAgain) {
  Show(0, 0);
  m_parent.setEnabled(true);
  // The parent, not the dialog, takes the mouse, which proves that Hide releases a capture held
  // elsewhere. Show(0, 0) had disabled the parent, hence the setEnabled before it.
  m_parent.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &m_parent);
  Hide();
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(Dlg()->IsCancellable(), 1);
}

TEST_P(WaitDlgTest, DestroyingAVisibleDialogEnablesItsParent) {
  Show(0, 1);
  ASSERT_FALSE(m_parent.isEnabled());
  // No Hide comes first, so it is the destructor that must enable the parent. TearDown then
  // destroys the same handle a second time.
  GetParam().destroy(m_handle);
  EXPECT_TRUE(m_parent.isEnabled());
  EXPECT_EQ(Dlg(), nullptr);
}

TEST_P(WaitDlgTest, AParentDeletedUnderAVisibleDialogTakesItAlong) {
  // Uses a parent of its own on the heap, since the fixture's is a member and cannot be deleted in
  // the middle of a test.
  auto* parent = new QWidget;
  parent->show();
  VRX_DLG_HANDLE handle = GetParam().create(parent);
  GetParam().show(handle, 0, 1);
  // QPointer turns null when its object is deleted, so the check after the delete does not touch
  // freed memory.
  QPointer<CWaitDlgBase> dlg = DialvexFindDlg<CWaitDlgBase>(handle);
  delete parent;
  EXPECT_TRUE(dlg.isNull());
  // Capture starts after the delete, so the single line counted is the one from Hide on the dead
  // handle.
  CDbgLogCapture log;
  GetParam().hide(handle);
  EXPECT_EQ(log.Lines().size(), 1u) << "a dead handle";
  GetParam().destroy(handle);
}

// The lambda names each run by its kind, for example Both/WaitDlgTest.EnterIsIgnored/waiting.
INSTANTIATE_TEST_SUITE_P(Both, WaitDlgTest, ::testing::Values(kWaiting, kProgress),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST(WaitingDlg, TheTextCoversTheWholeDialog) {
  QWidget parent;
  VRX_DLG_HANDLE handle = VRX_WaitingDlg_Create(&parent);
  auto* dlg = DialvexFindDlg<CWaitingDlg>(handle);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), "Please wait ...");
  // The template's 209 by 87 are dialog units, whose size in pixels depends on the font. The
  // expected size is therefore worked out from the dialog's own font instead of being fixed.
  QSize base = UiDialogBaseUnits(dlg->font());
  EXPECT_EQ(dlg->size(), UiMapDialogRect(QRect(0, 0, 209, 87), base).size());
  QWidget* text = dlg->GetDlgItem(50301);
  ASSERT_NE(text, nullptr);

  VRX_WaitingDlg_Show(handle, 1, 1, L"Opening the radar");
  EXPECT_EQ(dlg->GetDlgItemText(50301), "Opening the radar");
  EXPECT_EQ(text->geometry(), dlg->rect());
  VRX_WaitingDlg_Show(handle, 1, 1, nullptr);
  EXPECT_EQ(dlg->GetDlgItemText(50301), "") << "a null text is empty";
  VRX_WaitingDlg_Hide(handle);
  VRX_WaitingDlg_Show(handle, 1, 1, L"Writing registers");
  EXPECT_EQ(dlg->GetDlgItemText(50301), "Writing registers") << "the text is set whether hidden or not";
  VRX_WaitingDlg_Destroy(handle);
}

TEST(WaitDlgText, BlackTextInTheMiddleOfTheButtonFace) {
  VRX_DLG_HANDLE waiting = VRX_WaitingDlg_Create(nullptr);
  VRX_DLG_HANDLE progress = VRX_ProgressDlg_Create(nullptr);
  // Solid squares give an even block of ink, so its margins show whether the text is centred;
  // letters would have uneven edges.
  VRX_WaitingDlg_Show(waiting, 1, 1, L"■■■");
  VRX_ProgressDlg_SetText(progress, L"■■■");
  VRX_ProgressDlg_Show(progress, 1, 1);
  struct Case {
    CWaitDlgBase* dlg;
    int id;
  } cases[] = {{DialvexFindDlg<CWaitDlgBase>(waiting), 50301}, {DialvexFindDlg<CWaitDlgBase>(progress), 50311}};
  for (const Case& c : cases) {
    QWidget* text = c.dlg->GetDlgItem(c.id);
    ASSERT_NE(text, nullptr);
    // A point is 1/72 inch: at 96 dots per inch this is 10 * 96 / 72 = 13, as the integer division
    // drops the fraction.
    EXPECT_EQ(text->font().pixelSize(), 10 * text->logicalDpiY() / 72) << c.id << ": 10 points";
    QImage image = text->grab().toImage();
    EXPECT_EQ(image.pixel(1, 1), c.dlg->palette().color(QPalette::Button).rgb()) << c.id;
    // Starts empty and grows to the smallest rectangle around the purely black pixels; smoothed
    // edge pixels of another colour do not count.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == qRgb(0, 0, 0)) box |= QRect(x, y, 1, 1);
    ASSERT_FALSE(box.isEmpty()) << c.id << ": the text is black";
    // Compares the two margins. QRect's right and bottom are the last pixels inside, hence the -
    // 1: in an image 100 wide, ink from 40 to 59 leaves 40 on the left and 100 - 1 - 59 = 40 on
    // the right. Up to 3 pixels of difference pass.
    EXPECT_LE(std::abs(box.left() - (image.width() - 1 - box.right())), 3) << c.id;
    EXPECT_LE(std::abs(box.top() - (image.height() - 1 - box.bottom())), 3) << c.id;
  }
  VRX_WaitingDlg_Destroy(waiting);
  VRX_ProgressDlg_Destroy(progress);
}

TEST(ProgressDlg, TheBarKeepsItsRangeToSixteenBits) {
  VRX_DLG_HANDLE handle = VRX_ProgressDlg_Create(nullptr);
  auto* dlg = DialvexFindDlg<CProgressDlg>(handle);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), "Waiting...");
  auto* bar = dlg->findChild<QProgressBar*>("50312");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);

  // 70000 is past 16 bits and wraps to 70000 - 65536 = 4464; 65535 is the largest bound that comes
  // through unchanged.
  struct Case {
    int low, high;
    int min, max;
  } cases[] = {{0, 70000, 0, 4464}, {10, 500, 10, 500}, {0, 65535, 0, 65535}};
  for (const Case& c : cases) {
    VRX_ProgressDlg_SetRange(handle, c.low, c.high);
    EXPECT_EQ(bar->minimum(), c.min) << c.low << ".." << c.high;
    EXPECT_EQ(bar->maximum(), c.max) << c.low << ".." << c.high;
  }

  // The last case left the range at 0 to 65535, where 150 would be a valid position. It must be
  // back at 0 to 100 for the clamping below to show.
  VRX_ProgressDlg_SetRange(handle, 0, 100);
  struct Pos {
    int pos, shown;
  } positions[] = {{40, 40}, {100, 100}, {150, 100}, {-5, 0}};
  for (const Pos& p : positions) {
    VRX_ProgressDlg_SetPos(handle, p.pos);
    EXPECT_EQ(bar->value(), p.shown) << p.pos;
  }

  VRX_ProgressDlg_SetText(handle, L"Reading registers");
  EXPECT_EQ(dlg->GetDlgItemText(50311), "Reading registers");
  VRX_ProgressDlg_SetText(handle, nullptr);
  EXPECT_EQ(dlg->GetDlgItemText(50311), "");
  VRX_ProgressDlg_Destroy(handle);
}

// Across each row the filled part of the bar is one colour and the empty
// part another: no half-readable text straddles the two (the dialog's text
// above the bar says what runs).
TEST(ProgressDlg, TheBarCarriesNoTextOverItsFill) {
  VRX_DLG_HANDLE handle = VRX_ProgressDlg_Create(nullptr);
  auto* dlg = DialvexFindDlg<CProgressDlg>(handle);
  ASSERT_NE(dlg, nullptr);
  VRX_ProgressDlg_Show(handle, 1, 1);
  auto* bar = dlg->findChild<QProgressBar*>("50312");
  ASSERT_NE(bar, nullptr);
  // Position 50 of the default 0 to 100 puts the end of the fill at half the width, which fillEnd
  // relies on.
  VRX_ProgressDlg_SetPos(handle, 50);
  const QImage image = bar->grab().toImage();
  const int fillEnd = image.width() / 2;
  // Looks at seven rows around the middle, where a percentage would be drawn. Five pixels are left
  // out at the ends and on both sides of the fill's edge: a bar 200 wide is checked from 5 to 95
  // and from 105 to 194.
  for (int y = image.height() / 2 - 3; y <= image.height() / 2 + 3; ++y) {
    for (const auto& [from, to] : {std::pair{5, fillEnd - 5}, std::pair{fillEnd + 5, image.width() - 6}}) {
      // A set keeps one entry for each distinct colour, so a size of 1 means that the stretch is
      // uniform.
      std::set<QRgb> colours;
      for (int x = from; x <= to; ++x) colours.insert(image.pixel(x, y));
      EXPECT_EQ(colours.size(), 1u) << "row " << y << ", x " << from << " to " << to;
    }
  }
  VRX_ProgressDlg_Destroy(handle);
}

// The bar stands clear of the dialog's left, right and bottom edges, as
// the controls of a dialog do, instead of touching them.
TEST(ProgressDlg, TheBarIsInsetFromTheDialogsEdges) {
  for (int language : {1033, 2052}) {
    // Must be in force before Create, so that the dialog is built in the language under test.
    CUiLanguageScope scope(language);
    VRX_DLG_HANDLE handle = VRX_ProgressDlg_Create(nullptr);
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle);
    ASSERT_NE(dlg, nullptr);
    VRX_ProgressDlg_Show(handle, 1, 1);
    VRX_ProgressDlg_SetPos(handle, 50);
    const QImage image = dlg->grab().toImage();
    // The bottom left corner lies outside the bar and serves as the background colour.
    const QRgb background = image.pixel(0, image.height() - 1);
    const int row = dlg->findChild<QProgressBar*>("50312")->geometry().center().y();
    // Start values that no pixel can give: if the row holds only background, right stays at -1,
    // below left, and the ASSERT further down reports that no bar was drawn.
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, row) != background) left = std::min(left, x), right = x;
    int bottom = -1;
    // Scans upwards in the middle column and stops at the first pixel that is not background,
    // which is the bar's lower edge.
    for (int y = image.height() - 1; y >= 0 && bottom < 0; --y)
      if (image.pixel(image.width() / 2, y) != background) bottom = y;
    ASSERT_GE(right, left) << "no bar drawn";
    EXPECT_GE(left, 6) << language << ": left edge";
    EXPECT_GE(image.width() - 1 - right, 6) << language << ": right edge";
    EXPECT_GE(image.height() - 1 - bottom, 6) << language << ": bottom edge";
    VRX_ProgressDlg_Destroy(handle);
  }
}

TEST(ProgressDlg, ACancelByTheUserCallsTheListenerOnceWithItsValue) {
  QWidget parent;
  parent.show();
  VRX_DLG_HANDLE handle = VRX_ProgressDlg_Create(&parent);
  auto* dlg = DialvexFindDlg<CProgressDlg>(handle);
  CCancelRecorder listener;
  // The value needs all 64 bits, so a cut to 32 bits on the way to the listener would be noticed.
  VRX_ProgressDlg_SetListener(handle, &listener, 0xFEEDFACE12345678ull);

  VRX_ProgressDlg_Show(handle, 0, 0);
  dlg->close();
  EXPECT_TRUE(listener.calls.empty()) << "not cancellable";
  // Hide takes a different path from a cancel: it closes the dialog without telling the listener.
  VRX_ProgressDlg_Hide(handle);
  EXPECT_TRUE(listener.calls.empty()) << "Hide is not a cancel";

  VRX_ProgressDlg_Show(handle, 0, 1);
  dlg->close();
  EXPECT_EQ(listener.calls, std::vector<unsigned long long>{0xFEEDFACE12345678ull});
  EXPECT_TRUE(parent.isEnabled());
  EXPECT_FALSE(dlg->isVisible());

  // The count stays at 1 from the cancel before, so the cancel that follows has added nothing.
  VRX_ProgressDlg_SetListener(handle, nullptr, 1);
  VRX_ProgressDlg_Show(handle, 0, 1);
  dlg->close();
  EXPECT_EQ(listener.calls.size(), 1u) << "a null listener switches the call-back off";
  VRX_ProgressDlg_Destroy(handle);
}

TEST(WaitDlgHandles, DeadHandlesLogWhereTheyShould) {
  VRX_DLG_HANDLE waiting = VRX_WaitingDlg_Create(nullptr);
  VRX_DLG_HANDLE progress = VRX_ProgressDlg_Create(nullptr);
  VRX_WaitingDlg_Destroy(waiting);
  VRX_ProgressDlg_Destroy(progress);

  CDbgLogCapture log;
  const std::string waitingLine = "Invalid Waiting Dlg Handle\r\n";
  const std::string progressLine = "Invalid Progress Dlg Handle\r\n";
  // Two kinds of useless handle: one whose dialog has been destroyed, and null.
  struct Dead {
    VRX_DLG_HANDLE waiting, progress;
  } deads[] = {{waiting, progress}, {nullptr, nullptr}};
  for (const Dead& dead : deads) {
    // Lambdas without captures convert to plain function pointers, so exports with different
    // parameters fit in one table. progressKind selects both the handle passed and the message
    // expected.
    struct Case {
      void (*call)(VRX_DLG_HANDLE);
      bool progressKind;
    } cases[] = {
        {[](VRX_DLG_HANDLE h) { VRX_WaitingDlg_Show(h, 0, 1, L"x"); }, false},
        {[](VRX_DLG_HANDLE h) { VRX_WaitingDlg_Hide(h); }, false},
        {[](VRX_DLG_HANDLE h) { VRX_ProgressDlg_SetText(h, L"x"); }, true},
        {[](VRX_DLG_HANDLE h) { VRX_ProgressDlg_SetPos(h, 5); }, true},
        {[](VRX_DLG_HANDLE h) { VRX_ProgressDlg_SetRange(h, 0, 5); }, true},
        {[](VRX_DLG_HANDLE h) { VRX_ProgressDlg_Show(h, 0, 1); }, true},
        {[](VRX_DLG_HANDLE h) { VRX_ProgressDlg_Hide(h); }, true},
        {[](VRX_DLG_HANDLE h) { VRX_ProgressDlg_SetListener(h, nullptr, 0); }, true},
    };
    for (const Case& c : cases) {
      log.Clear();
      c.call(c.progressKind ? dead.progress : dead.waiting);
      // Comparing the whole list also proves that each call logs exactly one line.
      EXPECT_EQ(log.Lines(), std::vector<std::string>{c.progressKind ? progressLine : waitingLine});
    }
  }
  // A handle of the other dialog is no better.
  log.Clear();
  // Created after the Clear, so the comparison below also shows that Create adds no line.
  VRX_DLG_HANDLE live = VRX_WaitingDlg_Create(nullptr);
  VRX_ProgressDlg_SetPos(live, 1);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{progressLine});

  log.Clear();
  // Covers a live handle, one destroyed earlier, null, and a dialog destroyed right after it was
  // made; none of them may log.
  VRX_WaitingDlg_Destroy(live);
  VRX_WaitingDlg_Destroy(waiting);
  VRX_ProgressDlg_Destroy(nullptr);
  VRX_ProgressDlg_Destroy(VRX_ProgressDlg_Create(nullptr));
  EXPECT_TRUE(log.Lines().empty()) << "Create and Destroy log nothing";
}

}  // namespace
