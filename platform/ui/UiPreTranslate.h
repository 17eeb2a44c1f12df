// The pre-translation chain: input events offered to a module's own
// windows before the widget they are meant for sees them.
//
// A module's windows and controls register a hook (CUiDialog does so by
// itself). UiPreTranslateMessage walks from the event's target widget up
// its parents and asks each registered hook on the way; host widgets have
// no hook here and are passed over. The first hook that answers nonzero
// consumes the event. This gives modeless dialogs their keyboard handling
// (Tab, Enter, Esc) inside a host's event loop.
//
// A host offers every input event once with CUiPreTranslateFilter,
// installed on the application: for each key, mouse or wheel event that
// reaches a top-level window it finds the target (the focus widget for
// keys, or the open pop-up's; the widget under the pointer for the mouse)
// and calls its hooks in order (a library's DllPreTranslateMessage first,
// then its own chain); a nonzero answer drops the event.
//
// Each module that links the UI layer has its own registry. GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QEvent>
#include <QObject>
#include <vector>

class IUiPreTranslate {
public:
  virtual ~IUiPreTranslate() = default;
  // Nonzero consumes the event.
  virtual BOOL PreTranslateMessage(MSG* msg) = 0;
};

// Registers (or with null removes) the hook of a widget of this module. The
// entry goes by itself when the widget is destroyed.
void UiSetPreTranslateHook(QWidget* widget, IUiPreTranslate* hook);
// Walks msg's target and its parents through this module's hooks; the walk
// ends at a pop-up window (a combo box's list, a menu), so an open pop-up's
// keys never reach the dialog it drops from. 0 for a null message or a
// message without a target widget or without an event.
BOOL UiPreTranslateMessage(MSG* msg);

// A mouse event: a button, a move or the wheel.
bool UiIsMouseEvent(QEvent::Type type);

using UiPreTranslateFunc = int (*)(MSG* msg);

class CUiPreTranslateFilter : public QObject {
public:
  // Hooks in the order they are asked.
  explicit CUiPreTranslateFilter(std::vector<UiPreTranslateFunc> hooks, QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::vector<UiPreTranslateFunc> m_hooks;
};
