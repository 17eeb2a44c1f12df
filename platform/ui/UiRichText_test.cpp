/*
 * Drives the rich text view through its public methods and reads text, colours, caret and scroll
 * position back. Most checks work on a view made directly; the last one builds it from a dialog
 * template, which covers the Create factory and its read-only style. The views that test scrolling
 * and painting are given a small size and shown first, since both depend on a laid-out widget.
 */
#include "ui/UiRichText.h"

#include "ui/UiDialog.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

namespace {

constexpr COLORREF kBlack = 0;
// A COLORREF keeps red in its low byte, so 255 is pure red.
constexpr COLORREF kRed = 255;

TEST(UiRichText, TextsKeepTheirLineEndsAndEachLineItsColour) {
  CUiRichTextView view;
  view.SetText("Addr(0x)=Value(0x)\r\n\r\n");
  int header = view.GetTextLength();
  // 18 characters and two line ends make 20; counting "\r\n" as two would give 22.
  EXPECT_EQ(header, 20) << "one position per line end";
  view.AppendText("[CHIPCONFIGREGISTER0]", kBlack);
  view.AppendText("\r\n", kBlack);
  int red = view.GetTextLength();
  view.AppendText("06=0134", kRed);
  view.AppendText("\r\n", kBlack);
  view.AppendText("07=0001\r\n", kBlack);
  EXPECT_EQ(view.GetText(), "Addr(0x)=Value(0x)\r\n\r\n[CHIPCONFIGREGISTER0]\r\n06=0134\r\n07=0001\r\n");
  EXPECT_EQ(view.GetTextColor(header), kBlack);
  EXPECT_EQ(view.GetTextColor(red), kRed);
  // The red text has 7 characters, at red to red + 6. Its line end is at red + 7, so red + 8 is
  // the first character of the next line.
  EXPECT_EQ(view.GetTextColor(red + 6), kRed);
  EXPECT_EQ(view.GetTextColor(red + 8), kBlack);

  view.SetTextColor(0, view.GetTextLength(), kBlack);
  EXPECT_EQ(view.GetTextColor(red), kBlack);
  view.SetText("a\rb\nc");
  EXPECT_EQ(view.GetText(), "a\r\nb\r\nc");
  EXPECT_EQ(view.GetTextColor(0), kBlack) << "a new text starts black";
}

TEST(UiRichText, TheCaretScrollsIntoViewAndReadOnlyKeepsIt) {
  CUiRichTextView view;
  view.resize(200, 80);
  view.show();
  QString text;
  for (int i = 0; i < 200; ++i) text += QString("%1=0000\r\n").arg(i, 2, 16, QLatin1Char('0'));
  view.SetText(text);
  view.SetReadOnly(TRUE);
  EXPECT_TRUE(view.isReadOnly());
  // Each line takes 8 positions, 7 characters and a line end. The length is 200 * 8 = 1600, so
  // this is 1592, the start of the last line with text.
  int late = view.GetTextLength() - 8;
  view.SetCaret(late);
  EXPECT_EQ(view.GetCaret(), late);
  EXPECT_FALSE(view.textCursor().hasSelection());
  EXPECT_GT(view.verticalScrollBar()->value(), 0) << "the caret's line came into view";
  view.SetCaret(-5);
  EXPECT_EQ(view.GetCaret(), 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  // Far past the 1600 positions of the text, so the caret is clamped to its end.
  view.SetCaret(1 << 20);
  EXPECT_EQ(view.GetCaret(), view.GetTextLength());
  EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

TEST(UiRichText, BackgroundAndHeldPainting) {
  CUiRichTextView view;
  view.resize(120, 60);
  view.show();
  view.SetBackgroundColor(0x00C0D0E0);
  EXPECT_EQ(view.GetBackgroundColor(), 0x00C0D0E0u);
  QImage shot = view.viewport()->grab().toImage();
  // The low byte E0 is red and the high byte C0 is blue, hence the reversed order. The view has no
  // text yet, so a pixel near the corner shows the plain background.
  EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(0xE0, 0xD0, 0xC0));

  view.SetRedraw(FALSE);
  EXPECT_FALSE(view.updatesEnabled());
  view.SetText("held");
  view.SetRedraw(TRUE);
  EXPECT_TRUE(view.updatesEnabled());
  EXPECT_EQ(view.GetText(), "held");
}

TEST(UiRichText, ATemplateItemMakesTheView) {
  const tagUI_DLG_ITEM items[] = {
      {51006, UI_CUSTOM, "x\r\ny", nullptr, 4, 4, 100, 60, UI_STYLE_READONLY, &CUiRichTextView::Create},
  };
  const tagUI_DLG_TEMPLATE tpl{50500, "View", nullptr, 120, 80, nullptr, 0, 0, items, 1};
  CUiDialog dlg(&tpl);
  dlg.Create();
  auto* view = dynamic_cast<CUiRichTextView*>(dlg.GetDlgItem(51006));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetText(), "x\r\ny");
  EXPECT_TRUE(view->isReadOnly());
}

}  // namespace
