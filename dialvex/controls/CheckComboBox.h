// CCheckComboBox: a drop-down list whose items carry check boxes. A click
// on an item of the open list, or Space on it, toggles its check without
// closing the list and tells the parent (CBN_SELCHANGE through the
// control's notifier, UiNotify.h); disabled items do not toggle. The list
// never selects an item: the closed box shows a summary instead, the
// no-selection text ("NoSel") when nothing is ticked, the all text ("All")
// when everything is, else the ticked items' texts joined by the list
// separator (";" where the decimal separator is ",", else ","). Either
// text can be switched off: the summary is then the joined text.
//
// A click toggles only when both its press and its release fall inside the
// open list: the release of the click that opened the list changes nothing.
//
// Item records {ticked, enabled} live in the items' data; an item without
// one (added with QComboBox::addItem) counts as unticked and enabled and
// gets a record on its first toggle. The summary is computed again only
// after a change.
//
// In a dialog template: {id, UI_CUSTOM, nullptr, nullptr, x, y, cx, cy, 0,
// &CCheckComboBox::Create}. CUiDialog::GetDlgItemText reads a combo box's
// current item, which this one never has: its text is GetWindowText.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiDialogTemplate.h"
#include "ui/UiWinTypes.h"

#include <QComboBox>
#include <QString>

class CCheckComboBox : public QComboBox {
public:
  static constexpr COLORREF kFieldColor = 0x00E1E1E1;          // RGB(225, 225, 225)
  static constexpr COLORREF kDisabledColor = 0x00CCCCCC;       // RGB(204, 204, 204)
  static constexpr COLORREF kDisabledTextColor = 0x006D6D6D;   // RGB(109, 109, 109)

  explicit CCheckComboBox(QWidget* parent = nullptr);
  ~CCheckComboBox() override;
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  // The summary's words for none and for all, each with its switch.
  void SetNoSelectionText(int use, const QString& text);
  void SetAllText(int use, const QString& text);

  // A new item, unticked and enabled. Its index, -1 on failure.
  int AddString(const QString& text);
  // Ticks or unticks item index; nobody is told.
  void SetCheck(int index, int ticked);
  // 1 when the item is ticked, 0 otherwise (also without a record).
  int GetCheck(int index) const;
  // The item the last click or Space toggled (-1 before any): what a
  // CBN_SELCHANGE handler asks to learn which item changed.
  int LastToggled() const { return m_lastToggled; }
  // The item stays as it is on clicks and Space.
  void DisableItem(int index);
  int IsItemEnabled(int index) const;
  void ResetContent();

  // The summary.
  QString GetWindowText();
  int GetWindowTextLength() { return static_cast<int>(GetWindowText().size()); }
  // The separator of the joined text for a locale.
  static QString ListSeparator(const QLocale& locale);

  void showPopup() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Toggle(int index);
  void SetRecord(int index, int ticked, int enabled);
  void Changed();

  int m_useNoSelectionText = 1;
  QString m_noSelectionText = QStringLiteral("NoSel");
  int m_useAllText = 1;
  QString m_allText = QStringLiteral("All");
  QString m_summary;
  bool m_summaryValid = false;
  bool m_pressedInList = false;  // the left button went down inside the open list
  int m_lastToggled = -1;
};
