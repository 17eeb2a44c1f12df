/*
 * Builds a dialog from its template and leads clicks, keys and the close box to the same few
 * virtual handlers. Create makes the controls, connects the buttons to OnCommand and then calls
 * OnInitDialog; DoModal adds the modal loop. OK and Cancel end in EndDialog, the one place that
 * calls QDialog::done. Keys reach PreTranslateMessage through the registered hook or through
 * keyPressEvent, and a pane passes them up to its window. The free functions find controls by
 * object name, which is the decimal id given when the template was built.
 */
#include "ui/UiDialog.h"

#include "ui/UiHandles.h"
#include "ui/UiModule.h"

#include "commora/DelayPostMsg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimerEvent>

// Only window flags and the hook are set here. The controls wait for Create, because OnInitDialog
// is virtual and would not reach the derived class from a constructor.
CUiDialog::CUiDialog(const tagUI_DLG_TEMPLATE* tpl, QWidget* parent) : QDialog(parent), m_template(tpl) {
  if (tpl && (tpl->style & UI_DS_POPUP)) setWindowFlag(Qt::FramelessWindowHint);
  if (tpl && (tpl->style & UI_DS_TOPMOST)) setWindowFlag(Qt::WindowStaysOnTopHint);
  UiSetPreTranslateHook(this, this);
}

CUiDialog::~CUiDialog() {
  // The controls lose the focus while the window goes (an editable list
  // then picks the entry its text names); the handlers of the derived
  // dialog are gone by now, so nobody is told.
  for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
  // The hook, the timers and the delayed messages all refer to this object, so they are withdrawn
  // before the base classes are torn down.
  UiSetPreTranslateHook(this, nullptr);
  m_timers.KillAll(this);
  gDelayPostMsgEngine.RemoveDelayPostMsg(this);
}

int CUiDialog::Create() {
  if (m_created) return 1;
  // Set before the work starts, so a Create or DoModal reached from within OnInitDialog does not
  // build the controls twice.
  m_created = true;
  if (m_template) {
    UiCreateTemplateControls(this, *m_template, UiGetLanguage());
    for (int i = 0; i < m_template->itemCount; ++i) {
      const tagUI_DLG_ITEM& item = m_template->items[i];
      auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(item.id));
      // clicked comes from the mouse, the keyboard and click(), but not from setChecked, so
      // OnInitDialog can preset check boxes without setting off OnCommand. Other kinds of control
      // are not connected here.
      if (button && item.id >= 0) connect(button, &QAbstractButton::clicked, this, [this, id = item.id] { OnCommand(id); });
    }
  }
  return OnInitDialog() ? 1 : 0;
}

long long CUiDialog::DoModal() {
  if (!Create()) return -1;
  // Raised only around exec, so IsModalLoop still answers false while OnInitDialog runs.
  m_inModalLoop = true;
  int code = exec();
  m_inModalLoop = false;
  return code;
}

// Calls done directly, since accept and reject are overridden to run OnOK and OnCancel, which come
// back here.
void CUiDialog::EndDialog(int code) { QDialog::done(code); }

QWidget* CUiDialog::GetDlgItem(int id) const { return UiGetDlgItem(this, id); }

void CUiDialog::SetDlgItemText(int id, const QString& text) { UiSetDlgItemText(this, id, text); }

QString CUiDialog::GetDlgItemText(int id) const { return UiGetDlgItemText(this, id); }

namespace {

// Where a pane goes in frame, in frame's coordinates: a group box's
// contents below its title, a framed control's contents, else the whole
// control.
QRect FrameInside(const QWidget* frame) {
  if (auto* box = qobject_cast<const QGroupBox*>(frame)) {
    // The option is filled by hand because QGroupBox keeps initStyleOption protected. The label is
    // among the subcontrols so that the style leaves room for the title.
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, box);
  }
  if (auto* framed = qobject_cast<const QFrame*>(frame)) return framed->contentsRect();
  return frame->rect();
}

}  // namespace

int UiCreatePaneOnFrame(CUiDialog* pane, QWidget* window, int frameId) {
  QWidget* frame = UiGetDlgItem(window, frameId);
  if (!pane || !frame) return 0;
  // Comes before Create so that OnInitDialog already sees the pane as a child. Passing Qt::Widget
  // also drops the window flags the constructor set, and isWindow then answers false, which sends
  // the keys upward.
  pane->setParent(window, Qt::Widget);
  int made = pane->Create();
  // Create fixed the size to the template's; without lifting both limits setGeometry could not fit
  // the pane to the frame.
  pane->setMinimumSize(0, 0);
  pane->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Inside the frame's border and below its title: the pane's own group
  // titles never land on the frame's.
  pane->setGeometry(FrameInside(frame).translated(frame->mapTo(window, QPoint(0, 0))));
  // The pane is a child of window, not of the frame, hence the translation above: a frame at (10,
  // 20) whose inside starts at (1, 15) puts the pane at (11, 35).
  pane->show();
  return made;
}

// The search goes down through nested widgets, so a window also finds the controls of its panes. A
// pane itself is named after its template's id and answers to that number, so ids should differ
// across a window and its panes.
QWidget* UiGetDlgItem(const QWidget* dialog, int id) {
  return dialog ? dialog->findChild<QWidget*>(QString::number(id)) : nullptr;
}

void UiSetDlgItemText(QWidget* dialog, int id, const QString& text) {
  QWidget* item = UiGetDlgItem(dialog, id);
  // A missing control is null, every cast of it fails and the call does nothing.
  if (auto* label = qobject_cast<QLabel*>(item)) label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(item)) edit->setText(text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(item)) plain->setPlainText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(item)) button->setText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(item)) combo->setEditText(text);
  else if (item) item->setWindowTitle(text);
}

QString UiGetDlgItemText(const QWidget* dialog, int id) {
  QWidget* item = UiGetDlgItem(dialog, id);
  if (auto* label = qobject_cast<QLabel*>(item)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(item)) return edit->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(item)) return plain->toPlainText();
  if (auto* button = qobject_cast<QAbstractButton*>(item)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(item)) return combo->currentText();
  return item ? item->windowTitle() : QString();
}

void CUiDialog::ShowWindow(int nCmdShow) { UiShowWindow(this, nCmdShow); }

// Other ids are ignored here. An override has to pass IDOK and IDCANCEL on to keep the usual
// ending.
void CUiDialog::OnCommand(int id) {
  if (id == IDOK) OnOK();
  else if (id == IDCANCEL) OnCancel();
}

long long CUiDialog::OnMessage(UINT, uint64_t, int64_t) { return 0; }

// Answers 1 when the key is used up and 0 when it should take its normal way.
BOOL CUiDialog::PreTranslateMessage(MSG* msg) {
  // A pane leaves the keys to its window.
  if (!msg || !msg->event || !isWindow() || !isVisible() || msg->event->type() != QEvent::KeyPress) return 0;
  // Keys of another window (an open pop-up list or menu, a message box
  // over the dialog) are that window's.
  if (QApplication::activePopupWidget() || (msg->hwnd && msg->hwnd->window() != this)) return 0;
  auto* key = static_cast<QKeyEvent*>(msg->event);
  // Shift is left out of the mask because Shift+Tab is handled below, and the keypad flag because
  // the keypad's Enter counts as Enter.
  Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods) return 0;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return 1;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Multi-line edits take their own line breaks.
      if (qobject_cast<QPlainTextEdit*>(msg->hwnd) || qobject_cast<QTextEdit*>(msg->hwnd)) return 0;
      // Only push buttons take Enter for themselves; on a focused check box or radio button it
      // goes to the default button.
      auto* focused = qobject_cast<QPushButton*>(msg->hwnd);
      if (focused && focused->window() == this && focused->isEnabled()) {
        focused->click();
        return 1;
      }
      for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled() && button->isVisible()) {
          button->click();
          return 1;
        }
      OnOK();
      return 1;
    }
    case Qt::Key_Escape:
      OnCancel();
      return 1;
    default:
      return 0;
  }
}

bool CUiDialog::event(QEvent* e) {
  if (const CUiMessageEvent* message = UiMessageFromEvent(e)) {
    // The result is dropped because a posted message has nobody waiting for it; SendMessage calls
    // OnMessage directly and returns it.
    OnMessage(message->msg, message->wParam, message->lParam);
    return true;
  }
  return QDialog::event(e);
}

void CUiDialog::timerEvent(QTimerEvent* e) {
  // Translates Qt's timer number into the id given to SetTimer. A negative answer means the timer
  // is not in the set, and the base class gets it.
  long long id = m_timers.IdOf(e->timerId());
  if (id >= 0) OnTimer(static_cast<UINT>(id));
  else QDialog::timerEvent(e);
}

void CUiDialog::closeEvent(QCloseEvent* e) {
  // The close box asks as Esc does; the dialog decides in OnCancel.
  e->ignore();
  OnCancel();
}

void CUiDialog::keyPressEvent(QKeyEvent* e) {
  if (!isWindow()) {
    e->ignore();  // on to the window
    return;
  }
  // The key may have bubbled up from a child, so the focus widget is named as its target; the
  // multi-line and focused button tests depend on it.
  MSG msg{QApplication::focusWidget() ? QApplication::focusWidget() : this, e};
  if (!PreTranslateMessage(&msg)) QDialog::keyPressEvent(e);
}
