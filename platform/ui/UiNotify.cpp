/*
 * Gives a control one notifier child on demand, emits codes through it, and moves the focus as Tab
 * does.
 */
#include "ui/UiNotify.h"

#include <QWidget>

namespace {

constexpr char kNotifierName[] = "UiNotifier";

// Reaches QWidget's protected focus move, the one Tab takes.
struct FocusMover : QWidget {
  // Protected access requires naming the member through FocusMover; the pointer's type is still
  // QWidget's, so it works on any widget.
  static bool Move(QWidget* widget, bool next) { return (widget->*(&FocusMover::focusNextPrevChild))(next); }
};

}  // namespace

CUiNotifier::CUiNotifier(QWidget* control) : QObject(control) { setObjectName(kNotifierName); }

CUiNotifier* CUiNotifier::Of(QWidget* control) {
  if (!control) return nullptr;
  // A deeper search could return the notifier of a control nested inside this one.
  auto* notifier = control->findChild<CUiNotifier*>(kNotifierName, Qt::FindDirectChildrenOnly);
  return notifier ? notifier : new CUiNotifier(control);
}

int UiControlId(const QWidget* control) {
  if (!control) return -1;
  bool ok = false;
  int id = control->objectName().toInt(&ok);
  return ok ? id : -1;
}

void UiSendNotify(QWidget* control, UINT code) {
  if (CUiNotifier* notifier = CUiNotifier::Of(control)) emit notifier->Notified(UiControlId(control), code);
}

void UiNextDlgCtl(QWidget* dialog, bool previous) {
  if (dialog) FocusMover::Move(dialog, !previous);
}
