// Helpers of the edit tests: a shown, active dialog made from a template,
// a recorder of the notifications its controls send, and what an edit's
// balloon shows. Header only; for tests.
#pragma once

#include "dialvex/controls/XEdit.h"

#include "ui/UiDialog.h"
#include "ui/UiNotify.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <utility>
#include <vector>

// Notifications (id, code) of the controls it listens to, in order.
struct NotifyRecorder {
  std::vector<std::pair<int, UINT>> seen;
  QObject context;  // ends the connections with the recorder
  void Listen(QWidget* control) {
    QObject::connect(CUiNotifier::Of(control), &CUiNotifier::Notified, &context,
                     [this](int id, UINT code) { seen.emplace_back(id, code); });
  }
  int Count(int id, UINT code) const {
    int n = 0;
    for (const auto& s : seen) n += s.first == id && s.second == code;
    return n;
  }
  // The codes of one control, in order.
  std::vector<UINT> Of(int id) const {
    std::vector<UINT> codes;
    for (const auto& s : seen)
      if (s.first == id) codes.push_back(s.second);
    return codes;
  }
};

// A modeless dialog of tpl, made, shown and active.
class CEditTestDlg : public CUiDialog {
public:
  explicit CEditTestDlg(const tagUI_DLG_TEMPLATE* tpl) : CUiDialog(tpl) {
    Create();
    show();
    QApplication::setActiveWindow(this);
  }
  template <class T>
  T* Item(int id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  int okCount = 0;

protected:
  void OnOK() override {
    ++okCount;
    CUiDialog::OnOK();
  }
};


// The messages in an edit's balloon (none before its first balloon).
inline int BalloonCount(const CXEdit* edit) {
  return edit->GetBalloonWnd() ? edit->GetBalloonWnd()->GetMessageCount() : 0;
}
// Message index of it, 0 the top one.
inline tagBALLOON_MESSAGE BalloonMessage(const CXEdit* edit, int index = 0) {
  return edit->GetBalloonWnd() ? edit->GetBalloonWnd()->GetMessage(index) : tagBALLOON_MESSAGE{};
}
