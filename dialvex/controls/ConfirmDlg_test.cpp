/*
 * Tests both message boxes through the exported functions and through the classes themselves.
 * Modal dialogs block their caller, so their checks are queued on a zero timer and run inside the
 * dialog's own event loop. Layout is compared with separately measured colour statics or with the
 * pixels actually drawn, not with fixed numbers, so the results do not hang on one font.
 * Count-downs are mostly driven by calling Tick by hand, and a beep hook records each notice's
 * sound instead of playing it.
 */
#include "dialvex/controls/ConfirmDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/DialvexHandles.h"
#include "ui/UiMessageIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Runs check on the modal dialog the export shows, then the export.
long long WithModal(const std::function<void(CUiDialog*)>& check, const std::function<long long()>& run) {
  // Queued before run() because run() does not return until the dialog ends. The timer fires once
  // the modal loop is processing events, when the dialog is the active modal widget. The check has
  // to end the dialog, or make sure something else will.
  QTimer::singleShot(0, [check] {
    auto* dialog = dynamic_cast<CUiDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    check(dialog);
  });
  return run();
}

// Fixes all but the text, buttons, style and check: a line gap of 0, centred text, a green
// background, red text and, through the null rectangle, the whole control as text area.
long long Confirm(const wchar_t* text, UINT buttons, int style = Gdiplus::FontStyleRegular,
                  const std::function<void(CUiDialog*)>& check = [](CUiDialog*) {}) {
  return WithModal(check, [&] {
    return VRX_ConfirmDlg_DoModal(nullptr, L"Question", text, buttons, L"黑体", 10, 0,
                                  static_cast<Gdiplus::FontStyle>(style), Gdiplus::StringAlignmentCenter,
                                  Gdiplus::StringAlignmentCenter, 0x00FF00, nullptr, 0x0000FF);
  });
}

// isVisible is also false for a child of a hidden dialog, so this tells something only while the
// dialog is showing.
bool Shown(CUiDialog* dialog, int id) { return dialog->GetDlgItem(id)->isVisible(); }

// With a mask of 0 the Return key reaches no offered OK and must leave the dialog open. Escape and
// a close event then each end it with IDCANCEL, although the No button is hidden.
TEST(ConfirmDlg, WithoutButtonsOnlyEscOrTheCloseBoxEndIt) {
  long long result = Confirm(L"Proceed?", 0, 0, [](CUiDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Question");
    EXPECT_FALSE(Shown(dialog, IDOK) || Shown(dialog, IDCANCEL) || Shown(dialog, IDABORT));
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "no OK to press";
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Confirm(L"Proceed?", 0, 0, [](CUiDialog* dialog) {
              // Sent straight to the dialog, this stands for a click on the close box.
              QCloseEvent close;
              QApplication::sendEvent(dialog, &close);
            }),
            IDCANCEL);
}

// The masks cover all three buttons together (7), OK alone (1) and Abort alone (4). Each case
// checks which buttons show before it presses one.
TEST(ConfirmDlg, EachOfferedButtonEndsItWithItsId) {
  struct Case {
    UINT buttons;
    int press;
    long long result;
  } cases[] = {{7, IDABORT, 3}, {7, IDCANCEL, 2}, {7, IDOK, 1}, {1, IDOK, 1}, {4, IDABORT, 3}};
  for (const Case& c : cases) {
    long long result = Confirm(L"Proceed?", c.buttons, 0, [&c](CUiDialog* dialog) {
      // The inverse of the dialog's own mapping: id 3 is tested with bit 2, so a mask of 4 shows
      // Abort only.
      for (int id : {IDOK, IDCANCEL, IDABORT})
        EXPECT_EQ(Shown(dialog, id), (c.buttons & (1u << (id - 1))) != 0) << c.buttons << " " << id;
      static_cast<QPushButton*>(dialog->GetDlgItem(c.press))->click();
    });
    EXPECT_EQ(result, c.result) << c.buttons << " " << c.press;
  }
}

// Works out the expected change in height from a separate control and then looks for that same
// change in the dialog, the text control and the button rows. The mask of 5 hides No, so only OK
// and Abort are checked.
TEST(ConfirmDlg, TheDialogTakesTheTextsHeightAndTheButtonsMoveWithIt) {
  tagCONFIRM_TEXT_STYLE style;
  style.face = QString::fromUtf8("黑体");
  style.points = 10;
  style.backColour = 0x00FF00;
  style.lineGap = -1;  // one block: its own height, whatever the control's
  const QSize base = UiDialogBaseUnits(
      UiTemplateFont(tagUI_DLG_TEMPLATE{0, nullptr, nullptr, 0, 0, "黑体", 9, 0, nullptr, 0}));
  // Template heights count in eighths of the font's base height and widths in quarters of its base
  // width. With a base height of 16, the 60 units become 120 pixels.
  const int controlHeight = MulDiv(60, base.height(), 8);
  for (const wchar_t* text : {L"One line", L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"}) {
    CConfirmDlg dlg(nullptr, "Question", QString::fromWCharArray(text), 5, style);
    // Builds and lays out the dialog without showing it, which is enough to read its geometry.
    dlg.Create();
    auto* control = static_cast<CColorStatic*>(dlg.GetDlgItem(50351));
    // Measured as the template's control measures it.
    CColorStatic probe;
    probe.setFont(control->font());
    // The probe has the size the control had before the dialog adjusted it, since the measuring
    // may wrap at the control's width.
    probe.resize(MulDiv(188, base.width(), 4), controlHeight);
    probe.SetLineGap(-1);
    RECT measured{};
    probe.CalcTextSize(text, &measured);
    // Negative when the text is lower than the template's control, positive when it is higher.
    const int dy = measured.bottom - controlHeight;

    EXPECT_EQ(dlg.height(), MulDiv(78, base.height(), 8) + dy);
    EXPECT_EQ(control->height(), controlHeight + dy);
    EXPECT_EQ(control->y(), MulDiv(1, base.height(), 8));
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->y(), MulDiv(62, base.height(), 8) + dy);
    EXPECT_EQ(dlg.GetDlgItem(IDABORT)->y(), MulDiv(62, base.height(), 8) + dy);
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->x(), MulDiv(161, base.width(), 4)) << "buttons keep their columns";
    EXPECT_EQ(control->GetWindowText(), QString::fromWCharArray(text));
    // Tells the two texts apart by their second character: 'n' in "One line", a line break in the
    // numbered list.
    if (text[1] == L'n') EXPECT_LT(dy, 0) << "a one-line text shrinks it";
    else EXPECT_GT(dy, 0) << "a long one makes it grow";
  }
}

// The rows of control's image that differ from its background.
QRect Ink(QWidget* control) {
  // Takes the top left pixel as background, so the text must not reach that corner. The result is
  // the smallest rectangle around all differing pixels, and it is empty if nothing was drawn.
  const QImage image = control->grab().toImage();
  const QRgb back = image.pixel(0, 0);
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != back) ink |= QRect(x, y, 1, 1);
  return ink;
}

// A long line wraps where it is drawn; the dialog is as tall as the
// wrapped text, so every drawn line shows whole.
TEST(ConfirmDlg, ALongLineShowsWhollyAsItWraps) {
  // Four copies of the sentence are long enough to wrap. The gaps try both ways of drawing: -1 as
  // one block, 5 with a set distance between lines.
  const QString text = QString("Write the new register values to the radar board now? ").repeated(4);
  for (int gap : {-1, 5}) {
    SCOPED_TRACE(gap);
    tagCONFIRM_TEXT_STYLE style;
    style.face = QString::fromUtf8("黑体");
    style.points = 10;
    style.lineGap = gap;
    // Both controls start their text at the top, so a height that is too small would cut the last
    // line, where the checks look.
    style.lineAlign = Gdiplus::StringAlignmentNear;
    CConfirmDlg dlg(nullptr, "Question", text, 1, style);
    dlg.Create();
    auto* control = static_cast<CColorStatic*>(dlg.GetDlgItem(50351));
    // The same text in a control with room to spare.
    CColorStatic roomy;
    roomy.setFont(control->font());
    // Same width, so the lines break in the same places; the 2000 pixels of height leave nothing
    // cut off.
    roomy.resize(control->width(), 2000);
    roomy.GetStringFormat()->SetLineAlignment(Gdiplus::StringAlignmentNear);
    roomy.SetLineGap(gap);
    roomy.SetBackColor(0xFFFFFF);
    roomy.SetWindowText(text);
    const QRect whole = Ink(&roomy);
    // Without wrapping, the comparison below would prove nothing about wrapped lines.
    ASSERT_GT(whole.height(), 2 * QFontMetrics(control->font()).height()) << "it wraps";
    const QRect shown = Ink(control);
    EXPECT_EQ(shown.height(), whole.height()) << "every line shows";
    // At least one blank row must remain under the text: in a control 100 high, with rows 0 to 99,
    // the last inked row may be 98.
    EXPECT_LT(shown.bottom(), control->height() - 1) << "the last line is not cut";
    EXPECT_GT(dlg.GetDlgItem(IDOK)->y(), control->geometry().bottom()) << "the button below the text";
    EXPECT_LE(dlg.GetDlgItem(IDOK)->geometry().bottom(), dlg.height());
  }
}

// A text taller than the screen: the dialog stops at the screen's
// available height with its buttons on it, and the text scrolls.
TEST(ConfirmDlg, ATextTallerThanTheScreenScrollsAndTheButtonsStayOnIt) {
  QStringList lines;
  for (int i = 1; i <= 200; ++i) lines << QString("Line %1").arg(i);
  const std::wstring text = lines.join('\n').toStdWString();
  // The mask of 3 offers OK and No, the two buttons checked below.
  Confirm(text.c_str(), 3, 0, [](CUiDialog* dialog) {
    // A failed ASSERT leaves the check at once, so the closing is queued first. It runs only after
    // the check has returned to the event loop.
    QTimer::singleShot(0, dialog, [dialog] { dialog->EndDialog(IDOK); });  // also after a failed check
    const QRect screen = dialog->screen()->availableGeometry();
    EXPECT_LE(dialog->frameGeometry().height(), screen.height());
    EXPECT_TRUE(screen.contains(dialog->frameGeometry())) << "on the screen";
    for (int id : {IDOK, IDCANCEL}) {
      QWidget* button = dialog->GetDlgItem(id);
      EXPECT_TRUE(button->isVisible()) << id;
      EXPECT_TRUE(dialog->rect().contains(button->geometry())) << id;
    }
    // The control is still found by its id after it has moved into the scroll area.
    auto* control = static_cast<CColorStatic*>(dialog->GetDlgItem(50351));
    auto* scroller = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget(), control);
    EXPECT_LE(scroller->geometry().bottom(), dialog->GetDlgItem(IDOK)->geometry().top()) << "above the buttons";
    // All 200 lines are drawn: 200 bands of inked rows.
    const QImage image = control->grab().toImage();
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
      bool inked = false;
      for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixel(x, y) != image.pixel(0, 0);
      // Adds one only where ink begins after a blank row: blank, ink, ink, blank, ink counts two
      // bands. The capital L spans its line, so the gap under the dot of the i does not split a
      // band.
      bands += inked && !inBand;
      inBand = inked;
    }
    EXPECT_EQ(bands, 200) << "all lines are there";
    QScrollBar* bar = scroller->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Maps the control's lower edge into the viewport. A control 3000 high in a viewport of 700
    // scrolls by at most 2300, which puts that edge at exactly 700.
    EXPECT_EQ(control->mapTo(scroller->viewport(), QPoint(0, control->height())).y(), scroller->viewport()->height())
        << "scrolled to the last line";
  });
}

TEST(ConfirmDlg, TheCallersLookReachesTheText) {
  EXPECT_EQ(ConfirmFontWeight(Gdiplus::FontStyleRegular), 400);
  EXPECT_EQ(ConfirmFontWeight(Gdiplus::FontStyleBold), 700);
  // Bold, italic and underline add up to 7, still within the range read as style bits.
  EXPECT_EQ(ConfirmFontWeight(Gdiplus::FontStyleBoldItalic | Gdiplus::FontStyleUnderline), 700);
  EXPECT_EQ(ConfirmFontWeight(Gdiplus::FontStyleItalic), 400);
  EXPECT_EQ(ConfirmFontWeight(400), 400) << "a weight stays a weight";
  EXPECT_EQ(ConfirmFontWeight(700), 700);
  EXPECT_EQ(ConfirmFontWeight(5000), 1000);

  Confirm(L"Bold", 1, Gdiplus::FontStyleBold, [](CUiDialog* dialog) {
    auto* text = static_cast<CColorStatic*>(dialog->GetDlgItem(50351));
    EXPECT_EQ(text->font().weight(), 700);
    EXPECT_EQ(text->GetTextColor(), 0x0000FFu);
    QImage picture = text->grab().toImage();
    // The mask drops the alpha byte. Green reads the same in COLORREF and QRgb byte order, so it
    // is the red text below that shows the two being converted.
    EXPECT_EQ(picture.pixelColor(1, 1).rgb() & 0xFFFFFF, 0x00FF00u) << "the back colour is a COLORREF";
    bool red = false;
    // Smoothed glyph edges blend with the background, so one pixel of pure red is enough.
    for (int y = 0; y < picture.height() && !red; ++y)
      for (int x = 0; x < picture.width() && !red; ++x) red = (picture.pixelColor(x, y).rgb() & 0xFFFFFF) == 0xFF0000;
    EXPECT_TRUE(red) << "the text colour COLORREF 0x0000FF is red";
    dialog->EndDialog(IDOK);
  });
}

// ---------------------------------------------------------------- count-down

TEST(NoticeCountdown, CountsDownFromTheTemplateCaptionEachTime) {
  // The loop below ends at TICK_CLOSE, which writes no caption, so three captions come from four
  // ticks. Later ticks are ignored until a new Start.
  CNoticeCountdown countdown("OK");
  QString caption;
  EXPECT_EQ(countdown.Start(3).toStdString(), "OK 3");
  std::vector<std::string> seen;
  while (countdown.Tick(&caption) == CNoticeCountdown::TICK_CAPTION) seen.push_back(caption.toStdString());
  EXPECT_EQ(seen, (std::vector<std::string>{"OK 2", "OK 1", "OK 0"}));
  EXPECT_FALSE(countdown.IsCounting());
  EXPECT_EQ(countdown.Tick(&caption), CNoticeCountdown::TICK_IGNORED);
  EXPECT_EQ(countdown.Start(2).toStdString(), "OK 2") << "not OK 0 2";
  EXPECT_EQ(countdown.Start(0).toStdString(), "OK");
  EXPECT_FALSE(countdown.IsCounting());
  EXPECT_EQ(countdown.Tick(&caption), CNoticeCountdown::TICK_IGNORED);
}

// ---------------------------------------------------------------- notice

class NoticeTest : public ::testing::Test {
protected:
  // The hook is shared by the whole program and points at this fixture's vector, so TearDown has
  // to take it out before the vector goes.
  void SetUp() override { m_previous = UiSetBeepHook(&Beep, &m_beeps); }
  void TearDown() override { UiSetBeepHook(m_previous, nullptr); }
  // Static so that it can serve as a plain function pointer; the vector comes in through the
  // untyped argument.
  static void Beep(UINT icon, void* beeps) { static_cast<std::vector<UINT>*>(beeps)->push_back(icon); }
  std::vector<UINT> m_beeps;
  UiBeepHook m_previous = nullptr;
};

QString OkCaption(CUiDialog* dialog) { return dialog->GetDlgItemText(IDOK); }

// Ticks by hand, without waiting for the one-second timer. "OK 0" is still on show after three
// ticks; the fourth ends the modal loop with IDOK.
TEST_F(NoticeTest, AModalNoticeCountsDownAndEndsAtTheFourthTick) {
  CAutoDisappearMB dlg(nullptr);
  dlg.SetNotice("Written", "Register", MB_ICONINFORMATION, 3);
  std::vector<std::string> captions;
  QTimer::singleShot(0, &dlg, [&] {
    captions.push_back(OkCaption(&dlg).toStdString());
    for (int tick = 0; tick < 3; ++tick) {
      dlg.Tick();
      captions.push_back(OkCaption(&dlg).toStdString());
    }
    EXPECT_TRUE(dlg.isVisible());
    dlg.Tick();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(captions, (std::vector<std::string>{"OK 3", "OK 2", "OK 1", "OK 0"}));
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Register");
  // One entry means that the showing laid the notice out just once.
  EXPECT_EQ(m_beeps, std::vector<UINT>{MB_ICONINFORMATION});
}

// Escape gives IDCANCEL, which keeps a dismissed notice apart from one that ran out or was
// confirmed with OK.
TEST_F(NoticeTest, EscEndsAModalNoticeWithCancel) {
  CAutoDisappearMB dlg(nullptr);
  dlg.SetNotice("x", "y", MB_ICONWARNING, 5);
  QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Leaves the closing to the real timer. Starting from "OK 1", the first tick shows "OK 0" and the
// second closes, so this takes about two seconds.
TEST_F(NoticeTest, OneRealSecondCloses) {
  EXPECT_EQ(VRX_AutoDisappearMB_DoModal(nullptr, L"Done", nullptr, MB_ICONINFORMATION, 1), IDOK);
}

// Takes one handle through its whole life: created hidden, run out, shown again, interrupted while
// counting, and destroyed.
TEST_F(NoticeTest, AModelessNoticeHidesAndCountsAgainOnlyWhenAskedTo) {
  QWidget owner;
  owner.setGeometry(100, 100, 800, 600);
  owner.show();
  VRX_DLG_HANDLE handle = VRX_AutoDisappearMB_Create(&owner);
  auto* dlg = DialvexFindDlg<CAutoDisappearMB>(handle);
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(dlg->isVisible());

  VRX_AutoDisappearMB_Show(handle, L"First", L"Notice", MB_ICONERROR, 3);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(OkCaption(dlg).toStdString(), "OK 3");
  // One pixel of tolerance, because the centre of an even-sized rectangle is rounded.
  EXPECT_NEAR(dlg->frameGeometry().center().x(), owner.frameGeometry().center().x(), 1) << "centred on its owner";
  EXPECT_NEAR(dlg->frameGeometry().center().y(), owner.frameGeometry().center().y(), 1);
  // From 3, the ticks give 2, 1, 0 and then the close.
  for (int tick = 0; tick < 4; ++tick) dlg->Tick();
  EXPECT_FALSE(dlg->isVisible()) << "hidden at the fourth tick";

  VRX_AutoDisappearMB_Show(handle, L"Second", L"Notice", MB_ICONWARNING, 2);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(OkCaption(dlg).toStdString(), "OK 2");
  dlg->Tick();
  // The notice is still visible and counting here, so this takes the direct layout path. Zero
  // seconds must stop the running count-down, and the null caption must give an empty title.
  VRX_AutoDisappearMB_Show(handle, L"Third", nullptr, 99, 0);
  EXPECT_EQ(OkCaption(dlg).toStdString(), "OK");
  EXPECT_EQ(dlg->windowTitle(), "");
  auto* icon = static_cast<QLabel*>(dlg->GetDlgItem(50451));
  EXPECT_TRUE(icon->pixmap().isNull()) << "no icon for code 99";
  // Nothing is counting any more, so these ticks must neither change the button nor hide the
  // notice.
  dlg->Tick();
  dlg->Tick();
  EXPECT_TRUE(dlg->isVisible()) << "0 waits for the user";
  EXPECT_EQ(static_cast<CColorStatic*>(dlg->GetDlgItem(50452))->GetWindowText().toStdString(), "Third");
  // One beep for each of the three showings, with the unknown code 99 passed on as it came.
  EXPECT_EQ(m_beeps, (std::vector<UINT>{MB_ICONERROR, MB_ICONWARNING, 99}));

  VRX_AutoDisappearMB_Destroy(handle);
  EXPECT_EQ(DialvexFindDlg<CAutoDisappearMB>(handle), nullptr);
  VRX_AutoDisappearMB_Show(handle, L"gone", L"", 64, 1);  // harmless
}

// Shows short, wide and short texts in turn on one notice, because growth carries over from one
// showing to the next. Zero seconds keeps the count-down out of it.
TEST_F(NoticeTest, AWiderTextWidensTheNoticeAndAShortOneKeepsItsSize) {
  VRX_DLG_HANDLE handle = VRX_AutoDisappearMB_Create(nullptr);
  auto* dlg = DialvexFindDlg<CAutoDisappearMB>(handle);
  auto* text = static_cast<CColorStatic*>(dlg->GetDlgItem(50452));
  auto* icon = static_cast<QLabel*>(dlg->GetDlgItem(50451));
  QPushButton* ok = static_cast<QPushButton*>(dlg->GetDlgItem(IDOK));
  const QSize size = dlg->size();
  const QRect textArea = text->geometry();
  const int okY = ok->y();

  VRX_AutoDisappearMB_Show(handle, L"Short", L"", MB_ICONINFORMATION, 0);
  VRX_AutoDisappearMB_Show(handle, L"Short\nand two lines", L"", MB_ICONINFORMATION, 0);
  EXPECT_EQ(dlg->size(), size) << "shown twice, still the template's size";
  EXPECT_EQ(text->geometry(), textArea);
  EXPECT_FALSE(icon->pixmap().isNull());
  EXPECT_EQ(ok->x(), (dlg->width() - ok->width()) / 2);

  const wchar_t* wide = L"A notice text that is far wider than the notice's text control";
  // The lines' own size: measured as one block.
  RECT measured{};
  // The same gap that LayOut uses for measuring; it is set back to 0 so that the control is left
  // as it was found.
  text->SetLineGap(-1);
  text->CalcTextSize(wide, &measured);
  text->SetLineGap(0);
  ASSERT_GT(measured.right, textArea.width());
  VRX_AutoDisappearMB_Show(handle, wide, L"", MB_ICONINFORMATION, 0);
  const int dx = measured.right - textArea.width();
  EXPECT_EQ(dlg->width(), size.width() + dx);
  EXPECT_EQ(text->width(), textArea.width() + dx);
  EXPECT_EQ(ok->x(), (dlg->width() - ok->width()) / 2) << "OK stays centred";
  // The button moves down only if the text is also higher than the control; extra width alone
  // leaves its row unchanged.
  EXPECT_EQ(ok->y(), okY + std::max(0, measured.bottom - textArea.height()));
  const QSize grown = dlg->size();
  VRX_AutoDisappearMB_Show(handle, wide, L"", MB_ICONINFORMATION, 0);
  EXPECT_EQ(dlg->size(), grown) << "the same text again: no further growth";
  VRX_AutoDisappearMB_Show(handle, L"Short", L"", MB_ICONINFORMATION, 0);
  EXPECT_EQ(dlg->size(), grown) << "it never shrinks";
  VRX_AutoDisappearMB_Destroy(handle);
}

// The icon sits beside the middle of the text as it is drawn, whatever
// the number of lines.
TEST_F(NoticeTest, TheIconsMiddleIsTheDrawnTextsMiddle) {
  VRX_DLG_HANDLE handle = VRX_AutoDisappearMB_Create(nullptr);
  auto* dlg = DialvexFindDlg<CAutoDisappearMB>(handle);
  auto* text = static_cast<CColorStatic*>(dlg->GetDlgItem(50452));
  auto* icon = static_cast<QLabel*>(dlg->GetDlgItem(50451));
  for (const wchar_t* notice : {L"Written", L"Written\nto the board", L"One\nTwo\nThree\nFour\nFive"}) {
    VRX_AutoDisappearMB_Show(handle, notice, L"", MB_ICONINFORMATION, 0);
    // Ink counts from the control's corner, while the icon's geometry counts from the dialog's, so
    // the rectangle is shifted before the two are compared.
    const QRect ink = Ink(text).translated(text->pos());
    ASSERT_FALSE(ink.isEmpty());
    // Allows 3 pixels, since the inked middle depends on which letters rise above or hang below
    // the line.
    EXPECT_NEAR(icon->geometry().center().y(), ink.center().y(), 3) << QString::fromWCharArray(notice).toStdString();
  }
  VRX_AutoDisappearMB_Destroy(handle);
}

}  // namespace
