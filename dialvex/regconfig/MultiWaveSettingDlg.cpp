/*
 * Lays the multi-wave form out from a static control table and passes data between its controls
 * and CMultiWaveSettingModel. OnInitDialog loads the model, shows it in the controls and builds
 * the list from the model's rows, so a list row and a model row share one index. Ticks of B and C
 * and drop-down picks reach the model at once; the frequencies and the arrangement are read back
 * in OnOK, just before saving.
 */
#include "dialvex/regconfig/MultiWaveSettingDlg.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/RegFormDlg.h"
#include "dialvex/regconfig/RegListSetUp.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include <QAbstractButton>

#include <vector>

namespace {

// A UI_CUSTOM entry names the Create function of its control. OnInitDialog finds these controls by
// id and casts them, so an entry's id and class must stay in step with the code there.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_GROUPBOX, "Wave Information", "波形信息", 7, 4, 306, 170},
    {-1, UI_STATIC, "Wave frequency:", "波形频率:", 14, 16, 80, 8},
    {IDC_WAVE_A, UI_CHECKBOX, "Wave A freq.", "波形A频率", 14, 30, 64, 10, UI_STYLE_DISABLED},
    {IDC_WAVE_A_IDLE, UI_CUSTOM, nullptr, nullptr, 82, 29, 60, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "-", "-", 146, 31, 6, 8, UI_STYLE_CENTER},
    {IDC_WAVE_A_TOP, UI_CUSTOM, nullptr, nullptr, 154, 29, 60, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "MHz", "MHz", 218, 31, 20, 8},
    {IDC_WAVE_B, UI_CHECKBOX, "Wave B freq.", "波形B频率", 14, 46, 64, 10},
    {IDC_WAVE_B_IDLE, UI_CUSTOM, nullptr, nullptr, 82, 45, 60, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "-", "-", 146, 47, 6, 8, UI_STYLE_CENTER},
    {IDC_WAVE_B_TOP, UI_CUSTOM, nullptr, nullptr, 154, 45, 60, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "MHz", "MHz", 218, 47, 20, 8},
    {IDC_WAVE_C, UI_CHECKBOX, "Wave C freq.", "波形C频率", 14, 62, 64, 10},
    {IDC_WAVE_C_IDLE, UI_CUSTOM, nullptr, nullptr, 82, 61, 60, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "-", "-", 146, 63, 6, 8, UI_STYLE_CENTER},
    {IDC_WAVE_C_TOP, UI_CUSTOM, nullptr, nullptr, 154, 61, 60, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "MHz", "MHz", 218, 63, 20, 8},
    // Two by two: each choice with the picture of its order under it.
    {-1, UI_GROUPBOX, "Wave arrangement", "波形排列", 14, 78, 292, 92},
    {IDC_WAVE_COMBINE_0, UI_RADIOBUTTON, "Tx altered by chirp:", "按Chirp切换Tx:", 20, 90, 104, 10},
    {-1, UI_STATIC, "Tx1-A,Tx2-A;\nTx1-B,Tx2-B;\nTx1-C,Tx2-C;", nullptr, 30, 101, 100, 26},
    {IDC_WAVE_COMBINE_0 + 1, UI_RADIOBUTTON, "Wave altered by chirp:", "按Chirp切换波形:", 160, 90, 104, 10},
    {-1, UI_STATIC, "Tx1-ABC;\nTx2-ABC;", nullptr, 170, 101, 100, 26},
    {IDC_WAVE_COMBINE_0 + 2, UI_RADIOBUTTON, "Tx altered by frame:", "按帧切换Tx:", 20, 130, 104, 10},
    {-1, UI_STATIC, "Frame1:Tx1-ABC;\nFrame2:Tx2-ABC;", nullptr, 30, 141, 100, 26},
    {IDC_WAVE_COMBINE_0 + 3, UI_RADIOBUTTON, "Wave altered by frame:", "按帧切换波形:", 160, 130, 104, 10},
    {-1, UI_STATIC, "Frame1:Tx1-A,Tx2-A;\nFrame2:Tx1-B,Tx2-B;\nFrame3:Tx1-C,Tx2-C;", nullptr, 170, 141, 100, 26},
    {-1, UI_GROUPBOX, "Tx Parameter", "Tx参数", 7, 178, 306, 104},
    {-1, UI_STATIC, "2DFFT Tx-Wave Select:", "2DFFT Tx波形选择:", 14, 190, 100, 8},
    {IDC_WAVE_LIST, UI_CUSTOM, nullptr, nullptr, 14, 202, 292, 74, UI_STYLE_BORDER, &CXListCtrl::Create},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 209, 288, 50, 14},
    {IDCANCEL, UI_PUSHBUTTON, "Cancel", "取消", 263, 288, 50, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_MULTI_WAVE_SETTING, "Multi-Wave Setting", "多波形设置", 320, 309, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

constexpr int kFrequencyEdits[] = {IDC_WAVE_A_IDLE, IDC_WAVE_A_TOP, IDC_WAVE_B_IDLE,
                                   IDC_WAVE_B_TOP,  IDC_WAVE_C_IDLE, IDC_WAVE_C_TOP};
// Titles and shares are parallel arrays indexed by the MULTI_WAVE_COL_ values; the shares add up
// to 1.
constexpr UINT kColumnTitles[] = {IDS_REGTEXT_COL_CHIP, IDS_REGTEXT_COL_TX, IDS_REGTEXT_COL_WAVE};
constexpr double kColumnShares[] = {0.3, 0.3, 0.4};

}  // namespace

CMultiWaveSettingDlg::CMultiWaveSettingDlg(QWidget* parent, tagRADARPARAMETER* record)
    : CUiDialog(&kTemplate, parent), m_model(record) {}

// The list goes first: it calls this dialog and uses its row pictures.
CMultiWaveSettingDlg::~CMultiWaveSettingDlg() { delete m_list; }

// Returns false when the list or a frequency edit is missing or of another class, before the model
// has been loaded.
bool CMultiWaveSettingDlg::OnInitDialog() {
  m_list = dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_WAVE_LIST));
  if (!m_list) return false;
  for (int id : kFrequencyEdits) {
    auto* edit = dynamic_cast<CDigitalEdit*>(GetDlgItem(id));
    if (!edit) return false;
    edit->SetValueType(DIGITAL_EDIT_DOUBLE);
    edit->SetSuggestMinValue(TRUE, DigitalBoundOf(CMultiWaveSettingModel::kSuggestMinMHz), ControlText(CONTROL_TEXT_MIN_VALUE));
    edit->SetSuggestMaxValue(DigitalBoundOf(CMultiWaveSettingModel::kSuggestMaxMHz), ControlText(CONTROL_TEXT_MAX_VALUE));
  }
  // Load fills the checks, texts and rows that RegFormShow and the list code below read.
  m_model.Load();
  RegFormShow(this, m_model);

  m_list->SetListener(this, 0);
  // Fixed once for the dialog: the number of rows comes from the chip configuration, which no
  // control here changes.
  m_list->setVerticalScrollBarPolicy(m_model.NeedsVerticalScrollBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // The client height is shared by four rows and the header, hence the division by five; a height
  // of 150 gives 150 / 5 - 1 = 29 pixels.
  const int rowHeight = RegListClientSize(m_list).height() / (CMultiWaveSettingModel::kVisibleRows + 1) - 1;
  RegListSetUp(m_list, &m_rowImages, rowHeight, rowHeight);
  for (int col = 0; col < static_cast<int>(std::size(kColumnTitles)); ++col)
    RegListAddColumn(m_list, UiLoadString(kColumnTitles[col]), kColumnShares[col], LVCFMT_CENTER);
  for (int row = 0; row < static_cast<int>(m_model.Rows().size()); ++row) {
    m_list->InsertItem(row, QString::fromStdString(m_model.RowText(row, MULTI_WAVE_COL_CHIP)));
    for (int col = 0; col < static_cast<int>(std::size(kColumnTitles)); ++col) {
      m_list->SetItemText(row, col, QString::fromStdString(m_model.RowText(row, col)));
      m_list->ResetItemColors(row, col);
    }
    // The flag is set directly in the cell, so the cell is invalidated to have it drawn again.
    m_list->GetCell(row, MULTI_WAVE_COL_WAVE)->bCombo = 1;
    m_list->InvalidateItem(row, MULTI_WAVE_COL_WAVE);
  }
  return true;
}

// Rewrites the wave column alone: a tick of B or C can send rows back to wave A but cannot change
// a row's chip or TX channel.
void CMultiWaveSettingDlg::ShowWaveCells() {
  for (int row = 0; row < m_list->GetItemCount(); ++row)
    m_list->SetItemText(row, MULTI_WAVE_COL_WAVE, QString::fromStdString(m_model.RowText(row, MULTI_WAVE_COL_WAVE)));
}

void CMultiWaveSettingDlg::OnCommand(int id) {
  if (id == IDC_WAVE_B || id == IDC_WAVE_C) {
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    m_model.OnWaveCheck(id, box && box->isChecked());
    ShowWaveCells();
    return;
  }
  CUiDialog::OnCommand(id);
}

// The form is read before Save, which parses the model's texts and not the controls; the other way
// round the typed frequencies and the chosen arrangement would be lost.
void CMultiWaveSettingDlg::OnOK() {
  RegFormRead(this, &m_model);
  EndDialog(IDOK);
  m_model.Save();
}

// Asks the model afresh for each drop-down, so the items follow the present ticks of B and C; 0 is
// returned for a cell that has none.
int CMultiWaveSettingDlg::OnXListCtrlDropDown(uint64_t, int row, int col, QString&, QComboBox* combo) {
  std::vector<std::string> items;
  int selected = -1;
  if (!m_model.DropDown(row, col, &items, &selected)) return 0;
  return RegListFillDropDown(combo, items, selected);
}

// The text comes from the model and not from the picked item, so an index that ChooseWave refuses
// leaves the row's old wave on show.
int CMultiWaveSettingDlg::OnXListCtrlComboSelect(uint64_t, int row, int col, int curSel, QString& text, QComboBox*) {
  m_model.ChooseWave(row, curSel);
  text = QString::fromStdString(m_model.RowText(row, col));
  return 1;
}
