/*
 * Filters the keys typed into a number field, checks the finished number against bounds, and puts
 * such a field into a combo box that steps through its entries. Characters pass through the filter
 * one by one, while bounds are applied to the whole text on a commit or an explicit check, so
 * pasted text meets the bounds without having been filtered. The value type links both halves: it
 * decides which characters are allowed and how a bound's 64 bits are read. The combo box relies on
 * its edit for the commit and on the same text-to-number reading for its steps.
 */
#include "dialvex/controls/DigitalEdit.h"

#include "dialvex/controls/ControlTexts.h"
#include "ui/UiDialog.h"
#include "ui/UiDialogTemplate.h"
#include "ui/UiMessages.h"
#include "ui/UiModule.h"
#include "ui/UiNotify.h"

#include "commora/BaseString.h"
#include "commora/DelayPostMsg.h"
#include "commora/NumberText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

namespace {

constexpr UINT kIdeographicFullStop = 0x3002;

bool IsFloating(int valueType) { return valueType == DIGITAL_EDIT_FLOAT || valueType == DIGITAL_EDIT_DOUBLE; }

}  // namespace

CDigitalEdit::CDigitalEdit(QWidget* parent) : CXEdit(parent) {}

CDigitalEdit::~CDigitalEdit() { m_ranges.ClearAll(); }

QWidget* CDigitalEdit::Create(QWidget* parent, const tagUI_DLG_ITEM& item) {
  auto* edit = new CDigitalEdit(parent);
  edit->InitFromItem(item);
  return edit;
}

// Every setter that keeps a single bound ends here. The item records the value type of this
// moment, so a later SetValueType does not retag bounds already stored.
void CDigitalEdit::SetOnly(std::vector<tagDIGITAL_RANGE_ITEM>* list, UINT64 bound, const QString& label,
                           double tolerance) {
  list->assign(1, tagDIGITAL_RANGE_ITEM{m_valueType, bound, tolerance, label, QString()});
}

void CDigitalEdit::SetMustMinValue(UINT64 bound, const QString& label) {
  SetOnly(&m_ranges.mustMin, bound, label, DIGITAL_DEFAULT_TOLERANCE);
}

void CDigitalEdit::SetMustMaxValue(UINT64 bound, const QString& label) {
  SetOnly(&m_ranges.mustMax, bound, label, DIGITAL_DEFAULT_TOLERANCE);
}

void CDigitalEdit::SetSuggestMaxValue(UINT64 bound, const QString& label) {
  SetOnly(&m_ranges.suggestMax, bound, label, DIGITAL_DEFAULT_TOLERANCE);
}

void CDigitalEdit::SetSuggestMinValue(BOOL replace, UINT64 bound, const QString& label) {
  if (replace) m_ranges.suggestMin.clear();
  m_ranges.AddSuggestMin(m_valueType, bound, label);
}

// The label text is looked up now and stored with the bound, so a language switch afterwards
// leaves it as it was.
void CDigitalEdit::SetMustMinValue(UINT64 bound, double tolerance) {
  SetOnly(&m_ranges.mustMin, bound, ControlText(CONTROL_TEXT_MIN_VALUE), tolerance);
}

void CDigitalEdit::SetMustMaxValue(UINT64 bound, double tolerance) {
  SetOnly(&m_ranges.mustMax, bound, ControlText(CONTROL_TEXT_MAX_VALUE), tolerance);
}

// Returns 0 even though the field holds a valid bound afterwards: the result tells whether the
// user's own text was accepted. The written bound is not checked again in the same call.
int CDigitalEdit::CheckValue() {
  QString bound;
  if (CheckRange(text(), &bound)) return 1;
  // The parent sees the written bound as a change.
  SetSuppressChange(0);
  // Change reports must be on before this write and return to the edit's usual setting right after
  // it. Otherwise the parent would miss the bound, or would hear of later program text too.
  setText(bound);
  SetSuppressChange(GetNotifyOnCommit());
  return 0;
}

// Turns the text into a number, lets m_ranges judge it and shows what comes back. With must-min 1,
// the text "0" gives "MinValue Must >= 1" plus the line "0 raised to 1". That second line uses the
// number read, so "abc" is reported as 0.
BOOL CDigitalEdit::CheckRange(const QString& text, QString* pBoundText) {
  std::vector<tagDIGITAL_RANGE_BALLOON> balloons;
  QString bound;
  const double x = DigitalTextToDouble(text);
  const bool ok = m_ranges.Check(x, m_valueType, &balloons, &bound);
  for (tagDIGITAL_RANGE_BALLOON& b : balloons) {
    // The bound is written back: say what it replaced.
    if (b.id == DIGITAL_BALLOON_MUST_MIN || b.id == DIGITAL_BALLOON_MUST_MAX)
      b.text += QStringLiteral("\n") + DigitalCorrectionText(x, m_valueType, bound, b.id == DIGITAL_BALLOON_MUST_MIN);
    // The id goes with each balloon, so a suggest warning and a must error from one check can
    // stand side by side.
    ShowBalloonTip(ControlText(CONTROL_TEXT_DATA_INVALID), b.text, b.iconKind, b.id);
  }
  if (pBoundText) *pBoundText = bound;
  return ok ? 1 : 0;
}

// Returns 1 to let the character in and 0 to drop it; a drop is explained to the user when
// *pMessage is filled.
BOOL CDigitalEdit::FilterChar(UINT* pChar, UINT, UINT, QString* pMessage) {
  const UINT c = *pChar;
  auto refuse = [&](const QString& message) {
    if (pMessage) *pMessage = message;
    return 0;
  };
  // Dropped without a message, because FilterKeyUp types the '.' meant by this key shortly
  // afterwards.
  if (c == kIdeographicFullStop) return 0;
  if (c == '.') {
    if (IsFloating(m_valueType) && !text().contains(u'.')) return 1;
    return refuse(ControlText(CONTROL_TEXT_INVALID_CHAR).arg(QChar(u'.')));
  }
  if (c == '-') {
    if (m_valueType == DIGITAL_EDIT_UINT32 || m_valueType == DIGITAL_EDIT_UINT64 || text().contains(u'-'))
      return refuse(ControlText(CONTROL_TEXT_INVALID_CHAR).arg(QChar(u'-')));
    // A selection is about to be replaced, so its start is where the minus would land. With "5"
    // fully selected that is 0 and the minus is accepted; with the cursor behind the 5 it is 1 and
    // refused.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (start != 0) return refuse(ControlText(CONTROL_TEXT_MINUS_FIRST));
    return 1;
  }
  // Leaves through the digits, codes 48 to 57, and the control characters below 32, such as
  // backspace.
  if ((c >= 32 && c <= 47) || c >= 58) {
    if (m_hexEntry && IsHexCharW(static_cast<wchar_t>(c))) return 1;
    const char32_t ch = c;
    return refuse(ControlText(CONTROL_TEXT_INVALID_CHAR).arg(QString::fromUcs4(&ch, 1)));
  }
  return 1;
}

BOOL CDigitalEdit::FilterKeyUp(UINT* pKey, UINT, UINT) {
  // A period key that typed '.' needs nothing; one that an input method
  // turned into another character types '.' a moment later.
  if (*pKey != VK_OEM_PERIOD || GetLastTypedChar() == '.') return 1;
  // A point already waiting is not posted again, so two quick presses within the delay type one
  // '.'.
  if (!gDelayPostMsgEngine.HasDelayPostMsg(this, this, WM_CHAR, '.', 0))
    UiDelayPostMessage(m_periodKeyDelayMs, this, WM_CHAR, '.', 0);
  return 0;
}

// ---------------------------------------------------------------------------

CDigitalEditComboBox::CDigitalEditComboBox(QWidget* parent) : QComboBox(parent), m_edit(new CDigitalEdit) {
  setEditable(true);
  // The combo box takes ownership and deletes the plain line edit that setEditable made. Setting
  // another line edit later would delete this one and leave m_edit dangling.
  setLineEdit(m_edit);
  UiKeepTypedText(this);
}

QWidget* CDigitalEditComboBox::Create(QWidget* parent, const tagUI_DLG_ITEM& item) {
  auto* combo = new CDigitalEditComboBox(parent);
  combo->setEditText(UiDlgItemText(item, UiGetLanguage()));
  return combo;
}

void CDigitalEditComboBox::focusOutEvent(QFocusEvent* event) {
  // Hands the focus loss to the edit too, which commits there.
  QComboBox::focusOutEvent(event);
  // Opening the drop-down list is not leaving the field, so nothing is committed or reported.
  if (event->reason() == Qt::PopupFocusReason) return;
  // Committing before the notification lets a parent that reads the value on CBN_KILLFOCUS find
  // the corrected number: "5" under must-max 3 is already "3".
  m_edit->CommitInput();
  UiSendNotify(this, CBN_KILLFOCUS);
}

int CDigitalEditComboBox::StepTarget(int step) const {
  const int n = count();
  if (n == 0 || step == 0) return -1;
  const QString shown = currentText();
  int at = currentIndex();
  // The index can lag behind text typed or written over it, so it counts only while its entry's
  // text is the one shown.
  if (at < 0 || itemText(at) != shown) at = findText(shown);
  const double value = DigitalTextToDouble(shown);
  for (int i = 0; at < 0 && i < n; ++i)
    if (DigitalTextToDouble(itemText(i)) == value) at = i;
  if (at >= 0) return at + step >= 0 && at + step < n ? at + step : -1;
  // Between entries (or beyond the list): the nearest on the step's side.
  int to = -1;
  double nearest = 0;
  for (int i = 0; i < n; ++i) {
    // Multiplying by the step makes entries on the wanted side positive. From 100 with entries 16,
    // 32, 64 and 256, a step of -1 gives 84, 68, 36 and -156, so 64 is nearest and 256 drops out.
    const double distance = (DigitalTextToDouble(itemText(i)) - value) * step;
    if (distance > 0 && (to < 0 || distance < nearest)) {
      to = i;
      nearest = distance;
    }
  }
  return to;
}

bool CDigitalEditComboBox::Step(int step) {
  const int to = StepTarget(step);
  if (to < 0) return false;
  setCurrentIndex(to);
  // Typed text over the same selection stays until the entry's is written.
  if (currentText() != itemText(to)) setEditText(itemText(to));
  // setCurrentIndex does not emit these two signals, which Qt keeps for choices by the user, so a
  // step emits them itself.
  emit activated(to);
  emit textActivated(itemText(to));
  return true;
}

void CDigitalEditComboBox::wheelEvent(QWheelEvent* event) {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const int delta = event->angleDelta().y();
  // Horizontal scrolling, and styles that forbid changing a combo box by wheel, keep Qt's own
  // handling.
  if (delta == 0 || !style()->styleHint(QStyle::SH_ComboBox_AllowWheelScrolling, &option, this)) {
    QComboBox::wheelEvent(event);
    return;
  }
  // Away from the user: towards the first entry, as Qt's lists turn.
  if (Step(delta > 0 ? -1 : 1)) event->accept();
  else event->ignore();
}

void CDigitalEditComboBox::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_PageUp: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_PageDown: step = 1; break;
    default: break;
  }
  // Alt opens the list, Ctrl completes in the edit: Qt's own.
  if (step == 0 || (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    QComboBox::keyPressEvent(event);
    return;
  }
  // Unlike the wheel, the key is consumed even when no step was possible, so it does not travel on
  // to the parent.
  Step(step);
  event->accept();
}

// ---------------------------------------------------------------------------

UINT32 GetDlgItemHex(QWidget* dialog, int id) {
  // The temporary wide string lives until the end of this statement, which covers the call that
  // reads its pointer.
  return HexStringToUint32W(UiGetDlgItemText(dialog, id).toStdWString().c_str(), -1);
}

void SetDlgItemDouble(QWidget* dialog, int id, double value, const wchar_t* format) {
  UiSetDlgItemText(dialog, id, DigitalDoubleText(value, format));
}

double GetDlgItemDouble(QWidget* dialog, int id) { return DigitalTextToDouble(UiGetDlgItemText(dialog, id)); }
