/*
 * Drives a check combo box with simulated mouse clicks and key presses in a shown window and
 * checks its ticks, its summary text and what it tells its parent. The fixture builds a box with
 * the items A, B and C and records each notification as an id and a code, so a test can check both
 * that a toggle was reported and that a refused one was not. Popup tests open the list first, then
 * click or press keys on the list's view rather than on the box. Ticks and the combo's current
 * index are checked apart, because ticking must not select.
 */
#include "dialvex/controls/CheckComboBox.h"

#include "ui/UiNotify.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLocale>
#include <QTest>

#include <utility>
#include <vector>

namespace {

class CheckComboTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_locale = QLocale();
    // The expected summaries such as "A,C" need a comma, and ListSeparator depends on the locale
    // (";" for German), so the default locale is pinned here and put back in TearDown.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    combo = new CCheckComboBox(&window);
    // The object name is the number that comes back as the id in the recorded notifications.
    combo->setObjectName("52201");
    combo->setGeometry(10, 10, 160, 24);
    for (const char* text : {"A", "B", "C"}) combo->AddString(text);
    QObject::connect(CUiNotifier::Of(combo), &CUiNotifier::Notified, [this](int id, UINT code) {
      notifications.push_back({id, code});
    });
    window.resize(200, 60);
    window.show();
    // Simulated clicks and the popup need a window that is really on screen; a failure here keeps
    // the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override { QLocale::setDefault(m_locale); }
  void Open() {
    combo->showPopup();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(combo->view()->isVisible());
  }
  // visualRect gives viewport coordinates, so the point is only valid for events sent to the
  // view's viewport, as ClickItem does.
  QPoint ItemCentre(int row) const {
    return combo->view()->visualRect(combo->view()->model()->index(row, 0)).center();
  }
  void ClickItem(int row) { QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {}, ItemCentre(row)); }
  std::vector<int> Checks() const {
    std::vector<int> checks;
    for (int i = 0; i < combo->count(); ++i) checks.push_back(combo->GetCheck(i));
    return checks;
  }

  struct Note {
    int id;
    UINT code;
    bool operator==(const Note&) const = default;
  };
  QWidget window;
  CCheckComboBox* combo = nullptr;
  std::vector<Note> notifications;
  QLocale m_locale;
};

// Each row sets both texts and all three ticks again, so nothing carries over from the row before.
// With the "All" text off, {1, 1, 1} falls back to the joined names "A,B,C"; with the "NoSel" text
// off, no ticks give an empty summary.
TEST_F(CheckComboTest, TheSummaryNamesNoneAllOrTheTickedItems) {
  struct Case {
    std::vector<int> ticks;
    int useNone, useAll;
    const char* summary;
  } cases[] = {
      {{0, 0, 0}, 1, 1, "NoSel"}, {{1, 1, 1}, 1, 1, "All"},  {{1, 0, 1}, 1, 1, "A,C"},
      {{0, 0, 0}, 0, 1, ""},      {{1, 1, 1}, 1, 0, "A,B,C"}, {{0, 1, 0}, 0, 0, "B"},
  };
  for (const Case& c : cases) {
    combo->SetNoSelectionText(c.useNone, "NoSel");
    combo->SetAllText(c.useAll, "All");
    for (int i = 0; i < 3; ++i) combo->SetCheck(i, c.ticks[static_cast<size_t>(i)]);
    EXPECT_EQ(combo->GetWindowText(), c.summary);
    EXPECT_EQ(combo->GetWindowTextLength(), static_cast<int>(QString(c.summary).size()));
  }
  EXPECT_TRUE(notifications.empty()) << "SetCheck tells nobody";
  // An empty list counts as none and as all ticked.
  combo->ResetContent();
  combo->SetAllText(1, "All");
  // Both texts apply to an empty list, and the none text wins; "All" shows only once the none text
  // is switched off.
  combo->SetNoSelectionText(1, "none");
  EXPECT_EQ(combo->GetWindowText(), "none");
  combo->SetNoSelectionText(0, "none");
  EXPECT_EQ(combo->GetWindowText(), "All");
  EXPECT_EQ(CCheckComboBox::ListSeparator(QLocale(QLocale::German, QLocale::Germany)), ";");
  EXPECT_EQ(CCheckComboBox::ListSeparator(QLocale(QLocale::Chinese, QLocale::China)), ",");
}

TEST_F(CheckComboTest, AClickTogglesAnEnabledItemAndKeepsTheListOpen) {
  combo->DisableItem(1);
  EXPECT_EQ(combo->IsItemEnabled(1), 0);
  Open();
  ClickItem(1);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0})) << "a disabled item stays";
  EXPECT_TRUE(notifications.empty());
  ClickItem(2);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1}));
  EXPECT_TRUE(combo->view()->isVisible()) << "the list stays open";
  // Exactly one entry: the click on the disabled item before it must not have added another.
  EXPECT_EQ(notifications, (std::vector<Note>{{52201, CBN_SELCHANGE}}));
  EXPECT_EQ(combo->currentIndex(), -1) << "nothing selected";
  EXPECT_EQ(combo->GetWindowText(), "C");
  combo->hidePopup();
}

TEST_F(CheckComboTest, TheClickThatOpensTheListTogglesNothing) {
  // Item 0 starts ticked, so a wrong toggle by the opening click would show up as 0.
  combo->SetCheck(0, 1);
  QTest::mousePress(combo, Qt::LeftButton, {}, combo->rect().center());
  ASSERT_TRUE(combo->view()->isVisible());
  // The list opens over the box: the opening click's release lands on an item.
  QTest::mouseRelease(combo->view()->viewport(), Qt::LeftButton, {}, ItemCentre(0));
  EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 0}));
  EXPECT_TRUE(notifications.empty());
  EXPECT_TRUE(combo->view()->isVisible());
  // A full press and release inside the list toggles, unlike the lone release above.
  ClickItem(0);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0})) << "a click inside the list still toggles";
  EXPECT_EQ(notifications.size(), 1u);
  combo->hidePopup();
}

// A parent learns which item changed from the box it was told by.
TEST_F(CheckComboTest, TheNotificationNamesTheToggledItem) {
  std::vector<std::pair<int, int>> told;  // item and its state
  // The state is read while the notification is being delivered, so the box must have updated both
  // LastToggled and the tick before it notifies.
  QObject::connect(CUiNotifier::Of(combo), &CUiNotifier::Notified, combo,
                   [&](int, UINT) { told.emplace_back(combo->LastToggled(), combo->GetCheck(combo->LastToggled())); });
  EXPECT_EQ(combo->LastToggled(), -1);
  Open();
  ClickItem(2);
  QAbstractItemView* list = combo->view();
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list, Qt::Key_Space);
  ClickItem(2);
  // Item 2 is ticked by a click, item 0 by the space key, then item 2 is unticked by a second
  // click, which gives {2, 1}, {0, 1}, {2, 0}.
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{2, 1}, {0, 1}, {2, 0}}));
  combo->hidePopup();
}

TEST_F(CheckComboTest, SpaceTogglesTheCurrentItem) {
  combo->addItem("D");  // no record: unticked and enabled
  combo->DisableItem(0);
  Open();
  QAbstractItemView* list = combo->view();
  // The space key acts on the view's current row, which is moved here without touching the combo's
  // own current index.
  list->setCurrentIndex(list->model()->index(3, 0));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(notifications.size(), 1u);
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 1})) << "disabled";
  EXPECT_EQ(notifications.size(), 1u);
  EXPECT_TRUE(list->isVisible());
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(combo->currentIndex(), -1) << "closing takes no item";
}

TEST_F(CheckComboTest, TheFieldIsGreyAndDarkerWhileDisabled) {
  // Focus could change how the field is painted, so it is removed before the colours are compared.
  combo->clearFocus();
  auto field = [&] {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect rect = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // Samples one pixel just inside the right end of the edit field at mid height.
    return combo->grab().toImage().pixel(rect.right() - 2, rect.center().y());
  };
  EXPECT_EQ(field(), qRgb(225, 225, 225));
  combo->setEnabled(false);
  EXPECT_EQ(field(), qRgb(204, 204, 204));
}

}  // namespace
