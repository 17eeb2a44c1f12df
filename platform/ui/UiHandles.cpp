/*
 * Keeps a table from ids to guarded window pointers, and applies show, enable and mouse capture
 * commands to widgets. A lookup reads the guarded pointer, so a window deleted elsewhere gives
 * null while its entry stays until UiHandleDestroy.
 */
#include "ui/UiHandles.h"

#include "ui/UiWinTypes.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>

namespace {

// Ids start high so that small integers never pass for handles.
uintptr_t g_nextId = 0x10000;
std::map<uintptr_t, QPointer<QWidget>> g_handles;

}  // namespace

UI_HANDLE UiHandleAdd(QWidget* window) {
  if (!window) return nullptr;
  uintptr_t id = g_nextId++;
  g_handles.emplace(id, window);
  // The pointer is the bare id, 0x10000 for the first window and 0x10001 for the next; it must
  // never be dereferenced.
  return reinterpret_cast<UI_HANDLE>(id);
}

QWidget* UiHandleWindow(UI_HANDLE handle) {
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
  return it == g_handles.end() ? nullptr : it->second.data();
}

void UiHandleDestroy(UI_HANDLE handle) {
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == g_handles.end()) return;
  QPointer<QWidget> window = it->second;
  // The entry goes before the window, so code run by the window's destructor no longer finds the
  // handle. If the window is already gone, the delete does nothing.
  g_handles.erase(it);
  delete window.data();
}

void UiShowWindow(QWidget* window, int nCmdShow) {
  if (!window) return;
  switch (nCmdShow) {
    case SW_HIDE: window->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: window->showMinimized(); break;
    case SW_SHOWMAXIMIZED: window->showMaximized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: window->showNormal(); break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: {
      bool old = window->testAttribute(Qt::WA_ShowWithoutActivating);
      // Qt reads the attribute while showing, so it is set just for this call and then put back,
      // which lets a later plain show activate the window again.
      window->setAttribute(Qt::WA_ShowWithoutActivating, true);
      window->show();
      window->setAttribute(Qt::WA_ShowWithoutActivating, old);
      break;
    }
    default: window->show(); break;
  }
}

void UiEnableWindow(QWidget* window, BOOL enable) {
  if (!window) return;
  // Qt disables a widget's windows along with it; put back those that were
  // enabled.
  QList<QWidget*> owned;
  // Gathered before the change, because afterwards a dialog that was disabled earlier could not be
  // told from the others.
  for (QObject* child : window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget->isWindow() && widget->isEnabled()) owned.push_back(widget);
  }
  window->setEnabled(enable != 0);
  for (QWidget* widget : owned) widget->setEnabled(true);
}

int UiShowHandle(UI_HANDLE handle, int nCmdShow) {
  QWidget* window = UiHandleWindow(handle);
  if (!window) return 0;
  UiShowWindow(window, nCmdShow);
  return 1;
}

int UiHandleCount() { return static_cast<int>(g_handles.size()); }

bool UiSetCapture(QWidget* window) {
  if (!window || !window->isVisible()) return false;
  window->grabMouse();
  return true;
}

void UiReleaseCapture() {
  // Releases whichever widget of the application holds the mouse, even one that grabbed it without
  // UiSetCapture.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

QWidget* UiGetCapture() { return QWidget::mouseGrabber(); }
