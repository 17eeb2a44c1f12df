/*
 * Builds the energy grid window and connects it to CEnergyInfoData. Incoming dimensions and values
 * go into m_data first; drawing happens later, when the posted WM_ENERGYINFO_UPDATE reaches
 * OnMessage and Redraw copies texts and colours into the table. OnInitDialog must have found the
 * controls before anything touches m_table. The exports at the end look the dialog up by handle on
 * each call and run inside VrxExportGuard, so no exception reaches the host.
 */
#include "dialvex/controls/EnergyInfoDlg.h"

#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/controls/XListCtrl.h"

#include "ui/UiModule.h"

#include <QComboBox>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int IDC_BASE_NOISE = 52011;
constexpr int IDC_TABLE = 52012;
constexpr int IDC_TX = 52014;
constexpr int IDC_RX = 52015;
constexpr int IDC_VIEW = 52016;
constexpr UINT IDS_BASE_NOISE = 60500;
constexpr UINT IDS_TX_AVG = 60501;
constexpr UINT IDS_RX_AVG = 60502;
constexpr UINT IDS_GATE = 60503;

// The base noise text here shows only until the first Redraw, which replaces it with the formatted
// value. The two labels with id -1 are not looked up by the code below.
const tagUI_DLG_ITEM kItems[] = {
    {IDC_BASE_NOISE, UI_STATIC, "Base noise(Gate 56~63):", "底噪(Gate 56~63):", 3, 5, 150, 8},
    {IDC_VIEW, UI_COMBOBOX, nullptr, nullptr, 171, 3, 52, 30},
    {-1, UI_STATIC, "Tx", nullptr, 238, 5, 16, 8},
    {IDC_TX, UI_COMBOBOX, nullptr, nullptr, 258, 3, 39, 30},
    {-1, UI_STATIC, "Rx", nullptr, 311, 5, 17, 8},
    {IDC_RX, UI_COMBOBOX, nullptr, nullptr, 332, 3, 39, 30},
    {IDC_TABLE, UI_CUSTOM, nullptr, nullptr, 3, 19, 368, 160, UI_STYLE_BORDER, &CXListCtrl::Create},
};
const tagUI_DLG_TEMPLATE kTemplate{52000, "Energy Distribution Map", "能量分布图", 375, 183, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

// The view list's entries: values minus the base noise, raw values.
const char* const kViews[2][2] = {{"SNR", "信噪比"}, {"Energy", "能量值"}};

}  // namespace

CEnergyInfoDlg::CEnergyInfoDlg(QWidget* parent) : CUiDialog(&kTemplate, parent) {}

CEnergyInfoDlg::~CEnergyInfoDlg() = default;

bool CEnergyInfoDlg::OnInitDialog() {
  m_table = dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_TABLE));
  auto* view = qobject_cast<QComboBox*>(GetDlgItem(IDC_VIEW));
  auto* tx = qobject_cast<QComboBox*>(GetDlgItem(IDC_TX));
  auto* rx = qobject_cast<QComboBox*>(GetDlgItem(IDC_RX));
  // A missing control, or one of another type, fails the initialisation before any of them is
  // used.
  if (!m_table || !view || !tx || !rx) return false;
  FillChannelLists();
  SetUpTable();
  MakeRows();
  const bool chinese = UiGetLanguage() == UI_LANG_CHINESE;
  for (const auto& entry : kViews) view->addItem(QString::fromUtf8(entry[chinese ? 1 : 0]));
  view->setCurrentIndex(0);
  m_data.view = 0;
  // Entry 0 is the average, so index - 1 gives -1 for it, 0 for Tx1 and 1 for Tx2. Qt emits
  // activated only for a user's pick, so refilling the lists in code does not run these handlers.
  connect(tx, &QComboBox::activated, this, [this](int index) { m_data.selectedTx = index - 1; });
  connect(rx, &QComboBox::activated, this, [this](int index) { m_data.selectedRx = index - 1; });
  connect(view, &QComboBox::activated, this, [this](int index) { m_data.view = index; });
  // The first draw is posted rather than done here, so it shows whatever m_data holds by the time
  // the message is handled.
  PostMessage(WM_ENERGYINFO_UPDATE);
  return true;
}

// Keeps the user's choice across a refill as long as its entry still exists. With *selected 2
// (Tx3) and count shrunk to 1 the list has two entries, 3 < 2 fails, the index becomes -1 and
// *selected -2. A later refill keeps -2, since -2 + 1 is again -1, until the user picks an entry.
void CEnergyInfoDlg::FillChannelList(QComboBox* combo, UINT avgText, const char* format, int count, int* selected) {
  combo->clear();
  combo->addItem(UiLoadString(avgText));
  for (int i = 1; i <= count; ++i) combo->addItem(QString::asprintf(format, i));
  combo->setCurrentIndex(*selected + 1 < combo->count() ? *selected + 1 : -1);
  *selected = combo->currentIndex() - 1;
}

void CEnergyInfoDlg::FillChannelLists() {
  FillChannelList(qobject_cast<QComboBox*>(GetDlgItem(IDC_TX)), IDS_TX_AVG, "Tx%d", m_data.GetTxCount(),
                  &m_data.selectedTx);
  FillChannelList(qobject_cast<QComboBox*>(GetDlgItem(IDC_RX)), IDS_RX_AVG, "Rx%d", m_data.GetRxCount(),
                  &m_data.selectedRx);
}

void CEnergyInfoDlg::SetUpTable() {
  m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The client area as the window system counts it: inside the frame,
  // left of the vertical scroll bar, the header included.
  const QRect client = m_table->contentsRect();
  const int clientWidth = client.width() - m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
  // The image list holds no pictures that matter; its image height sets the row height. A client
  // height of 160 gives 160 / 7 - 1 = 21 pixels.
  m_rowHeight.Create(1, client.height() / 7 - 1, ILC_COLOR32 | ILC_MASK, 1, 0);
  m_table->SetImageList(&m_rowHeight, LVSIL_SMALL);
  m_table->ModifyStyle(0, LVS_SINGLESEL);
  // Adds to the extended styles already set instead of replacing them.
  m_table->SetExtendedStyle(m_table->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                            LVS_EX_SINGLEROW);
  m_table->SetSelectable(0);
  m_table->InsertColumn(0, UiLoadString(IDS_GATE), LVCFMT_FIXED_WIDTH, 100);
  // Titles run from 0 to 9, the offset of a gate within its row: gate 63 stands in row "60 ~ 63"
  // under "3". The 102 taken off the width covers the 100 pixels of the gate column and 2 more.
  for (int col = 1; col <= CEnergyInfoData::kGatesPerRow; ++col)
    m_table->InsertColumn(col, QString::number(col - 1), LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, (clientWidth - 102) / 10);
}

// Creates the rows with their labels only; value texts and colours stay blank until the next
// Redraw, so callers post an update afterwards.
void CEnergyInfoDlg::MakeRows() {
  m_table->DeleteAllItems();
  for (int row = 0; row < m_data.RowCount(); ++row) m_table->InsertItem(row, m_data.RowLabel(row));
}

void CEnergyInfoDlg::SetEnergyInfo(int txCount, int rxCount, int gateCount) {
  // SetDimensions stands first so that the data changes even before the table exists; OnInitDialog
  // then builds the lists and rows from it.
  if (!m_data.SetDimensions(txCount, rxCount, gateCount) || !m_table) return;
  FillChannelLists();
  MakeRows();
  PostMessage(WM_ENERGYINFO_UPDATE);
}

void CEnergyInfoDlg::UpdateValue(double baseNoise, const double* values, int count) {
  // A refused array posts nothing, so the old picture stays.
  if (m_data.Update(baseNoise, values, count) && isVisible()) PostMessage(WM_ENERGYINFO_UPDATE);
}

long long CEnergyInfoDlg::OnMessage(UINT msg, uint64_t wParam, int64_t lParam) {
  if (msg != WM_ENERGYINFO_UPDATE) return CUiDialog::OnMessage(msg, wParam, lParam);
  // m_data already holds the newest values, so the first message of a burst draws them all: after
  // ten updates it shows the tenth, and the nine messages still queued are dropped.
  Redraw();
  // A burst of updates is drawn once.
  UiRemovePostedMessages(this, WM_ENERGYINFO_UPDATE, WM_ENERGYINFO_UPDATE);
  return 0;
}

void CEnergyInfoDlg::Redraw() {
  // The loaded string is itself the printf format, so its text in each language must hold exactly
  // one conversion, for a double.
  SetDlgItemText(IDC_BASE_NOISE, QString::asprintf(UiLoadString(IDS_BASE_NOISE).toUtf8().constData(), m_data.GetBaseNoise()));
  // Taken once for the whole grid, because every colour depends on the scale over all gates.
  const std::vector<COLORREF> colours = m_data.CellColors();
  const int columns = m_table->GetColumnCount();
  for (int gate = 0; gate < m_data.GetGateCount(); ++gate) {
    const int row = gate / CEnergyInfoData::kGatesPerRow;
    // Column 0 holds the row label, hence the + 1: gate 63 lands in row 6, column 4.
    const int col = gate % CEnergyInfoData::kGatesPerRow + 1;
    if (row >= m_table->GetItemCount() || col >= columns) continue;
    m_table->SetItemText(row, col, m_data.CellText(gate));
    tagXLISTCTRL_CELL* cell = m_table->GetCell(row, col);
    if (!cell) continue;
    // With both default flags at 0 the cell's own colours apply: black text on the ramp colour.
    cell->bDefaultTextColor = 0;
    cell->bDefaultBkColor = 0;
    cell->crText = 0;
    cell->crBk = colours[static_cast<size_t>(gate)];
    m_table->InvalidateItem(row, col);
  }
}

// ---- exports ----

VRX_DLG_HANDLE VRX_EnergyInfoDlg_Create(DWORD colour1, DWORD colour2, QWidget* parent) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE {
    VRX_DLG_HANDLE handle = DialvexCreateDlg<CEnergyInfoDlg>(parent);
    // Looking the handle up again means a creation that gave no dialog skips the colours and its
    // handle is returned as it is.
    if (auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle)) dlg->SetColors(colour1, colour2);
    return handle;
  });
}

int VRX_EnergyInfoDlg_IsShown(VRX_DLG_HANDLE handle) {
  return VrxExportGuard(__func__, [&]() -> int {
    auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle);
    return dlg && dlg->isVisible() ? 1 : 0;
  });
}

int VRX_EnergyInfoDlg_GetTxCount(VRX_DLG_HANDLE handle) {
  return VrxExportGuard(__func__, [&]() -> int {
    auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle);
    return dlg ? dlg->Data().GetTxCount() : 0;
  });
}

int VRX_EnergyInfoDlg_GetRxCount(VRX_DLG_HANDLE handle) {
  return VrxExportGuard(__func__, [&]() -> int {
    auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle);
    return dlg ? dlg->Data().GetRxCount() : 0;
  });
}

// With an unknown handle tx and rx are left untouched, so a host can tell by presetting them.
// Otherwise they count from 0, with -1 for the average and -2 for none chosen.
void VRX_EnergyInfoDlg_GetUpdateInfo(VRX_DLG_HANDLE handle, int& tx, int& rx) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle);
    if (!dlg) return;
    tx = dlg->Data().selectedTx;
    rx = dlg->Data().selectedRx;
  });
}

void VRX_EnergyInfoDlg_SetEnergyInfo(VRX_DLG_HANDLE handle, int txCount, int rxCount, int gateCount) {
  VrxExportGuard(__func__, [&] {
    if (auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle)) dlg->SetEnergyInfo(txCount, rxCount, gateCount);
  });
}

// Posts no redraw; the new scale shows at the next one.
void VRX_EnergyInfoDlg_SetThreshold(VRX_DLG_HANDLE handle, int fixedScale, double scaleMin, double scaleMax,
                                    double floor) {
  VrxExportGuard(__func__, [&] {
    if (auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle)) dlg->SetThreshold(fixedScale, scaleMin, scaleMax, floor);
  });
}

// The last argument is accepted but ignored.
void VRX_EnergyInfoDlg_UpdateValue(VRX_DLG_HANDLE handle, double baseNoise, const double* values, int count,
                                   unsigned long long) {
  VrxExportGuard(__func__, [&] {
    if (auto* dlg = DialvexFindDlg<CEnergyInfoDlg>(handle)) dlg->UpdateValue(baseNoise, values, count);
  });
}

void VRX_EnergyInfoDlg_Show(VRX_DLG_HANDLE handle, int nCmdShow) {
  VrxExportGuard(__func__, [&] { DialvexShowDlg(handle, nCmdShow); });
}

void VRX_EnergyInfoDlg_Destroy(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] { DialvexDestroyDlg(handle); });
}
