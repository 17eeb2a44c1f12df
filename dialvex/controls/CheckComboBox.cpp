/*
 * Drives and paints a combo box whose items are ticked rather than selected. Each item's state
 * sits in the model under a private role: the delegate reads it to draw the open list, and the
 * setters write it through SetRecord, then call Changed, which drops the cached summary and asks
 * for a repaint. Painting the closed box fetches the summary through GetWindowText, which rebuilds
 * it when needed. User input on the open list passes through eventFilter to Toggle, which alone
 * notifies the parent; keyPressEvent and wheelEvent keep the closed box from picking an item.
 */
#include "dialvex/controls/CheckComboBox.h"

#include "ui/UiNotify.h"
#include "ui/UiSysColors.h"
#include "ui/UiSysDraw.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <utility>

namespace {

// An item's record: bit 0 ticked, bit 1 enabled; none = no data.
constexpr int kRecordRole = Qt::UserRole + 0x7200;
// The bits combine: 2 is a fresh item, 3 ticked and enabled, 1 ticked but locked, 0 unticked and
// locked.
constexpr int kTicked = 1;
constexpr int kEnabled = 2;

int RecordOf(const QAbstractItemModel* model, int row) {
  const QVariant data = model->index(row, 0).data(kRecordRole);
  // The validity test matters because toInt on an invalid QVariant gives 0, which would read as
  // disabled.
  return data.isValid() ? data.toInt() : kEnabled;
}

int ItemHeight(const QFontMetrics& metrics) { return metrics.height() + metrics.leading() + 2; }

// Draws an item of the open list: its check box, then its text.
class CCheckComboDelegate : public QAbstractItemDelegate {
public:
  // The combo is the parent, so the delegate goes with it and m_combo stays valid while painting.
  explicit CCheckComboDelegate(CCheckComboBox* combo) : QAbstractItemDelegate(combo), m_combo(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int record = RecordOf(index.model(), index.row());
    const QRect rect = option.rect;
    const int h = option.fontMetrics.height() + option.fontMetrics.leading();
    painter->fillRect(rect, UiColorOf(GetSysColor(COLOR_BTNFACE)));
    const UINT state = DFCS_BUTTONCHECK | ((record & kTicked) ? DFCS_CHECKED : 0) | ((record & kEnabled) ? 0 : DFCS_INACTIVE);
    // The box is h + 2 wide, the same as ItemHeight, so it is square in a row of the hinted
    // height. With h = 16 it covers pixels 0 to 17, pixel 18 keeps the face colour and the text
    // starts at 19.
    DrawFrameControl(painter, QRect(rect.left(), rect.top(), h + 2, rect.height()), DFC_BUTTON, state, m_combo);
    QRect text(rect.left() + h + 3, rect.top(), rect.width() - h - 3, rect.height());
    const bool selected = option.state & QStyle::State_Selected;
    COLORREF back = GetSysColor(COLOR_WINDOW), fore = GetSysColor(COLOR_WINDOWTEXT);
    // Selection is tested before the disabled state, so a disabled row under the highlight shows
    // that state only in its check box.
    if (selected) {
      back = GetSysColor(COLOR_HIGHLIGHT);
      fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (!(record & kEnabled)) {
      back = CCheckComboBox::kDisabledColor;
      fore = CCheckComboBox::kDisabledTextColor;
    }
    painter->fillRect(text, UiColorOf(back));
    painter->setFont(option.font);
    painter->setPen(UiColorOf(fore));
    UiDrawText(painter, index.data(Qt::DisplayRole).toString(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (selected && (option.state & QStyle::State_HasFocus)) {
      QStyleOptionFocusRect focus;
      focus.rect = text;
      focus.palette = option.palette;
      m_combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_combo);
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), ItemHeight(option.fontMetrics));
  }

private:
  CCheckComboBox* m_combo;
};

}  // namespace

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new CCheckComboDelegate(this));
  // Ours run before the list's own filters: a click or Space toggles and
  // neither selects nor closes.
  view()->installEventFilter(this);
  // Mouse events arrive at the viewport and keys at the view itself, hence a filter on both.
  view()->viewport()->installEventFilter(this);
  // Rows added or removed through QComboBox's own functions bypass SetCheck, so the model's
  // signals invalidate the summary for them.
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { Changed(); });
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { Changed(); });
  connect(model(), &QAbstractItemModel::modelReset, this, [this] { Changed(); });
}

CCheckComboBox::~CCheckComboBox() = default;

QWidget* CCheckComboBox::Create(QWidget* parent, const tagUI_DLG_ITEM&) { return new CCheckComboBox(parent); }

void CCheckComboBox::SetNoSelectionText(int use, const QString& text) {
  m_useNoSelectionText = use;
  m_noSelectionText = text;
  Changed();
}

void CCheckComboBox::SetAllText(int use, const QString& text) {
  m_useAllText = use;
  m_allText = text;
  Changed();
}

int CCheckComboBox::AddString(const QString& text) {
  const int index = count();
  addItem(text);
  // QComboBox silently refuses an item beyond maxCount; the unchanged count reveals it.
  if (count() != index + 1) return -1;
  SetRecord(index, 0, 1);
  // The list never selects, not even the first item.
  const QSignalBlocker quiet(this);
  // QComboBox makes the first item added to an empty box current; this undoes it.
  setCurrentIndex(-1);
  return index;
}

// Overwrites both bits, so a caller changing one must pass the other along. It does not invalidate
// the summary; that is left to the caller or the model's signals.
void CCheckComboBox::SetRecord(int index, int ticked, int enabled) {
  setItemData(index, (ticked ? kTicked : 0) | (enabled ? kEnabled : 0), kRecordRole);
}

// Works on disabled items too: only the user's clicks and Space are held back.
void CCheckComboBox::SetCheck(int index, int ticked) {
  if (index < 0 || index >= count()) return;
  SetRecord(index, ticked, IsItemEnabled(index));
  Changed();
}

int CCheckComboBox::GetCheck(int index) const {
  if (index < 0 || index >= count()) return 0;
  return (RecordOf(model(), index) & kTicked) ? 1 : 0;
}

void CCheckComboBox::DisableItem(int index) {
  if (index < 0 || index >= count()) return;
  // The tick is kept, so a ticked item still counts in the summary once disabled.
  SetRecord(index, GetCheck(index), 0);
  Changed();
}

int CCheckComboBox::IsItemEnabled(int index) const {
  if (index < 0 || index >= count()) return 0;
  return (RecordOf(model(), index) & kEnabled) ? 1 : 0;
}

void CCheckComboBox::ResetContent() { clear(); }

void CCheckComboBox::Changed() {
  m_summaryValid = false;
  update();
}

QString CCheckComboBox::ListSeparator(const QLocale& locale) {
  return locale.decimalPoint() == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
}

// With A and C ticked out of A, B, C and a "," separator the result is "A,C". An empty list leaves
// both none and all true; none is tested first, so the no-selection text wins when it is switched
// on.
QString CCheckComboBox::GetWindowText() {
  if (m_summaryValid) return m_summary;
  const QString separator = ListSeparator(QLocale());
  QString joined;
  bool none = true, all = true;
  for (int i = 0; i < count(); ++i) {
    if (!GetCheck(i)) {
      all = false;
      continue;
    }
    none = false;
    if (!joined.isEmpty()) joined += separator;
    joined += itemText(i);
  }
  if (none && m_useNoSelectionText) m_summary = m_noSelectionText;
  else if (all && m_useAllText) m_summary = m_allText;
  else m_summary = joined;
  m_summaryValid = true;
  return m_summary;
}

// Callers check that the row is valid and enabled. The repaint is only scheduled, so it draws the
// new state, and m_lastToggled is set before the notification so that a handler can read it.
void CCheckComboBox::Toggle(int index) {
  view()->viewport()->update(view()->visualRect(model()->index(index, 0)));
  SetCheck(index, !GetCheck(index));
  m_lastToggled = index;
  UiSendNotify(this, CBN_SELCHANGE);
}

void CCheckComboBox::showPopup() {
  // Forgets a press left over from an earlier opening, whose release never reached the list.
  m_pressedInList = false;
  QComboBox::showPopup();
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
  // The second press of a fast pair arrives as a double click; without it, every other quick click
  // would be lost. Returning false lets the list handle the press as well.
  if (watched == view()->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) m_pressedInList = view()->viewport()->rect().contains(mouse->position().toPoint());
    return false;
  }
  if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // The release of the click that opened the list (its press was on the
    // closed box) toggles nothing.
    const bool pressed = std::exchange(m_pressedInList, false);
    const QPoint pt = mouse->position().toPoint();
    const QModelIndex index = view()->indexAt(pt);
    // The row under the release counts, not the one pressed: pressing on row 2 and releasing on
    // row 4 toggles row 4.
    if (pressed && index.isValid() && view()->visualRect(index).contains(pt) && IsItemEnabled(index.row()))
      Toggle(index.row());
    // Consumed even when nothing toggled, otherwise QComboBox would select the row and close the
    // list.
    return true;
  }
  if (watched == view() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    // The list's own Enter comes as a shortcut override.
    auto* key = static_cast<QKeyEvent*>(event);
    // Space comes first as a shortcut override and then as a key press; handling both would toggle
    // twice and leave the item as it was.
    if (event->type() == QEvent::ShortcutOverride && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
      return false;
    const int current = view()->currentIndex().row();
    switch (key->key()) {
      case Qt::Key_Space:
        if (current >= 0 && IsItemEnabled(current)) Toggle(current);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        hidePopup();  // closed without taking an item
        event->accept();
        return true;
      default:
        return false;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void CCheckComboBox::keyPressEvent(QKeyEvent* event) {
  // Keys that would pick an item in the closed box pick none.
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Alt+Down goes on to QComboBox, which opens the list.
      if (event->modifiers() & Qt::AltModifier) break;
      [[fallthrough]];
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      event->accept();
      return;
    default:
      // Space passes because it opens the list, and F4 does too since it carries no text.
      if (!event->text().isEmpty() && event->text() != QStringLiteral(" ")) {
        event->accept();  // no search by typed letters
        return;
      }
      break;
  }
  QComboBox::keyPressEvent(event);
}

// Accepted without calling the base class, which would step the current item; a scrolling parent
// does not get the event either.
void CCheckComboBox::wheelEvent(QWheelEvent* event) { event->accept(); }

void CCheckComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // While the list is open the highlight belongs to its current row, so the closed field drops its
  // own.
  const bool focused = hasFocus() && !view()->isVisible();
  COLORREF back = kFieldColor, fore = GetSysColor(COLOR_WINDOWTEXT);
  if (focused) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (!isEnabled()) {
    back = kDisabledColor;
    fore = kDisabledTextColor;
  }
  painter.fillRect(field, UiColorOf(back));
  painter.setPen(UiColorOf(fore));
  UiDrawText(&painter, GetWindowText(), &field, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (focused) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = field;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}
