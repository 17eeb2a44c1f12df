/*
 * Runs the step list as a view of m_model: row n of the list is step n of the model, so Add, Del
 * and Del All change both sides together. OnInitDialog finds the list, loads the model from the
 * record and fills the rows; the command handlers and list callbacks rely on that having happened.
 * A phase picked in a cell goes straight to the model, while the record is written only when OK
 * calls Save.
 */
#include "dialvex/regconfig/TourmalineAdvSettingDlg.h"

#include "dialvex/regconfig/RegListSetUp.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

const tagUI_DLG_ITEM kItems[] = {
    {IDC_TMADV_ENABLE, UI_CHECKBOX, "Enable Phase Shift", "启用移相", 7, 7, 120, 10},
    {IDC_TMADV_LIST, UI_CUSTOM, nullptr, nullptr, 7, 21, 246, 130, UI_STYLE_BORDER, &CXListCtrl::Create},
    {IDC_TMADV_ADD, UI_PUSHBUTTON, "Add", "添加", 7, 157, 44, 14},
    {IDC_TMADV_DEL, UI_PUSHBUTTON, "Del", "删除", 55, 157, 44, 14},
    {IDC_TMADV_DEL_ALL, UI_PUSHBUTTON, "Del All", "全部删除", 103, 157, 44, 14},
    {IDC_TMADV_OK, UI_DEFPUSHBUTTON, "OK", "确定", 161, 157, 44, 14},
    {IDC_TMADV_CANCEL, UI_PUSHBUTTON, "Cancel", "取消", 209, 157, 44, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_TOURMALINE_ADV_SETTING, "Tourmaline Advanced Setting", "Tourmaline 高级设置",
                                   260, 178, "黑体", 9, 0, kItems, static_cast<int>(std::size(kItems))};

// The list shows its header and this many steps without scrolling.
constexpr int kVisibleRows = 8;

}  // namespace

CTourmalineAdvSettingDlg::CTourmalineAdvSettingDlg(tagTOURMALINE_CHIP_INFO* frontEnd, const double* phases,
                                                   int phaseCount, QWidget* parent)
    : CUiDialog(&kTemplate, parent), m_model(frontEnd, phases, phaseCount) {}

CTourmalineAdvSettingDlg::~CTourmalineAdvSettingDlg() {
  // m_list is still null if OnInitDialog never ran or did not find the control. Detaching keeps
  // the list from calling a listener that is being destroyed.
  if (m_list) m_list->SetListener(nullptr, 0);
}

bool CTourmalineAdvSettingDlg::OnInitDialog() {
  m_list = dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_TMADV_LIST));
  if (!m_list) return false;
  m_list->SetListener(this, 0);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The height is shared by 8 rows and the header: a client height of 270 gives 270 / 9 - 1 = 29.
  const int rowHeight = RegListClientSize(m_list).height() / (kVisibleRows + 1) - 1;
  RegListSetUp(m_list, &m_rowHeight, rowHeight, rowHeight);
  m_list->SetSelectable(1);
  const int width = (RegListClientSize(m_list).width() - 4) / CTourmalineAdvSettingModel::kChannels;
  for (int col = 0; col < CTourmalineAdvSettingModel::kChannels; ++col)
    m_list->InsertColumn(col, UiLoadString(IDS_REGTEXT_CHAN).arg(col), LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, width);

  // The model starts empty with the switch off, so Load has to come before the checkbox and the
  // rows are filled from it.
  m_model.Load();
  qobject_cast<QCheckBox*>(GetDlgItem(IDC_TMADV_ENABLE))->setChecked(m_model.Enable());
  ShowSteps();
  return true;
}

void CTourmalineAdvSettingDlg::AddRow(int step) {
  // Appending at the end keeps the row number equal to the step number, which Del and the cell
  // callbacks pass to the model unconverted.
  int row = m_list->InsertItem(m_list->GetItemCount(), m_model.CellText(step, 0));
  for (int col = 0; col < CTourmalineAdvSettingModel::kChannels; ++col) {
    m_list->SetItemText(row, col, m_model.CellText(step, col));
    if (tagXLISTCTRL_CELL* cell = m_list->GetCell(row, col)) cell->bCombo = 1;
  }
}

void CTourmalineAdvSettingDlg::ShowSteps() {
  m_list->DeleteAllItems();
  for (int step = 0; step < m_model.StepCount(); ++step) AddRow(step);
}

void CTourmalineAdvSettingDlg::OnCommand(int id) {
  switch (id) {
    case IDC_TMADV_ADD:
      // A refused Add leaves the list alone too; otherwise the list would have a row without a
      // step.
      if (m_model.Add()) AddRow(m_model.StepCount() - 1);
      break;
    case IDC_TMADV_DEL:
      // Takes the first selected row and stops, since the rows behind it move up. Without a
      // selection nothing is deleted.
      for (int row = 0; row < m_list->GetItemCount(); ++row) {
        if (!m_list->GetItemState(row, LVIS_SELECTED)) continue;
        m_model.Delete(row);
        m_list->DeleteItem(row);
        break;
      }
      break;
    case IDC_TMADV_DEL_ALL:
      m_model.DeleteAll();
      m_list->DeleteAllItems();
      break;
    case IDC_TMADV_OK:
      // The model does not follow clicks on the checkbox, so its state must be fetched before
      // Save.
      m_model.SetEnable(qobject_cast<QCheckBox*>(GetDlgItem(IDC_TMADV_ENABLE))->isChecked());
      m_model.Save();
      EndDialog(IDOK);
      break;
    case IDC_TMADV_CANCEL: EndDialog(IDCANCEL); break;
    default: CUiDialog::OnCommand(id); break;
  }
}

int CTourmalineAdvSettingDlg::OnXListCtrlDropDown(uint64_t, int, int, QString& cellText, QComboBox* combo) {
  combo->addItems(m_model.PhaseItems());
  // The items were added in table order, so an index into the phase table is also the index of the
  // combo item.
  combo->setCurrentIndex(m_model.NearestPhaseItem(cellText));
  return 1;
}

int CTourmalineAdvSettingDlg::OnXListCtrlComboSelect(uint64_t, int row, int col, int, QString& text, QComboBox*) {
  m_model.SetCellText(row, col, text);
  return 1;
}
