/*
 * Shows the preset table in a list control and passes the user's actions on to the model.
 * OnInitDialog sets up the list and its columns, then appends one list row per model row. The
 * list's callbacks hand their row number to the model unchanged, so both must keep the same row
 * order. Generating writes the record and closes the dialog.
 */
#include "dialvex/regconfig/DefProfileDlg.h"

#include "dialvex/regconfig/RegListSetUp.h"

#include "ui/UiModule.h"


#include <vector>

namespace {

const tagUI_DLG_ITEM kItems[] = {
    {IDC_PROFILE_LIST, UI_CUSTOM, nullptr, nullptr, 7, 7, 506, 286, UI_STYLE_BORDER, &CXListCtrl::Create},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_DEF_PROFILE, "Default Profile", "默认配置", 520, 300, "黑体", 9, 0, kItems,
                                   static_cast<int>(std::size(kItems))};

// Shares of the list's width, by column. The scenario and category texts
// are the longest: they take what the board names and the narrow columns
// can spare.
constexpr double kColumnShares[PROFILE_COLUMN_COUNT] = {0.26, 0.21, 0.21, 0.11, 0.06, 0.06, 0.09};
// The rows take this share of the list's height (one row in 11.25).
constexpr double kRowShare = 0.08888888888888889;

}  // namespace

CDefProfileDlg::CDefProfileDlg(QWidget* parent, tagRADARPARAMETER* record)
    : CUiDialog(&kTemplate, parent), m_model(record) {}

// The list goes first: it calls this dialog and uses its row pictures.
CDefProfileDlg::~CDefProfileDlg() { delete m_list; }

bool CDefProfileDlg::OnInitDialog() {
  m_list = dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_PROFILE_LIST));
  // The rest of the class uses m_list unchecked, so setup fails here without it.
  if (!m_list) return false;
  m_list->SetListener(this, 0);
  m_list->GetHeaderCtrl()->SetListener(this, 0);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // At a client height of 460 the rows get 40 - 1 = 39 pixels and the header 48, both cut to whole
  // pixels.
  const int rowHeight = static_cast<int>(RegListClientSize(m_list).height() * kRowShare) - 1;
  RegListSetUp(m_list, &m_rowImages, rowHeight, static_cast<int>(rowHeight * 1.25));
  for (int col = 0; col < PROFILE_COLUMN_COUNT; ++col) {
    // The title strings are numbered in column order from IDS_PROFILE_COL_SCENARIO, so a new or
    // moved column needs its string id at the same place.
    const QString title = col == PROFILE_COL_GENERATE ? QString() : UiLoadString(IDS_PROFILE_COL_SCENARIO + col);
    RegListAddColumn(m_list, title, kColumnShares[col], col == PROFILE_COL_GENERATE ? LVCFMT_LEFT : LVCFMT_CENTER);
  }
  // Rows come after the columns because AddRow measures the button cell.
  for (int row = 0; row < m_model.RowCount(); ++row) AddRow(row);
  return true;
}

void CDefProfileDlg::AddRow(int row) {
  const tagDEF_PROFILE_ROW& descriptor = m_model.Descriptor(row);
  const int item = m_list->InsertItem(m_list->GetItemCount(), UiLoadString(descriptor.scenarioId));
  m_list->SetItemText(item, PROFILE_COL_CATEGORY, UiLoadString(descriptor.categoryId));
  for (int col : {PROFILE_COL_BOARD, PROFILE_COL_PACKAGE, PROFILE_COL_TR_MODE, PROFILE_COL_CHIP_COUNT})
    m_list->SetItemText(item, col, QString::fromStdString(m_model.CellText(row, col)));
  for (int col = 0; col < PROFILE_COL_GENERATE; ++col) {
    m_list->ResetItemColors(item, col);
    // The mark follows the model, which also fills the drop-down later.
    if (m_model.IsDropDown(row, col)) m_list->GetCell(item, col)->bCombo = 1;
    m_list->InvalidateItem(item, col);
  }
  QRect cell;
  m_list->GetCellRect(item, PROFILE_COL_GENERATE, &cell);
  m_list->SetItemButton(item, PROFILE_COL_GENERATE, UiLoadString(IDS_PROFILE_GENERATE), cell.width() - 4,
                        cell.height() - 4, 0);
}

void CDefProfileDlg::OnXListCtrlButtonClicked(uint64_t, int row, int col, uint64_t) {
  if (col != PROFILE_COL_GENERATE) return;
  // The record is complete before IDOK ends the dialog.
  m_model.Generate(row);
  EndDialog(IDOK);
}

int CDefProfileDlg::OnXListCtrlDropDown(uint64_t, int row, int col, QString&, QComboBox* combo) {
  std::vector<std::string> items;
  int selected = -1;
  // Without a drop-down in the model, 0 is returned and the combo stays unfilled.
  if (!m_model.DropDown(row, col, &items, &selected)) return 0;
  return RegListFillDropDown(combo, items, selected);
}

int CDefProfileDlg::OnXListCtrlComboSelect(uint64_t, int row, int col, int curSel, QString& text, QComboBox*) {
  m_model.ChooseItem(row, col, curSel);
  // The text is read back from the model, so the cell shows the choice as the model holds it.
  text = QString::fromStdString(m_model.CellText(row, col));
  return 1;
}

void CDefProfileDlg::OnXHeaderCtrlItemDblClick(uint64_t, int item) {
  // Counted before the model grows: with 26 rows shown and 30 afterwards, rows 26 to 29 are
  // appended. When the model declines the click, nothing is added.
  const int shown = m_list->GetItemCount();
  if (!m_model.OnHeaderDoubleClick(item)) return;
  for (int row = shown; row < m_model.RowCount(); ++row) AddRow(row);
}
