/*
 * Lays out and runs two kinds of message box on top of CUiDialog, each built from a static
 * template. The confirmation gets its text and look in the constructor and sizes itself once, in
 * OnInitDialog. The notice stores its content first and lays itself out at each showing, so one
 * modeless notice can be shown repeatedly with new text. Its timer feeds a widget-free count-down,
 * whose answer decides between a new button caption and closing. The exported functions at the end
 * turn wide strings and handles into calls on these two classes.
 */
#include "dialvex/controls/ConfirmDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/DialvexHandles.h"
#include "ui/UiMessageIcon.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int IDC_CONFIRM_TEXT = 50351;
constexpr int IDC_NOTICE_ICON = 50451;
constexpr int IDC_NOTICE_TEXT = 50452;
constexpr UINT IDT_COUNTDOWN = 1;

// The button ids 1, 2 and 3 match bits 0, 1 and 2 of the button mask, which OnInitDialog relies
// on. The text ends at 61, one unit above the buttons at 62.
const tagUI_DLG_ITEM kConfirmItems[] = {
    {IDC_CONFIRM_TEXT, UI_CUSTOM, "Information", "信息", 2, 1, 188, 60, 0, &CColorStatic::Create},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 161, 62, 29, 14},
    {IDCANCEL, UI_PUSHBUTTON, "No", "否", 126, 62, 29, 14},
    {IDABORT, UI_PUSHBUTTON, "Abort", "中止", 91, 62, 29, 14},
};
const tagUI_DLG_TEMPLATE kConfirmTemplate{50350, "Confirm", "确认", 192, 78, "黑体", 9, 0, kConfirmItems, 4};

const tagUI_DLG_ITEM kNoticeItems[] = {
    {IDC_NOTICE_ICON, UI_STATIC, nullptr, nullptr, 8, 11, 13, 13},
    {IDC_NOTICE_TEXT, UI_CUSTOM, "Information\r\nMulti-lines", "信息\r\n多行", 40, 10, 86, 23, 0,
     &CColorStatic::Create},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 51, 37, 37, 15},
};
const tagUI_DLG_TEMPLATE kNoticeTemplate{50450, "Notice", "提示", 137, 60, "黑体", 9, 0, kNoticeItems, 3};

// The text as the colour static measures it: (0, 0, width, height).
RECT Measure(const CColorStatic* control, const QString& text) {
  std::wstring wide = text.toStdWString();
  RECT size{0, 0, 0, 0};
  control->CalcTextSize(wide.c_str(), &size);
  return size;
}

}  // namespace

int ConfirmFontWeight(int style) {
  // The four style bits add up to at most 15, so 16 and above cannot be flags. Bold italic (3)
  // gives 700, italic (2) gives 400, and 5000 is cut to 1000.
  if (style > 15) return std::clamp(style, 1, 1000);
  return (style & Gdiplus::FontStyleBold) ? 700 : 400;
}

// ---------------------------------------------------------------- confirmation

CConfirmDlg::CConfirmDlg(QWidget* parent, const QString& caption, const QString& text, UINT buttons,
                         const tagCONFIRM_TEXT_STYLE& style)
    : CUiDialog(&kConfirmTemplate, parent), m_caption(caption), m_text(text), m_buttons(buttons), m_style(style) {}

// Font, line gap and text rectangle are set before anything is measured, because the height found
// below depends on them.
bool CConfirmDlg::OnInitDialog() {
  auto* text = static_cast<CColorStatic*>(GetDlgItem(IDC_CONFIRM_TEXT));
  text->SetTextRect(m_style.textRect);
  text->SetTextFont(m_style.face.toStdWString().c_str(), m_style.points, ConfirmFontWeight(m_style.style));
  Gdiplus::StringFormat* format = text->GetStringFormat();
  format->SetAlignment(m_style.align);
  format->SetLineAlignment(m_style.lineAlign);
  format->SetFormatFlags(0);
  text->SetLineGap(m_style.lineGap);
  text->SetTextColor(m_style.textColour);
  text->SetBackColor(m_style.backColour);

  setWindowTitle(m_caption);
  // Dialog and text take the height of the text as drawn (wrapped at the
  // text rectangle's width); the buttons move with them. A dialog that
  // would not fit on the screen stops there and its text scrolls.
  const QRect area = text->geometry();
  const RECT rect = text->GetTextRect();
  // An empty or inverted text rectangle falls back to the control's full width.
  const int wrapWidth = rect.right > rect.left ? rect.right - rect.left : area.width();
  const int needed = text->CalcTextHeight(m_text, wrapWidth);
  const int room = TextRoom(area.height());
  // Signed: a control 100 high whose text needs 30 gives -70, and the dialog and its buttons move
  // up by 70.
  int dy = needed - area.height();
  if (needed <= room) {
    text->resize(area.width(), needed);
  } else {
    dy = room - area.height();
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always on because its width is taken off the text below, whatever the scroll
    // range.
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller->setGeometry(area.x(), area.y(), area.width(), room);
    const int inner = area.width() - scroller->verticalScrollBar()->sizeHint().width();
    // The wrap width shrinks by as much as the control does: 300 less a 15 pixel bar wraps at 285.
    // Narrower lines may need more rows, so the height is measured again.
    text->resize(inner, text->CalcTextHeight(m_text, wrapWidth - (area.width() - inner)));
    // The scroll area takes the text control as its child. It keeps the size given above, since a
    // scroll area does not resize its widget by default.
    scroller->setWidget(text);
  }
  // Comes after TextRoom, which reads the dialog's height as it still matches the old text height.
  setFixedSize(width(), height() + dy);
  // Bit n belongs to id n + 1: a mask of 5 shows OK and Abort and hides No.
  for (int bit = 0; bit < 3; ++bit) {
    QWidget* button = GetDlgItem(bit + 1);
    if (m_buttons & (1u << bit)) button->move(button->x(), button->y() + dy);
    else button->hide();
  }
  text->SetWindowText(m_text);
  return true;
}

int CConfirmDlg::TextRoom(int textHeight) const {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  // Without a screen there is no limit, so the text is never put in a scroll area.
  if (!screen) return std::numeric_limits<int>::max();
  // The window's frame is not known before it shows: a title bar and two
  // borders of the style stand in for it.
  const int frame = std::max(frameGeometry().height() - height(),
                             style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                                 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  // What remains after the frame and the dialog's other contents. With 800 available, a frame of
  // 30 and a dialog of 130 holding 100 of text, the text may take 740; the dialog is then 770, or
  // 800 with its frame.
  return screen->availableGeometry().height() - frame - (height() - textHeight);
}

void CConfirmDlg::OnCommand(int id) {
  if (id == IDABORT) EndDialog(IDABORT);
  else CUiDialog::OnCommand(id);
}

// With OK not in the mask, the request is dropped and the dialog stays open.
void CConfirmDlg::OnOK() {
  // Enter answers OK only when OK is offered.
  if (m_buttons & 1u) EndDialog(IDOK);
}

// ---------------------------------------------------------------- count-down

QString CNoticeCountdown::Start(unsigned seconds) {
  // m_base is left as it is, so a restart never adds a number to an already numbered caption.
  m_seconds = seconds;
  m_counting = seconds > 0;
  return m_counting ? QStringLiteral("%1 %2").arg(m_base).arg(seconds) : m_base;
}

// Zero is tested before the decrement, so the unsigned count cannot wrap and "OK 0" stays for a
// whole tick. Start(3) therefore closes on the fourth tick. The caption is written only for
// TICK_CAPTION and may be null.
CNoticeCountdown::eTICK CNoticeCountdown::Tick(QString* caption) {
  if (!m_counting) return TICK_IGNORED;
  if (m_seconds == 0) {
    m_counting = false;
    return TICK_CLOSE;
  }
  --m_seconds;
  if (caption) *caption = QStringLiteral("%1 %2").arg(m_base).arg(m_seconds);
  return TICK_CAPTION;
}

// ---------------------------------------------------------------- notice

CAutoDisappearMB::CAutoDisappearMB(QWidget* parent) : CUiDialog(&kNoticeTemplate, parent) {}

bool CAutoDisappearMB::OnInitDialog() {
  // Read while the button still has its template caption; after the first layout it may already
  // carry a number.
  m_countdown = CNoticeCountdown(GetDlgItemText(IDOK));
  static_cast<QLabel*>(GetDlgItem(IDC_NOTICE_ICON))->setScaledContents(true);
  return true;
}

void CAutoDisappearMB::SetNotice(const QString& text, const QString& caption, UINT icon, UINT seconds) {
  m_text = text;
  m_caption = caption;
  m_icon = icon;
  m_seconds = seconds;
}

void CAutoDisappearMB::ShowNotice(const QString& text, const QString& caption, UINT icon, UINT seconds) {
  SetNotice(text, caption, icon, seconds);
  // A visible notice gets no new show event, so it is laid out directly; a hidden one is laid out
  // by showEvent. Either way there is one layout and one beep.
  if (isVisible()) LayOut();
  else ShowWindow(SW_SHOW);
}

void CAutoDisappearMB::showEvent(QShowEvent* event) {
  CUiDialog::showEvent(event);
  // Spontaneous events come from the window system, for example on restoring a minimised window,
  // and must not restart the count-down or beep again.
  if (!event->spontaneous()) LayOut();
}

void CAutoDisappearMB::hideEvent(QHideEvent* event) {
  CUiDialog::hideEvent(event);
  // Minimising leaves the count-down running; only a hide by the program ends it.
  if (event->spontaneous()) return;
  m_countdown.Stop();
  KillTimer(IDT_COUNTDOWN);
}

void CAutoDisappearMB::LayOut() {
  setWindowTitle(m_caption);
  auto* text = static_cast<CColorStatic*>(GetDlgItem(IDC_NOTICE_TEXT));
  Gdiplus::StringFormat* format = text->GetStringFormat();
  format->SetAlignment(Gdiplus::StringAlignmentNear);
  format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
  format->SetFormatFlags(0);

  // Grows to fit the text, never shrinks. The lines are measured as one
  // block: spread lines measure the control's own height plus a margin,
  // which would grow the notice at every showing.
  const QRect area = text->geometry();
  text->SetLineGap(-1);
  const RECT measured = Measure(text, m_text);
  text->SetLineGap(0);
  // A 260 wide text in a 200 wide control gives 60. At the next showing the control is already 260
  // wide, so the same text adds nothing.
  const int dx = std::max(0, measured.right - area.width());
  const int dy = std::max(0, measured.bottom - area.height());
  setFixedSize(width() + dx, height() + dy);
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QRect around = owner ? owner->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame = frameGeometry();
  // Centred after the resize, so that the new size counts.
  frame.moveCenter(around.center());
  move(frame.topLeft());
  text->resize(area.width() + dx, area.height() + dy);
  text->SetWindowText(m_text);

  // The icon's middle on the middle of the text as it is drawn.
  auto* icon = static_cast<QLabel*>(GetDlgItem(IDC_NOTICE_ICON));
  double textTop = 0, textBottom = 0;
  text->GetDrawnTextSpan(m_text, &textTop, &textBottom);
  // The span is relative to the control, hence area.top(). With a top of 20, a span of 5 to 35 and
  // an icon 26 high, the icon goes to 20 + 20 - 13 = 27.
  icon->move(icon->x(), area.top() + static_cast<int>(std::lround((textTop + textBottom) / 2)) - icon->height() / 2);
  QIcon picture = UiMessageIcon(m_icon);
  // Clearing removes the picture left by an earlier showing.
  if (picture.isNull()) icon->clear();
  else icon->setPixmap(picture.pixmap(icon->size()));

  QWidget* ok = GetDlgItem(IDOK);
  // x is worked out afresh, while y moves on from its current place by this showing's growth.
  ok->move((width() - ok->width()) / 2, ok->y() + dy);
  SetDlgItemText(IDOK, m_countdown.Start(m_seconds));
  // A showing with 0 seconds must also stop the timer of a count-down it interrupts.
  if (m_countdown.IsCounting()) SetTimer(IDT_COUNTDOWN, 1000);
  else KillTimer(IDT_COUNTDOWN);
  UiMessageBeep(m_icon);
}

void CAutoDisappearMB::OnTimer(UINT id) {
  if (id != IDT_COUNTDOWN) return;
  QString caption;
  switch (m_countdown.Tick(&caption)) {
    case CNoticeCountdown::TICK_CAPTION: SetDlgItemText(IDOK, caption); break;
    case CNoticeCountdown::TICK_CLOSE:
      KillTimer(IDT_COUNTDOWN);
      // Running out gives the same result as pressing OK, so a modal caller cannot tell the two
      // apart.
      EndDialog(IDOK);  // a modeless notice hides
      break;
    case CNoticeCountdown::TICK_IGNORED: break;
  }
}

// ---------------------------------------------------------------- exports

long long VRX_ConfirmDlg_DoModal(QWidget* parent, const wchar_t* caption, const wchar_t* text, UINT buttons,
                                 const wchar_t* fontFace, int fontSize, int lineGap, Gdiplus::FontStyle style,
                                 Gdiplus::StringAlignment align, Gdiplus::StringAlignment lineAlign, UINT backColour,
                                 RECT* textRect, DWORD textColour) {
  return VrxExportGuard(__func__, -1LL, [&]() -> long long {
    tagCONFIRM_TEXT_STYLE look;
    look.face = DialvexText(fontFace);
    look.points = fontSize;
    look.lineGap = lineGap;
    look.style = style;
    look.align = align;
    look.lineAlign = lineAlign;
    look.backColour = backColour;
    // A null rectangle keeps the default empty one, which stands for the whole control.
    if (textRect) look.textRect = *textRect;
    look.textColour = textColour;
    CConfirmDlg dlg(parent, DialvexText(caption), DialvexText(text), buttons, look);
    return dlg.DoModal();
  });
}

VRX_DLG_HANDLE VRX_AutoDisappearMB_Create(QWidget* parent) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE { return DialvexCreateDlg<CAutoDisappearMB>(parent); });
}

void VRX_AutoDisappearMB_Show(VRX_DLG_HANDLE handle, const wchar_t* text, const wchar_t* caption, UINT icon,
                              UINT seconds) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CAutoDisappearMB>(handle);
    // A handle that finds no notice makes the call do nothing.
    if (!dlg) return;
    dlg->ShowNotice(DialvexText(text), DialvexText(caption), icon, seconds);
  });
}

long long VRX_AutoDisappearMB_DoModal(QWidget* parent, const wchar_t* text, const wchar_t* caption, UINT icon,
                                      UINT seconds) {
  return VrxExportGuard(__func__, -1LL, [&]() -> long long {
    CAutoDisappearMB dlg(parent);
    // Must come before DoModal, because the layout at showing reads the stored values.
    dlg.SetNotice(DialvexText(text), DialvexText(caption), icon, seconds);
    return dlg.DoModal();
  });
}

void VRX_AutoDisappearMB_Destroy(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] { DialvexDestroyDlg(handle); });
}
