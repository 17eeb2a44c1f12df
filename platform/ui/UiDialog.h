// CUiDialog: the base of every dialog of dialvex and scoutra.
//
// It brings what the dialogs were written against:
//   - a template (UiDialogTemplate.h) made into controls by Create
//     (modeless: made hidden) or DoModal (run until EndDialog), followed by
//     the virtual OnInitDialog;
//   - controls by id (GetDlgItem, Set/GetDlgItemText);
//   - commands: a click on a template button calls OnCommand(id); IDOK and
//     IDCANCEL go to OnOK and OnCancel, which end the dialog with that id;
//     Esc, Enter and the close box take the same way. A modeless dialog is
//     only hidden when it ends; its owner deletes it;
//   - private messages (UiMessages.h): PostMessage from any thread,
//     SendMessage on the GUI thread, both handled by OnMessage; pending
//     posted and delayed messages die with the dialog;
//   - timers by id (SetTimer, KillTimer, OnTimer);
//   - the pre-translation hook (UiPreTranslate.h): registered for the
//     dialog; the default PreTranslateMessage gives a visible dialog its
//     keyboard handling (Tab and Shift+Tab move the focus, Enter presses the
//     focused or default button or OnOK, Esc OnCancel) while no pop-up
//     (combo box list, menu) is open and the key is aimed at the dialog's
//     own window;
//   - panes: a dialog made a child of another dialog's window with
//     UiCreatePaneOnFrame is no window of its own; its keys go on to that
//     window's handling, so Enter and Esc never end the pane.
// Logic that can be tested without widgets belongs in a plain controller
// class that the dialog binds to its controls.
//
// Threads: GUI thread, except PostMessage.
#pragma once

#include "ui/UiDialogTemplate.h"
#include "ui/UiMessages.h"
#include "ui/UiPreTranslate.h"

#include <QDialog>
#include <QString>

class CUiDialog : public QDialog, public IUiPreTranslate {
public:
  // tpl may be null for a dialog that lays itself out; it must outlive the
  // dialog (templates are static data).
  explicit CUiDialog(const tagUI_DLG_TEMPLATE* tpl, QWidget* parent = nullptr);
  ~CUiDialog() override;

  // Makes the controls and runs OnInitDialog, once; the window stays
  // hidden. Returns 1 (0 when OnInitDialog refused).
  int Create();
  // Create, then runs the dialog modally. Returns the EndDialog code, -1
  // when Create failed.
  long long DoModal();
  // Ends the dialog with code: a modal loop returns it, a modeless dialog
  // hides.
  void EndDialog(int code);
  bool IsModalLoop() const { return m_inModalLoop; }

  QWidget* GetDlgItem(int id) const;
  void SetDlgItemText(int id, const QString& text);
  QString GetDlgItemText(int id) const;
  void ShowWindow(int nCmdShow);

  // Queues message msg for this dialog; any thread.
  int PostMessage(UINT msg, uint64_t wParam = 0, int64_t lParam = 0) {
    return UiPostMessage(this, msg, wParam, lParam);
  }
  // Handles message msg at once.
  long long SendMessage(UINT msg, uint64_t wParam = 0, int64_t lParam = 0) { return OnMessage(msg, wParam, lParam); }

  void SetTimer(UINT id, UINT periodMs) { m_timers.Set(this, id, periodMs); }
  int KillTimer(UINT id) { return m_timers.Kill(this, id); }

  BOOL PreTranslateMessage(MSG* msg) override;

protected:
  // After the controls exist; false ends Create with 0.
  virtual bool OnInitDialog() { return true; }
  virtual void OnCommand(int id);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam);
  virtual void OnTimer(UINT id) { (void)id; }

  const tagUI_DLG_TEMPLATE* Template() const { return m_template; }

  bool event(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override { OnCancel(); }
  void accept() override { OnOK(); }

private:
  const tagUI_DLG_TEMPLATE* m_template;
  CUiTimerSet m_timers;
  bool m_created = false;
  bool m_inModalLoop = false;
};

// Makes pane (a dialog not created yet) a child pane of window: a plain
// child widget, created (controls and OnInitDialog), laid over the inside
// of window's control frameId (its size, not the template's: a group box
// below its title, a framed control inside its border) and shown. Returns
// Create's result; 0 when window has no control frameId.
int UiCreatePaneOnFrame(CUiDialog* pane, QWidget* window, int frameId);

// The control id of dialog (any widget holding template controls); null
// when there is none.
QWidget* UiGetDlgItem(const QWidget* dialog, int id);
// A control's text: a static's, an edit's, a button's caption, a combo
// box's current text (an editable one's edit text); other widgets' window
// title. Setting a combo box's text changes only an editable one's edit.
void UiSetDlgItemText(QWidget* dialog, int id, const QString& text);
QString UiGetDlgItemText(const QWidget* dialog, int id);
