// A wheel turned as the window system reports it: the event goes to the
// window under the pointer, which hands it to the widget there and, while
// none takes it, on to its parents (an event sent straight to a widget
// stops there). CEventCounter counts what a widget receives. Header only;
// for tests.
#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

// One event of angle eighths of a degree (120 a notch; below 0 towards the
// user) with the pointer at `at` of over (its middle by default). The
// window of over must be shown.
inline void UiTurnWheel(QWidget* over, int angle, QPoint at = QPoint(-1, -1)) {
  if (at.x() < 0) at = over->rect().center();
  QWidget* window = over->window();
  QWheelEvent event(over->mapTo(window, at), over->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(window->windowHandle(), &event);
}

// Counts the events of one type its object receives (installed as its
// event filter), and lets them pass.
class CEventCounter : public QObject {
public:
  CEventCounter(QEvent::Type type, int* count) : m_type(type), m_count(count) {}

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) ++*m_count;
    return false;
  }

private:
  QEvent::Type m_type;
  int* m_count;
};
