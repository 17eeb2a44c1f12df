#include "dialvex/regconfig/PaneUserInput.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

// On the application: a filter there sees the wheel at every widget it
// reaches, also at the parent a control's unused edit part hands it to.
CPaneUserInput::CPaneUserInput(QWidget* pane) : m_pane(pane) { QCoreApplication::instance()->installEventFilter(this); }

CPaneUserInput::~CPaneUserInput() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CPaneUserInput::IsUserInputIn(const QWidget* control) const {
  if (!control) return false;
  for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w == control) return true;
  return m_wheeled && (m_wheeled == control || control->isAncestorOf(m_wheeled));
}

bool CPaneUserInput::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || event == m_wheel || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!m_pane->isAncestorOf(widget)) return false;
  // Delivered from here, so that the widget's handlers run while it is
  // marked. The application hands a wheel on to the parent while it is not
  // both delivered and accepted; "delivered" it is now, so a refusal must
  // show on the event: a disabled widget refuses by not handling it at all
  // and leaves it accepted.
  const QScopedValueRollback<const QWidget*> wheeled(m_wheeled, widget);
  const QScopedValueRollback<const QEvent*> wheel(m_wheel, event);
  if (!QCoreApplication::sendEvent(widget, event)) event->ignore();
  return true;
}
