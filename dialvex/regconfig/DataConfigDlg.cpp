/*
 * Builds the pane from a table of control rectangles and bilingual captions, then carries events
 * one way and settings the other. An edit's commit, a list pick or a button click goes to the
 * controller with the control's id. The controller acts back through the view methods, which find
 * the widget by id and do nothing when it is missing or of another kind. The setters for text and
 * lists raise the shared depth m_updating while they run, and the event lambdas stay silent while
 * it is above 0. Signals are connected before the controller's Init runs.
 */
#include "dialvex/regconfig/DataConfigDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/ChipAdvSettingDlg.h"
#include "dialvex/regconfig/DFFTPeakSettingDlg.h"

#include "procyra/parameter/RadarParameter.h"

#include "ui/UiNotify.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// Rows of label and field pairs; fields 11 units high on a
// 13-unit pitch.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_GROUPBOX, "PatGen Setting", "PatGen设置", 2, 0, 242, 24},
    {-1, UI_STATIC, "DSP Intf.", "DSP接口", 6, 12, 36, 8},
    {IDC_DATA_DSP_INTERFACE, UI_COMBOBOX, nullptr, nullptr, 42, 10, 48, 80},
    {-1, UI_STATIC, "Data type", "数据类型", 93, 12, 36, 8},
    {IDC_DATA_TYPE, UI_COMBOBOX, nullptr, nullptr, 129, 10, 56, 80},
    {IDC_DATA_BIST, UI_CHECKBOX, "Bist", "Bist", 188, 10, 28, 11},
    {IDC_DATA_ADVANCED, UI_PUSHBUTTON, "Adv.", "高级", 218, 9, 24, 13},

    {-1, UI_GROUPBOX, "Chirp period(us)", "Chirp周期(us)", 2, 25, 242, 49},
    {-1, UI_STATIC, "T0", "T0", 6, 37, 10, 8},
    {IDC_DATA_T0, UI_CUSTOM, nullptr, nullptr, 16, 35, 38, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "T1", "T1", 58, 37, 10, 8},
    {IDC_DATA_T1, UI_CUSTOM, nullptr, nullptr, 68, 35, 38, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "T2", "T2", 110, 37, 10, 8},
    {IDC_DATA_T2, UI_CUSTOM, nullptr, nullptr, 120, 35, 38, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "T3", "T3", 162, 37, 10, 8},
    {IDC_DATA_T3, UI_CUSTOM, nullptr, nullptr, 172, 35, 38, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Chirp # per frm.", "每帧Chirp数", 6, 50, 64, 8},
    {IDC_DATA_CHIRPS, UI_CUSTOM, nullptr, nullptr, 70, 48, 36, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "T_PRE(us)", "T_PRE(us)", 110, 50, 40, 8},
    {IDC_DATA_T_PRE, UI_CUSTOM, nullptr, nullptr, 150, 48, 40, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "T_NOP(us)", "T_NOP(us)", 6, 63, 40, 8},
    {IDC_DATA_T_NOP, UI_CUSTOM, nullptr, nullptr, 70, 61, 36, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "T_2PD(us)", "T_2PD(us)", 110, 63, 40, 8},
    {IDC_DATA_T_2PD, UI_CUSTOM, nullptr, nullptr, 150, 61, 40, 11, 0, &CDigitalEdit::Create},

    {-1, UI_GROUPBOX, "Data output setting", "数据输出设置", 2, 75, 242, 119},
    {-1, UI_STATIC, "Raw spl.: offset", "原始采样:偏移", 6, 87, 64, 8},
    {IDC_DATA_RAW_OFFSET, UI_CUSTOM, nullptr, nullptr, 72, 85, 36, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Spl. rate", "采样率", 114, 87, 36, 8},
    {IDC_DATA_SAMPLE_RATE, UI_CUSTOM, nullptr, nullptr, 152, 85, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Size af. Raw spl. ", "原始采样后点数", 6, 100, 72, 8},
    {IDC_DATA_RAW_SIZE, UI_CUSTOM, nullptr, nullptr, 88, 98, 44, 80, 0, &CDigitalEditComboBox::Create},
    {-1, UI_STATIC, "FFT calc. size(col.)", "FFT计算点数(列)", 6, 113, 80, 8},
    {IDC_DATA_1DFFT_SIZE, UI_COMBOBOX, nullptr, nullptr, 88, 111, 44, 80},
    {-1, UI_STATIC, "FFT out. col. offset", "FFT输出列偏移", 6, 126, 80, 8},
    {IDC_DATA_1DFFT_COL_OFFSET, UI_CUSTOM, nullptr, nullptr, 88, 124, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Num", "数量", 124, 126, 16, 8},
    {IDC_DATA_1DFFT_COLS, UI_CUSTOM, nullptr, nullptr, 142, 124, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "FFT out. row offset", "FFT输出行偏移", 6, 139, 80, 8},
    {IDC_DATA_1DFFT_ROW_OFFSET, UI_CUSTOM, nullptr, nullptr, 88, 137, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Num", "数量", 124, 139, 16, 8},
    {IDC_DATA_1DFFT_ROWS, UI_CUSTOM, nullptr, nullptr, 142, 137, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "DPL calc. size", "DPL计算点数", 6, 152, 80, 8},
    {IDC_DATA_2DFFT_SIZE, UI_CUSTOM, nullptr, nullptr, 88, 150, 44, 80, 0, &CDigitalEditComboBox::Create},
    {-1, UI_STATIC, "DPL out. col. offset", "DPL输出列偏移", 6, 165, 80, 8},
    {IDC_DATA_2DFFT_COL_OFFSET, UI_CUSTOM, nullptr, nullptr, 88, 163, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Num", "数量", 124, 165, 16, 8},
    {IDC_DATA_2DFFT_COLS, UI_CUSTOM, nullptr, nullptr, 142, 163, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "DPL out. row offset", "DPL输出行偏移", 6, 178, 80, 8},
    {IDC_DATA_2DFFT_ROW_OFFSET, UI_CUSTOM, nullptr, nullptr, 88, 176, 30, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Num", "数量", 124, 178, 16, 8},
    {IDC_DATA_2DFFT_ROWS, UI_CUSTOM, nullptr, nullptr, 142, 176, 30, 11, 0, &CDigitalEdit::Create},
};

// The size leaves a margin of 2 units around the group boxes: they end at 2 + 242 = 244 across and
// 75 + 119 = 194 down, against 246 by 196. The dialog base gets this template by address, so it
// and kItems have static lifetime.
const tagUI_DLG_TEMPLATE kTemplate{IDD_DATA_CONFIG,
                                   nullptr,
                                   nullptr,
                                   246,
                                   196,
                                   "黑体",
                                   9,
                                   0,
                                   kItems,
                                   static_cast<int>(std::size(kItems))};

// Controls whose EN_CHANGE is passed on. A numeric field added to kItems needs its id here too, or
// its commits never reach the controller. The raw size and 2DFFT size are combo boxes and stand in
// kLists as well: typed text comes through the edit part, picks through the list.
constexpr int kNumericEdits[] = {
    IDC_DATA_T0, IDC_DATA_T1, IDC_DATA_T2, IDC_DATA_T3, IDC_DATA_CHIRPS, IDC_DATA_T_PRE, IDC_DATA_T_NOP,
    IDC_DATA_T_2PD, IDC_DATA_RAW_OFFSET, IDC_DATA_SAMPLE_RATE, IDC_DATA_RAW_SIZE, IDC_DATA_1DFFT_COL_OFFSET,
    IDC_DATA_1DFFT_COLS, IDC_DATA_1DFFT_ROW_OFFSET, IDC_DATA_1DFFT_ROWS, IDC_DATA_2DFFT_SIZE,
    IDC_DATA_2DFFT_COL_OFFSET, IDC_DATA_2DFFT_COLS, IDC_DATA_2DFFT_ROW_OFFSET, IDC_DATA_2DFFT_ROWS,
};

// Each id here has to resolve to a QComboBox, as OnInitDialog connects to it without a check.
// CDigitalEditComboBox counts as one.
constexpr int kLists[] = {IDC_DATA_DSP_INTERFACE, IDC_DATA_TYPE, IDC_DATA_RAW_SIZE, IDC_DATA_1DFFT_SIZE,
                          IDC_DATA_2DFFT_SIZE};

// The controller's changes to controls, counted while they run.
class CUpdating {
public:
  // A depth rather than a flag, so that a setter running inside another (1, 2, back to 1) does not
  // end the outer one's silence early.
  explicit CUpdating(int* depth) : m_depth(depth) { ++*m_depth; }
  ~CUpdating() { --*m_depth; }
  // A copy would lower the depth twice for one raise. The depth would end at -1, which the lambdas
  // also read as updating, and the user's input would be dropped from then on.
  CUpdating(const CUpdating&) = delete;
  CUpdating& operator=(const CUpdating&) = delete;

private:
  // Points at the dialog's m_updating and is not owned; guards are locals of its member functions,
  // so the counter outlives them.
  int* m_depth;
};

}  // namespace

// The controller and m_record share the caller's record; m_record itself is kept for the dialogs
// that RunAdvancedDialog opens.
CDataConfigDlg::CDataConfigDlg(int readOnly, tagRADARPARAMETER* record, QWidget* parent)
    : CUiDialog(&kTemplate, parent), m_record(record), m_controller(readOnly, record) {
  // Handed over in the body, when m_updating and m_userInput are initialised and the view's
  // methods can be called.
  m_controller.SetView(this);
}

CDataConfigDlg::~CDataConfigDlg() = default;

bool CDataConfigDlg::OnInitDialog() {
  for (int id : kNumericEdits) {
    // For a numeric combo box Edit gives the inner edit, so the notifier is that edit's. The
    // captured id still names the combo box, and the signal's own first argument is ignored.
    connect(CUiNotifier::Of(Edit(id)), &CUiNotifier::Notified, this, [this, id](int, UINT code) {
      if (code == EN_CHANGE && !m_updating) m_controller.OnEditChanged(id, ShownText(id));
    });
  }
  for (int id : kLists) {
    // activated: the user's pick only, as a selection change is.
    QComboBox* combo = Combo(id);
    // The item's data goes along with the index because the text alone need not tell the value;
    // AddListItem stored it as an int. Qt also emits activated when the user picks the item
    // already selected, so the controller can be told of an unchanged choice.
    connect(combo, &QComboBox::activated, this, [this, combo, id](int index) {
      if (!m_updating) m_controller.OnListSelected(id, index, combo->itemData(index).toInt());
    });
  }
  // Comes after the connections, so that a change made outside the guard during Init would already
  // be heard.
  m_controller.Init();
  return true;
}

void CDataConfigDlg::OnCommand(int id) {
  // The box has toggled by the time its click arrives, so Checked gives the new state: 1 after
  // ticking. For the push button it gives 0. Other ids go to the base class.
  if (id == IDC_DATA_BIST || id == IDC_DATA_ADVANCED) m_controller.OnButtonClicked(id, Checked(id));
  else CUiDialog::OnCommand(id);
}

void CDataConfigDlg::RefreshPane(int chip, int wave, int validate) { m_controller.RefreshPane(chip, wave, validate); }

// Null for a missing control and for a plain drop-down list such as IDC_DATA_TYPE, so callers test
// the result. The combo box is tried first because it holds a CDigitalEdit without being one.
CDigitalEdit* CDataConfigDlg::Edit(int id) const {
  QWidget* item = GetDlgItem(id);
  if (auto* combo = dynamic_cast<CDigitalEditComboBox*>(item)) return combo->GetEdit();
  return dynamic_cast<CDigitalEdit*>(item);
}

// Finds plain lists and numeric combo boxes alike, which lets the list methods serve both.
QComboBox* CDataConfigDlg::Combo(int id) const { return qobject_cast<QComboBox*>(GetDlgItem(id)); }

// ---- IDataConfigView -----------------------------------------------------

void CDataConfigDlg::SetText(int id, const QString& text) {
  CUpdating updating(&m_updating);
  // The combo box goes first: a numeric combo box's id satisfies Edit too, and writing only to its
  // edit part would leave an old item selected.
  if (QComboBox* combo = Combo(id)) {
    // The order matters: dropping the selection blanks the edit part, so the text has to be
    // written afterwards. A plain list has no edit part and is simply left with nothing selected.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
  } else if (CDigitalEdit* edit = Edit(id)) {
    edit->setText(text);
  }
}

// Same lookup order as SetText. An id with neither kind of control gives an empty string, as does
// a plain list with no selection.
QString CDataConfigDlg::ShownText(int id) const {
  if (QComboBox* combo = Combo(id)) return combo->currentText();
  CDigitalEdit* edit = Edit(id);
  return edit ? edit->text() : QString();
}

void CDataConfigDlg::SetCheck(int id, int checked) {
  if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id))) box->setChecked(checked != 0);
}

int CDataConfigDlg::Checked(int id) const {
  auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id));
  // The null test binds before the conditional, so a control that is no check box reads as 0.
  return box && box->isChecked() ? 1 : 0;
}

void CDataConfigDlg::EnableControl(int id, bool enable) {
  if (QWidget* item = GetDlgItem(id)) item->setEnabled(enable);
}

void CDataConfigDlg::ShowControl(int id, bool show) {
  // Acts on the control alone; its caption is a separate item with id -1 and keeps its state.
  if (QWidget* item = GetDlgItem(id)) item->setVisible(show);
}

void CDataConfigDlg::SetReadOnly(int id, bool readOnly) {
  if (CDigitalEdit* edit = Edit(id)) edit->setReadOnly(readOnly);
}

// Call this before setting bounds: SetBound and AddSuggestMin convert by the type the edit has at
// that moment.
void CDataConfigDlg::SetValueType(int id, int valueType) {
  if (CDigitalEdit* edit = Edit(id)) edit->SetValueType(valueType);
}

void CDataConfigDlg::SetToolTip(int id, const QString& text) {
  if (CDigitalEdit* edit = Edit(id)) {
    edit->SetToolTipText(text);
    edit->EnableToolTip();
  }
}

void CDataConfigDlg::ResetList(int id) {
  CUpdating updating(&m_updating);
  if (QComboBox* combo = Combo(id)) combo->clear();
}

void CDataConfigDlg::AddListItem(int id, const QString& text, int data) {
  CUpdating updating(&m_updating);
  if (QComboBox* combo = Combo(id)) {
    // A list's first item is not selected by being added.
    const int selected = combo->currentIndex();
    // The text is saved as well as the index because going back to index -1 blanks an editable
    // box. With an empty list and "100" shown, adding "64" makes Qt select item 0; index -1 is
    // restored, then "100" is written again.
    const QString shown = combo->currentText();
    combo->addItem(text, data);
    // Later items are appended behind the current one and leave the index alone, so this restores
    // only after the first.
    if (combo->currentIndex() != selected) {
      combo->setCurrentIndex(selected);
      if (combo->isEditable()) combo->setEditText(shown);
    }
  }
}

void CDataConfigDlg::SetListSelection(int id, int index) {
  CUpdating updating(&m_updating);
  // Index -1 leaves nothing selected.
  if (QComboBox* combo = Combo(id)) combo->setCurrentIndex(index);
}

void CDataConfigDlg::ClearBound(int id, eDATA_BOUND_KIND kind) {
  CDigitalEdit* edit = Edit(id);
  if (!edit) return;
  switch (kind) {
    case DATA_MUST_MIN: edit->ClearMustMinValue(); break;
    case DATA_MUST_MAX: edit->ClearMustMaxValue(); break;
    case DATA_SUGGEST_MIN: edit->ClearSuggestMinValue(); break;
    case DATA_SUGGEST_MAX: edit->ClearSuggestMaxValue(); break;
  }
}

void CDataConfigDlg::SetBound(int id, eDATA_BOUND_KIND kind, double value, const QString& label) {
  CDigitalEdit* edit = Edit(id);
  if (!edit) return;
  // The edit holds bounds as UINT64 in a form that depends on its value type, so the double is
  // converted per edit.
  const UINT64 bound = DigitalBoundFor(edit->GetValueType(), value);
  switch (kind) {
    case DATA_MUST_MIN: edit->SetMustMinValue(bound, label); break;
    case DATA_MUST_MAX: edit->SetMustMaxValue(bound, label); break;
    case DATA_SUGGEST_MIN: edit->SetSuggestMinValue(TRUE, bound, label); break;
    case DATA_SUGGEST_MAX: edit->SetSuggestMaxValue(bound, label); break;
  }
}

// Differs from SetBound's DATA_SUGGEST_MIN case only in passing FALSE; the conversion has to stay
// the same in both.
void CDataConfigDlg::AddSuggestMin(int id, double value, const QString& label) {
  if (CDigitalEdit* edit = Edit(id))
    edit->SetSuggestMinValue(FALSE, DigitalBoundFor(edit->GetValueType(), value), label);
}

int CDataConfigDlg::ValidateEdit(int id) {
  // A bound it writes back reaches the controller as a change.
  CDigitalEdit* edit = Edit(id);
  // No CUpdating here, unlike in the setters: a corrected value must pass the lambda in
  // OnInitDialog. The controller can therefore be entered again before this call returns. An id
  // without an edit gives 1.
  return edit ? edit->CheckValue() : 1;
}

void CDataConfigDlg::ShowBalloon(int id, const QString& title, const QString& text, int iconKind, int messageId) {
  if (CDigitalEdit* edit = Edit(id)) edit->ShowBalloonTip(title, text, iconKind, messageId);
}

// Qt reports a child as visible only while its ancestors are shown too, so this is false in a
// hidden window.
bool CDataConfigDlg::IsPaneVisible() const { return isVisible(); }

bool CDataConfigDlg::IsUserInputIn(int id) const { return m_userInput.IsUserInputIn(GetDlgItem(id)); }

void CDataConfigDlg::SendToWindow(const tagREGSET_NOTE& note) {
  // The parent is looked up at each call, so a pane given a new parent reports to that one. A
  // parent without IRegSettingNotes, or none, drops the note.
  if (auto* window = dynamic_cast<IRegSettingNotes*>(parentWidget())) window->SendNote(note);
}

void CDataConfigDlg::PostToWindow(const tagREGSET_NOTE& note) {
  if (auto* window = dynamic_cast<IRegSettingNotes*>(parentWidget())) window->PostNote(note);
}

// Each dialog is a temporary that lives for its modal run and works on the shared record. The
// caller gets DoModal's result and decides what to do with it.
long long CDataConfigDlg::RunAdvancedDialog(int chipType, int chip, int wave) {
  switch (chipType) {
    case RADAR_CHIP_GARNET_D: return CDFFTPeakSettingDlg(nullptr, m_record, wave).DoModal();
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: return CGarnetEAdvSettingDlg(nullptr, m_record, chip, wave).DoModal();
    case RADAR_CHIP_QUARTZ_B: return CQuartzBAdvSettingDlg(nullptr, m_record, chip, wave).DoModal();
    case RADAR_CHIP_QUARTZ_C: return CQuartzCAdvSettingDlg(nullptr, m_record, chip, wave).DoModal();
    case RADAR_CHIP_ONYX_V: return COnyxVAdvSettingDlg(nullptr, m_record, chip, wave).DoModal();
    // A chip type with no dialog looks to the caller like a dialog the user cancelled.
    default: return IDCANCEL;
  }
}
