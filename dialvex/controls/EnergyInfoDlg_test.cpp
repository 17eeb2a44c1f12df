/*
 * Drives the dialog mostly through its exports, as a host would, and reads the results back from
 * the controls. The fixture creates a dialog that counts its update messages, and destroys it by
 * handle after each test. Updates are posted, so a test must run processEvents before it looks at
 * cells or the base noise text; lists, rows and choices change at once. The last two tests need no
 * fixture: one tries dead handles, the other checks the string table.
 */
#include "dialvex/controls/EnergyInfoDlg.h"

#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/controls/DialvexStrings.h"
#include "dialvex/controls/XListCtrl.h"

#include "ui/UiPreTranslate.h"
#include "ui/UiSysColors.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <vector>

namespace {

// Counts the redraws it is asked for.
class CCountingEnergyDlg : public CEnergyInfoDlg {
public:
  using CEnergyInfoDlg::CEnergyInfoDlg;
  // Counts messages delivered, not posted: those Redraw's caller removes from the queue never get
  // here.
  int redraws = 0;

protected:
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override {
    redraws += msg == WM_ENERGYINFO_UPDATE;
    return CEnergyInfoDlg::OnMessage(msg, wParam, lParam);
  }
};

class EnergyInfoDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Registered under a handle like any other dialog, so the exports find it as a CEnergyInfoDlg
    // while the counter stays reachable through dlg.
    handle = DialvexCreateDlg<CCountingEnergyDlg>(nullptr);
    dlg = DialvexFindDlg<CCountingEnergyDlg>(handle);
    ASSERT_NE(dlg, nullptr);
    table = dynamic_cast<CXListCtrl*>(dlg->GetDlgItem(52012));
    ASSERT_NE(table, nullptr);
  }
  // Invalidates dlg and table along with the handle.
  void TearDown() override { VRX_EnergyInfoDlg_Destroy(handle); }
  void Show() {
    VRX_EnergyInfoDlg_Show(handle, SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    // Runs the redraw queued at creation, so a test starts from a drawn grid.
    QApplication::processEvents();
  }
  QComboBox* Combo(int id) const { return qobject_cast<QComboBox*>(dlg->GetDlgItem(id)); }
  // The user picks entry index of a drop-down list.
  void Pick(int id, int index) {
    QComboBox* combo = Combo(id);
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, and the dialog stores a choice only on that
    // signal.
    emit combo->activated(index);
  }
  QStringList RowTexts(int row) const {
    QStringList texts;
    for (int col = 0; col < table->GetColumnCount(); ++col) texts << table->GetItemText(row, col);
    return texts;
  }

  VRX_DLG_HANDLE handle = nullptr;
  CCountingEnergyDlg* dlg = nullptr;
  CXListCtrl* table = nullptr;
};

TEST_F(EnergyInfoDlgTest, TheTemplateHoldsTheListsAndAGridOfTenGatesARow) {
  EXPECT_EQ(dlg->windowTitle(), "Energy Distribution Map");
  // No events have been processed since creation, so the template's text is still there.
  EXPECT_EQ(dlg->GetDlgItemText(52011), "Base noise(Gate 56~63):");
  QStringList views;
  for (int i = 0; i < Combo(52016)->count(); ++i) views << Combo(52016)->itemText(i);
  EXPECT_EQ(views, QStringList({"SNR", "Energy"}));
  EXPECT_EQ(Combo(52016)->currentIndex(), 0);
  EXPECT_EQ(Combo(52014)->count(), 2) << "Avg and Tx1";
  EXPECT_EQ(Combo(52014)->itemText(1), "Tx1");
  EXPECT_EQ(Combo(52015)->itemText(2), "Rx2");
  EXPECT_EQ(Combo(52014)->currentIndex(), 0) << "the average";
  ASSERT_EQ(table->GetColumnCount(), 11);
  EXPECT_EQ(table->GetHeaderCtrl()->model()->headerData(0, Qt::Horizontal).toString(), "Gate");
  EXPECT_EQ(table->GetColumnWidth(0), 100);
  EXPECT_EQ(table->GetHeaderCtrl()->model()->headerData(10, Qt::Horizontal).toString(), "9");
  EXPECT_EQ(table->GetHeaderCtrl()->sectionResizeMode(3), QHeaderView::Fixed);
  ASSERT_EQ(table->GetItemCount(), 7);
  EXPECT_EQ(table->GetItemText(0, 0), "0 ~ 9");
  EXPECT_EQ(table->GetItemText(6, 0), "60 ~ 63");
  EXPECT_EQ(table->rowHeight(0), table->contentsRect().height() / 7 - 1);
  // Starting at 5 shows that the export really wrote the -1 values.
  int tx = 5, rx = 5;
  VRX_EnergyInfoDlg_GetUpdateInfo(handle, tx, rx);
  EXPECT_EQ(tx, -1);
  EXPECT_EQ(rx, -1);
  EXPECT_EQ(VRX_EnergyInfoDlg_GetTxCount(handle), 1);
  EXPECT_EQ(VRX_EnergyInfoDlg_GetRxCount(handle), 2);
  EXPECT_EQ(VRX_EnergyInfoDlg_IsShown(handle), 0);
}

TEST_F(EnergyInfoDlgTest, ValuesAreDrawnInTheChosenViewOnTheHeatRamp) {
  // Automatic scale with floor 10.
  VRX_EnergyInfoDlg_SetThreshold(handle, 0, 0, 0, 10);
  Show();
  EXPECT_EQ(VRX_EnergyInfoDlg_IsShown(handle), 1);
  // The scale becomes 12.34 to 30: gate 0 seeds it, the 5 is skipped and gate 2 is the highest.
  std::vector<double> values(64, 15.0);
  values[0] = 12.34;
  values[1] = 5;   // below the floor: outside the scale
  values[2] = 30;
  values[63] = 20;
  VRX_EnergyInfoDlg_UpdateValue(handle, 2.0, values.data(), 64, 0);
  QApplication::processEvents();
  EXPECT_EQ(dlg->GetDlgItemText(52011), "Base noise:2.0");
  // 12.34 - 2.0 = 10.34, shown with one decimal.
  EXPECT_EQ(table->GetItemText(0, 1), "10.3");
  // Gates 60 to 62 give 15 - 2 = 13, gate 63 gives 20 - 2 = 18; columns 5 to 10 have no gate.
  EXPECT_EQ(RowTexts(6), QStringList({"60 ~ 63", "13.0", "13.0", "13.0", "18.0", "", "", "", "", "", ""}))
      << "the last row fills columns 1 to 4";
  // Backgrounds from the ramp (lo 12.34, hi 30), black text.
  const tagXLISTCTRL_CELL* first = table->GetCell(0, 1);
  EXPECT_EQ(first->bDefaultBkColor, 0);
  EXPECT_EQ(first->crText, 0u);
  EXPECT_EQ(first->crBk, 0xFFFF00u);
  EXPECT_EQ(table->GetCell(0, 3)->crBk, 0x0080FFu);
  EXPECT_EQ(table->GetCell(0, 2)->crBk, 0xFFFF00u) << "below the scale: its low end";
  QRect cell;
  ASSERT_EQ(table->GetCellRect(0, 3, &cell), 1);
  const QImage shot = table->viewport()->grab().toImage();
  // 0x0080FF as a COLORREF is red 0xFF, green 0x80, blue 0, so the painted pixel must be 255, 128,
  // 0.
  EXPECT_EQ(shot.pixel(cell.topLeft() + QPoint(2, 2)), qRgb(255, 128, 0));

  Pick(52016, 1);
  // Picking a view only stores it, so another update is sent to have the cells redrawn.
  VRX_EnergyInfoDlg_UpdateValue(handle, 2.0, values.data(), 64, 0);
  QApplication::processEvents();
  EXPECT_EQ(table->GetItemText(0, 1), "12.3") << "the raw value";

  // A wrong count changes nothing, base noise included.
  VRX_EnergyInfoDlg_UpdateValue(handle, 9.0, values.data(), 63, 0);
  QApplication::processEvents();
  EXPECT_EQ(dlg->GetDlgItemText(52011), "Base noise:2.0");
}

TEST_F(EnergyInfoDlgTest, ABurstOfUpdatesIsDrawnOnceAndHiddenUpdatesNotAtAll) {
  std::vector<double> values(64, 1.0);
  // Without this the creation's own message would be counted below.
  QApplication::processEvents();  // the first draw, queued at creation
  dlg->redraws = 0;
  VRX_EnergyInfoDlg_UpdateValue(handle, 0, values.data(), 64, 0);
  QApplication::processEvents();
  EXPECT_EQ(dlg->redraws, 0) << "hidden: kept, not drawn";
  Show();
  dlg->redraws = 0;
  // No events run inside the loop, so all ten messages are queued together. Gate 0 ends at 9 with
  // base noise 0, hence "9.0" in the default view.
  for (int i = 0; i < 10; ++i) {
    values[0] = i;
    VRX_EnergyInfoDlg_UpdateValue(handle, 0, values.data(), 64, 0);
  }
  QApplication::processEvents();
  EXPECT_EQ(dlg->redraws, 1);
  EXPECT_EQ(table->GetItemText(0, 1), "9.0") << "the newest values";
}

TEST_F(EnergyInfoDlgTest, NewDimensionsRefillTheListsAndRows) {
  Show();
  // 25 gates make three rows, the last holding 20 to 24. The lists are refilled inside the call,
  // so the picks can follow without processing events.
  VRX_EnergyInfoDlg_SetEnergyInfo(handle, 3, 4, 25);
  Pick(52014, 3);  // Tx3
  Pick(52015, 2);  // Rx2
  int tx = 0, rx = 0;
  VRX_EnergyInfoDlg_GetUpdateInfo(handle, tx, rx);
  // List index 3 is stored as 2, counted from 0 without the average entry.
  EXPECT_EQ(tx, 2);
  EXPECT_EQ(rx, 1);
  EXPECT_EQ(table->GetItemCount(), 3);
  EXPECT_EQ(table->GetItemText(2, 0), "20 ~ 24");
  // Fewer transmitters than the one chosen: none chosen.
  VRX_EnergyInfoDlg_SetEnergyInfo(handle, 1, 4, 25);
  VRX_EnergyInfoDlg_GetUpdateInfo(handle, tx, rx);
  EXPECT_EQ(tx, -2);
  EXPECT_EQ(rx, 1) << "still there";
  EXPECT_EQ(Combo(52014)->currentIndex(), -1);
  // Negative counts change nothing.
  VRX_EnergyInfoDlg_SetEnergyInfo(handle, -1, 4, 25);
  EXPECT_EQ(VRX_EnergyInfoDlg_GetTxCount(handle), 1);
  // No gates: no rows, the base noise still shown.
  VRX_EnergyInfoDlg_SetEnergyInfo(handle, 1, 4, 0);
  // A null array is accepted when the count is 0, and the base noise is still taken.
  VRX_EnergyInfoDlg_UpdateValue(handle, 3.5, nullptr, 0, 0);
  QApplication::processEvents();
  EXPECT_EQ(table->GetItemCount(), 0);
  EXPECT_EQ(dlg->GetDlgItemText(52011), "Base noise:3.5");
}

// The host offers every key to the library first. With the Tx list open,
// Esc closes the list and Down+Enter picks an entry; the dialog stays up
// and takes Esc only once the list is closed.
TEST_F(EnergyInfoDlgTest, KeysForTheOpenTxListStayInTheList) {
  VRX_EnergyInfoDlg_SetEnergyInfo(handle, 3, 4, 25);
  Show();
  QApplication::setActiveWindow(dlg);
  CUiPreTranslateFilter host({&DllPreTranslateMessage});
  qApp->installEventFilter(&host);
  QComboBox* tx = Combo(52014);
  tx->setFocus();
  tx->showPopup();
  ASSERT_TRUE(tx->view()->isVisible());
  // Keys are sent to the popup's window rather than to a widget, so they pass through the
  // application's event filter as real ones do. The window handle is read only after the popup has
  // been shown.
  QWindow* list = tx->view()->window()->windowHandle();
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(tx->view()->isVisible());
  EXPECT_EQ(VRX_EnergyInfoDlg_IsShown(handle), 1) << "Esc closed only the list";

  tx->showPopup();
  // The average is current at first, so one step down reaches Tx1.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(tx->view()->isVisible());
  EXPECT_EQ(VRX_EnergyInfoDlg_IsShown(handle), 1) << "Enter picked an entry only";
  // 9 is no possible choice here, so a 0 can only come from the export.
  int txChoice = 9, rxChoice = 9;
  VRX_EnergyInfoDlg_GetUpdateInfo(handle, txChoice, rxChoice);
  EXPECT_EQ(txChoice, 0) << "Tx1, the entry below Avg";

  // This time the key goes to the dialog's own window.
  QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(VRX_EnergyInfoDlg_IsShown(handle), 0) << "with the list closed Esc hides the dialog";
  qApp->removeEventFilter(&host);
}

TEST(EnergyInfoDlgExports, ABadHandleDoesNothing) {
  // Goes through the real creation export, to obtain a handle that was valid once.
  VRX_DLG_HANDLE handle = VRX_EnergyInfoDlg_Create(0x000000, 0xFFFFFF, nullptr);
  ASSERT_NE(DialvexFindDlg<CEnergyInfoDlg>(handle), nullptr);
  VRX_EnergyInfoDlg_Destroy(handle);
  // A destroyed handle and a null one must behave alike: outputs untouched, getters 0, and the
  // remaining calls without effect, a second Destroy included.
  for (VRX_DLG_HANDLE dead : {handle, static_cast<VRX_DLG_HANDLE>(nullptr)}) {
    int tx = 7, rx = 8;
    VRX_EnergyInfoDlg_GetUpdateInfo(dead, tx, rx);
    EXPECT_EQ(tx, 7);
    EXPECT_EQ(rx, 8);
    EXPECT_EQ(VRX_EnergyInfoDlg_GetTxCount(dead), 0);
    EXPECT_EQ(VRX_EnergyInfoDlg_GetRxCount(dead), 0);
    EXPECT_EQ(VRX_EnergyInfoDlg_IsShown(dead), 0);
    const double value = 1;
    VRX_EnergyInfoDlg_UpdateValue(dead, 0, &value, 1, 0);
    VRX_EnergyInfoDlg_SetEnergyInfo(dead, 1, 1, 1);
    VRX_EnergyInfoDlg_SetThreshold(dead, 1, 0, 1, 0);
    VRX_EnergyInfoDlg_Show(dead, SW_SHOW);
    VRX_EnergyInfoDlg_Destroy(dead);
  }
}

// Covers the whole string table, not only this dialog's texts.
TEST(DialvexStrings, EveryTextInBothLanguages) {
  int count = 0;
  const tagUI_STRING* strings = DialvexStrings(&count);
  EXPECT_TRUE(UiStringTableIsComplete(strings, count));
}

}  // namespace
