// Opaque handles of windows that a library hands to its host.
//
// A handle is an id from a counter that never repeats, kept in a table of
// this module's live handles beside a guarded pointer to its window. So a
// handle stays safe to pass around after its window is gone: a window that
// was deleted by other means (its parent's deletion, say) only makes the
// handle dead, and a handle given to UiHandleDestroy is forgotten for good;
// every later call with it finds nothing. Nothing is ever dereferenced
// through a stale pointer.
//
// Each module that links the UI layer (dialvex, scoutra) has its own table.
// Threads: GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QWidget>

using UI_HANDLE = void*;

// A new handle for window (which the table does not own until Destroy).
// Null for a null window.
UI_HANDLE UiHandleAdd(QWidget* window);
// The live window of a handle: null for a null, unknown or destroyed handle
// and for one whose window is gone.
QWidget* UiHandleWindow(UI_HANDLE handle);
// The live window as T, null when it is none or not a T.
template <class T>
T* UiHandleFind(UI_HANDLE handle) {
  return dynamic_cast<T*>(UiHandleWindow(handle));
}
// Deletes the window when it still exists and forgets the handle. Null and
// unknown handles are ignored.
void UiHandleDestroy(UI_HANDLE handle);
// Shows the window with a ShowWindow command (SW_*). 1 when the handle had a
// live window.
int UiShowHandle(UI_HANDLE handle, int nCmdShow);
// Applies a ShowWindow command to a widget.
void UiShowWindow(QWidget* window, int nCmdShow);
// Enables or disables a widget for the user's input. Its own windows (the
// dialogs it owns) keep their state, so a dialog can disable its owner and
// stay usable itself.
void UiEnableWindow(QWidget* window, BOOL enable);
// Every mouse event goes to window until UiReleaseCapture (a hidden window
// cannot take it: false). The capture ends also when window goes.
bool UiSetCapture(QWidget* window);
void UiReleaseCapture();
QWidget* UiGetCapture();
// The number of handles not destroyed yet, live or dead (leak checks).
int UiHandleCount();
