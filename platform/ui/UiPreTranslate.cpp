#include "ui/UiPreTranslate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <map>

namespace {

std::map<QWidget*, IUiPreTranslate*> g_hooks;

bool IsInputEvent(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || UiIsMouseEvent(type);
}

// The widget a window-level input event is meant for.
QWidget* TargetOf(QWindow* window, QEvent* event) {
  QWidget* top = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) top = w;
  if (!top) return nullptr;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    // An open pop-up takes every key, whichever window the system names.
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget* focus = QApplication::focusWidget();
    return (focus && focus->window() == top) ? focus : top;
  }
  if (auto* pointer = dynamic_cast<QSinglePointEvent*>(event)) {
    QWidget* child = top->childAt(pointer->position().toPoint());
    return child ? child : top;
  }
  return top;
}

}  // namespace

bool UiIsMouseEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

void UiSetPreTranslateHook(QWidget* widget, IUiPreTranslate* hook) {
  if (!widget) return;
  if (!hook) {
    g_hooks.erase(widget);
    return;
  }
  bool added = g_hooks.emplace(widget, hook).second;
  g_hooks[widget] = hook;
  if (added) QObject::connect(widget, &QObject::destroyed, [widget] { g_hooks.erase(widget); });
}

BOOL UiPreTranslateMessage(MSG* msg) {
  if (!msg || !msg->hwnd || !msg->event) return 0;
  for (QWidget* w = msg->hwnd; w; w = w->parentWidget()) {
    auto it = g_hooks.find(w);
    if (it != g_hooks.end() && it->second->PreTranslateMessage(msg)) return 1;
    // A pop-up (a combo box's list, a menu) keeps its events: the widgets
    // it drops from never see them.
    if (w->windowType() == Qt::Popup) break;
  }
  return 0;
}

CUiPreTranslateFilter::CUiPreTranslateFilter(std::vector<UiPreTranslateFunc> hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {}

bool CUiPreTranslateFilter::eventFilter(QObject* watched, QEvent* event) {
  // Offered once, where the event enters a top-level window; the widgets'
  // own deliveries that follow are not offered again.
  if (!IsInputEvent(event->type()) || !watched->isWindowType()) return false;
  MSG msg{TargetOf(static_cast<QWindow*>(watched), event), event};
  if (!msg.hwnd) return false;
  for (UiPreTranslateFunc hook : m_hooks)
    if (hook && hook(&msg)) return true;
  return false;
}
