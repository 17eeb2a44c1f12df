/*
 * Connects the controls of the dialog to m_model, which holds the edited state. A handler passes
 * the user's change to the model and, for combos, checkboxes and Reset, calls ShowModel to redraw
 * what the change may have affected. Register cells and global registers arrive as text instead,
 * through the list callbacks and a focus notification. OnInitDialog must build the combos and list
 * rows before the first ShowModel. OK saves the model, Cancel just closes, and Advanced works on
 * the record itself.
 */
#include "dialvex/regconfig/TourmalineSettingDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/RegListSetUp.h"
#include "dialvex/regconfig/RegShownTexts.h"
#include "dialvex/regconfig/TourmalineAdvSettingDlg.h"

#include "ui/UiChooser.h"
#include "ui/UiNotify.h"
#include "ui/UiSysColors.h"

#include <QCheckBox>
#include <QComboBox>

const char* const kTourmalineHexPrompt = "请输入16进制(0~9, A~F, a~f)值";
const char* const kTourmalineHexPromptCaption = "提示";

namespace {

// The Tx enables and the global registers use consecutive ids, because the code reaches them as
// IDC_TM_TX1_EN + k and IDC_TM_REGISTER1 + i. Labels and group boxes, which the code never looks
// up, have -1.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_STATIC, "Chip", "芯片", 7, 9, 24, 8},
    {IDC_TM_CHIP, UI_COMBOBOX, nullptr, nullptr, 33, 7, 62, 60},
    {-1, UI_STATIC, "Channel", "通道", 101, 9, 30, 8},
    {IDC_TM_CHANNEL, UI_COMBOBOX, nullptr, nullptr, 133, 7, 56, 60},
    {-1, UI_STATIC, "Gain(dB)", "增益(dB)", 195, 9, 34, 8},
    {IDC_TM_GAIN, UI_COMBOBOX, nullptr, nullptr, 231, 7, 50, 120},
    {-1, UI_STATIC, "Phase(°)", "相位(°)", 287, 9, 32, 8},
    {IDC_TM_PHASE, UI_COMBOBOX, nullptr, nullptr, 321, 7, 56, 120},
    {-1, UI_GROUPBOX, "Tx Config", "发射配置", 7, 24, 370, 30},
    {IDC_TM_ROTATION, UI_CHECKBOX, "Tx Rotation Mode", "发射轮换模式", 14, 37, 90, 10},
    {IDC_TM_TX1_EN, UI_CHECKBOX, "Tx1-En", "Tx1-En", 120, 37, 50, 10},
    {IDC_TM_TX1_EN + 1, UI_CHECKBOX, "Tx2-En", "Tx2-En", 180, 37, 50, 10},
    {IDC_TM_TX1_EN + 2, UI_CHECKBOX, "Tx3-En", "Tx3-En", 240, 37, 50, 10},
    {IDC_TM_TX1_EN + 3, UI_CHECKBOX, "Tx4-En", "Tx4-En", 300, 37, 50, 10},
    {-1, UI_GROUPBOX, "Global Register(Hex)", "全局寄存器(Hex)", 7, 57, 370, 30},
    {-1, UI_STATIC, "Register1", "寄存器1", 14, 71, 36, 8},
    {IDC_TM_REGISTER1, UI_CUSTOM, nullptr, nullptr, 52, 69, 36, 12, 0, &CXEdit::Create},
    {-1, UI_STATIC, "Register2", "寄存器2", 106, 71, 36, 8},
    {IDC_TM_REGISTER1 + 1, UI_CUSTOM, nullptr, nullptr, 144, 69, 36, 12, 0, &CXEdit::Create},
    {-1, UI_STATIC, "Register3", "寄存器3", 198, 71, 36, 8},
    {IDC_TM_REGISTER1 + 2, UI_CUSTOM, nullptr, nullptr, 236, 69, 36, 12, 0, &CXEdit::Create},
    {-1, UI_STATIC, "Register4", "寄存器4", 290, 71, 36, 8},
    {IDC_TM_REGISTER1 + 3, UI_CUSTOM, nullptr, nullptr, 328, 69, 36, 12, 0, &CXEdit::Create},
    {IDC_TM_LIST, UI_CUSTOM, nullptr, nullptr, 7, 92, 370, 228, UI_STYLE_BORDER, &CXListCtrl::Create},
    {IDC_TM_RESET, UI_PUSHBUTTON, "Reset", "复位", 7, 326, 50, 14},
    {IDC_TM_ADVANCED, UI_PUSHBUTTON, "Advanced", "高级", 63, 326, 50, 14},
    {IDC_TM_OK, UI_DEFPUSHBUTTON, "OK", "确定", 271, 326, 50, 14},
    {IDC_TM_CANCEL, UI_PUSHBUTTON, "Cancel", "取消", 327, 326, 50, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_TOURMALINE_SETTING, "Tourmaline Setting", "Tourmaline 设置", 384, 347, "黑体", 9,
                                   0, kItems, static_cast<int>(std::size(kItems))};

constexpr COLORREF kChangedText = RGB(255, 0, 0);
const QString kHexDigits = QStringLiteral("0123456789ABCDEFabcdef");

// The cast gives null for an id that is missing or belongs to another kind of control, and the
// callers use the result unchecked, so ids and control types in kItems must agree with them.
QComboBox* Combo(const CUiDialog* dlg, int id) { return qobject_cast<QComboBox*>(dlg->GetDlgItem(id)); }
QCheckBox* Check(const CUiDialog* dlg, int id) { return qobject_cast<QCheckBox*>(dlg->GetDlgItem(id)); }

}  // namespace

CTourmalineSettingDlg::CTourmalineSettingDlg(tagRADARPARAMETER* record, const double* gains, int gainCount,
                                             const double* phases, int phaseCount, QWidget* parent)
    : CUiDialog(&kTemplate, parent), m_model(record, gains, gainCount, phases, phaseCount) {}

CTourmalineSettingDlg::~CTourmalineSettingDlg() {
  // Both listener roles are withdrawn, as the list would otherwise keep pointers to an object
  // being destroyed. m_list is null if the dialog was never initialised.
  if (m_list) {
    m_list->SetListener(nullptr, 0);
    m_list->SetCreateEditListener(nullptr, 0);
  }
}

bool CTourmalineSettingDlg::OnInitDialog() {
  m_list = dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_TM_LIST));
  if (!m_list) return false;
  QComboBox* chip = Combo(this, IDC_TM_CHIP);
  // Items are added in front-end order, so the combo index can go to SelectFrontEnd unchanged.
  for (int fe = 0; fe < m_model.FrontEndCount(); ++fe) chip->addItem(QStringLiteral("Tourmaline%1").arg(fe));
  QComboBox* channel = Combo(this, IDC_TM_CHANNEL);
  for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k) channel->addItem(UiLoadString(IDS_REGTEXT_CHANNEL).arg(k));
  Combo(this, IDC_TM_GAIN)->addItems(m_model.GainItems());
  Combo(this, IDC_TM_PHASE)->addItems(m_model.PhaseItems());
  // The columns and rows must exist before ShowModel below writes texts and colours into the
  // cells.
  SetUpList();

  // QComboBox::activated reports only choices by the user, not setCurrentIndex. ShowModel can
  // therefore set the gain and phase combos without setting off these handlers again.
  connect(chip, &QComboBox::activated, this, [this](int index) {
    m_model.SelectFrontEnd(index);
    ShowModel();
  });
  connect(channel, &QComboBox::activated, this, [this](int index) {
    m_model.SelectChannel(index);
    ShowModel();
  });
  connect(Combo(this, IDC_TM_GAIN), &QComboBox::activated, this, [this](int index) {
    m_model.OnGainSelected(index, true);
    ShowModel();
  });
  connect(Combo(this, IDC_TM_PHASE), &QComboBox::activated, this, [this](int index) {
    m_model.OnPhaseSelected(index, true);
    ShowModel();
  });
  // QCheckBox::clicked is likewise not emitted by setChecked, so the refresh in ShowModel does not
  // come back here as a click.
  connect(Check(this, IDC_TM_ROTATION), &QCheckBox::clicked, this, [this](bool checked) {
    m_model.OnRotationClicked(checked);
    ShowModel();
  });
  for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k)
    connect(Check(this, IDC_TM_TX1_EN + k), &QCheckBox::clicked, this, [this, k](bool checked) {
      m_model.OnChannelEnableClicked(k, checked, true);
      ShowModel();
    });
  for (int i = 0; i < CTourmalineSettingModel::kGlobals; ++i) {
    auto* edit = dynamic_cast<CXEdit*>(GetDlgItem(IDC_TM_REGISTER1 + i));
    edit->SetConsumeUnchangedFocusLoss(0);
    // A global register goes to the model when its edit loses the focus, not on each keystroke, so
    // half-typed text is not passed on. The index and the edit are captured by value because the
    // loop variables are gone when the notification comes.
    connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, this, [this, i, edit](int, UINT code) {
      if (code == EN_KILLFOCUS) m_model.OnGlobalEdited(i, edit->text());
    });
  }

  // The model's front-end may lie outside the list, for example front-end 0 with no front-ends at
  // all; -1 then leaves the combo without a selection.
  chip->setCurrentIndex(m_model.FrontEnd() < chip->count() ? m_model.FrontEnd() : -1);
  channel->setCurrentIndex(m_model.Channel());
  ShowModel();
  return true;
}

void CTourmalineSettingDlg::SetUpList() {
  m_list->SetListener(this, 0);
  m_list->SetCreateEditListener(this, 0);
  // The header and the 18 rows fill the list.
  const int rowHeight = RegListClientSize(m_list).height() / (CTourmalineSettingModel::kRegisters + 1) - 1;
  // The height was divided by 19, for the header and 18 rows: a client height of 380 gives 380 /
  // 19 - 1 = 19.
  RegListSetUp(m_list, &m_rowHeight, rowHeight, rowHeight);
  // The address column takes a fifth of the width, like each of the four channel columns: (505 -
  // 5) / 5 = 100.
  m_list->InsertColumn(0, UiLoadString(IDS_REGTEXT_REG_ADDRESS), LVCFMT_CENTER | LVCFMT_FIXED_WIDTH,
                       (RegListClientSize(m_list).width() - 5) / 5);
  for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k)
    RegListAddColumn(m_list, UiLoadString(IDS_REGTEXT_CHAN).arg(k), 0.2, LVCFMT_CENTER | LVCFMT_FIXED_WIDTH);
  // Column 0 shows the row number plus one, so row 0 reads "1". Channel k sits in column k + 1 and
  // only those cells are made editable.
  for (int row = 0; row < CTourmalineSettingModel::kRegisters; ++row) {
    m_list->InsertItem(row, QString::number(row + 1));
    for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k)
      if (tagXLISTCTRL_CELL* cell = m_list->GetCell(row, k + 1)) cell->bEdit = 1;
  }
}

// Refreshes everything but the chip and channel combos, which already show the user's choice when
// their handlers call this.
void CTourmalineSettingDlg::ShowModel() {
  Combo(this, IDC_TM_GAIN)->setCurrentIndex(m_model.GainItem());
  Combo(this, IDC_TM_PHASE)->setCurrentIndex(m_model.PhaseItem());
  Check(this, IDC_TM_ROTATION)->setChecked(m_model.Rotation());
  for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k)
    Check(this, IDC_TM_TX1_EN + k)->setChecked(m_model.ChannelEnabled(k));
  for (int i = 0; i < CTourmalineSettingModel::kGlobals; ++i) {
    SetDlgItemText(IDC_TM_REGISTER1 + i, m_model.GlobalText(i));
    // Whether a global register can be typed into depends on the model's state, so it is set again
    // on each refresh along with the text.
    GetDlgItem(IDC_TM_REGISTER1 + i)->setEnabled(m_model.GlobalEditable(i));
  }
  for (int row = 0; row < CTourmalineSettingModel::kRegisters; ++row)
    for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k) {
      m_list->SetItemText(row, k + 1, m_model.CellText(row, k));
      tagXLISTCTRL_CELL* cell = m_list->GetCell(row, k + 1);
      if (!cell) continue;
      // The colour in crText is set for each cell, but bDefaultTextColor decides whether it
      // counts. Setting that back to 1 is what removes the red when the model no longer marks the
      // cell.
      cell->bDefaultTextColor = m_model.CellRed(row, k) ? 0 : 1;
      cell->crText = kChangedText;
      m_list->InvalidateItem(row, k + 1);
    }
}

void CTourmalineSettingDlg::OnCommand(int id) {
  switch (id) {
    // Reset changes the model only; the record keeps its values until OK.
    case IDC_TM_RESET:
      m_model.Reset();
      ShowModel();
      break;
    case IDC_TM_ADVANCED: {
      // The inner dialog gets the record's front-end, not the model's copy. Its OK takes effect at
      // once, and a later Cancel here does not undo it.
      CTourmalineAdvSettingDlg advanced(m_model.RecordFrontEnd(), m_model.Phases(), m_model.PhaseCount(), this);
      advanced.DoModal();
      break;
    }
    case IDC_TM_OK:
      m_model.Save();
      EndDialog(IDOK);
      break;
    case IDC_TM_CANCEL: EndDialog(IDCANCEL); break;
    default: CUiDialog::OnCommand(id); break;
  }
}

// Column 0 holds the register address, which is fixed.
int CTourmalineSettingDlg::CanXListCtrlEditCell(uint64_t, int, int col) { return col != 0; }

int CTourmalineSettingDlg::OnXListCtrlEditText(uint64_t, int row, int col, QString& text) {
  // List columns are one ahead of the channels, hence col - 1. A refused text leaves through the
  // message and returns 0.
  if (!m_model.OnCellEdited(row, col - 1, text)) {
    UiMessageBox(this, QString::fromUtf8(kTourmalineHexPrompt), QString::fromUtf8(kTourmalineHexPromptCaption),
                 MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  // Hands back the model's own form of the number, so typing "00ff" leaves "00FF" in the cell.
  text = m_model.CellText(row, col - 1);
  // Some register bits are the channel enables, so an edited cell can switch a channel on or off
  // and the checkboxes have to follow.
  for (int k = 0; k < CTourmalineSettingModel::kChannels; ++k)
    Check(this, IDC_TM_TX1_EN + k)->setChecked(m_model.ChannelEnabled(k));
  return 1;
}

// The editor is created without a parent, and the caller takes it over.
CXEdit* CTourmalineSettingDlg::CreateXListCtrlEdit(uint64_t) {
  auto* edit = new CDigitalEdit;
  edit->SetHexEntry(1);
  edit->SetConsumeUnchangedFocusLoss(0);
  return edit;
}
