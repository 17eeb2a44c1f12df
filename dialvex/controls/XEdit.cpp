/*
 * A line edit that filters each typed character and reports changes to its owner either at once or
 * when the entry is committed. Key presses, WM_CHAR messages and input method commits pass through
 * CheckTypedChar, which applies FilterChar and the character lists, and then FinishAcceptedChar,
 * which sends EN_CHANGE or, with m_notifyOnCommit set, marks m_changed for CommitInput.
 * m_suppressChange keeps QLineEdit's own textChanged from reporting the same character twice, so
 * an accepted CheckTypedChar must be followed by FinishAcceptedChar. Tab and Enter go to the
 * nearest dialog first.
 */
#include "dialvex/controls/XEdit.h"

#include "dialvex/controls/ControlTexts.h"
#include "ui/UiMessages.h"
#include "ui/UiModule.h"
#include "ui/UiNotify.h"

#include "commora/DelayPostMsg.h"

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

// Built from UCS-4, so a character above U+FFFF becomes a surrogate pair: U+1F600 gives a string
// of length 2.
QString CharText(UINT ch) {
  const char32_t c = ch;
  return QString::fromUcs4(&c, 1);
}

bool IsControlChar(UINT ch) { return ch < 32 || ch == 127; }

bool IsTabOrEnter(const QKeyEvent* key) {
  // Shift is left out of the test because Shift+Tab must still count.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      return false;
  }
}

bool IsBacktab(const QKeyEvent* key) {
  return key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
}

// The character a key types, as the window system reports typed
// characters; 0 for a key that types none (Alt combinations type none).
UINT CharOfKey(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers();
  if (mods & (Qt::AltModifier | Qt::MetaModifier)) return 0;
  const int k = key->key();
  // Ctrl with a letter gives the classic control code, so Ctrl+V is 22 (V is the 22nd letter).
  if (mods & Qt::ControlModifier) return (k >= Qt::Key_A && k <= Qt::Key_Z) ? static_cast<UINT>(k - Qt::Key_A + 1) : 0;
  switch (k) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:  // the dialog's, never the edit's
    case Qt::Key_Delete:
      return 0;
    default:
      break;
  }
  const QString text = key->text();
  if (text.isEmpty()) return 0;
  const QList<uint> ucs4 = text.toUcs4();
  return ucs4.isEmpty() ? 0 : ucs4.front();
}

// The virtual key of a key event, for the key filters; 0 when it has none.
UINT VirtualKeyOf(const QKeyEvent* key) {
  // Qt's codes for digits and letters equal the virtual keys, so they pass unchanged; keypad
  // digits and function keys are shifted: keypad 5 gives 0x65, F5 gives 0x74.
  const int k = key->key();
  const bool keypad = key->modifiers() & Qt::KeypadModifier;
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? 0x60 + static_cast<UINT>(k - Qt::Key_0) : static_cast<UINT>(k);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + static_cast<UINT>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Plus: return keypad ? 0x6B : 0;
    default: return 0;
  }
}

// The key's scan code, and bit 14 for a repeat, as the window system
// passes them with a key.
UINT KeyFlagsOf(const QKeyEvent* key) {
  return (key->nativeScanCode() & 0xFF) | (key->isAutoRepeat() ? 0x4000u : 0u);
}

UINT RepeatOf(const QKeyEvent* key) { return key->count() > 0 ? static_cast<UINT>(key->count()) : 1u; }

QDialog* NearestDialog(QWidget* widget) {
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* dialog = qobject_cast<QDialog*>(w)) return dialog;
  return nullptr;
}

}  // namespace

CXEdit::CXEdit(QWidget* parent) : QLineEdit(parent) {
  UiSetPreTranslateHook(this, this);
  // Setting text from code with setText emits only textChanged, while a user's edit emits
  // textEdited as well.
  connect(this, &QLineEdit::textEdited, this, [this] { OnUserEdit(); });
  connect(this, &QLineEdit::textChanged, this, [this] { OnControlChange(); });
}

CXEdit::~CXEdit() {
  UiSetPreTranslateHook(this, nullptr);
  gDelayPostMsgEngine.RemoveDelayPostMsg(this);
  // The edit makes this balloon itself in ShowBalloonTip; before the first one the pointer is null
  // and delete does nothing.
  delete m_balloon.data();
}

QWidget* CXEdit::Create(QWidget* parent, const tagUI_DLG_ITEM& item) {
  auto* edit = new CXEdit(parent);
  edit->InitFromItem(item);
  return edit;
}

void CXEdit::InitFromItem(const tagUI_DLG_ITEM& item) {
  setText(UiDlgItemText(item, UiGetLanguage()));
  setReadOnly(item.style & UI_STYLE_READONLY);
  if (item.style & UI_STYLE_PASSWORD) setEchoMode(QLineEdit::Password);
}

void CXEdit::SetNotifyOnCommit(int notify) { m_notifyOnCommit = notify; }

void CXEdit::SetUnfocusedTextColor(COLORREF colour) {
  m_unfocusedTextColour = colour;
  update();
}

// The label may not exist yet, so the text is stored as well; UpdateHint applies it when it
// creates the label.
void CXEdit::SetHintText(const QString& text) {
  m_hintText = text;
  if (m_hint) m_hint->SetWindowText(text);
  UpdateHint();
}

void CXEdit::SetHintColor(COLORREF colour) {
  m_hintColour = colour;
  if (m_hint) m_hint->SetTextColor(colour);
}

void CXEdit::UpdateHint() {
  // The hint shows only while the edit is empty and there is hint text; the label is made on first
  // need and afterwards just hidden and shown.
  if (!text().isEmpty() || m_hintText.isEmpty()) {
    if (m_hint && !m_hint->isHidden()) m_hint->hide();
    return;
  }
  if (!m_hint) {
    m_hint = new CColorStatic(this);
    m_hint->setObjectName(QString::number(kHintId));
    m_hint->setGeometry(HintRect());
    // Clicks and the focus belong to the edit.
    m_hint->setEnabled(false);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->SetWindowText(m_hintText);
    m_hint->GetStringFormat()->SetAlignment(Gdiplus::StringAlignmentNear);
    m_hint->GetStringFormat()->SetLineAlignment(Gdiplus::StringAlignmentNear);
    // One line, cut with an ellipsis where the edit is too narrow.
    m_hint->GetStringFormat()->SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    m_hint->GetStringFormat()->SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    m_hint->SetBackColor(0xFFFFFF);
    m_hint->SetTextColor(m_hintColour);
  }
  // Hidden and shown for itself, whether the edit shows now or later.
  if (m_hint->isHidden()) m_hint->show();
}

QRect CXEdit::HintRect() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

void CXEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  if (m_hint) m_hint->setGeometry(HintRect());
}

void CXEdit::SetAllowedChars(const QString& chars, const QString& message) {
  m_allowedChars = chars;
  m_allowedMessage = message;
}

void CXEdit::SetForbiddenChars(const QString& chars, const QString& message) {
  m_forbiddenChars = chars;
  m_forbiddenMessage = message;
}

int CXEdit::ShowBalloonTip(const QString& title, const QString& text, int iconKind, int id) {
  if (!m_balloon) {
    m_balloon = new CBalloonWnd;
    // The edit hides its balloon itself; the balloon never has the focus.
    m_balloon->SetHideWhenFocusLost(0);
  }
  if (!m_balloon->IsCreated()) m_balloon->Create(this);
  const RECT anchor = GetCaretAnchor();
  return m_balloon->ShowMessage(title, text, iconKind, this, &anchor, id);
}

RECT CXEdit::GetCaretAnchor() const {
  // The cursor rectangle is centred on the caret.
  const QRectF cursor = inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  // With the caret at screen x 100, the edit's top at 50 and a height of 20, the anchor is 98, 50
  // to 102, 70.
  const QPoint caret = mapToGlobal(QPoint(qRound(cursor.center().x()), 0));
  return {caret.x() - 2, caret.y(), caret.x() + 2, caret.y() + height()};
}

// Returns 0 only for an unchanged entry with m_consumeUnchangedFocusLoss set, which makes
// focusOutEvent hold back EN_KILLFOCUS. A refusal by ValidateInput sends no EN_CHANGE, yet the
// entry stops counting as changed.
int CXEdit::CommitInput() {
  OnKillFocusNotify();
  if (!m_changed) return m_consumeUnchangedFocusLoss ? 0 : 1;
  if (ValidateInput()) {
    // Cleared during the notification, so that text set while it runs is reported through
    // OnControlChange.
    m_suppressChange = 0;
    UiSendNotify(this, EN_CHANGE);
    m_suppressChange = m_notifyOnCommit;
  }
  m_changed = 0;
  return 1;
}

BOOL CXEdit::PreTranslateMessage(MSG* msg) {
  if (!msg || msg->hwnd != this || !msg->event || msg->event->type() != QEvent::KeyPress) return 0;
  auto* key = static_cast<QKeyEvent*>(msg->event);
  return IsTabOrEnter(key) && MoveToNextControl(IsBacktab(key)) ? 1 : 0;
}

// In the filters 1 lets the input through. An override may replace the character, and the text it
// leaves in the last argument is shown only on a refusal.
BOOL CXEdit::FilterChar(UINT*, UINT, UINT, QString*) { return 1; }
BOOL CXEdit::FilterKeyDown(UINT*, UINT, UINT) { return 1; }
BOOL CXEdit::FilterKeyUp(UINT*, UINT, UINT) { return 1; }
// Here 0 means not handled, so the caller goes on to send EN_CHANGE or EN_SETFOCUS.
BOOL CXEdit::OnChangeNotify() { return 0; }
BOOL CXEdit::OnSetFocusNotify() { return 0; }
void CXEdit::OnKillFocusNotify() {}
BOOL CXEdit::ValidateInput() { return 1; }

long long CXEdit::OnMessage(UINT msg, uint64_t wParam, int64_t lParam) {
  switch (msg) {
    case WM_CHAR:
      OnChar(static_cast<UINT>(wParam), nullptr);
      return 0;
    case EM_SHOWBALLOONTIP: {
      // lParam is a pointer, so the structure must live until the message is handled.
      const auto* tip = reinterpret_cast<const EDITBALLOONTIP*>(lParam);
      if (!tip) return 0;
      ShowBalloonTip(tip->pszTitle ? QString::fromWCharArray(tip->pszTitle) : QString(),
                     tip->pszText ? QString::fromWCharArray(tip->pszText) : QString(), tip->ttiIcon, -1);
      return 1;
    }
    default:
      return 0;
  }
}

bool CXEdit::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Before Qt's own Tab handling: the dialog's next control.
    if (IsTabOrEnter(key) && MoveToNextControl(IsBacktab(key))) return true;
  } else if (e->type() == QEvent::ToolTip && m_toolTipEnabled) {
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), m_toolTipText, this);
    return true;
  } else if (const CUiMessageEvent* message = UiMessageFromEvent(e)) {
    OnMessage(message->msg, message->wParam, message->lParam);
    return true;
  }
  return QLineEdit::event(e);
}

bool CXEdit::MoveToNextControl(bool previous) {
  QDialog* dialog = NearestDialog(this);
  if (!dialog) return false;
  // If the focus moves, focusOutEvent commits the entry; the check below covers the case where it
  // stays.
  UiNextDlgCtl(dialog, previous);
  // The only stop keeps the focus: the key finishes the entry instead.
  if (HasFocusHere()) CommitInput();
  return true;
}

void CXEdit::keyPressEvent(QKeyEvent* e) {
  UINT vk = VirtualKeyOf(e);
  // A refusal here stops only keys that type nothing, such as the arrows; a key with a character
  // is decided by FilterChar in OnChar.
  const BOOL down = FilterKeyDown(&vk, RepeatOf(e), KeyFlagsOf(e));
  const UINT ch = CharOfKey(e);
  if (ch) {
    OnChar(ch, e);
  } else if (down) {
    QLineEdit::keyPressEvent(e);
  } else {
    e->accept();
  }
}

void CXEdit::keyReleaseEvent(QKeyEvent* e) {
  UINT vk = VirtualKeyOf(e);
  if (FilterKeyUp(&vk, RepeatOf(e), KeyFlagsOf(e))) QLineEdit::keyReleaseEvent(e);
  else e->accept();
}

void CXEdit::OnChar(UINT ch, QKeyEvent* e) {
  if (ch == 9 || ch == 13) {
    // Never the control's; reached only when no dialog took the key first.
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) UiNextDlgCtl(dialog, e && IsBacktab(e));
    if (e) e->accept();
    return;
  }
  UINT typed = ch;
  if (CheckTypedChar(&typed, e ? RepeatOf(e) : 1, e ? KeyFlagsOf(e) : 0)) {
    // Keeps OnUserEdit quiet, since FinishAcceptedChar reports this character.
    m_inTypedChar = true;
    // An unchanged character takes QLineEdit's own key handling, which Backspace and shortcuts
    // need. A replaced one is inserted as text, because the event still carries the old key: 'a'
    // turned into 'A' by FilterChar goes in as "A".
    if (e && typed == ch) QLineEdit::keyPressEvent(e);
    else if (!IsControlChar(typed)) insert(CharText(typed));
    m_inTypedChar = false;
    FinishAcceptedChar();
  } else if (e) {
    e->accept();
  }
  UpdateHint();
}

bool CXEdit::CheckTypedChar(UINT* ch, UINT repeat, UINT flags) {
  // FilterChar comes before the lists, so they judge the character it left in *ch, while
  // m_lastTypedChar keeps the one typed.
  m_lastTypedChar = *ch;
  // Stays set when the character is accepted, until FinishAcceptedChar restores it; a refusal
  // restores it below.
  m_suppressChange = 1;
  QString message;
  bool accepted = FilterChar(ch, repeat, flags, &message);
  // Control characters skip the lists, or a list of digits would refuse Backspace (8).
  if (accepted && !IsControlChar(*ch)) {
    const QString c = CharText(*ch);
    const QString invalid = ControlText(CONTROL_TEXT_INVALID_CHAR).arg(c);
    if (!m_allowedChars.isEmpty() && !m_allowedChars.contains(c)) {
      accepted = false;
      message = m_allowedMessage.isEmpty() ? invalid : m_allowedMessage;
    }
    // Tested second, so its message wins when a character fails both lists.
    if (!m_forbiddenChars.isEmpty() && m_forbiddenChars.contains(c)) {
      accepted = false;
      message = m_forbiddenMessage.isEmpty() ? invalid : m_forbiddenMessage;
    }
  }
  if (!accepted) {
    if (!message.isEmpty()) ShowBalloonTip(ControlText(CONTROL_TEXT_INPUT_ERROR), message, TTI_ERROR, kInputErrorBalloonId);
    m_suppressChange = m_notifyOnCommit;
  }
  return accepted;
}

// Runs for each accepted character, control codes such as Ctrl+C (3) included, whether or not the
// text changed.
void CXEdit::FinishAcceptedChar() {
  m_suppressChange = m_notifyOnCommit;
  if (m_notifyOnCommit) m_changed = 1;
  else UiSendNotify(this, EN_CHANGE);
}

void CXEdit::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  if (commit.isEmpty()) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  // With only digits allowed, a commit of "1a2" leaves kept "12" and accepted 2, and
  // FinishAcceptedChar then runs twice.
  QString kept;
  int accepted = 0;
  for (uint c : commit.toUcs4()) {
    UINT typed = c;
    if (!CheckTypedChar(&typed, 1, 0)) continue;
    if (!IsControlChar(typed)) kept += CharText(typed);
    ++accepted;
  }
  QInputMethodEvent filtered(e->preeditString(), e->attributes());
  filtered.setCommitString(kept, e->replacementStart(), e->replacementLength());
  // Taken as typed characters: the control's own change is not reported.
  m_suppressChange = 1;
  m_inTypedChar = true;
  QLineEdit::inputMethodEvent(&filtered);
  m_inTypedChar = false;
  m_suppressChange = m_notifyOnCommit;
  for (int i = 0; i < accepted; ++i) FinishAcceptedChar();
  e->accept();
  UpdateHint();
}

void CXEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  update();
  // The edit's own context menu took the focus for a moment.
  if (e->reason() == Qt::PopupFocusReason) return;
  if (!OnSetFocusNotify()) UiSendNotify(this, EN_SETFOCUS);
}

void CXEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  update();
  // Opening the context menu must not commit a half-typed entry.
  if (e->reason() == Qt::PopupFocusReason) return;
  // The commit comes first, so EN_CHANGE is sent before EN_KILLFOCUS.
  if (CommitInput()) UiSendNotify(this, EN_KILLFOCUS);
}

void CXEdit::OnControlChange() {
  // Before the early return, since the hint depends on the text whoever changed it.
  UpdateHint();
  if (m_suppressChange) return;
  m_changed = 1;
  if (!OnChangeNotify()) UiSendNotify(this, EN_CHANGE);
}

// Covers the edits OnControlChange returns early on. In commit mode a Delete marks m_changed here,
// and CommitInput reports it on leaving.
void CXEdit::OnUserEdit() {
  // Edits without a typed character (Delete, the context menu's paste or
  // cut, undo) count as user changes too. With the suppress flag clear the
  // control's change reports them already.
  if (m_inTypedChar || !m_suppressChange) return;
  if (m_notifyOnCommit) m_changed = 1;
  else UiSendNotify(this, EN_CHANGE);
}

bool CXEdit::HasFocusHere() const { return hasFocus() || (focusProxy() && focusProxy()->hasFocus()); }

void CXEdit::ApplyColours() {
  // Setting an empty palette clears WA_SetPalette, so the reset happens once and not at every
  // paint.
  if (!isEnabled() || isReadOnly()) {
    // Disabled and read-only edits keep the inherited look.
    if (testAttribute(Qt::WA_SetPalette)) setPalette(QPalette());
    return;
  }
  const QColor text =
      HasFocusHere() ? QColor(Qt::black) : Gdiplus::Color::FromCOLORREF(m_unfocusedTextColour).ToQColor();
  QPalette colours = palette();
  // Setting a palette asks for another paint. Returning when the colours already match keeps
  // paintEvent from triggering itself without end.
  if (testAttribute(Qt::WA_SetPalette) && colours.color(QPalette::Text) == text &&
      colours.color(QPalette::Base) == QColor(Qt::white))
    return;
  colours.setColor(QPalette::Text, text);
  colours.setColor(QPalette::Base, Qt::white);
  setPalette(colours);
}

void CXEdit::paintEvent(QPaintEvent* e) {
  // The colours depend on focus and read-only state, so they are settled at each paint; the focus
  // events need only call update().
  ApplyColours();
  QLineEdit::paintEvent(e);
}
