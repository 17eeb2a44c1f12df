// Control notifications and dialog focus moves.
//
// A control tells its parent what happened (the notification codes below,
// with the control's id) through the Qt signal of its notifier. The signal
// is emitted at once, before the control goes on ("sent", not posted): a
// parent that connects on the GUI thread handles it inside the control's
// call, and text it writes back is seen by the control at once.
//
//   connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, this,
//           [this](int id, UINT code) { if (code == EN_CHANGE) ... });
//
// A control's id is its object name read as a number (dialog templates
// name every control by its id). A CUiDialog that is being destroyed
// silences the notifiers of its controls, so handlers of a dialog that is
// half gone never run.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QObject>

class QWidget;

// Edit notifications.
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
// Combo box notifications.
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_KILLFOCUS = 4;

class CUiNotifier : public QObject {
  Q_OBJECT
public:
  // The notifier of control, made on first use as its child (it goes with
  // the control); null for null.
  static CUiNotifier* Of(QWidget* control);

signals:
  // id: the control's id; code: one of the notification codes.
  void Notified(int id, UINT code);

private:
  explicit CUiNotifier(QWidget* control);
};

// A control's id: its object name as a number; -1 when it is none.
int UiControlId(const QWidget* control);
// Emits control's notification code on its notifier.
void UiSendNotify(QWidget* control, UINT code);

// What WM_NEXTDLGCTL (0, 0) does: moves the keyboard focus of dialog's
// window to the next control in tab order (previous: the one before),
// from the control that has it now. With a single stop the focus stays.
void UiNextDlgCtl(QWidget* dialog, bool previous = false);
