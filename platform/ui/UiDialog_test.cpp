/*
 * Drives CUiDialog and the window services around it: the handle table, the key hooks, posted and
 * delayed messages, timers, and panes laid on a frame. Small dialog classes record what reaches
 * their virtual handlers, and the tests compare those records with what was clicked, posted or
 * typed. Keys arrive in two ways, as a hand-made MSG passed straight to UiPreTranslateMessage, or
 * as a key click on a window that runs through Qt's delivery and, where installed, the host
 * filter. Queued work needs the event loop, so tests pump events until a condition holds before
 * they look. Live-object, handle and pending-message counts show that nothing stays behind.
 */
#include "ui/UiDialog.h"
#include "ui/UiHandles.h"
#include "ui/UiTestSupport.h"

#include "commora/DelayPostMsg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Two edits in a row give Tab a place to go, and the IDOK and IDCANCEL buttons give Enter and Esc
// their counterparts.
const tagUI_DLG_ITEM kItems[] = {
    {100, UI_EDIT, nullptr, nullptr, 7, 7, 80, 12},
    {101, UI_EDIT, nullptr, nullptr, 7, 24, 80, 12},
    {IDOK, UI_DEFPUSHBUTTON, "OK", nullptr, 7, 40, 40, 14},
    {IDCANCEL, UI_PUSHBUTTON, "Cancel", nullptr, 50, 40, 40, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{50300, "Test", nullptr, 100, 60, nullptr, 0, 0, kItems, 4};

// A library dialog for the tests: records what reaches it and counts live
// objects, so a test sees what was freed.
class CTestDlg : public CUiDialog {
public:
  // The constructor only counts the object; the controls do not exist until Create() or DoModal()
  // is called, so GetDlgItem is of use only after that.
  explicit CTestDlg(QWidget* parent = nullptr) : CUiDialog(&kTemplate, parent) { ++s_live; }
  ~CTestDlg() override { --s_live; }
  // Shared by all tests of this class. The checks for 0 and 1 hold only while each test frees
  // every dialog it makes.
  static int s_live;

  struct Message {
    UINT msg;
    uint64_t wParam;
    int64_t lParam;
  };
  std::vector<Message> messages;
  std::vector<UINT> timers;
  std::vector<int> commands;
  int initCount = 0;

protected:
  bool OnInitDialog() override {
    ++initCount;
    return true;
  }
  // The id is recorded before the base class runs, because the base handling of OK and Cancel ends
  // the dialog.
  void OnCommand(int id) override {
    commands.push_back(id);
    CUiDialog::OnCommand(id);
  }
  // The result is wParam + 1, so that a caller of SendMessage can tell that the handler's own
  // value came back: 41 gives 42.
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override {
    messages.push_back({msg, wParam, lParam});
    return static_cast<long long>(wParam) + 1;
  }
  void OnTimer(UINT id) override { timers.push_back(id); }
};
int CTestDlg::s_live = 0;

TEST(UiDialog, CreateMakesTheControlsOnceAndStaysHidden) {
  CTestDlg dlg;
  ASSERT_EQ(dlg.Create(), 1);
  // A second Create() reports success again but neither makes the controls twice nor calls
  // OnInitDialog once more.
  EXPECT_EQ(dlg.Create(), 1);
  EXPECT_EQ(dlg.initCount, 1);
  EXPECT_FALSE(dlg.isVisible());
  ASSERT_NE(dlg.GetDlgItem(100), nullptr);
  dlg.SetDlgItemText(100, "abc");
  EXPECT_EQ(dlg.GetDlgItemText(100), "abc");
  EXPECT_EQ(dlg.GetDlgItemText(IDOK), "OK");
  EXPECT_EQ(dlg.GetDlgItem(999), nullptr);
  // An unknown id gives an empty text rather than a failure, matching the null from GetDlgItem
  // above.
  EXPECT_EQ(dlg.GetDlgItemText(999), "");
}

TEST(UiDialog, ButtonsReachOnCommandAndEndAModelessDialogByHiding) {
  CTestDlg dlg;
  dlg.Create();
  dlg.ShowWindow(SW_SHOW);
  ASSERT_TRUE(dlg.isVisible());
  // click() runs the handlers before it returns, so the results can be checked without pumping
  // events.
  static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
  EXPECT_EQ(dlg.commands, std::vector<int>{IDCANCEL});
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_EQ(CTestDlg::s_live, 1) << "ending only hides";
}

TEST(UiDialog, DoModalReturnsTheEndCode) {
  CTestDlg dlg;
  // Queued before the modal loop exists and delivered once DoModal runs it; DoModal blocks, so the
  // end has to come from inside its loop.
  QTimer::singleShot(0, &dlg, [&] { dlg.EndDialog(42); });
  EXPECT_EQ(dlg.DoModal(), 42);
  EXPECT_FALSE(dlg.IsModalLoop());
}

// The window goes while the focus is in an editable list whose text names
// an entry over no selection: losing the focus, the list picks that entry,
// and nobody may hear of it, the derived dialog's handlers being gone.
TEST(UiDialog, AControlLosingTheFocusAsTheDialogGoesTellsNobody) {
  int told = 0;
  auto* dlg = new CTestDlg;
  dlg->Create();
  auto* list = new QComboBox(dlg);
  list->setEditable(true);
  list->addItems({"8", "16"});
  // No entry is selected, yet the edit text set next names the entry "16". This mismatch is what
  // makes the list pick an entry when it loses the focus.
  list->setCurrentIndex(-1);
  list->setEditText("16");
  QObject::connect(list, &QComboBox::activated, dlg, [&told] { ++told; });
  dlg->show();
  QApplication::setActiveWindow(dlg);
  list->setFocus();
  ASSERT_TRUE(UiProcessUntil([&] { return list->hasFocus(); }));
  // Deleted while the list still holds the focus, so the focus is lost during destruction. The
  // counter lives outside the dialog and can still be read afterwards.
  delete dlg;
  EXPECT_EQ(told, 0);
}

TEST(UiHandles, DeadAndDestroyedHandlesAreHarmless) {
  EXPECT_EQ(UiHandleWindow(nullptr), nullptr);
  EXPECT_EQ(UiShowHandle(nullptr, SW_SHOW), 0);
  UiHandleDestroy(nullptr);
  EXPECT_EQ(UiHandleWindow(reinterpret_cast<UI_HANDLE>(uintptr_t{12345})), nullptr) << "never handed out";
  // Counts are compared with this starting value instead of 0, so handles left in the table by
  // other tests do no harm.
  int before = UiHandleCount();

  // Destroyed through the table: window and object go, the handle is dead.
  auto* dlg = new CTestDlg;
  dlg->Create();
  UI_HANDLE handle = UiHandleAdd(dlg);
  EXPECT_EQ(UiHandleFind<CTestDlg>(handle), dlg);
  EXPECT_EQ(UiShowHandle(handle, SW_SHOW), 1);
  EXPECT_TRUE(dlg->isVisible());
  // The lookup checks the object's type as well: the handle is alive, but its window is not a
  // QLineEdit, so the result is null.
  EXPECT_EQ(UiHandleFind<QLineEdit>(handle), nullptr) << "a handle of another kind";
  UiHandleDestroy(handle);
  // The object is gone as soon as UiHandleDestroy returns; no event loop is needed to finish the
  // deletion.
  EXPECT_EQ(CTestDlg::s_live, 0);
  EXPECT_EQ(UiHandleWindow(handle), nullptr);
  EXPECT_EQ(UiShowHandle(handle, SW_SHOW), 0);
  UiHandleDestroy(handle);  // again: nothing

  // A new dialog never takes the old handle's place.
  auto* next = new CTestDlg;
  UI_HANDLE nextHandle = UiHandleAdd(next);
  // A handle value is not given out again right after its window died, so an old copy cannot
  // suddenly mean the new dialog.
  EXPECT_NE(nextHandle, handle);
  EXPECT_EQ(UiHandleWindow(handle), nullptr);
  UiHandleDestroy(nextHandle);
  EXPECT_EQ(UiHandleCount(), before);
}

TEST(UiHandles, AHandleWhoseParentWentIsDeadAndDestroyStillForgetsIt) {
  int before = UiHandleCount();
  auto* parent = new QWidget;
  auto* dlg = new CTestDlg(parent);
  dlg->Create();
  UI_HANDLE handle = UiHandleAdd(dlg);
  delete parent;  // takes the dialog with it
  EXPECT_EQ(CTestDlg::s_live, 0);
  EXPECT_EQ(UiHandleWindow(handle), nullptr);
  EXPECT_EQ(UiShowHandle(handle, SW_SHOW), 0);
  // The dead window's entry still counts. Only UiHandleDestroy takes it out of the table, so an
  // owner has to call it even when the parent has already deleted the window.
  EXPECT_EQ(UiHandleCount(), before + 1);
  UiHandleDestroy(handle);
  EXPECT_EQ(UiHandleCount(), before);
}

TEST(UiHandles, DisablingAWindowLeavesTheDialogsItOwnsAsTheyWere) {
  QWidget owner;
  auto* control = new QLineEdit(&owner);
  auto* shown = new CTestDlg(&owner);
  auto* disabled = new CTestDlg(&owner);
  shown->Create();
  disabled->Create();
  owner.show();
  shown->show();
  // Disabled on its own before the owner is, so that re-enabling the owner can be shown not to
  // switch it on by accident.
  disabled->setEnabled(false);

  // Disabling reaches the controls inside the window but stops at dialogs that are windows
  // themselves, even though they are children of the owner.
  UiEnableWindow(&owner, FALSE);
  EXPECT_FALSE(owner.isEnabled());
  EXPECT_FALSE(control->isEnabled()) << "its controls go with it";
  EXPECT_TRUE(shown->isEnabled()) << "an owned dialog stays usable";
  EXPECT_TRUE(shown->GetDlgItem(100)->isEnabled());
  EXPECT_FALSE(disabled->isEnabled());

  UiEnableWindow(&owner, TRUE);
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_TRUE(control->isEnabled());
  EXPECT_TRUE(shown->isEnabled());
  EXPECT_FALSE(disabled->isEnabled()) << "disabled on its own, it stays so";
  UiEnableWindow(nullptr, TRUE);
}

// The keys that a modeless dialog handles through the chain, and what
// each leaves behind.
TEST(UiPreTranslate, AVisibleDialogTakesTabEnterAndEscAndHostWidgetsNothing) {
  QWidget host;
  auto* hostEdit = new QLineEdit(&host);
  host.show();
  // Declared after its parent, so it is destroyed first. In the other order the host would delete
  // an object that lives on the stack.
  CTestDlg dlg(&host);
  dlg.Create();
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  QWidget* first = dlg.GetDlgItem(100);
  first->setFocus();

  // The same keys are offered twice: from the host's edit no dialog takes any, from the dialog's
  // edit it takes Tab, Enter and Esc but leaves an ordinary letter to the widget.
  const struct {
    Qt::Key key;
    BOOL hostResult;
    BOOL dialogResult;
  } cases[] = {{Qt::Key_Tab, 0, 1}, {Qt::Key_Return, 0, 1}, {Qt::Key_Escape, 0, 1}, {Qt::Key_A, 0, 0}};
  for (const auto& c : cases) {
    // Enter and Esc hide the dialog, and a hidden one takes no keys, so it is shown again for each
    // case.
    dlg.show();
    QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
    MSG atHost{hostEdit, &key};
    EXPECT_EQ(UiPreTranslateMessage(&atHost), c.hostResult) << c.key;
    MSG atDialog{first, &key};
    EXPECT_EQ(UiPreTranslateMessage(&atDialog), c.dialogResult) << c.key;
  }
  // Enter pressed the default button, Esc ended the dialog: both hid it.
  EXPECT_EQ(dlg.commands, std::vector<int>{IDOK});
  // The Esc case came last and set this result. It left no entry in commands, which holds only the
  // OK from Enter.
  EXPECT_EQ(dlg.result(), IDCANCEL);

  // A hidden dialog takes nothing.
  dlg.hide();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  MSG hidden{first, &esc};
  EXPECT_EQ(UiPreTranslateMessage(&hidden), 0);
  MSG none{nullptr, &esc};
  EXPECT_EQ(UiPreTranslateMessage(&none), 0);
  EXPECT_EQ(UiPreTranslateMessage(nullptr), 0);
}

TEST(UiPreTranslate, TabMovesTheFocusThroughTheChain) {
  CTestDlg dlg;
  dlg.Create();
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.GetDlgItem(100)->setFocus();
  // The focus may arrive only after some events have been handled, so the test waits for it
  // instead of assuming it.
  ASSERT_TRUE(UiProcessUntil([&] { return dlg.GetDlgItem(100)->hasFocus(); }));
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  MSG msg{dlg.GetDlgItem(100), &tab};
  EXPECT_EQ(UiPreTranslateMessage(&msg), 1);
  EXPECT_TRUE(dlg.GetDlgItem(101)->hasFocus());
}

// Shared by the tests that use ConsumeEscape, which set it to 0 just before sending keys.
int g_offered = 0;
QWidget* g_offeredTarget = nullptr;
// Counts key presses alone, so the releases that a key click also sends do not double the number.
// The type test comes first because the cast to QKeyEvent is valid only for key events. Escape is
// the one key it claims.
int ConsumeEscape(MSG* msg) {
  if (msg->event->type() != QEvent::KeyPress) return 0;
  ++g_offered;
  g_offeredTarget = msg->hwnd;
  return static_cast<QKeyEvent*>(msg->event)->key() == Qt::Key_Escape;
}

TEST(UiPreTranslate, TheHostFilterOffersEachKeyOnceWithItsFocusWidget) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  ASSERT_TRUE(UiProcessUntil([&] { return edit->hasFocus(); }));
  CUiPreTranslateFilter filter({&ConsumeEscape});
  qApp->installEventFilter(&filter);
  g_offered = 0;
  // Sent to the window's handle as the window system does. Qt then passes the key on to the focus
  // widget, so the application filter can see one press several times; it must still offer it just
  // once.
  QTest::keyClick(window.windowHandle(), Qt::Key_X);
  EXPECT_EQ(g_offered, 1);
  EXPECT_EQ(g_offeredTarget, edit);
  EXPECT_EQ(edit->text(), "x") << "not consumed: the widget got it";
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(g_offered, 2);
  // qApp outlives the test, so the filter is taken off again before the next test sends keys.
  qApp->removeEventFilter(&filter);
}

// Enter and Esc aimed at an open pop-up act in the pop-up; the dialog sees
// them once the pop-up is closed. Keys come as the window system sends
// them while a pop-up is open, to the pop-up's window, through the host
// filter.
TEST(UiPreTranslate, AnOpenPopUpKeepsEnterAndEscape) {
  CTestDlg dlg;
  dlg.Create();
  auto* combo = new QComboBox(&dlg);
  combo->addItems({"a", "b", "c"});
  auto* menu = new QMenu(&dlg);
  menu->addAction("x");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  CUiPreTranslateFilter filter({&UiPreTranslateMessage});
  qApp->installEventFilter(&filter);
  // Sends the key to the native window that holds the pop-up, not to the dialog's.
  auto key = [](QWidget* popup, Qt::Key k) { QTest::keyClick(popup->window()->windowHandle(), k); };

  combo->setCurrentIndex(0);
  combo->showPopup();
  QWidget* list = combo->view();
  ASSERT_TRUE(list->isVisible());
  key(list, Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible()) << "Esc closed the list";
  EXPECT_TRUE(dlg.isVisible()) << "and only the list";
  combo->showPopup();
  // Down moves from entry 0 to entry 1, so the index of 1 checked below can only come from the
  // Enter that follows.
  key(list, Qt::Key_Down);
  key(list, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(combo->currentIndex(), 1) << "Enter picked the item";
  EXPECT_TRUE(dlg.isVisible());

  menu->popup(dlg.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  key(menu, Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(dlg.isVisible());
  // Still empty after two Esc and one Enter: none of them pressed one of the dialog's buttons.
  EXPECT_TRUE(dlg.commands.empty());

  // The walk itself stops at the pop-up.
  combo->showPopup();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  MSG atList{combo->view(), &esc};
  // Called directly, without the filter: the walk up from the list's view ends at the pop-up and
  // never asks the dialog behind it, so nobody takes the Esc.
  EXPECT_EQ(UiPreTranslateMessage(&atList), 0);
  combo->hidePopup();
  EXPECT_TRUE(dlg.isVisible());

  // Closed pop-ups: the dialog takes Enter again.
  QApplication::setActiveWindow(&dlg);
  combo->setFocus();
  ASSERT_TRUE(UiProcessUntil([&] { return combo->hasFocus(); }));
  QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(dlg.commands, std::vector<int>{IDOK});
  EXPECT_FALSE(dlg.isVisible());
  qApp->removeEventFilter(&filter);
}

// While a pop-up is open every key is its own, as Qt delivers it: the
// host filter offers it with the pop-up's focus widget as its target,
// whichever window it was sent to.
TEST(UiPreTranslate, AKeyWhileAPopUpIsOpenIsOfferedAsThePopUps) {
  QWidget window;
  auto* combo = new QComboBox(&window);
  combo->addItems({"a", "b"});
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CUiPreTranslateFilter filter({&ConsumeEscape});
  qApp->installEventFilter(&filter);
  combo->showPopup();
  ASSERT_TRUE(combo->view()->isVisible());
  g_offered = 0;
  // Aimed at the window behind the pop-up on purpose; the target offered to the hook must still be
  // the list's view.
  QTest::keyClick(window.windowHandle(), Qt::Key_Down);
  EXPECT_EQ(g_offered, 1);
  EXPECT_EQ(g_offeredTarget, combo->view());
  combo->hidePopup();
  qApp->removeEventFilter(&filter);
}

// A message without an event asks no hook.
TEST(UiPreTranslate, AMessageWithoutAnEventIsNobodys) {
  CTestDlg dlg;
  dlg.Create();
  dlg.show();
  // The target is a real control in a visible dialog, so only the null event can be the reason for
  // the 0.
  MSG noEvent{dlg.GetDlgItem(100), nullptr};
  EXPECT_EQ(UiPreTranslateMessage(&noEvent), 0);
  EXPECT_EQ(dlg.PreTranslateMessage(&noEvent), 0);
  EXPECT_TRUE(dlg.isVisible());
}

TEST(UiMessages, PostedMessagesArriveInOrderFromAnyThreadAndDrainById) {
  CTestDlg dlg;
  // Posted before the worker starts, and the worker is joined before 261 is posted. That fixes the
  // order as 1, 2, 3, 4 and then 261, although two threads post.
  dlg.PostMessage(WM_USER + 259, 1, -1);
  std::thread worker([&] {
    for (uint64_t i = 2; i <= 4; ++i) dlg.PostMessage(WM_USER + 259, i, 0);
    dlg.PostMessage(WM_USER + 260, 9, 0);
  });
  worker.join();
  dlg.PostMessage(WM_USER + 261, 0, 0);
  // The range includes both ends, so the same id twice removes just that id and leaves its
  // neighbours 259 and 261 queued.
  UiRemovePostedMessages(&dlg, WM_USER + 260, WM_USER + 260);
  ASSERT_TRUE(UiProcessUntil([&] { return dlg.messages.size() >= 5; }));
  // One more round after the fifth message, so that a sixth, such as the removed one, would turn
  // up before the exact count is checked.
  QCoreApplication::processEvents();
  ASSERT_EQ(dlg.messages.size(), 5u);
  for (uint64_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dlg.messages[i].msg, WM_USER + 259);
    EXPECT_EQ(dlg.messages[i].wParam, i + 1);
  }
  EXPECT_EQ(dlg.messages[0].lParam, -1);
  EXPECT_EQ(dlg.messages[4].msg, WM_USER + 261);
  EXPECT_EQ(dlg.SendMessage(WM_USER + 7, 41, 0), 42);
}

TEST(UiMessages, ADelayedMessageArrivesAfterItsDelayUnlessRemoved) {
  CTestDlg dlg;
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(UiDelayPostMessage(100, &dlg, WM_USER + 260, 5, 6), 1);
  // An hour is far beyond the test's life: this message can leave the pending list only by being
  // removed.
  ASSERT_EQ(UiDelayPostMessage(3600000, &dlg, WM_USER + 259, 0, 0), 1);
  EXPECT_EQ(gDelayPostMsgEngine.HasDelayPostMsg(&dlg, &dlg, WM_USER + 259, 0, 0), 1);
  // The same call that clears the posted queue also drops messages still waiting for their delay.
  UiRemovePostedMessages(&dlg, WM_USER + 259, WM_USER + 259);
  EXPECT_EQ(gDelayPostMsgEngine.HasDelayPostMsg(&dlg, &dlg, WM_USER + 259, 0, 0), 0);
  ASSERT_TRUE(UiProcessUntil([&] { return !dlg.messages.empty(); }));
  EXPECT_GE(clock.elapsed(), 100);
  EXPECT_EQ(dlg.messages[0].msg, WM_USER + 260);
  EXPECT_EQ(dlg.messages[0].wParam, 5u);
  EXPECT_EQ(dlg.messages[0].lParam, 6);
}

TEST(UiMessages, ADialogTakesItsDelayedMessagesWithIt) {
  int before = gDelayPostMsgEngine.GetPendingCount();
  {
    CTestDlg dlg;
    UiDelayPostMessage(3600000, &dlg, WM_USER + 260);
    EXPECT_EQ(gDelayPostMsgEngine.GetPendingCount(), before + 1);
  }
  // The inner block has destroyed the dialog, and its pending message went with it; otherwise the
  // engine would later post to a freed object.
  EXPECT_EQ(gDelayPostMsgEngine.GetPendingCount(), before);
}

TEST(UiMessages, TheEnginesDefaultPosterReachesQtObjects) {
  UiInstallDefaultPoster();
  CTestDlg dlg;
  // Goes to the engine directly instead of through UiDelayPostMessage, so the delivery relies on
  // the poster installed above.
  gDelayPostMsgEngine.DelayPostMsg(0, &dlg, &dlg, WM_USER + 300, 3, 4, nullptr, 0);
  ASSERT_TRUE(UiProcessUntil([&] { return !dlg.messages.empty(); }));
  EXPECT_EQ(dlg.messages[0].msg, WM_USER + 300);
}

TEST(UiTimers, TimersFireByIdUntilKilled) {
  CTestDlg dlg;
  dlg.SetTimer(2, 10);
  dlg.SetTimer(7, 10);
  dlg.SetTimer(7, 10);  // restarts, still one timer
  ASSERT_TRUE(UiProcessUntil([&] {
    return std::count(dlg.timers.begin(), dlg.timers.end(), 2u) >= 2 &&
           std::count(dlg.timers.begin(), dlg.timers.end(), 7u) >= 2;
  }));
  // Both ids must tick at least twice, so timers repeat and run side by side without disturbing
  // each other.
  for (UINT id : dlg.timers) EXPECT_TRUE(id == 2 || id == 7) << id;
  EXPECT_EQ(dlg.KillTimer(2), 1);
  EXPECT_EQ(dlg.KillTimer(2), 0);
  // Ticks recorded before the kill are dropped; the next three must then all come from timer 7,
  // which killing timer 2 leaves running.
  dlg.timers.clear();
  ASSERT_TRUE(UiProcessUntil([&] { return dlg.timers.size() >= 3; }));
  for (UINT id : dlg.timers) EXPECT_EQ(id, 7u);
}

// Handles the first of a burst of one message and takes the rest of the
// burst out of its queue.
class CCoalescingDlg : public CTestDlg {
public:
  // One list for each handled burst, holding the wParams taken from the queue but not the one that
  // started the handling. An empty list means nothing else was waiting.
  std::vector<std::vector<uint64_t>> taken;

protected:
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override {
    if (msg == WM_USER + 257) {
      std::vector<uint64_t> more;
      for (const tagUI_QUEUED_MESSAGE& queued : UiTakePostedMessages(this, msg)) more.push_back(queued.wParam);
      taken.push_back(more);
    }
    // Only the message that was delivered reaches the base class's record; the ones taken out of
    // the queue never come through OnMessage.
    return CTestDlg::OnMessage(msg, wParam, lParam);
  }
};

TEST(UiMessages, AHandlerTakesTheQueuedMessagesOfItsIdInOrder) {
  CCoalescingDlg dlg;
  CTestDlg other;
  // The first, 5, is delivered as usual and its handler takes the rest as 0, 1, 0, 2. Equal values
  // are kept, so this is a drain in order and not a merge of duplicates.
  for (uint64_t w : {5, 0, 1, 0, 2}) dlg.PostMessage(WM_USER + 257, w, 0);
  dlg.PostMessage(WM_USER + 258, 9, 0);
  other.PostMessage(WM_USER + 257, 3, 0);
  ASSERT_TRUE(UiProcessUntil([&] { return dlg.messages.size() >= 2 && !other.messages.empty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(dlg.messages.size(), 2u) << "one handling of the burst, and the other id";
  EXPECT_EQ(dlg.messages[0].wParam, 5u);
  EXPECT_EQ(dlg.messages[1].msg, WM_USER + 258);
  ASSERT_EQ(dlg.taken.size(), 1u);
  EXPECT_EQ(dlg.taken[0], (std::vector<uint64_t>{0, 1, 0, 2}));
  ASSERT_EQ(other.messages.size(), 1u) << "another window's queue is left alone";
  EXPECT_EQ(other.messages[0].wParam, 3u);

  // Nothing queued: nothing taken; a message posted later is handled on its own.
  dlg.SendMessage(WM_USER + 257, 1, 0);
  // Sent rather than posted, so the handler runs at once with an empty queue and adds an empty
  // list.
  EXPECT_TRUE(dlg.taken.back().empty());
  EXPECT_TRUE(UiTakePostedMessages(nullptr, WM_USER + 257).empty());
}

// A pane placed on a frame of its window.
const tagUI_DLG_ITEM kPaneItems[] = {
    {200, UI_EDIT, nullptr, nullptr, 4, 4, 60, 12},
};
// 70 by 20 units is well below the frame's 150 by 80, so a pane that kept its template size would
// fail the size checks.
const tagUI_DLG_TEMPLATE kPaneTemplate{50400, "Pane", nullptr, 70, 20, nullptr, 0, 0, kPaneItems, 1};
const tagUI_DLG_ITEM kHostItems[] = {
    {300, UI_GROUPBOX, "Frame", nullptr, 10, 10, 150, 80},
    {301, UI_EDIT, nullptr, nullptr, 10, 100, 80, 12},
};
const tagUI_DLG_TEMPLATE kHostTemplate{50401, "Host", nullptr, 200, 130, nullptr, 0, 0, kHostItems, 2};

// Cancels are counted without calling the base class, so a key that wrongly ended the pane would
// show in the counter. The pane has to be given a parent, as it lives inside another window.
class CPaneDlg : public CUiDialog {
public:
  explicit CPaneDlg(QWidget* parent) : CUiDialog(&kPaneTemplate, parent) {}
  int initCount = 0;
  int cancels = 0;

protected:
  bool OnInitDialog() override {
    ++initCount;
    return true;
  }
  void OnCancel() override { ++cancels; }
};

// OnCancel only counts here too, so the window stays open and can receive Esc more than once in
// the same test.
class CHostWindow : public CUiDialog {
public:
  CHostWindow() : CUiDialog(&kHostTemplate) {}
  int cancels = 0;

protected:
  void OnCancel() override { ++cancels; }
};

TEST(UiDialog, APaneLiesOnItsFrameAndLeavesTheKeysToItsWindow) {
  CHostWindow window;
  window.Create();
  auto* pane = new CPaneDlg(&window);
  // Creates the pane as well as placing it: OnInitDialog has run when this returns, with no
  // separate call to Create().
  ASSERT_EQ(UiCreatePaneOnFrame(pane, &window, 300), 1);
  EXPECT_EQ(pane->initCount, 1);
  EXPECT_FALSE(pane->isWindow());
  EXPECT_EQ(pane->parentWidget(), &window);
  const QRect frame = window.GetDlgItem(300)->geometry();
  // The strip as high as one line of the frame's font, where the group box draws its title; the
  // pane has to lie wholly below it.
  const QRect titleRow(frame.x(), frame.y(), frame.width(), QFontMetrics(window.GetDlgItem(300)->font()).height());
  EXPECT_TRUE(frame.contains(pane->geometry())) << "the frame's size, not the template's";
  EXPECT_FALSE(pane->geometry().intersects(titleRow)) << "the frame's title stays free";
  // Allows at most 8 pixels lost across the width, and below the title row 10 in height, so the
  // pane really fills the frame.
  EXPECT_GE(pane->width(), frame.width() - 8);
  EXPECT_GE(pane->height(), frame.height() - titleRow.height() - 10);
  EXPECT_EQ(window.findChild<QLineEdit*>("200"), pane->GetDlgItem(200));

  window.show();
  QApplication::setActiveWindow(&window);
  QWidget* paneEdit = pane->GetDlgItem(200);
  paneEdit->setFocus();
  ASSERT_TRUE(UiProcessUntil([&] { return paneEdit->hasFocus(); }));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  MSG msg{paneEdit, &esc};
  EXPECT_EQ(UiPreTranslateMessage(&msg), 1);
  EXPECT_EQ(window.cancels, 1) << "Esc in the pane reached the window";
  EXPECT_EQ(pane->cancels, 0);
  // No host filter is installed here, so this Esc takes Qt's own route: the edit ignores it, the
  // pane passes it on, and the window handles it.
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(window.cancels, 2) << "a key the pane's edit ignores goes up to the window";
  EXPECT_EQ(pane->cancels, 0);
  EXPECT_TRUE(pane->isVisible());
  // Tab walks from the pane's controls on to the window's.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  MSG tabMsg{paneEdit, &tab};
  EXPECT_EQ(UiPreTranslateMessage(&tabMsg), 1);
  // The Tab order runs across the pane's border: after its only edit comes the edit of the host
  // window.
  EXPECT_TRUE(window.GetDlgItem(301)->hasFocus());

  // Declared after the window and so destroyed before it, which keeps the window from deleting a
  // child on the stack.
  CPaneDlg homeless(&window);
  EXPECT_EQ(UiCreatePaneOnFrame(&homeless, &window, 999), 0);
  // With no frame 999 the call gives up before the dialog is initialised, so a failed pane has had
  // no OnInitDialog.
  EXPECT_EQ(homeless.initCount, 0);
}

}  // namespace
