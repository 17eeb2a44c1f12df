// The Register Edit dialog offscreen: its controls over the controller,
// the imports, closing, and a pseudo-terminal board behind its workers.
#include "dialvex/regconfig/RegEditDlg.h"

#include "commora/SerialPortTestSupport.h"
#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/ConfirmDlg.h"
#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/controls/WaitingDlg.h"
#include "dialvex/controls/XEdit.h"
#include "procyra/device/RadarProtocol.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"
#include "ui/UiLayoutTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace serial_board_test;
using Strings = std::vector<std::string>;

// Converts Qt text to std::string, which gtest prints as readable text when a comparison fails.
std::string S(const QString& text) { return text.toStdString(); }

// Closes every self-closing notice that shows, keeping its text and caption.
class NoticeCatcher {
public:
  struct Notice {
    std::string text;
    std::string caption;
  };
  // A notice runs its own modal loop inside the code under test, so the test cannot close it from
  // the outside. Qt timers keep firing in nested loops, so this one gets its turn every 5 ms while
  // a notice is up.
  NoticeCatcher() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Catch(); });
    m_timer.start();
  }
  std::vector<Notice> notices;

private:
  void Catch() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* notice = dynamic_cast<CAutoDisappearMB*>(window);
      // The notice is left alone until it is visible and its modal loop runs, so that EndDialog
      // has a loop to end; one still being set up is caught on a later tick.
      if (!notice || !notice->isVisible() || !notice->IsModalLoop()) continue;
      // Text and caption are copied before EndDialog, while the notice and its controls still
      // stand.
      auto* text = static_cast<CColorStatic*>(notice->GetDlgItem(50452));
      notices.push_back({S(text->GetWindowText()), S(notice->windowTitle())});
      notice->EndDialog(IDOK);
    }
  }
  // Declared after notices and so destroyed before it: no tick can write into a vector that is
  // gone.
  QTimer m_timer;
};

// Builds a two-chip record with just two filled lists: Chip_Config of chip 0 with two registers
// and Chip_Stop of chip 1 with one. The row, chip and import tests count on exactly this content.
// bitType sets the register width: with 0 the dialog shows two-digit addresses and at least four
// value digits, with 2 it shows eight of each.
std::unique_ptr<tagRADARPARAMETER> Record(int bitType = 0) {
  auto record = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(record.get());
  record->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  record->CHIPCONFIGINFO.ChipCount = 2;
  record->CHIPCONFIGINFO.ConfigInterface = 1;
  record->CHIPCONFIGINFO.RegisterBitType = bitType;
  record->CHIPCONFIGINFO.ChipAddr[1] = 0x4C;
  record->CHIPCONFIGINFO.ChipAddrSupport = 0;
  CPtrListCtrl* config = record->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  config->AddU64(RadarRegister_MakeItem(0x0A, 0x1234), -1);
  // This value needs 17 bits, one more than the 16 bit buttons enabled for bitType 0, so tests on
  // this row also cover what lies above the enabled range.
  config->AddU64(RadarRegister_MakeItem(0x0B, 0x12345), -1);
  record->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 1)->AddU64(RadarRegister_MakeItem(0x20, 0x1), -1);
  return record;
}

// Opens the dialog over a fresh record for every test and drives it as a user would, through
// control ids, mouse and keys. The helpers turn what is on show into plain strings, so a test
// compares whole lists at once.
class RegEditDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Keeps the mouse pointer away from the dialog, so that hovering cannot change what is drawn
    // or selected.
    QCursor::setPos(-1000, -1000);
    record = Record();
    Open();
  }
  // Replaces whatever dialog is open, so a test may call it again after changing the record or the
  // language. A failed ASSERT in here leaves only this method, not the test that called it.
  void Open(int readOnly = 0) {
    dlg = std::make_unique<CRegEditDlg>(record.get(), nullptr, readOnly);
    ASSERT_EQ(dlg->Create(), 1);
    dlg->show();
    dlg->activateWindow();
    // Key presses and the cell editor depend on focus, which a window that is not yet active does
    // not reliably give.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }
  // Gives null when the id names no control or one of another type, so T must match the real class
  // of the control.
  template <class T = QWidget>
  T* Item(int id) const {
    return dynamic_cast<T*>(dlg->GetDlgItem(id));
  }
  CXListCtrl* List() const { return Item<CXListCtrl>(51531); }
  QComboBox* Combo(int id) const { return Item<QComboBox>(id); }
  // click() does nothing on a disabled button, so a Press has an effect only while the dialog
  // allows it.
  void Press(int id) { Item<QAbstractButton>(id)->click(); }
  // The list as "number address value" rows.
  Strings Rows() const {
    Strings rows;
    // Reads the cells the list shows rather than the record, so padding counts: value 0x1 comes
    // out as "1 20 0001" at 16 bits.
    for (int row = 0; row < List()->GetItemCount(); ++row)
      rows.push_back(S(List()->GetItemText(row, 0) + " " + List()->GetItemText(row, 1) + " " +
                       List()->GetItemText(row, 2)));
    return rows;
  }
  // The bit buttons' texts, bit 31 first.
  std::string Bits() const {
    std::string bits;
    // Counting down from 31 makes the string read like a binary number, with bit 0 as its last
    // character.
    for (int bit = 31; bit >= 0; --bit) bits += S(dlg->GetDlgItemText(CRegEditDlg::kFirstBitButton + bit));
    return bits;
  }
  // Picks an entry the way a user does. setCurrentIndex alone does not emit activated, which Qt
  // keeps for user choices, so the signal is emitted by hand after the index has changed.
  void Choose(int comboId, int index) {
    QComboBox* combo = Combo(comboId);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  QPoint CellCentre(int row, int col) const {
    QRect rect;
    // A gtest ASSERT needs a void function, so a bad cell is only recorded here and the centre of
    // an empty rectangle is returned.
    EXPECT_EQ(List()->GetCellRect(row, col, &rect), 1);
    return rect.center();
  }
  // Mouse events go to the viewport, the child widget that receives them in a Qt item view; cell
  // rectangles are in its coordinates too.
  void Click(const QPoint& pt) { QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, pt); }
  // Sends a complete first click before the double click, so the list sees the row pressed and
  // released first, as with a real mouse.
  void DoubleClick(const QPoint& pt) {
    QTest::mousePress(List()->viewport(), Qt::LeftButton, {}, pt);
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, pt);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, pt);
  }
  // Below the last row.
  QPoint EmptySpace() const { return QPoint(10, List()->viewport()->height() - 5); }
  // The waiting dialog is looked up through its handle on every call, so one that has been
  // destroyed gives "gone" instead of a stale pointer. The text can still be read while the dialog
  // is hidden.
  QString WaitingText() const {
    auto* waiting = DialvexFindDlg<CWaitingDlg>(dlg->GetWaitingDlg());
    return waiting ? static_cast<CColorStatic*>(waiting->GetDlgItem(50301))->GetWindowText() : QString("gone");
  }
  bool WaitingShown() const {
    auto* waiting = DialvexFindDlg<CWaitingDlg>(dlg->GetWaitingDlg());
    return waiting && waiting->isVisible();
  }

  // Declared before dlg and so destroyed after it, because the dialog is handed a raw pointer to
  // this record.
  std::unique_ptr<tagRADARPARAMETER> record;
  std::unique_ptr<CRegEditDlg> dlg;
};

// ---------------------------------------------------------------- set-up

TEST_F(RegEditDlgTest, OpensOnChipZerosFirstFilledListWithItsChoices) {
  EXPECT_EQ(S(dlg->windowTitle()), "Register Edit");
  EXPECT_EQ(Combo(51507)->count(), 2);
  EXPECT_EQ(S(Combo(51507)->currentText()), "0");
  EXPECT_EQ(S(Combo(51530)->currentText()), "Chip_Config");
  EXPECT_EQ(Combo(51530)->count(), 6);
  EXPECT_EQ(S(Combo(51501)->currentText()), "SPI");
  EXPECT_EQ(S(Combo(51502)->currentText()), "COM");
  // The source choice is already in the dialog's parameter at opening, before anyone touches the
  // combo.
  EXPECT_EQ(dlg->GetRadarParameter()->CHIPCONFIGINFO.SourceType, RADAR_SOURCE_SERIAL);
  EXPECT_EQ(S(dlg->GetDlgItemText(51504)), "256000");
  EXPECT_EQ(S(dlg->GetDlgItemText(51508)), "Open Device");
  EXPECT_EQ(S(dlg->GetDlgItemText(51509)), "Unknown");
  EXPECT_EQ(S(dlg->GetDlgItemText(51506)), "") << "until a chip is chosen";
  EXPECT_TRUE(Item(51506)->isEnabled());
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 12345"}));
  EXPECT_EQ(S(List()->GetHeaderCtrl()->model()->headerData(1, Qt::Horizontal).toString()), "Addr(Hex)");
  EXPECT_EQ(List()->GetCell(0, 2)->bEdit, 1);
  EXPECT_EQ(List()->GetCell(0, 1)->bEdit, 0);
  EXPECT_TRUE(List()->GetCell(0, 3)->bButton && List()->GetCell(0, 4)->bButton);
  EXPECT_EQ(Bits(), std::string(32, '0'));
  // For bitType 0 only bits 0 to 15 can be pressed, although the texts of all 32 buttons are
  // shown.
  for (int bit = 0; bit < 32; ++bit) EXPECT_EQ(Item(51540 + bit)->isEnabled(), bit < 16) << bit;

  // A chip chosen: its address and its lists.
  Choose(51507, 1);
  EXPECT_EQ(S(dlg->GetDlgItemText(51506)), "4C");
  // Choosing a chip keeps the list type, here Chip_Config, which is empty for chip 1. The jump to
  // a filled list belongs to opening, or the Chip_Stop row would show here.
  EXPECT_EQ(Rows(), Strings{});
  Choose(51530, 1);
  EXPECT_EQ(Rows(), Strings{"1 20 0001"});
  Choose(51501, 2);
  EXPECT_EQ(dlg->GetRadarParameter()->CHIPCONFIGINFO.ConfigInterface, 2);
}

// What the list shows: 28-pixel rows, a green plus and a red minus per row.
TEST_F(RegEditDlgTest, RowsShowAGreenPlusAndARedMinus) {
  QRect first, second;
  ASSERT_EQ(List()->GetCellRect(0, 3, &first), 1);
  ASSERT_EQ(List()->GetCellRect(1, 3, &second), 1);
  EXPECT_EQ(second.top() - first.top(), 28);
  // The grab is indexed with viewport coordinates below, which fits as long as the device pixel
  // ratio is 1. RGB32 gives every pixel plain colour channels.
  const QImage shot = List()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  auto count = [&](int row, int col, bool green) {
    QRect rect;
    EXPECT_EQ(List()->GetCellRect(row, col, &rect), 1);
    int found = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        const int main = green ? c.green() : c.red(), other = green ? c.red() : c.green();
        // Counts a pixel only when its main colour is strong and both others are weak. White fails
        // because its other channels are 255, and black because its main channel is 0.
        found += main > 150 && other < 100 && c.blue() < 100;
      }
    return found;
  };
  for (int row = 0; row < 2; ++row) {
    // The threshold of 40 pixels asks for a real sign but leaves room for its exact shape and for
    // smoothed edges.
    EXPECT_GT(count(row, 3, true), 40) << row;
    EXPECT_EQ(count(row, 3, false), 0) << row;
    EXPECT_GT(count(row, 4, false), 40) << row;
    EXPECT_EQ(count(row, 4, true), 0) << row;
    EXPECT_EQ(count(row, 2, true) + count(row, 2, false), 0) << row << ": the value is plain text";
  }
}

TEST_F(RegEditDlgTest, ThirtyTwoBitRegistersEnableEveryBitButton) {
  // The record is replaced first because Open hands the dialog whatever record points to at that
  // moment.
  record = Record(2);
  Open();
  // The same two registers now show eight digits for address and value alike; the width changes
  // the display and not the numbers.
  EXPECT_EQ(Rows(), (Strings{"1 0000000A 00001234", "2 0000000B 00012345"}));
  for (int bit = 0; bit < 32; ++bit) EXPECT_TRUE(Item(51540 + bit)->isEnabled()) << bit;
}

// ---------------------------------------------------------------- editing

TEST_F(RegEditDlgTest, TheValueCellTakesHexTextAndTheBitsFollow) {
  DoubleClick(CellCentre(0, 1));
  EXPECT_FALSE(List()->GetEditor() && List()->GetEditor()->isVisible()) << "addresses are not edited";
  DoubleClick(CellCentre(0, 2));
  CXEdit* editor = List()->GetEditor();
  ASSERT_TRUE(editor && editor->isVisible());
  editor->selectAll();
  // Of the five keys four are hex digits, so "bexef" leaves "beef" in the editor.
  QTest::keyClicks(editor, "bexef");  // 'x' is refused
  EXPECT_EQ(S(editor->text()), "beef");
  // Clicking another row ends the edit and commits it: the list shows the value in upper case, and
  // the controller's record holds it as well. The same click selects row 1, which the bit checks
  // below rely on.
  Click(CellCentre(1, 0));
  EXPECT_EQ(Rows(), (Strings{"1 0A BEEF", "2 0B 12345"}));
  EXPECT_EQ(dlg->Controller().Record()->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->GetU64(0),
            RadarRegister_MakeItem(0x0A, 0xBEEF));
  // The click on row 1 showed its bits; a disabled upper button counts.
  EXPECT_EQ(Bits(), "00000000000000010010001101000101");
  Press(51540);  // bit 0 of the selected row
  // Bit 0 of 0x12345 was 1, so the press clears it and gives 0x12344; bit 16 survives an edit made
  // with a lower button.
  EXPECT_EQ(Rows()[1], "2 0B 12344");
  EXPECT_EQ(S(dlg->GetDlgItemText(51540)), "0");
}

TEST_F(RegEditDlgTest, BitButtonsActOnlyOnASelectedRow) {
  // Nothing has been selected since opening, so the press must change neither a row nor the text
  // of the button itself.
  Press(51540);
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 12345"}));
  EXPECT_EQ(S(dlg->GetDlgItemText(51540)), "0");
}

TEST_F(RegEditDlgTest, RowsComeAndGoByDoubleClickAndTheCellButtons) {
  // A double click below the rows appends one with every digit F, FF and FFFF at this width.
  DoubleClick(EmptySpace());
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 12345", "3 FF FFFF"}));
  Click(CellCentre(0, 3));  // plus on row 0
  // The row buttons are waited for through the event loop, not checked at once, so the test does
  // not depend on the change happening inside the click itself.
  ASSERT_TRUE(UiProcessUntil([&] { return List()->GetItemCount() == 4; }));
  // Plus inserts directly behind its own row, so the new row becomes number 2 and the later ones
  // are renumbered.
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 FF FFFF", "3 0B 12345", "4 FF FFFF"}));
  Click(CellCentre(2, 4));  // minus on row 2
  ASSERT_TRUE(UiProcessUntil([&] { return List()->GetItemCount() == 3; }));
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 FF FFFF", "3 FF FFFF"}));
  // The controller must agree with the list; a row removed only on screen would still be in the
  // record.
  EXPECT_EQ(dlg->Controller().RowCount(), 3);
}

TEST_F(RegEditDlgTest, SearchSelectsTheFirstMatchingAddressAsTyped) {
  auto* search = Item<CXEdit>(51524);
  search->setFocus();
  // Typed key by key, because the search follows each change of the text without a button to start
  // it.
  QTest::keyClicks(search, "0b");
  EXPECT_EQ(List()->GetItemState(1, LVIS_SELECTED), 0u) << "case kept: 0b is not 0B";
  search->clear();
  QTest::keyClicks(search, "0B");
  EXPECT_EQ(List()->GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(Bits(), "00000000000000010010001101000101");
  QTest::keyClick(search, Qt::Key_Backspace);
  QTest::keyClick(search, Qt::Key_Backspace);
  EXPECT_EQ(List()->GetItemState(0, LVIS_SELECTED), LVIS_SELECTED) << "empty: the first row";
}

// ---------------------------------------------------------------- imports and closing

TEST_F(RegEditDlgTest, ImportsFromAFileAndTheClipboard) {
  QTemporaryDir folder;
  const QString path = folder.filePath("regs.txt");
  std::ofstream(path.toStdString()) << "0A=1234\r\n0B=5678";
  // Moving to chip 1 first makes the later checks meaningful: it is the import that has to bring
  // the combos back to chip 0.
  Choose(51507, 1);
  CUiTestChooser chooser;
  CUiTestChooserScope scope(&chooser);
  // The answers are used up in order, one per file question: a good file, one that does not exist,
  // and an empty path that stands for cancelling.
  chooser.pathAnswers = {path, folder.filePath("missing.txt"), ""};
  auto* fromFile = dlg->findChild<QAction*>("51591");
  auto* fromClipboard = dlg->findChild<QAction*>("51592");
  ASSERT_TRUE(fromFile && fromClipboard);

  fromFile->trigger();
  // Two questions were asked: the file chooser first, then the message box with the result.
  ASSERT_EQ(chooser.questions.size(), 2u);
  EXPECT_TRUE(chooser.questions[0].text.endsWith("/Radar_Config.ini"));
  // The file replaced every list; the notice names what it filled and what it left empty.
  EXPECT_EQ(chooser.questions[1].kind, CUiTestChooser::Question::MESSAGE_BOX);
  EXPECT_EQ(S(chooser.questions[1].text),
            "Imported; the import replaced every register list.\nFilled (chip:list(registers)): 0:Chip_Config(2)\n"
            "Left empty: 0:Mod_Cali, 0:Chip_Stop, 0:Chip_Start, 0:Aon_Ram, 1:Mod_Cali, 1:Chip_Stop, 1:Chip_Config, "
            "1:Chip_Start, 1:Aon_Ram, FPGA");
  // The lines name no section, so they went to Chip_Config of chip 0, and the dialog moved there
  // although chip 1 was chosen.
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 5678"}));
  EXPECT_EQ(S(Combo(51507)->currentText()), "0");
  EXPECT_EQ(S(Combo(51530)->currentText()), "Chip_Config");
  // Chip 1 had one Chip_Stop register before; an import from a file without sections clears that
  // list too.
  EXPECT_EQ(dlg->Controller().Record()->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 1)->GetCount(), 0);

  fromFile->trigger();  // unreadable: nothing changes
  fromFile->trigger();  // cancelled
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 5678"}));

  QGuiApplication::clipboard()->setText("{0x0C, 0x9},\r\n{0x0D, 0xA},");
  fromClipboard->trigger();
  // Plain lines from the clipboard are added behind the rows of the shown list, unlike the file,
  // which replaced everything. The braces, commas and 0x prefixes of a C table are accepted.
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 5678", "3 0C 0009", "4 0D 000A"}));
}

// The file chooser offers both kinds together, then each, then all files;
// the notice names the lists as the Type list does, in either language.
TEST_F(RegEditDlgTest, TheImportOffersEachKindOfFileAndNamesTheListsAsTheTypeListDoes) {
  QTemporaryDir folder;
  const QString path = folder.filePath("regs.txt");
  std::ofstream(path.toStdString()) << "0A=1234\r\n";
  const struct {
    int language;
    QStringList filter;
    std::string notice;
  } cases[] = {
      {1033,
       {"Radar Config and Register Files (*.ini *.txt)", "Radar Config Files (*.ini)", "Register Files (*.txt)",
        "All Files (*)"},
       "Imported; the import replaced every register list.\nFilled (chip:list(registers)): 0:Chip_Config(1)\n"
       "Left empty: 0:Mod_Cali, 0:Chip_Stop, 0:Chip_Start, 0:Aon_Ram, 1:Mod_Cali, 1:Chip_Stop, 1:Chip_Config, "
       "1:Chip_Start, 1:Aon_Ram, FPGA"},
      {2052,
       {"雷达配置和寄存器文件 (*.ini *.txt)", "雷达配置文件 (*.ini)", "寄存器文件 (*.txt)", "所有文件 (*)"},
       "已导入；导入替换了所有寄存器列表。\n已填充(芯片:列表(寄存器数))：0:芯片配置(1)\n"
       "留空：0:调制校准, 0:芯片停止, 0:芯片启动, 0:常开RAM, 1:调制校准, 1:芯片停止, 1:芯片配置, 1:芯片启动, "
       "1:常开RAM, FPGA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language has to be set before Open, since the dialog takes its texts while it is being
    // built.
    CUiLanguageScope language(c.language);
    // The dialog edits its own copy, so each round starts again from the unchanged record and not
    // from the previous import.
    Open();
    CUiTestChooser chooser;
    CUiTestChooserScope scope(&chooser);
    chooser.pathAnswers = {path};
    dlg->findChild<QAction*>("51591")->trigger();
    ASSERT_EQ(chooser.questions.size(), 2u);
    EXPECT_EQ(chooser.questions[0].filter.split(";;"), c.filter);
    EXPECT_EQ(S(chooser.questions[1].text), c.notice);
    // The names in the notice are the Type list's items.
    EXPECT_NE(c.notice.find(S(Combo(51530)->currentText()) + "(1)"), std::string::npos) << S(Combo(51530)->currentText());
  }
}

TEST_F(RegEditDlgTest, AnImportSaysHowManySectionsOfMissingChipsItLeftOut) {
  QTemporaryDir folder;
  const QString path = folder.filePath("regs.ini");
  // The record has chips 0 and 1.
  std::ofstream(path.toStdString()) << "[CHIPCONFIGREGISTER0]\r\n0A=1\r\n\r\n[CHIPCONFIGREGISTER2]\r\n0B=2\r\n\r\n"
                                       "[CHIPSTOPREGISTER3]\r\n0C=3\r\n\r\n";
  CUiTestChooser chooser;
  CUiTestChooserScope scope(&chooser);
  chooser.pathAnswers = {path};
  dlg->findChild<QAction*>("51591")->trigger();
  ASSERT_EQ(chooser.questions.size(), 2u);
  EXPECT_EQ(chooser.questions[1].kind, CUiTestChooser::Question::MESSAGE_BOX);
  // Only the end of the text is compared, because the summary of filled and empty lists comes
  // before it. The sections for chips 2 and 3 make the count 2.
  EXPECT_TRUE(S(chooser.questions[1].text).ends_with(
      "\nImported. Register sections of chips the record does not have, left out: 2"))
      << S(chooser.questions[1].text);
  EXPECT_EQ(S(chooser.questions[1].caption), "Prompt");
  EXPECT_EQ(Rows(), Strings{"1 0A 0001"});
  const tagRADAR_REGISTER_INFO& lists = dlg->Controller().Record()->RegisterInfo;
  // The left-out sections must not reach the record either, which does have lists for chips 2 and
  // 3 beyond its chip count.
  EXPECT_TRUE(lists.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 2)->IsEmpty());
  EXPECT_TRUE(lists.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 3)->IsEmpty());

  // Sections from the clipboard replace every list as well: the notice
  // says what they filled, and nothing about chips left out.
  QGuiApplication::clipboard()->setText("[CHIPSTOPREGISTER1]\r\n0D=4\r\n");
  dlg->findChild<QAction*>("51592")->trigger();
  ASSERT_EQ(chooser.questions.size(), 3u);
  EXPECT_NE(S(chooser.questions[2].text).find("Filled (chip:list(registers)): 1:Chip_Stop(1)\n"), std::string::npos);
  EXPECT_EQ(S(chooser.questions[2].text).find("left out"), std::string::npos);
}

TEST_F(RegEditDlgTest, OpenedReadOnlyItShowsAndReadsButChangesNothing) {
  Open(1);
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 12345"}));
  // What changes or sends registers is off: saving, importing and writing. Reading, opening the
  // device, choosing a list and searching stay on.
  for (int id : {51523, 51525, 51522}) EXPECT_FALSE(Item(id)->isEnabled()) << id;
  for (int id : {51521, 51508, 51507, 51530, 51524}) EXPECT_TRUE(Item(id)->isEnabled()) << id;
  for (int bit = 0; bit < 32; ++bit) EXPECT_FALSE(Item(51540 + bit)->isEnabled()) << bit;
  for (int col : {3, 4}) EXPECT_FALSE(List()->GetCell(0, col) && List()->GetCell(0, col)->bButton) << "no plus or minus";

  // What a user tries: edit a value, add a row, flip a bit.
  DoubleClick(CellCentre(0, 2));
  EXPECT_FALSE(List()->GetEditor() && List()->GetEditor()->isVisible());
  DoubleClick(EmptySpace());
  Click(CellCentre(1, 0));
  QTest::mouseClick(Item(51540), Qt::LeftButton);
  QTest::mouseClick(Item(51523), Qt::LeftButton);
  EXPECT_EQ(Rows(), (Strings{"1 0A 1234", "2 0B 12345"}));
  // DoModal blocks until the dialog closes, so the close has to be queued beforehand and runs
  // inside the modal loop.
  QTimer::singleShot(0, dlg.get(), [this] { dlg->close(); });
  EXPECT_EQ(dlg->DoModal(), IDCANCEL) << "Save could not be pressed";
}

TEST_F(RegEditDlgTest, TheClipboardEntryIsGreyedWithoutText) {
  auto* fromClipboard = dlg->findChild<QAction*>("51592");
  auto* menu = dlg->findChild<QMenu*>("51590");
  ASSERT_TRUE(fromClipboard && menu);
  // The entry is updated each time the menu opens, so one dialog must show both states in turn.
  for (bool withText : {false, true}) {
    if (withText) QGuiApplication::clipboard()->setText("0A=1");
    else QGuiApplication::clipboard()->clear();
    bool shown = false;
    // Press does not return while the menu is open, so the check and the close are queued first;
    // without them the test would hang here.
    QTimer::singleShot(0, menu, [&] {
      shown = menu->isVisible();
      menu->close();
    });
    Press(51525);
    EXPECT_TRUE(shown);
    EXPECT_EQ(fromClipboard->isEnabled(), withText);
  }
}

TEST(RegEditDlgClose, OnlyTheCloseBoxEndsItWithOkAfterSaveAndTheOwnerTakesTheLists) {
  // Each round differs only in whether Save is clicked before closing, so the result and the
  // owner's list depend on that click alone.
  for (bool save : {false, true}) {
    auto record = Record();
    CRegEditDlg dlg(record.get());
    QTimer::singleShot(0, &dlg, [&] {
      // The keys are sent with the focus in the list, not on a button that could take Return for
      // itself.
      dlg.GetDlgItem(51531)->setFocus();
      QTest::keyClick(&dlg, Qt::Key_Escape);
      QTest::keyClick(&dlg, Qt::Key_Return);
      EXPECT_TRUE(dlg.isVisible()) << "Enter and Escape do not close it";
      QGuiApplication::clipboard()->setText("0C=9");
      dlg.findChild<QAction*>("51592")->trigger();
      if (save) static_cast<QAbstractButton*>(dlg.GetDlgItem(51523))->click();
      dlg.close();
    });
    const long long result = dlg.DoModal();
    EXPECT_EQ(result, save ? IDOK : IDCANCEL);
    // What the register configuration window does on IDOK.
    if (result == IDOK) RadarParameter_CopyRegisterInfo(&record->RegisterInfo, &dlg.GetRadarParameter()->RegisterInfo);
    CPtrListCtrl* config = record->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
    // The pasted register is a third row in the dialog's copy. It reaches the owner's record only
    // through the copy made on IDOK; after a cancel the original two remain.
    ASSERT_EQ(config->GetCount(), save ? 3 : 2);
    if (save) {
      EXPECT_EQ(config->GetU64(2), RadarRegister_MakeItem(0x0C, 0x9));
    }
  }
}

// ---------------------------------------------------------------- a board

class RegEditDlgBoard : public RegEditDlgTest {
protected:
  // The port pattern and the fake tty entry must be in place before the base class opens the
  // dialog, which fills its COM list from them.
  void SetUp() override {
    setenv("VRX_SERIAL_PORT_PATTERN", "/dev/pts/%d", 1);
    ttys = std::make_unique<CFakeTtyClass>(std::initializer_list<int>{board.Number()});
    RegEditDlgTest::SetUp();
  }
  void TearDown() override {
    // The dialog goes first, so that its workers end while the board and the port set-up still
    // exist. Left to the destructors it would go last, since members of the derived class are
    // destroyed before those of the base.
    dlg.reset();
    // The ceiling outlives a single test, so it is put back for the tests that do not set one.
    RadarProtocol_SetAckTimeoutCeiling(0);
    ttys.reset();
    unsetenv("VRX_SERIAL_PORT_PATTERN");
  }
  void SetText(const char* text) { Item<QPlainTextEdit>(51520)->setPlainText(text); }
  void OpenDevice() {
    Press(51508);
    ASSERT_EQ(S(dlg->GetDlgItemText(51508)), "Close Device");
  }
  bool Enabled(int id) const { return Item(id)->isEnabled(); }

  PtyBoard board;
  std::unique_ptr<CFakeTtyClass> ttys;
  NoticeCatcher notices;
};

TEST_F(RegEditDlgBoard, OpensTheBoardOfTheComListAndClosesIt) {
  EXPECT_EQ(Combo(51503)->count(), 1);
  EXPECT_EQ(S(Combo(51503)->currentText()), "COM" + std::to_string(board.Number()));
  OpenDevice();
  EXPECT_EQ(S(dlg->GetDlgItemText(51509)), "v1.2.3");
  // Interface, source, port and baud rate are locked while the device is open and freed again by
  // closing it.
  for (int id : {51501, 51502, 51503, 51504}) EXPECT_FALSE(Enabled(id)) << id;
  std::vector<Command> sent = board.Commands();
  // Opening costs five commands. Other tests build on this count to tell run traffic from opening
  // traffic.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[2].id, 0x16);
  EXPECT_EQ(sent[3].id, 0x12);
  EXPECT_EQ(sent[4], (Command{0x14, Bytes{0x02, 0x00, 0x08, 0x00, 0x04, 0x00}}));
  Press(51508);
  EXPECT_EQ(S(dlg->GetDlgItemText(51508)), "Open Device");
  for (int id : {51501, 51502, 51503, 51504}) EXPECT_TRUE(Enabled(id)) << id;
  // Closing also talks to the board, so the last command is no longer one of those sent on
  // opening.
  EXPECT_EQ(board.Commands().back().id, 0xFE);
}

TEST_F(RegEditDlgBoard, ABoardThatNeverAnswersIsReportedAndTheChoicesStayOpen) {
  board.silent = true;
  // Keeps the wait for an answer that never comes short, so the failure is reported quickly.
  RadarProtocol_SetAckTimeoutCeiling(20);
  CUiTestChooser chooser;
  CUiTestChooserScope scope(&chooser);
  Press(51508);
  ASSERT_EQ(chooser.questions.size(), 1u);
  // The old first line, then the board tried and why.
  const std::string com = std::to_string(board.Number());
  EXPECT_EQ(S(chooser.questions[0].text), "Open device Failed!\r\nTried: a serial board on COM" + com + " (/dev/pts/" +
                                              com + ")\r\nReason: COM(" + com +
                                              ") Open Failed, Baudrate=256000: the board did not answer");
  EXPECT_EQ(S(chooser.questions[0].caption), "Error");
  // Masked, so that the type may carry other flags, such as those for the buttons.
  EXPECT_EQ(chooser.questions[0].type & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(S(dlg->GetDlgItemText(51508)), "Open Device");
  for (int id : {51501, 51502, 51503, 51504}) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(RegEditDlgBoard, AWriteRunShowsItsProgressAndItsOutcome) {
  OpenDevice();
  SetText("0A=1\r\n0B=2\r\n0C=3\r\n0D=4\r\n0E=5");
  Press(51522);
  // Checked before any events are processed: the notice for the end of the run can appear only in
  // the loop below, so this cannot race with a fast worker.
  for (int id : {51521, 51522, 51508}) EXPECT_FALSE(Enabled(id)) << id << " while it runs";
  ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == 1; }));
  EXPECT_EQ(notices.notices[0].text, "Write registers successed!");
  EXPECT_EQ(notices.notices[0].caption, "Prompt");
  // Progress counts from 0, so the fifth and last register reports 4 of 5. The text stays readable
  // after the waiting dialog is hidden.
  EXPECT_EQ(S(WaitingText()), "Write 4 / 5 ...");
  EXPECT_FALSE(WaitingShown());
  EXPECT_TRUE(dlg->isEnabled());
  for (int id : {51521, 51522, 51508}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_EQ(board.Registers().size(), 5u);
}

TEST_F(RegEditDlgBoard, ReadRunsAppendToTheTextBox) {
  board.SetRegister(0x0A, 0x1234);
  board.SetRegister(0x0B, 0x5678);
  OpenDevice();
  for (int run = 1; run <= 2; ++run) {
    // The text is replaced before each run. The values after the equals signs do not matter to a
    // read, only the addresses do.
    SetText("0A=0\r\n0B=0");
    Press(51521);
    ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == static_cast<size_t>(run); }));
    EXPECT_EQ(notices.notices.back().text, "Read registers successed!");
  }
  // The runner keeps its read lines from run to run, so the second report carries all four; the
  // request text set before the run is gone.
  EXPECT_EQ(S(Item<QPlainTextEdit>(51520)->toPlainText()), "0x0A=0x1234\n0x0B=0x5678\n0x0A=0x1234\n0x0B=0x5678\n");
}

TEST_F(RegEditDlgBoard, AnEmptyTextSucceedsAndARunWithoutADeviceFails) {
  SetText("0A=1");
  // No device is open yet, so the first register already fails and the whole run is reported as
  // failed.
  Press(51522);
  ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == 1; }));
  EXPECT_EQ(notices.notices[0].text, "Write registers failed!");
  EXPECT_EQ(notices.notices[0].caption, "Error");
  OpenDevice();
  const size_t opened = board.Commands().size();
  SetText("");
  Press(51522);
  ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == 2; }));
  EXPECT_EQ(notices.notices[1].text, "Write registers successed!");
  // Without registers the loop never runs, so nothing can fail: the run succeeds and the board
  // gets no further command.
  EXPECT_EQ(board.Commands().size(), opened);
}

TEST_F(RegEditDlgBoard, ChipAddressTickedBeforeAnyChipChoiceSendsAddressZero) {
  board.chipAddressed = true;
  OpenDevice();
  EXPECT_FALSE(Item<QAbstractButton>(51505)->isChecked());
  Press(51505);
  SetText("0A=7");
  Press(51522);
  ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == 1; }));
  // The chip address comes first in the payload, then the register and its value. With no chip
  // chosen the address field is empty, and that is sent as 0.
  EXPECT_EQ(board.Commands().back(), (Command{0x01, U16s({0x00, 0x0A, 0x7})}));
  EXPECT_EQ(board.Registers().at(0x0A), 7u);
}

TEST_F(RegEditDlgBoard, ABoardClosingMidRunLeavesTheDialogUsable) {
  OpenDevice();
  // The board takes two writes and then closes, so the third fails and the fourth is never tried.
  // That leaves two registers on the board.
  board.CloseAfter(2);
  SetText("0A=1\r\n0B=2\r\n0C=3\r\n0D=4");
  Press(51522);
  ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == 1; }));
  EXPECT_EQ(notices.notices[0].text, "Write registers failed!");
  EXPECT_EQ(board.Registers().size(), 2u);
  EXPECT_FALSE(WaitingShown());
  EXPECT_TRUE(dlg->isEnabled());
  for (int id : {51521, 51522, 51508}) EXPECT_TRUE(Enabled(id)) << id;
  Press(51508);  // close the device that went
  EXPECT_EQ(S(dlg->GetDlgItemText(51508)), "Open Device");
}

TEST_F(RegEditDlgBoard, OfABurstOfProgressTheNewestTextShows) {
  // Calls the listener methods directly, without a worker, so all three reports arrive before the
  // event loop gets a turn and only the last may remain on show.
  for (const char* status : {"Write 0 / 3 ...", "Write 1 / 3 ...", "Write 2 / 3 ..."})
    dlg->OnRegEditRunProgress(CRegEditRunner::RUN_WRITE, status);
  QCoreApplication::processEvents();
  EXPECT_TRUE(WaitingShown());
  EXPECT_EQ(S(WaitingText()), "Write 2 / 3 ...");
  EXPECT_FALSE(dlg->isEnabled()) << "the waiting dialog holds the dialog";
  dlg->OnRegEditRunDone(CRegEditRunner::RUN_WRITE, 1, "Write registers successed!", "");
  ASSERT_TRUE(UiProcessUntil([&] { return notices.notices.size() == 1; }));
  EXPECT_FALSE(WaitingShown());
  EXPECT_TRUE(dlg->isEnabled());
}

TEST_F(RegEditDlgBoard, DeletedMidWriteItsWorkerStopsFirst) {
  OpenDevice();
  board.SilentAfter(1);
  RadarProtocol_SetAckTimeoutCeiling(200);
  SetText("0A=1\r\n0B=2\r\n0C=3");
  Press(51522);
  // Opening took five commands and the first write is the sixth, so a seventh means that the
  // second write is out and getting no answer.
  ASSERT_TRUE(UiProcessUntil([&] { return board.Commands().size() >= 7; }));  // the second write waits
  // The worker sees the stop request only between registers, so the ceiling of 200 set above
  // limits how long this destruction can take.
  dlg.reset();
  QCoreApplication::processEvents();  // nothing is left for the dialog
  EXPECT_TRUE(notices.notices.empty());
  // Only the first write was answered and stored; the third register is never sent.
  EXPECT_EQ(board.Registers().size(), 1u);
}

}  // namespace
