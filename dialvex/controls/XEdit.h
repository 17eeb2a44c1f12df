// CXEdit: the single-line edit of every dialog of the library.
//
// On top of QLineEdit it
//   - filters typed characters and input-method text: an allowed set, a
//     forbidden set and the virtual FilterChar of derived classes; a refused
//     character is dropped and explained in a balloon at the caret (title
//     "Input Error", id 1), never in a message box;
//   - reports a user change to its parent once, as EN_CHANGE when the edit
//     loses the focus (after the virtual ValidateInput), instead of once per
//     keystroke; text set by the program reports nothing;
//   - moves the focus to the next control of its dialog on Tab and Enter,
//     before the dialog sees the key (so Enter does not press the default
//     button); when it is the dialog's only stop it commits instead;
//   - shows a grey hint while empty, draws black text on white while
//     focused and its unfocused text colour otherwise;
//   - shows an optional tooltip, and balloons for its owners
//     (ShowBalloonTip, EM_SHOWBALLOONTIP).
//
// Notifications reach the parent through the edit's notifier (UiNotify.h):
// EN_CHANGE (sent by the edit as said above), EN_SETFOCUS and EN_KILLFOCUS
// (the latter only after a change, unless the consume-unchanged-focus-loss
// flag is cleared).
//
// In a dialog template: {id, UI_CUSTOM, text, textChinese, x, y, cx, cy,
// style, &CXEdit::Create}; the dialog finds it with
// dynamic_cast<CXEdit*>(GetDlgItem(id)) and sets its properties in
// OnInitDialog. Properties are plain settings that take effect from the
// next keystroke (the hint's at once).
//
// Typed characters as the filters see them: printable text as typed,
// Backspace 8, Ctrl+letter 1..26 (Ctrl+V 22: the paste), Tab 9, Enter 13.
// Keys that type nothing (Delete, arrows) and edits from the context menu
// have no character; they still count as user changes.
//
// Dialvex and scoutra each compile this class. GUI thread only.
#pragma once

#include "dialvex/controls/BalloonWnd.h"
#include "dialvex/controls/ColorStatic.h"

#include "ui/UiDialogTemplate.h"
#include "ui/UiPreTranslate.h"
#include "ui/UiWinTypes.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QInputMethodEvent;
class QKeyEvent;

// Messages the edit answers in SendMessage (and, posted, in its event()).
constexpr UINT WM_CHAR = 0x0102;            // wParam: the character, typed as if by the user
constexpr UINT EM_SHOWBALLOONTIP = 0x1503;  // lParam: EDITBALLOONTIP*; returns 1

struct EDITBALLOONTIP {
  DWORD cbStruct;
  const wchar_t* pszTitle;  // null: none
  const wchar_t* pszText;   // null: empty
  int ttiIcon;              // TTI_* (BalloonWnd.h)
};

// Virtual keys of the key filters.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_DECIMAL = 0x6E;     // the keypad's point
constexpr UINT VK_OEM_PERIOD = 0xBE;  // the main keyboard's period key

class CXEdit : public QLineEdit, public IUiPreTranslate {
public:
  static constexpr int kInputErrorBalloonId = 1;
  static constexpr int kHintId = 0xFFFF;

  explicit CXEdit(QWidget* parent = nullptr);
  ~CXEdit() override;

  // Template factory of UI_CUSTOM items: the item's text in the current
  // language; UI_STYLE_READONLY and UI_STYLE_PASSWORD as for UI_EDIT.
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  // 1 (default): typed changes are reported once, at the commit; 0: every
  // accepted character is reported at once.
  void SetNotifyOnCommit(int notify);
  int GetNotifyOnCommit() const { return m_notifyOnCommit; }
  // 1 (default): a focus loss that follows no change is not reported; 0:
  // the parent always sees EN_KILLFOCUS.
  void SetConsumeUnchangedFocusLoss(int consume) { m_consumeUnchangedFocusLoss = consume; }
  int GetConsumeUnchangedFocusLoss() const { return m_consumeUnchangedFocusLoss; }
  // A user change waits for its commit.
  int IsChanged() const { return m_changed; }

  // Text colour while the edit does not have the focus (default black).
  void SetUnfocusedTextColor(COLORREF colour);
  COLORREF GetUnfocusedTextColor() const { return m_unfocusedTextColour; }

  // Grey text shown while the edit is empty (empty: none), in colour
  // (default RGB(128, 128, 128)).
  void SetHintText(const QString& text);
  QString GetHintText() const { return m_hintText; }
  void SetHintColor(COLORREF colour);
  // Shows the hint while the edit is empty, hides it otherwise; runs after
  // every typed character and every change of the text.
  void UpdateHint();
  // The hint control (a child of id kHintId); null before it was needed.
  CColorStatic* GetHintStatic() const { return m_hint; }

  // Only characters of chars are accepted (empty: any); a refused one is
  // explained by message, or when that is empty by "Invalid character 'c'".
  void SetAllowedChars(const QString& chars, const QString& message = QString());
  // Characters of chars are refused, explained the same way.
  void SetForbiddenChars(const QString& chars, const QString& message = QString());

  // Sets the tooltip text shown on hover after EnableToolTip.
  void SetToolTipText(const QString& text) { m_toolTipText = text; }
  void EnableToolTip() { m_toolTipEnabled = 1; }

  // Shows a message in the edit's balloon, anchored at the caret: title,
  // text, icon kind (TTI_*), id (-1: anonymous; a repeated id refreshes its
  // message instead of stacking). Returns 1.
  int ShowBalloonTip(const QString& title, const QString& text, int iconKind, int id);
  // The balloon; null before the first balloon.
  CBalloonWnd* GetBalloonWnd() const { return m_balloon; }
  // The balloon's anchor now: the caret's x widened by 2 pixels to each
  // side, spanning the edit's height, in screen coordinates.
  RECT GetCaretAnchor() const;

  // The focus-loss commit: a waiting change that passes ValidateInput is
  // reported (EN_CHANGE); the change is done either way. Returns 1 when
  // the focus loss is to be reported to the parent.
  int CommitInput();

  // Handles WM_CHAR and EM_SHOWBALLOONTIP at once; 0 for other messages.
  long long SendMessage(UINT msg, uint64_t wParam = 0, int64_t lParam = 0) { return OnMessage(msg, wParam, lParam); }

  // Tab and Enter before the dialog sees them (registered hook).
  BOOL PreTranslateMessage(MSG* msg) override;

protected:
  // Accepts a typed character (*pChar, which it may replace); may explain
  // a refusal in *pMessage (empty: refused silently). Default: TRUE.
  virtual BOOL FilterChar(UINT* pChar, UINT nRepCnt, UINT nFlags, QString* pMessage);
  // TRUE lets the key reach the control. Default: TRUE.
  virtual BOOL FilterKeyDown(UINT* pKey, UINT nRepCnt, UINT nFlags);
  virtual BOOL FilterKeyUp(UINT* pKey, UINT nRepCnt, UINT nFlags);
  // A control change is passed on; TRUE keeps it from the parent.
  virtual BOOL OnChangeNotify();
  // The edit got the focus; TRUE keeps EN_SETFOCUS from the parent.
  virtual BOOL OnSetFocusNotify();
  // First thing at every commit.
  virtual void OnKillFocusNotify();
  // The commit's check; FALSE sends no EN_CHANGE for the commit.
  virtual BOOL ValidateInput();
  virtual long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam);

  // While set (the default), the control's own text changes (the
  // program's setText) are not reported.
  void SetSuppressChange(int suppress) { m_suppressChange = suppress; }
  // What a template factory sets: the item's text, read-only, password.
  void InitFromItem(const tagUI_DLG_ITEM& item);
  // The last character typed or committed by an input method, before
  // filtering; 0 before any.
  UINT GetLastTypedChar() const { return m_lastTypedChar; }

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Tab (previous: Shift+Tab) or Enter: the focus goes to the dialog's
  // next control; the only stop commits. False without a dialog ancestor.
  bool MoveToNextControl(bool previous);
  // A typed character: Tab and Enter, then the filters; the key event (null
  // for a posted character) is handed to the control when accepted.
  void OnChar(UINT ch, QKeyEvent* event);
  // The filter steps; true when the character is accepted. A refusal shows
  // its balloon.
  bool CheckTypedChar(UINT* ch, UINT repeat, UINT flags);
  // After the control took an accepted character.
  void FinishAcceptedChar();
  void OnControlChange();
  void OnUserEdit();
  void ApplyColours();
  // Where the hint goes: the text area inside the frame.
  QRect HintRect() const;
  // The keyboard focus is on the edit, or on the combo box it serves.
  bool HasFocusHere() const;

  int m_notifyOnCommit = 1;
  int m_consumeUnchangedFocusLoss = 1;
  int m_changed = 0;
  int m_suppressChange = 1;
  QPointer<CBalloonWnd> m_balloon;  // made on the first balloon, goes with the edit
  CColorStatic* m_hint = nullptr;    // child, made when first shown
  COLORREF m_unfocusedTextColour = 0;
  int m_toolTipEnabled = 0;
  QString m_toolTipText;
  QString m_hintText;
  COLORREF m_hintColour = 0x808080;
  QString m_allowedChars;
  QString m_allowedMessage;
  QString m_forbiddenChars;
  QString m_forbiddenMessage;
  bool m_inTypedChar = false;  // the control is taking a typed character
  UINT m_lastTypedChar = 0;
};
