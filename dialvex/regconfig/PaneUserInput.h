// CPaneUserInput: whether the user works a control of a pane now, so that
// the pane takes a change of it for the user's: the keyboard focus is in
// the control (a combo box: also in its open list), or a wheel turns it.
// A wheel gives no focus, yet its move is the user's as a click or a key
// is. The wheel counts only while the control handles that very wheel
// event, so nothing the program changes later is taken for the user's.
//
// Threads: GUI thread only.
#pragma once

#include <QObject>

class QWidget;

class CPaneUserInput : public QObject {
public:
  // Watches the wheel over every widget below pane while it lives.
  explicit CPaneUserInput(QWidget* pane);
  ~CPaneUserInput() override;
  CPaneUserInput(const CPaneUserInput&) = delete;
  CPaneUserInput& operator=(const CPaneUserInput&) = delete;

  bool IsUserInputIn(const QWidget* control) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* m_pane;
  // The widget a wheel turns now and its event; null outside it.
  const QWidget* m_wheeled = nullptr;
  const QEvent* m_wheel = nullptr;
};
