/*
 * Lays out and runs the dialog that edits one wave's peak settings: gate and velocity windows,
 * frame counts, and thresholds for 16 gates with their unit. The values live in the model;
 * RegFormShow copies them to the controls and RegFormRead copies them back. The two ends of a
 * window limit each other, so the bounds are worked out again after an edit loses the focus, after
 * a reset and on OK. OK saves only when no end had to be corrected.
 */
#include "dialvex/regconfig/DFFTPeakSettingDlg.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/RegFormDlg.h"
#include "ui/UiNotify.h"

#include <QApplication>

#include <utility>

namespace {

// A threshold's id is IDC_PEAK_THRESHOLD_0 plus its gate, so 16 consecutive ids must stay
// reserved. Gates 0 to 7 fill the left column and 8 to 15 the right, which puts gate n beside gate
// n + 8. Only the four window ends are CDigitalEdit controls; frame counts and thresholds are
// plain edits without bounds.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_STATIC, "Min Gate:", "最小距离门:", 7, 9, 68, 8},
    {IDC_PEAK_GATE_MIN, UI_CUSTOM, nullptr, nullptr, 76, 7, 46, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Max Gate:", "最大距离门:", 126, 9, 76, 8},
    {IDC_PEAK_GATE_MAX, UI_CUSTOM, nullptr, nullptr, 204, 7, 48, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Min Velocity:", "最小速度:", 7, 25, 68, 8},
    {IDC_PEAK_VELOCITY_MIN, UI_CUSTOM, nullptr, nullptr, 76, 23, 46, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Max Velocity:", "最大速度:", 126, 25, 76, 8},
    {IDC_PEAK_VELOCITY_MAX, UI_CUSTOM, nullptr, nullptr, 204, 23, 48, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Active Frame Num:", "激活帧数:", 7, 41, 68, 8},
    {IDC_PEAK_ACTIVE_FRAMES, UI_EDIT, nullptr, nullptr, 76, 39, 46, 12},
    {-1, UI_STATIC, "Inactive Frame Num:", "消失帧数:", 126, 41, 76, 8},
    {IDC_PEAK_INACTIVE_FRAMES, UI_EDIT, nullptr, nullptr, 204, 39, 48, 12},
    {-1, UI_GROUPBOX, "Gate threshold unit:", "门限单位:", 7, 56, 245, 24},
    {IDC_PEAK_UNIT_ENERGY, UI_RADIOBUTTON, "Energy", "能量", 20, 66, 60, 10},
    {IDC_PEAK_UNIT_MODULUS, UI_RADIOBUTTON, "Modulus", "模值", 90, 66, 60, 10},
    {-1, UI_STATIC, "Gate 0 threshold:", "距离门0门限:", 7, 88, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 0, UI_EDIT, nullptr, nullptr, 76, 86, 46, 12},
    {-1, UI_STATIC, "Gate 8 threshold:", "距离门8门限:", 126, 88, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 8, UI_EDIT, nullptr, nullptr, 204, 86, 48, 12},
    {-1, UI_STATIC, "Gate 1 threshold:", "距离门1门限:", 7, 102, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 1, UI_EDIT, nullptr, nullptr, 76, 100, 46, 12},
    {-1, UI_STATIC, "Gate 9 threshold:", "距离门9门限:", 126, 102, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 9, UI_EDIT, nullptr, nullptr, 204, 100, 48, 12},
    {-1, UI_STATIC, "Gate 2 threshold:", "距离门2门限:", 7, 116, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 2, UI_EDIT, nullptr, nullptr, 76, 114, 46, 12},
    {-1, UI_STATIC, "Gate 10 threshold:", "距离门10门限:", 126, 116, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 10, UI_EDIT, nullptr, nullptr, 204, 114, 48, 12},
    {-1, UI_STATIC, "Gate 3 threshold:", "距离门3门限:", 7, 130, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 3, UI_EDIT, nullptr, nullptr, 76, 128, 46, 12},
    {-1, UI_STATIC, "Gate 11 threshold:", "距离门11门限:", 126, 130, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 11, UI_EDIT, nullptr, nullptr, 204, 128, 48, 12},
    {-1, UI_STATIC, "Gate 4 threshold:", "距离门4门限:", 7, 144, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 4, UI_EDIT, nullptr, nullptr, 76, 142, 46, 12},
    {-1, UI_STATIC, "Gate 12 threshold:", "距离门12门限:", 126, 144, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 12, UI_EDIT, nullptr, nullptr, 204, 142, 48, 12},
    {-1, UI_STATIC, "Gate 5 threshold:", "距离门5门限:", 7, 158, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 5, UI_EDIT, nullptr, nullptr, 76, 156, 46, 12},
    {-1, UI_STATIC, "Gate 13 threshold:", "距离门13门限:", 126, 158, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 13, UI_EDIT, nullptr, nullptr, 204, 156, 48, 12},
    {-1, UI_STATIC, "Gate 6 threshold:", "距离门6门限:", 7, 172, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 6, UI_EDIT, nullptr, nullptr, 76, 170, 46, 12},
    {-1, UI_STATIC, "Gate 14 threshold:", "距离门14门限:", 126, 172, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 14, UI_EDIT, nullptr, nullptr, 204, 170, 48, 12},
    {-1, UI_STATIC, "Gate 7 threshold:", "距离门7门限:", 7, 186, 68, 8},
    {IDC_PEAK_THRESHOLD_0 + 7, UI_EDIT, nullptr, nullptr, 76, 184, 46, 12},
    {-1, UI_STATIC, "Gate 15 threshold:", "距离门15门限:", 126, 186, 76, 8},
    {IDC_PEAK_THRESHOLD_0 + 15, UI_EDIT, nullptr, nullptr, 204, 184, 48, 12},
    {IDC_PEAK_RESET, UI_PUSHBUTTON, "Reset", "重置", 7, 202, 50, 14},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 148, 202, 50, 14},
    {IDCANCEL, UI_PUSHBUTTON, "Cancel", "取消", 202, 202, 50, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_DFFT_PEAK_SETTING, "2DFFT Peak Setting", "2DFFT峰值设置", 259, 223, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

// Null when the control is missing or of another class, hence the checks in the callers.
CDigitalEdit* EditOf(const QWidget* dialog, int id) { return dynamic_cast<CDigitalEdit*>(UiGetDlgItem(dialog, id)); }

}  // namespace

CDFFTPeakSettingDlg::CDFFTPeakSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int wave)
    : CUiDialog(&kTemplate, parent), m_model(record, wave) {}

// The order matters: the model is loaded, then shown, and ApplyRanges comes last because it reads
// the controls back into the model.
bool CDFFTPeakSettingDlg::OnInitDialog() {
  m_model.Load();
  RegFormShow(this, m_model);
  for (int id : CDFFTPeakSettingModel::kWindowIds) {
    CDigitalEdit* edit = EditOf(this, id);
    if (!edit) continue;
    edit->SetValueType(DIGITAL_EDIT_INT32);
    // Leaving one end bounds the other, also when it was left unchanged.
    edit->SetConsumeUnchangedFocusLoss(0);
    // Qt emits textEdited for the user's edits but not for setText, so m_typed holds what was last
    // typed in each edit.
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { m_typed[id] = text; });
    connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, this, [this, id, edit](int, UINT code) {
      if (code != EN_KILLFOCUS) return;
      // The edit put a bound in place of what was typed: a click on OK
      // that took the focus must not close over the balloon.
      const auto typed = m_typed.find(id);
      // There is an entry only if the user typed since the last focus loss.
      if (typed != m_typed.end()) {
        // If 900 was typed and the upper bound is 100, the edit now holds 100 and the texts
        // differ. It counts only when the focus went to OK; on a move to another edit the balloon
        // is simply left showing.
        if (typed->second != edit->text() && QApplication::focusWidget() == GetDlgItem(IDOK)) m_corrected = id;
        // Forgotten at once, so the next focus loss is not compared with an old text.
        m_typed.erase(typed);
      }
      ApplyRanges();
    });
  }
  ApplyRanges();
  return true;
}

// Reads the controls first, because the ranges follow from the values in the model. OnOK relies on
// this as well: after the call the model holds what the user sees.
void CDFFTPeakSettingDlg::ApplyRanges() {
  RegFormRead(this, &m_model);
  for (int id : CDFFTPeakSettingModel::kWindowIds) {
    CDigitalEdit* edit = EditOf(this, id);
    if (!edit) continue;
    const tagPEAK_RANGE range = m_model.Range(id);
    // The step through uint32_t keeps a negative bound within 32 bits: -5 is passed as 4294967291
    // and not sign-extended to 64 bits.
    edit->SetMustMinValue(static_cast<UINT64>(static_cast<uint32_t>(range.min)), ControlText(CONTROL_TEXT_MIN_VALUE));
    edit->SetMustMaxValue(static_cast<UINT64>(static_cast<uint32_t>(range.max)), ControlText(CONTROL_TEXT_MAX_VALUE));
  }
}

void CDFFTPeakSettingDlg::OnCommand(int id) {
  switch (id) {
    case IDC_PEAK_UNIT_ENERGY:
    case IDC_PEAK_UNIT_MODULUS:
      m_model.SelectUnit(id);
      RegFormShow(this, m_model);
      break;
    case IDC_PEAK_RESET:
      m_model.Reset();
      RegFormShow(this, m_model);
      // Must follow RegFormShow: it reads the controls back, so the old texts would otherwise
      // overwrite the reset values.
      ApplyRanges();
      break;
    default: CUiDialog::OnCommand(id);
  }
}

void CDFFTPeakSettingDlg::OnOK() {
  // An end outside its bounds gets the library's balloon and its bound, and
  // the dialog stays open for the user to see what changed.
  ApplyRanges();
  // Taken and cleared together, so one correction holds the dialog open once; a second OK with
  // nothing new typed goes on to the check below.
  const int corrected = std::exchange(m_corrected, 0);
  m_typed.clear();
  if (corrected) {
    if (QWidget* edit = GetDlgItem(corrected)) edit->setFocus();
    return;
  }
  // 0 means no window end is out of range, so a control id can double as the result.
  if (const int id = m_model.FirstInvalid()) {
    CDigitalEdit* edit = EditOf(this, id);
    if (edit) {
      // Makes the edit correct itself now, since it need not have lost the focus, for example when
      // OK came from the keyboard.
      edit->CheckValue();
      edit->setFocus();
    }
    // Brings the corrected value into the model and moves the bound of the other end with it.
    ApplyRanges();
    return;
  }
  EndDialog(IDOK);
  // Needs no further read of the controls: the ApplyRanges call at the top already brought their
  // values into the model.
  m_model.Save();
}
