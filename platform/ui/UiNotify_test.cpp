/*
 * Tests notifications, focus moves and item texts on real widgets. The notification test records
 * signals from bare line edits, while the other two build dialogs from the small templates below.
 */
#include "ui/UiDialog.h"
#include "ui/UiNotify.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <utility>
#include <vector>

namespace {

TEST(UiNotify, AControlTellsItsIdAndCodeAtOnce) {
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  edit->setObjectName("51224");
  auto* unnamed = new QLineEdit(&parent);
  EXPECT_EQ(UiControlId(edit), 51224);
  EXPECT_EQ(UiControlId(unnamed), -1);
  EXPECT_EQ(UiControlId(nullptr), -1);
  // A second notifier would leave handlers connected to the first one unheard.
  EXPECT_EQ(CUiNotifier::Of(edit), CUiNotifier::Of(edit)) << "one notifier per control";
  EXPECT_EQ(CUiNotifier::Of(nullptr), nullptr);

  std::vector<std::pair<int, UINT>> seen;
  auto record = [&](int id, UINT code) { seen.emplace_back(id, code); };
  QObject::connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, record);
  QObject::connect(CUiNotifier::Of(unnamed), &CUiNotifier::Notified, record);
  UiSendNotify(edit, EN_CHANGE);
  EXPECT_EQ(seen, (std::vector<std::pair<int, UINT>>{{51224, EN_CHANGE}})) << "delivered before UiSendNotify returns";
  UiSendNotify(unnamed, EN_KILLFOCUS);
  // A null control has no notifier, so nothing is emitted and the count below stays at 2.
  UiSendNotify(nullptr, EN_KILLFOCUS);
  EXPECT_EQ(seen.back(), (std::pair<int, UINT>{-1, EN_KILLFOCUS}));
  EXPECT_EQ(seen.size(), 2u);
}

// Both templates share this array and differ in the item count they end with: kTemplate uses all
// 4, kOneTemplate just the edit 100.
const tagUI_DLG_ITEM kItems[] = {
    {100, UI_EDIT, nullptr, nullptr, 7, 7, 80, 12},
    {101, UI_EDIT, nullptr, nullptr, 7, 24, 80, 12},
    {102, UI_COMBOBOX, nullptr, nullptr, 7, 41, 80, 60, UI_STYLE_EDITABLE},
    {103, UI_COMBOBOX, nullptr, nullptr, 7, 58, 80, 60},
};
const tagUI_DLG_TEMPLATE kTemplate{50320, "Focus", nullptr, 100, 80, nullptr, 0, 0, kItems, 4};
const tagUI_DLG_TEMPLATE kOneTemplate{50321, "Focus", nullptr, 100, 30, nullptr, 0, 0, kItems, 1};

TEST(UiNotify, NextDlgCtlMovesTheFocusInTabOrder) {
  CUiDialog dlg(&kTemplate);
  dlg.Create();
  dlg.show();
  // A widget reports hasFocus only in the active window, so the dialog is activated before focus
  // is set.
  QApplication::setActiveWindow(&dlg);
  QWidget* first = dlg.GetDlgItem(100);
  QWidget* second = dlg.GetDlgItem(101);
  first->setFocus();
  UiNextDlgCtl(&dlg);
  EXPECT_TRUE(second->hasFocus());
  // Back from 101 to 100, which shows that the flag reverses the direction.
  UiNextDlgCtl(&dlg, true);
  EXPECT_TRUE(first->hasFocus());

  CUiDialog one(&kOneTemplate);
  one.Create();
  one.show();
  QApplication::setActiveWindow(&one);
  one.GetDlgItem(100)->setFocus();
  // With edit 100 as the only stop there is nowhere else to go.
  UiNextDlgCtl(&one);
  EXPECT_TRUE(one.GetDlgItem(100)->hasFocus()) << "a single stop keeps the focus";
}

TEST(UiNotify, ComboBoxTextsAsDialogItems) {
  CUiDialog dlg(&kTemplate);
  dlg.Create();
  // Item 102 is editable, so it accepts a text that is in no list; 103 lacks that style and shows
  // only its entries.
  dlg.SetDlgItemText(102, "12.5");
  EXPECT_EQ(dlg.GetDlgItemText(102), "12.5");
  auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(103));
  list->addItems({"Bypass", "75K"});
  list->setCurrentIndex(1);
  EXPECT_EQ(UiGetDlgItemText(&dlg, 103), "75K");
  // "other" is not among the entries Bypass and 75K, so the selection at index 1 must survive.
  UiSetDlgItemText(&dlg, 103, "other");
  EXPECT_EQ(UiGetDlgItemText(&dlg, 103), "75K") << "a drop-down list has no text of its own";
  EXPECT_EQ(UiGetDlgItem(&dlg, 999), nullptr);
  EXPECT_EQ(UiGetDlgItemText(nullptr, 100), QString());
}

}  // namespace
