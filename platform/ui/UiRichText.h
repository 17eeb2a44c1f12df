// CUiRichTextView: a multi-line text view whose lines carry their own
// colours, in place of the system's rich edit control.
//
// Texts come and go with "\r\n" line ends (a lone "\n" or "\r" also ends a
// line); inside, each line is one text block. Positions count characters
// with one per line end, from 0 to GetTextLength(); they are what the
// caret, AppendText and SetTextColor speak.
//
// In a template: {id, UI_CUSTOM, nullptr, nullptr, x, y, cx, cy,
// UI_STYLE_READONLY, &CUiRichTextView::Create}.
//
// Rebuilding: SetRedraw(FALSE), any number of changes, SetRedraw(TRUE)
// repaints once, at once. Changes made by code are not part of the user's
// undo history.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QPlainTextEdit>
#include <QString>

struct tagUI_DLG_ITEM;

class CUiRichTextView : public QPlainTextEdit {
public:
  explicit CUiRichTextView(QWidget* parent = nullptr);

  // Template factory of UI_CUSTOM items: the item's text, read-only with
  // UI_STYLE_READONLY.
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  // Replaces the whole text, black.
  void SetText(const QString& text);
  // The whole text with "\r\n" line ends.
  QString GetText() const;
  // The position past the last character.
  int GetTextLength() const;
  // Appends text at the end in colour; the caret is left where it was.
  void AppendText(const QString& text, COLORREF colour);
  // Colours the characters from..to (clamped to the text).
  void SetTextColor(int from, int to, COLORREF colour);
  // The colour of the character at pos (black past the end).
  COLORREF GetTextColor(int pos) const;

  // Puts the caret at pos (clamped) without a selection and scrolls it
  // into view; GetCaret reads it back.
  void SetCaret(int pos);
  int GetCaret() const;

  // Read-only keeps the caret and selection for the keyboard and mouse.
  void SetReadOnly(BOOL readOnly);
  void SetBackgroundColor(COLORREF colour);
  COLORREF GetBackgroundColor() const;

  // FALSE holds painting; TRUE paints the current content at once.
  void SetRedraw(BOOL redraw);

private:
  void Insert(int pos, const QString& text, COLORREF colour);
};
