/*
 * Drives a CXListCtrl with synthetic mouse, key and help events and checks what the user would see
 * and what the listeners hear. ListListener writes each callback as one text line and answers from
 * plain int fields, so a test compares a whole exchange, order included, with a list of strings.
 * XListCtrlMouse puts four rows into the fixture's window and turns a row and column into the
 * pixel points that boxes and arrows react to. XListCtrlEdit adds an active window and one
 * editable cell. The log grows through a test unless it is cleared between steps.
 */
#include "dialvex/controls/XListCtrlTestSupport.h"

#include "dialvex/controls/XEdit.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QListView>
#include <QSignalSpy>
#include <QToolTip>

#include <string>
#include <vector>

namespace {

// Records every call as a line ("check 0 1") and answers as told.
struct ListListener : IXListCtrlListener {
  std::vector<std::string> calls;
  int canEdit = 0;
  int acceptText = 1;
  int fillCombo = 1;
  int acceptCombo = 1;
  void Add(const std::string& line) { calls.push_back(line); }
  static std::string N(long long n) { return std::to_string(n); }
  void OnXListCtrlRowDropped(uint64_t user, int from, int to) override { Add("drop " + N(from) + " " + N(to) + " " + N(user)); }
  // The user value ends this line and the drop line; the other callbacks leave it out. Row 1,
  // column 2, data 1234 and user 9 give "button 1 2 1234 9".
  void OnXListCtrlButtonClicked(uint64_t user, int row, int col, uint64_t data) override {
    Add("button " + N(row) + " " + N(col) + " " + N(static_cast<long long>(data)) + " " + N(user));
  }
  void OnXListCtrlCheckChanged(uint64_t, int row, int col) override { Add("check " + N(row) + " " + N(col)); }
  int CanXListCtrlEditCell(uint64_t, int row, int col) override {
    Add("can-edit " + N(row) + " " + N(col));
    return canEdit;
  }
  void OnXListCtrlEditEnd(uint64_t, int row, int col) override { Add("edit-end " + N(row) + " " + N(col)); }
  int OnXListCtrlEditText(uint64_t, int row, int col, QString& text) override {
    Add("edit-text " + N(row) + " " + N(col) + " " + text.toStdString());
    return acceptText;
  }
  // Adds its two items whatever fillCombo says, so a return of 0 alone has to keep the combo shut.
  int OnXListCtrlDropDown(uint64_t, int row, int col, QString& text, QComboBox* combo) override {
    Add("drop-down " + N(row) + " " + N(col) + " " + text.toStdString());
    combo->addItems({"Low", "High"});
    return fillCombo;
  }
  int OnXListCtrlComboSelect(uint64_t, int row, int col, int sel, QString& text, QComboBox*) override {
    Add("select " + N(row) + " " + N(col) + " " + N(sel) + " " + text.toStdString());
    return acceptCombo;
  }
};

class XListCtrlMouse : public XListCtrlFixture {
protected:
  // The rows are labelled R0 to R3. 9 is the user value that drop and button lines must end with.
  void SetUp() override {
    XListCtrlFixture::SetUp();
    for (int row = 0; row < 4; ++row)
      list->InsertItem(row, QStringLiteral("R%1").arg(row));
    list->SetListener(&listener, 9);
  }
  // The listener goes before the window: the list must not call it then.
  void TearDown() override {
    // This class's members are destroyed before the base's window, which deletes the list as its
    // child, so the listener has to be detached here. list is null when a test has deleted it
    // itself.
    if (list) list->SetListener(nullptr, 0);
  }
  // Gives every row of the column an unchecked box. nCheck is 0 for unchecked and 1 for checked; a
  // cell set to -1 has no box to toggle.
  void Checks(int col, int bCheckEnabled = 1) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
      list->GetCell(row, col)->nCheck = 0;
      list->GetCell(row, col)->bCheckEnabled = bCheckEnabled;
    }
  }
  QPoint Box(int row, int col) const { return Cell(row, col).topLeft() + QPoint(6, Cell(row, col).height() / 2); }
  // 8 pixels in from the right edge: a cell with left 100 and width 100 gives x = 192.
  QPoint Arrow(int row, int col) const {
    const QRect cell = Cell(row, col);
    return QPoint(cell.left() + cell.width() - 8, cell.center().y());
  }
  void Press(QPoint pt) { QTest::mousePress(list->viewport(), Qt::LeftButton, {}, pt); }
  void Release(QPoint pt) { QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, pt); }
  void Click(QPoint pt) {
    Press(pt);
    Release(pt);
  }
  // As the window system delivers one: press, release, double click, release.
  void DoubleClick(QPoint pt) {
    Click(pt);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pt);
    Release(pt);
  }
  // Adding 50 lands mid-section in the fixture's 100-pixel columns. The click goes to the header's
  // viewport, whose coordinates sectionViewportPosition answers in.
  void ClickHeader(int col) {
    CXHeaderCtrl* header = list->GetHeaderCtrl();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(col) + 50, header->height() / 2));
  }
  // Check states from top to bottom, so one comparison also proves that no other row changed.
  std::vector<int> Column(int col) const {
    std::vector<int> checks;
    for (int row = 0; row < list->GetItemCount(); ++row) checks.push_back(list->GetCell(row, col)->nCheck);
    return checks;
  }

  ListListener listener;
};

TEST_F(XListCtrlMouse, ACheckBoxTogglesOnlyWhenPressedAndReleasedOnIt) {
  Checks(1);
  // Row 1 has a box too, so this release does hit a box, only not the pressed one. The second pair
  // leaves the column instead.
  Press(Box(0, 1));
  Release(Box(1, 1));
  Press(Box(2, 1));
  Release(Cell(2, 2).center());
  EXPECT_EQ(Column(1), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(listener.calls.empty());
  Click(Box(2, 1));
  EXPECT_EQ(Column(1), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(listener.calls, std::vector<std::string>{"check 2 1"});
  EXPECT_EQ(list->GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED) << "the row is chosen";
  // A box that does not react, and a list that swallows the mouse.
  list->GetCell(3, 1)->bCheckEnabled = 0;
  Click(Box(3, 1));
  list->EnableMouse(0);
  Click(Box(0, 1));
  list->EnableMouse(1);
  EXPECT_EQ(Column(1), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(XListCtrlMouse, TheHeaderCheckFollowsItsColumn) {
  Checks(1);
  // Header states as the tests use them: 0 is no header check, 1 unchecked, 2 checked, and -1 the
  // answer for a column that does not exist.
  list->SetHeaderCheck(1, 1);
  // Three of the four boxes are now checked, which is not yet the whole column, so the header
  // stays at 1.
  for (int row = 0; row < 3; ++row) Click(Box(row, 1));
  EXPECT_EQ(list->GetHeaderCheck(1), 1);
  Click(Box(3, 1));
  EXPECT_EQ(list->GetHeaderCheck(1), 2) << "the last unchecked cell";
  Click(Box(0, 1));
  EXPECT_EQ(list->GetHeaderCheck(1), 1) << "one cell unchecked";
  // A column without a header check keeps it that way.
  Checks(2);
  Click(Box(0, 2));
  EXPECT_EQ(list->GetHeaderCheck(2), 0);
  EXPECT_EQ(list->GetHeaderCheck(7), -1);
}

TEST_F(XListCtrlMouse, AHeaderClickChecksOrUnchecksItsColumn) {
  Checks(1);
  // Row 2's box does not react and row 3 has none, so a header click may change rows 0 and 1 only.
  // The header still goes to 2 without them.
  list->GetCell(2, 1)->bCheckEnabled = 0;
  list->GetCell(3, 1)->nCheck = -1;
  list->GetCell(3, 1)->bCheckEnabled = 1;
  list->SetHeaderCheck(1, 1);
  ClickHeader(1);
  EXPECT_EQ(list->GetHeaderCheck(1), 2);
  EXPECT_EQ(Column(1), (std::vector<int>{1, 1, 0, -1}));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"check 0 1", "check 1 1"}));
  listener.calls.clear();
  // The second click goes the other way: the header from 2 to 1, rows 0 and 1 back to 0, again
  // with one call for each changed cell.
  ClickHeader(1);
  EXPECT_EQ(list->GetHeaderCheck(1), 1);
  EXPECT_EQ(Column(1), (std::vector<int>{0, 0, 0, -1}));
  EXPECT_EQ(listener.calls.size(), 2u);
  // State 0: nothing changes.
  listener.calls.clear();
  list->SetHeaderCheck(1, 0);
  ClickHeader(1);
  EXPECT_EQ(list->GetHeaderCheck(1), 0);
  EXPECT_EQ(Column(1), (std::vector<int>{0, 0, 0, -1}));
  EXPECT_TRUE(listener.calls.empty());
}

TEST_F(XListCtrlMouse, AButtonIsClickedWhenReleasedOnIt) {
  ASSERT_EQ(list->SetItemButton(1, 2, "Go", 40, 0, XLISTCTRL_BUTTON_RIGHT), 1);
  tagXLISTCTRL_CELL* cell = list->GetCell(1, 2);
  cell->uButtonData = 1234;
  const QRect rect = Cell(1, 2);
  // 20 pixels in from the right edge, which is inside the right-aligned button.
  const QPoint on(rect.left() + rect.width() - 20, rect.center().y());
  Press(on);
  EXPECT_EQ(cell->bButtonDown, 1);
  Release(on);
  EXPECT_EQ(cell->bButtonDown, 0);
  EXPECT_EQ(listener.calls, std::vector<std::string>{"button 1 2 1234 9"});
  Press(on);
  Release(rect.topLeft() + QPoint(5, 5));  // left of the button
  // The release lifts the button wherever it happens, but only a release on the button is
  // reported.
  EXPECT_EQ(cell->bButtonDown, 0);
  EXPECT_EQ(listener.calls.size(), 1u);
  cell->bButtonEnabled = 0;
  Click(on);
  EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(XListCtrlMouse, TheDropDownOffersTheListenersItemsAndStoresTheChoiceItAccepts) {
  // bCombo makes the cell a drop-down cell. Its text is set beforehand because the list passes it
  // to the listener, where it ends the line "drop-down 0 1 Low".
  list->GetCell(0, 1)->bCombo = 1;
  list->SetItemText(0, 1, "Low");
  Click(Arrow(0, 1));
  EXPECT_EQ(listener.calls, std::vector<std::string>{"drop-down 0 1 Low"});
  // The pointer is kept for the later drop-downs, so the test relies on the list using one combo
  // throughout.
  QComboBox* combo = list->GetComboBox();
  ASSERT_TRUE(combo->isVisible());
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->geometry().left(), Cell(0, 1).left());
  // The user picks "High" in the open list.
  QAbstractItemView* popup = combo->view();
  ASSERT_TRUE(popup->isVisible());
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(popup->model()->index(1, 0)).center());
  // Row 0, column 1, item index 1, then the chosen text.
  EXPECT_EQ(listener.calls.back(), "select 0 1 1 High");
  EXPECT_EQ(list->GetItemText(0, 1), "High");
  EXPECT_FALSE(combo->isVisible());
  // Refused: the text stays; the combo closes all the same.
  listener.acceptCombo = 0;
  Click(Arrow(0, 1));
  ASSERT_TRUE(combo->isVisible());
  // Item 0 is "Low", so a cell that still says "High" afterwards proves that the refusal was
  // heeded.
  QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {},
                    combo->view()->visualRect(combo->view()->model()->index(0, 0)).center());
  EXPECT_EQ(list->GetItemText(0, 1), "High");
  EXPECT_FALSE(combo->isVisible());
  // A listener that fills nothing opens nothing.
  listener.fillCombo = 0;
  Click(Arrow(0, 1));
  EXPECT_FALSE(combo->isVisible());
  EXPECT_EQ(list->ShowCellCombo(0, 9), 0);
}

TEST_F(XListCtrlMouse, DoubleClicksTheCellDoesNotTakeReachTheView) {
  // The view's own signal shows whether the list passed the event on. The count runs through the
  // whole test: 1, still 1, then 2 and 3.
  QSignalSpy doubleClicked(list, &QAbstractItemView::doubleClicked);
  list->GetCell(1, 1)->bEdit = 1;
  listener.canEdit = 0;
  DoubleClick(CellCentre(1, 1));
  EXPECT_EQ(listener.calls, std::vector<std::string>{"can-edit 1 1"});
  EXPECT_EQ(doubleClicked.count(), 1) << "refused: on to the view";
  Checks(2);
  DoubleClick(Box(0, 2));
  EXPECT_EQ(doubleClicked.count(), 1) << "swallowed in a check box";
  // 20 pixels right of the cell's centre is well clear of the box, which sits at the left edge.
  DoubleClick(Cell(0, 2).center() + QPoint(20, 0));
  EXPECT_EQ(doubleClicked.count(), 2) << "beside it";
  // The cell as a whole is off here, so the spot that swallowed the double click in row 0 lets it
  // through.
  list->GetCell(2, 2)->bEnabled = 0;
  DoubleClick(Box(2, 2));
  EXPECT_EQ(doubleClicked.count(), 3) << "a disabled cell";
}

// Makes cell (1, 1) editable with the text 7 and a listener that agrees. The window has to be
// active because a widget has the keyboard focus only in an active window, and several tests end
// an edit by moving that focus away.
class XListCtrlEdit : public XListCtrlMouse {
protected:
  void SetUp() override {
    XListCtrlMouse::SetUp();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->GetCell(1, 1)->bEdit = 1;
    list->SetItemText(1, 1, "7");
    listener.canEdit = 1;
  }
  // Clears the log first, so it starts with "can-edit 1 1" each time. EXPECT is used because
  // ASSERT cannot stand in a function that returns a value; the pointer returned may therefore be
  // null.
  CXEdit* Open() {
    listener.calls.clear();
    DoubleClick(CellCentre(1, 1));
    CXEdit* editor = list->GetEditor();
    EXPECT_TRUE(editor && editor->isVisible() && editor->hasFocus());
    return editor;
  }
};

TEST_F(XListCtrlEdit, TheDefaultEditorOffersTheTextOnceWhenTheFocusGoes) {
  CXEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "7");
  EXPECT_EQ(editor->geometry(), Cell(1, 1));
  // The keys land behind the existing text: 7 becomes 742.
  QTest::keyClicks(editor, "42");
  // Clicking another cell takes the focus from the editor and so ends the edit. The text is
  // offered before the end is told.
  Click(CellCentre(3, 0));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"can-edit 1 1", "edit-text 1 1 742", "edit-end 1 1"}));
  EXPECT_EQ(list->GetItemText(1, 1), "742");
  EXPECT_FALSE(editor->isVisible());
  // Unchanged: the focus loss is still told.
  Open();
  Click(CellCentre(3, 0));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"can-edit 1 1", "edit-end 1 1"}));
  // Refused: the cell keeps its text.
  listener.acceptText = 0;
  // 742 and a 0 are offered as 7420. The refusal drops that text, yet edit-end still follows.
  QTest::keyClicks(Open(), "0");
  Click(CellCentre(3, 0));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"can-edit 1 1", "edit-text 1 1 7420", "edit-end 1 1"}));
  EXPECT_EQ(list->GetItemText(1, 1), "742");
}

// Both keys close the editor and give edit-end, but only Enter gives edit-text. Closing takes the
// focus away as well, so the single edit-text shows that the focus loss does not offer the text a
// second time.
TEST_F(XListCtrlEdit, EscapeOffersNothingAndEnterOffersOnce) {
  CXEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "9");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"can-edit 1 1", "edit-end 1 1"}));
  EXPECT_EQ(list->GetItemText(1, 1), "7");
  EXPECT_FALSE(editor->isVisible());
  // The typing below goes to the pointer from the first Open, so the list must show the same
  // editor again.
  Open();
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_Return);  // no dialog: the editor leaves Enter to the list
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"can-edit 1 1", "edit-text 1 1 75", "edit-end 1 1"}));
  EXPECT_EQ(list->GetItemText(1, 1), "75");
  EXPECT_FALSE(editor->isVisible());
}

TEST_F(XListCtrlEdit, AnEditorFromTheCreateEditListenerIsHandedBack) {
  // Remembers the editor it made, so that the destroy line tells whether the list handed back that
  // very object. Deleting it is this listener's job.
  struct Maker : IXListCtrlCreateEditListener {
    std::vector<std::string> calls;
    CXEdit* made = nullptr;
    CXEdit* CreateXListCtrlEdit(uint64_t user) override {
      calls.push_back("create " + std::to_string(user));
      return made = new CXEdit;
    }
    void DestroyXListCtrlEdit(CXEdit* editor, uint64_t user) override {
      calls.push_back(std::string(editor == made ? "destroy ours " : "destroy other ") + std::to_string(user));
      delete editor;
    }
  } maker;
  list->SetCreateEditListener(&maker, 5);
  CXEdit* editor = Open();
  EXPECT_EQ(editor, maker.made);
  EXPECT_EQ(editor->GetConsumeUnchangedFocusLoss(), 1) << "the listener's editor as it was made";
  // The list goes while maker still exists: maker is a local and would be gone by the time the
  // window deletes its children. The null below keeps TearDown off the dead pointer.
  delete list;
  list = nullptr;
  EXPECT_EQ(maker.calls, (std::vector<std::string>{"create 5", "destroy ours 5"}));
}

TEST_F(XListCtrlMouse, ClicksOnNoRowAreSwallowedUnlessPassedOn) {
  list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Four rows do not fill the viewport, so a point 5 pixels above its lower edge is on no row.
  const QPoint below(50, list->viewport()->height() - 5);
  Click(below);
  EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  list->SetPassEmptyClicks(1);
  Click(below);
  EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), 0u) << "the view clears the selection";
  list->SetSelectable(0);
  Click(CellCentre(2, 0));
  EXPECT_EQ(list->GetItemState(2, LVIS_SELECTED), 0u) << "rows that cannot be selected";
}

TEST_F(XListCtrlMouse, DraggedRowsAreReportedWhereTheyAreDropped) {
  list->EnableDrag(1);
  // Each expected call reads dragged row, target row, user. A drop below the rows names the last
  // row, 3 and not 4, and a drop on the row itself is reported too.
  struct Case {
    QPoint drop;
    std::string call;
  } cases[] = {
      {QPoint(50, list->viewport()->height() - 5), "drop 1 3 9"},  // below the last row
      {CellCentre(1, 0) + QPoint(30, 0), "drop 1 1 9"},           // on itself
      {CellCentre(0, 1), "drop 1 0 9"},
  };
  for (const Case& c : cases) {
    listener.calls.clear();
    // Each round sets row 1 selected and focused again, so no case depends on what the one before
    // left.
    list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const QPoint start = CellCentre(1, 0);
    Press(start);
    // A move of 3 pixels comes first, then one of 40; dragging is asserted only after the longer
    // one.
    QTest::mouseMove(list->viewport(), start + QPoint(3, 0));
    QTest::mouseMove(list->viewport(), start + QPoint(40, 0));
    ASSERT_EQ(list->IsDragging(), 1);
    QTest::mouseMove(list->viewport(), c.drop);
    Release(c.drop);
    EXPECT_EQ(list->IsDragging(), 0);
    EXPECT_EQ(listener.calls, std::vector<std::string>{c.call});
  }
  // The search covers all descendants of the window, so a label left under the list or its
  // viewport would be found.
  EXPECT_EQ(window.findChildren<QLabel*>().size(), 0) << "the drag image went";
}

TEST_F(XListCtrlMouse, TooltipsShowTheCellsTipOrItsText) {
  list->GetCell(2, 1)->strToolTip = "Line one\nLine two";
  list->SetItemText(3, 1, "Plain");
  // Sends the help event straight to the viewport instead of waiting for a hover, then reads the
  // application-wide QToolTip. An empty result means that no tip is visible.
  auto tip = [&](QPoint pt) {
    QHelpEvent help(QEvent::ToolTip, pt, list->viewport()->mapToGlobal(pt));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(CellCentre(2, 1)), "Line one\nLine two");
  EXPECT_EQ(list->GetCell(2, 1)->strToolTipShown, "Line one\nLine two");
  EXPECT_EQ(tip(CellCentre(3, 1)), "Plain");
  tip(CellCentre(3, 2));
  // Qt takes a tip down after a short delay, so the loop runs events until it has gone, for 5
  // seconds at most.
  QDeadlineTimer deadline(5000);
  while (QToolTip::isVisible() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(QToolTip::isVisible()) << "an empty text shows nothing";
  // The id is row * 1000 + column + 1, so row 3, column 1 gives 3002. A point on no row gives -1.
  EXPECT_EQ(list->ToolHitTest(CellCentre(3, 1)), 3 * 1000 + 1 + 1);
  EXPECT_EQ(list->ToolHitTest(QPoint(5, list->viewport()->height() - 2)), -1);
  QToolTip::hideText();
}

// The ids have room for 1000 columns per row. Row 0, column 1000 gives 0 + 1000 + 1 and row 1,
// column 0 gives 1000 + 0 + 1, so both are 1001.
TEST(XListCtrlToolIds, RepeatAfterAThousandColumns) {
  CXListCtrl list;  // never shown: no layout per column
  for (int col = 0; col < 1001; ++col) list.InsertColumn(col, QString(), LVCFMT_LEFT, 1);
  list.InsertItem(0, QString());
  list.InsertItem(1, QString());
  QRect last, first;
  ASSERT_EQ(list.GetCellRect(0, 1000, &last), 1);
  ASSERT_EQ(list.GetCellRect(1, 0, &first), 1);
  EXPECT_EQ(list.ToolHitTest(last.center()), 1001);
  EXPECT_EQ(list.ToolHitTest(first.center()), 1001);
}

}  // namespace
