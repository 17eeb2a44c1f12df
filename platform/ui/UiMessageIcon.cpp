/*
 * Maps three message box codes to pixmaps of the application's current Qt style, and sends beeps
 * to one replaceable hook.
 */
#include "ui/UiMessageIcon.h"

#include <QApplication>
#include <QStyle>

namespace {

UiBeepHook gBeepHook = nullptr;
void* gBeepContext = nullptr;

}  // namespace

QIcon UiMessageIcon(UINT icon) {
  QStyle::StandardPixmap pixmap;
  switch (icon) {
    case MB_ICONERROR: pixmap = QStyle::SP_MessageBoxCritical; break;
    case MB_ICONWARNING: pixmap = QStyle::SP_MessageBoxWarning; break;
    case MB_ICONINFORMATION: pixmap = QStyle::SP_MessageBoxInformation; break;
    default: return QIcon();
  }
  return QApplication::style()->standardIcon(pixmap);
}

void UiMessageBeep(UINT icon) {
  if (gBeepHook) gBeepHook(icon, gBeepContext);
  else QApplication::beep();
}

UiBeepHook UiSetBeepHook(UiBeepHook hook, void* context) {
  UiBeepHook previous = gBeepHook;
  gBeepHook = hook;
  // The context changes together with the hook and is not returned, so restoring an earlier hook
  // means supplying its context again.
  gBeepContext = context;
  return previous;
}
