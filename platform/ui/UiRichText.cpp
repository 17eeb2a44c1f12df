/*
 * Shows coloured text by editing the QTextDocument of a QPlainTextEdit directly. SetText and
 * AppendText both go through Insert, which reduces line ends to single newlines and gives the new
 * characters their colour; GetText turns the newlines back into pairs. A line end is therefore one
 * position here but two characters in the string GetText returns, so offsets into that string are
 * not positions in the view.
 */
#include "ui/UiRichText.h"

#include "ui/UiDialogTemplate.h"
#include "ui/UiModule.h"
#include "ui/UiSysColors.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// "\r\n", "\r" and "\n" as the document's one line end.
QString WithNewlines(const QString& text) {
  QString out = text;
  // Pairs go first: if lone "\r" were replaced before them, "a\r\nb" would become "a\n\nb" and
  // gain an empty line.
  out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

}  // namespace

CUiRichTextView::CUiRichTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
}

QWidget* CUiRichTextView::Create(QWidget* parent, const tagUI_DLG_ITEM& item) {
  auto* view = new CUiRichTextView(parent);
  view->SetText(UiDlgItemText(item, UiGetLanguage()));
  view->SetReadOnly(item.style & UI_STYLE_READONLY);
  return view;
}

void CUiRichTextView::SetText(const QString& text) {
  document()->clear();
  Insert(0, text, 0);
}

QString CUiRichTextView::GetText() const {
  QString text = document()->toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

// The document also counts a closing paragraph separator that is not part of the text, so an empty
// view has a count of 1 and a length of 0.
int CUiRichTextView::GetTextLength() const { return std::max(document()->characterCount() - 1, 0); }

void CUiRichTextView::AppendText(const QString& text, COLORREF colour) { Insert(GetTextLength(), text, colour); }

void CUiRichTextView::Insert(int pos, const QString& text, COLORREF colour) {
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(pos, 0, GetTextLength()));
  QTextCharFormat format;
  format.setForeground(UiColorOf(colour));
  cursor.insertText(WithNewlines(text), format);
}

void CUiRichTextView::SetTextColor(int from, int to, COLORREF colour) {
  int length = GetTextLength();
  from = std::clamp(from, 0, length);
  // Clamping from first makes it a valid lower bound here. With a length of 20, the reversed range
  // 10..5 becomes the empty range 10..10.
  to = std::clamp(to, from, length);
  QTextCursor cursor(document());
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(UiColorOf(colour));
  // Merging changes the foreground alone and leaves the characters' other format properties as
  // they are.
  cursor.mergeCharFormat(format);
}

COLORREF CUiRichTextView::GetTextColor(int pos) const {
  if (pos < 0 || pos >= GetTextLength()) return 0;
  QTextCursor cursor(document());
  // A cursor reports the format of the character before it.
  cursor.setPosition(pos + 1);
  return UiColorRef(cursor.charFormat().foreground().color());
}

void CUiRichTextView::SetCaret(int pos) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::clamp(pos, 0, GetTextLength()));
  setTextCursor(cursor);
  ensureCursorVisible();
}

int CUiRichTextView::GetCaret() const { return textCursor().position(); }

void CUiRichTextView::SetReadOnly(BOOL readOnly) {
  setReadOnly(readOnly);
  // setReadOnly chooses interaction flags of its own, so this has to come after it to keep
  // keyboard selection.
  if (readOnly) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CUiRichTextView::SetBackgroundColor(COLORREF colour) {
  QPalette colours = palette();
  colours.setColor(QPalette::Base, UiColorOf(colour));
  setPalette(colours);
}

COLORREF CUiRichTextView::GetBackgroundColor() const { return UiColorRef(palette().color(QPalette::Base)); }

void CUiRichTextView::SetRedraw(BOOL redraw) {
  setUpdatesEnabled(redraw);
  // Enabling updates only schedules a paint; repaint draws before this method returns.
  if (redraw) viewport()->repaint();
}
