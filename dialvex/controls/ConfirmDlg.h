// The library's own message boxes, both drawing their text with a colour
// static and sized to it:
//   - CConfirmDlg (template 50350): a modal question with up to three
//     buttons (bit 0 OK, bit 1 No, bit 2 Abort; they keep their template
//     columns, OK on the right) whose text font, alignment and colours the
//     caller chooses. The dialog and its text control take the height of
//     the text as drawn (shrinking or growing), the visible buttons move
//     with them; a text too tall for the screen scrolls in a dialog as
//     tall as the screen allows. It ends with 1 (OK, or Enter while OK is
//     shown), 2 (No, Esc, the close box) or 3 (Abort).
//   - CAutoDisappearMB (template 50450): a notice with a standard icon and
//     an OK button that counts the seconds down on its caption
//     (CNoticeCountdown) and then closes by itself: a modal one ends with
//     IDOK, a modeless one hides. Each showing lays it out again from its
//     current size: it grows to fit the text, never shrinks, and centres on
//     its owner.
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "ui/UiDialog.h"
#include "ui/UiGdiplus.h"

#include <QString>

class CColorStatic;

// How the confirmation text is drawn (the export's arguments).
struct tagCONFIRM_TEXT_STYLE {
  QString face;
  int points = 10;
  int lineGap = 0;
  int style = Gdiplus::FontStyleRegular;
  Gdiplus::StringAlignment align = Gdiplus::StringAlignmentCenter;
  Gdiplus::StringAlignment lineAlign = Gdiplus::StringAlignmentCenter;
  COLORREF backColour = 0xFFFFFF;
  RECT textRect{0, 0, 0, 0};  // empty: the whole control
  COLORREF textColour = 0;
};

// The font weight a style argument gives: values up to 15 are FontStyle
// bits (bold: 700, otherwise 400; the control draws no italic, underline
// or strike-out); larger values are taken as a weight, as callers that
// pass one (400, 700) mean it, kept within 1..1000.
int ConfirmFontWeight(int style);

class CConfirmDlg : public CUiDialog {
public:
  CConfirmDlg(QWidget* parent, const QString& caption, const QString& text, UINT buttons,
              const tagCONFIRM_TEXT_STYLE& style);

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

private:
  // The most the text may take in height with the dialog still on the
  // screen, textHeight being the text's height now.
  int TextRoom(int textHeight) const;

  QString m_caption;
  QString m_text;
  UINT m_buttons;
  tagCONFIRM_TEXT_STYLE m_style;
};

// The self-closing notice's count-down on its OK button, without widgets.
// Each showing starts again from the button's template caption; only a
// showing with seconds above 0 counts.
class CNoticeCountdown {
public:
  explicit CNoticeCountdown(const QString& buttonCaption) : m_base(buttonCaption) {}

  // A new showing: the caption the button shows now ("OK 3" for 3
  // seconds, "OK" for 0, which does not count).
  QString Start(unsigned seconds);
  enum eTICK { TICK_IGNORED, TICK_CAPTION, TICK_CLOSE };
  // One second passed: while counting, the next caption ("OK 2") or, after
  // "OK 0", the end of the count-down (counting stops).
  eTICK Tick(QString* caption);
  void Stop() { m_counting = false; }
  bool IsCounting() const { return m_counting; }

private:
  QString m_base;
  unsigned m_seconds = 0;
  bool m_counting = false;
};

class CAutoDisappearMB : public CUiDialog {
public:
  explicit CAutoDisappearMB(QWidget* parent);

  // Stores what the next showing shows.
  void SetNotice(const QString& text, const QString& caption, UINT icon, UINT seconds);
  // SetNotice, then shows the notice; one already visible is laid out again
  // at once, so the new text shows and a new count-down starts.
  void ShowNotice(const QString& text, const QString& caption, UINT icon, UINT seconds);
  // One tick of timer 1 (a second).
  void Tick() { OnTimer(1); }
  bool IsCounting() const { return m_countdown.IsCounting(); }

protected:
  bool OnInitDialog() override;
  void OnTimer(UINT id) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void LayOut();

  UINT m_icon = MB_ICONINFORMATION;
  UINT m_seconds = 3;
  QString m_caption;
  QString m_text;
  CNoticeCountdown m_countdown{QString()};
};
