// Two modeless message windows for a caller that works on the GUI thread
// or waits for a worker: the waiting dialog (template 50300, one centred
// text) and the progress dialog (template 50310, a text above a bar).
//
// Both are made hidden once and shown and hidden many times. A Show that
// finds the dialog hidden enables or disables its parent as asked
// (disabled: the user cannot touch it meanwhile) and shows it; a Show
// while visible only sets the text and the cancellable flag. Hide releases
// the mouse capture, enables the parent again when the dialog was visible
// and makes it cancellable again. So Show and Hide come in pairs. The
// parent is enabled again as well when the dialog is destroyed.
//
// Esc and the close box cancel: ignored unless cancellable; otherwise the
// dialog hides as Hide does, and the progress dialog calls its listener.
// Enter does nothing (there is no button to press).
//
// Threads: GUI thread only. A worker that wants the dialog updated posts
// to its own window and calls the exports from there.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "ui/UiDialog.h"

#include <QString>

// What both dialogs share.
class CWaitDlgBase : public CUiDialog {
public:
  // Show and Hide as the exports do (rules above).
  void ShowDlg(int enableParent, int cancellable);
  void HideDlg();
  int IsCancellable() const { return m_cancellable; }

protected:
  CWaitDlgBase(const tagUI_DLG_TEMPLATE* tpl, QWidget* parent);
  ~CWaitDlgBase() override;  // enables the parent

  // Makes control id the dialog's text: button face, black "黑体" at 10
  // points, centred, lines spread evenly, empty.
  void SetUpText(int id);
  void OnOK() override {}
  void OnCancel() override;
  // After a cancel by the user has hidden the dialog.
  virtual void OnUserCancel() {}

private:
  int m_cancellable = 1;
};

class CWaitingDlg : public CWaitDlgBase {
public:
  explicit CWaitingDlg(QWidget* parent);
  // Show, then the text (null: empty), visible or not before.
  void Show(int enableParent, int cancellable, const QString& text);

protected:
  bool OnInitDialog() override;
  void resizeEvent(QResizeEvent* event) override;
};

class CProgressDlg : public CWaitDlgBase {
public:
  explicit CProgressDlg(QWidget* parent);
  void SetText(const QString& text);
  // A position outside the range shows as the nearer bound.
  void SetPos(int pos);
  // Each bound is kept to its low 16 bits, as unsigned (0 to 65535).
  void SetRange(int low, int high);
  // listener is not owned; null switches the call-back off.
  void SetListener(IProgressDlgListener* listener, unsigned long long userData);

protected:
  bool OnInitDialog() override;
  void OnUserCancel() override;

private:
  IProgressDlgListener* m_listener = nullptr;
  unsigned long long m_userData = 0;
};
