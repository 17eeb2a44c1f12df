// Helpers of the GUI tests. Header only; for tests.
//
// CUiTestChooser (UiChooserTestSupport.h) records every question and gives
// the answers queued before; install it with CUiTestChooserScope, which
// puts the previous chooser back when it ends. UiStringTableIsComplete
// (UiStringsTestSupport.h) checks a module's string table. UiProcessUntil
// waits for a condition.
#pragma once

#include "ui/UiChooser.h"
#include "ui/UiChooserTestSupport.h"
#include "ui/UiModule.h"
#include "ui/UiStringsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <vector>

class CUiTestChooserScope {
public:
  explicit CUiTestChooserScope(IUiChooser* chooser) : m_previous(UiSetChooser(chooser)) {}
  ~CUiTestChooserScope() { UiSetChooser(m_previous); }
  CUiTestChooserScope(const CUiTestChooserScope&) = delete;
  CUiTestChooserScope& operator=(const CUiTestChooserScope&) = delete;

private:
  IUiChooser* m_previous;
};

// Runs the event loop until done() or a generous deadline; false when the
// deadline came first.
template <class F>
bool UiProcessUntil(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
