/*
 * Puts up advanced chip settings as modal dialogs and carries values between the controls and a
 * model that loads and stores the radar record. One dialog has a fixed item table; the other
 * builds its table from a set of control ids, so three chips can share it. On opening, lists,
 * value types and radio groups come first, then the model is loaded, and ranges, texts and
 * enabling follow from it. OK reads the controls, ends the dialog and stores.
 */
#include "dialvex/regconfig/ChipAdvSettingDlg.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"
#include "ui/UiModule.h"
#include "ui/UiNotify.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

#include <vector>

namespace {

// A list item in both languages.
struct tagADV_ITEM {
  const char* english;
  const char* chinese;
};

// An item's position is what Select and Selection exchange with the model, so reordering a list
// changes what gets stored. A control that is missing or is no combo box is passed over.
void FillCombo(QWidget* dialog, int id, const std::vector<tagADV_ITEM>& items) {
  auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, id));
  if (!combo) return;
  combo->clear();
  for (const tagADV_ITEM& item : items)
    combo->addItem(QString::fromUtf8(UiGetLanguage() == UI_LANG_CHINESE ? item.chinese : item.english));
}

// Gives -1 both for a list with nothing selected and for a missing control.
int Selection(const QWidget* dialog, int id) {
  auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, id));
  return combo ? combo->currentIndex() : -1;
}

void Select(QWidget* dialog, int id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, id))) combo->setCurrentIndex(index);
}

int Checked(const QWidget* dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, id));
  return button && button->isChecked() ? 1 : 0;
}

void Check(QWidget* dialog, int id, int checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, id))) button->setChecked(checked);
}

void Enable(QWidget* dialog, int id, bool enable) {
  if (QWidget* control = UiGetDlgItem(dialog, id)) control->setEnabled(enable);
}

std::string Text(const QWidget* dialog, int id) { return UiGetDlgItemText(dialog, id).toStdString(); }

void SetText(QWidget* dialog, int id, const std::string& text) {
  UiSetDlgItemText(dialog, id, QString::fromStdString(text));
}

CDigitalEdit* EditOf(QWidget* dialog, int id) { return dynamic_cast<CDigitalEdit*>(UiGetDlgItem(dialog, id)); }

// Must bounds of a numeric edit (read by its value type).
void SetMustRange(CDigitalEdit* edit, const tagADV_RANGE& range) {
  if (!edit) return;
  edit->SetMustMinValue(static_cast<UINT64>(range.min), ControlText(CONTROL_TEXT_MIN_VALUE));
  edit->SetMustMaxValue(static_cast<UINT64>(range.max), ControlText(CONTROL_TEXT_MAX_VALUE));
}

// The index stands for the window type, so the order must stay: the Onyx V test picks item 2,
// Hanning, and finds 2 in the record.
const std::vector<tagADV_ITEM> kWindowItems{
    {"None", "无"}, {"Hamming", "Hamming"}, {"Hanning", "Hanning"}, {"Blackman", "Blackman"}};

// ---- Garnet E and EH ----------------------------------------------------

const tagUI_DLG_ITEM kGarnetEItems[] = {
    {IDC_GE_ADC_DETECT, UI_CHECKBOX, "ADC sat. detect", "ADC饱和检测", 7, 7, 72, 10},
    {-1, UI_STATIC, "Precision:", "精度:", 82, 8, 40, 8},
    {IDC_GE_ADC_THRESHOLD, UI_COMBOBOX, nullptr, nullptr, 124, 6, 48, 12},
    {IDC_GE_IIR_ENABLE, UI_CHECKBOX, "IIR Filter", "IIR滤波", 7, 23, 72, 10},
    {-1, UI_STATIC, "Coefficient:", "系数:", 82, 24, 48, 8},
    {-1, UI_STATIC, "2^", "2^", 131, 24, 10, 8},
    {IDC_GE_IIR_COEF, UI_CUSTOM, nullptr, nullptr, 142, 22, 34, 12, 0, &CDigitalEdit::Create},
    {IDC_GE_SPI_SLAVE, UI_CHECKBOX, "SPI Slave Mode", "SPI从模式", 180, 7, 90, 10},
    {-1, UI_STATIC, "DMA thr.", "DMA阈值", 180, 24, 34, 8},
    {IDC_GE_DMA_THRESHOLD, UI_CUSTOM, nullptr, nullptr, 216, 22, 58, 12, 0, &CDigitalEditComboBox::Create},
    {-1, UI_GROUPBOX, "CFAR parameter", "CFAR参数", 7, 38, 270, 46},
    {-1, UI_STATIC, "Range:", "范围:", 12, 51, 26, 8},
    {-1, UI_STATIC, "0<= Near <", "0<= 近 <", 40, 51, 40, 8},
    {IDC_GE_CFAR_NEAR, UI_CUSTOM, nullptr, nullptr, 82, 49, 24, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "<= Medium <", "<= 中 <", 110, 51, 44, 8},
    {IDC_GE_CFAR_MIDIUM, UI_CUSTOM, nullptr, nullptr, 156, 49, 24, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "<= Far <", "<= 远 <", 184, 51, 32, 8},
    {IDC_GE_CFAR_FAR, UI_EDIT, nullptr, nullptr, 218, 49, 24, 12, UI_STYLE_READONLY},
    {-1, UI_STATIC, "Coef:", "系数:", 12, 67, 26, 8},
    {-1, UI_STATIC, "Near:", "近:", 40, 67, 40, 8},
    {IDC_GE_CFAR_NEAR_COEF, UI_CUSTOM, nullptr, nullptr, 82, 65, 24, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Medium:", "中:", 110, 67, 44, 8},
    {IDC_GE_CFAR_MIDIUM_COEF, UI_CUSTOM, nullptr, nullptr, 156, 65, 24, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Far:", "远:", 184, 67, 32, 8},
    {IDC_GE_CFAR_FAR_COEF, UI_CUSTOM, nullptr, nullptr, 218, 65, 24, 12, 0, &CDigitalEdit::Create},
    {IDC_GE_1DFFT_WINDOW, UI_CHECKBOX, "1DFFT Window Function", "1DFFT窗函数", 7, 90, 110, 10},
    {IDC_GE_1DFFT_HAMMING, UI_RADIOBUTTON, "Hamming", "Hamming", 14, 103, 50, 10},
    {IDC_GE_1DFFT_HAMMING + 1, UI_RADIOBUTTON, "Hanning", "Hanning", 66, 103, 50, 10},
    {IDC_GE_1DFFT_HAMMING + 2, UI_RADIOBUTTON, "Blackman", "Blackman", 118, 103, 50, 10},
    {IDC_GE_WIN_COEF_ENABLE, UI_CHECKBOX, "1DFFT-window start:", "1DFFT窗起点:", 7, 118, 88, 10},
    {IDC_GE_WIN_COEF_START, UI_CUSTOM, nullptr, nullptr, 98, 117, 40, 12, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Size:", "大小:", 142, 119, 22, 8},
    {IDC_GE_WIN_COEF_SIZE, UI_COMBOBOX, nullptr, nullptr, 166, 117, 44, 12},
    {IDC_GE_2DFFT_WINDOW, UI_CHECKBOX, "2DFFT Window Function", "2DFFT窗函数", 7, 134, 110, 10},
    {IDC_GE_2DFFT_HAMMING, UI_RADIOBUTTON, "Hamming", "Hamming", 14, 147, 50, 10},
    {IDC_GE_2DFFT_HAMMING + 1, UI_RADIOBUTTON, "Hanning", "Hanning", 66, 147, 50, 10},
    {IDC_GE_2DFFT_HAMMING + 2, UI_RADIOBUTTON, "Blackman", "Blackman", 118, 147, 50, 10},
    {IDC_GE_NEW_DATA_FORMAT, UI_CHECKBOX, "New data format", "新数据格式", 7, 163, 100, 10},
    {IDC_GE_AUTO_BOOTUP, UI_CHECKBOX, "Register auto. bootup", "寄存器自动启动", 120, 163, 110, 10},
    {IDC_GE_FRAME_RESET, UI_CHECKBOX, "Frame head auto reset", "帧头自动复位", 7, 176, 100, 10},
    {IDC_GE_CHIRP_RESET, UI_CHECKBOX, "Chirp head auto reset", "Chirp头自动复位", 120, 176, 110, 10},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 172, 192, 50, 14},
    {IDCANCEL, UI_PUSHBUTTON, "Cancel", "取消", 226, 192, 50, 14},
};
// The count comes from the array, so a new row needs no change here. Each radio group takes three
// consecutive ids directly after its check box; GroupRadios, ShowState and ReadState calculate ids
// from that.
const tagUI_DLG_TEMPLATE kGarnetETemplate{IDD_GARNETE_ADV_SETTING, "Advanced Setting", "高级设置", 284, 212, "黑体", 9, 0,
                                          kGarnetEItems, static_cast<int>(std::size(kGarnetEItems))};

// The numeric edits and their value types.
const struct {
  int id;
  int valueType;
} kGarnetEEdits[] = {
    {IDC_GE_IIR_COEF, DIGITAL_EDIT_UINT32},       {IDC_GE_CFAR_NEAR, DIGITAL_EDIT_INT32},
    {IDC_GE_CFAR_MIDIUM, DIGITAL_EDIT_INT32},     {IDC_GE_CFAR_NEAR_COEF, DIGITAL_EDIT_INT32},
    {IDC_GE_CFAR_MIDIUM_COEF, DIGITAL_EDIT_INT32}, {IDC_GE_CFAR_FAR_COEF, DIGITAL_EDIT_INT32},
    {IDC_GE_WIN_COEF_START, DIGITAL_EDIT_UINT32},
};

// Radio buttons that share a parent exclude each other in Qt, so without groups all six would form
// a single choice and picking a 2DFFT window would clear the 1DFFT one. A QButtonGroup is
// exclusive by default, and the dialog as its parent deletes it.
void GroupRadios(QWidget* dialog, int first) {
  auto* group = new QButtonGroup(dialog);
  for (int id = first; id < first + 3; ++id)
    if (auto* button = qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, id))) group->addButton(button, id);
}

}  // namespace

CGarnetEAdvSettingDlg::CGarnetEAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int chip, int wave)
    : CUiDialog(&kGarnetETemplate, parent), m_model(record, chip, wave) {}

// The order matters: value types come before the bounds that are read by them, list items before
// the indexes that select them, and Load before any Range or State is asked for.
bool CGarnetEAdvSettingDlg::OnInitDialog() {
  for (const auto& edit : kGarnetEEdits)
    if (CDigitalEdit* control = EditOf(this, edit.id)) control->SetValueType(edit.valueType);
  auto* precision = qobject_cast<QComboBox*>(GetDlgItem(IDC_GE_ADC_THRESHOLD));
  for (int threshold : CGarnetEAdvSettingModel::kAdcThresholds) precision->addItem(QString::asprintf("%d", threshold));
  auto* size = qobject_cast<QComboBox*>(GetDlgItem(IDC_GE_WIN_COEF_SIZE));
  for (int windowSize : CGarnetEAdvSettingModel::kWindowSizes) size->addItem(QString::number(windowSize));
  // This list can be typed into: its entries are suggestions, and a value such as 300 is accepted
  // as well. Default must stay at index 0, where ShowState selects it.
  FillCombo(this, IDC_GE_DMA_THRESHOLD,
            {{"Default", "默认"}, {"16", "16"}, {"32", "32"}, {"64", "64"}, {"256", "256"}, {"512", "512"},
             {"1024", "1024"}, {"2048", "2048"}});
  // Grouping has to precede ShowState, or ticking the 2DFFT radio there would clear the 1DFFT
  // radio.
  GroupRadios(this, IDC_GE_1DFFT_HAMMING);
  GroupRadios(this, IDC_GE_2DFFT_HAMMING);

  m_model.Load();
  for (const auto& edit : kGarnetEEdits) ApplyRange(edit.id, false);
  ShowState();
  ApplyEnabling();

  // activated fires for a choice by the user, not for setCurrentIndex. With an FFT size of 128,
  // going from window size 64 to 128 moves the upper bound of the start from 64 to 0, and the
  // check at once turns a start of 40 into 0.
  connect(size, &QComboBox::activated, this, [this](int item) {
    m_model.OnWindowSizeSelected(item);
    ApplyRange(IDC_GE_WIN_COEF_START, true);
  });
  // Leaving one CFAR border bounds the other.
  for (int id : {IDC_GE_CFAR_NEAR, IDC_GE_CFAR_MIDIUM}) {
    CDigitalEdit* edit = EditOf(this, id);
    // With 0, an edit left without a change still reports the focus loss, so the other border's
    // range is brought up to date then too.
    edit->SetConsumeUnchangedFocusLoss(0);
    connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, this, [this, id](int, UINT code) {
      if (code != EN_KILLFOCUS) return;
      // The edit has already put its text in range by now: 8 typed where 11 is the least is read
      // here as 11.
      int value = AdvSettingTextToInt(Text(this, id));
      if (id == IDC_GE_CFAR_NEAR) {
        // Medium has to lie above near: with near at 10 its lower bound becomes 11. The other
        // branch is the mirror image, where medium at 20 bounds near at 19.
        m_model.OnNearLeft(value);
        ApplyRange(IDC_GE_CFAR_MIDIUM, true);
      } else {
        m_model.OnMidiumLeft(value);
        ApplyRange(IDC_GE_CFAR_NEAR, true);
      }
    });
  }
  return true;
}

// check is false while the edits have no text yet, and true once a changed range may have left the
// shown value outside.
void CGarnetEAdvSettingDlg::ApplyRange(int id, bool check) {
  CDigitalEdit* edit = EditOf(this, id);
  SetMustRange(edit, m_model.Range(id));
  if (check && edit) edit->CheckValue();
}

void CGarnetEAdvSettingDlg::ShowState() {
  const CGarnetEAdvSettingModel::tagSTATE& s = m_model.State();
  Check(this, IDC_GE_ADC_DETECT, s.adcDetect);
  Select(this, IDC_GE_ADC_THRESHOLD, s.adcThresholdItem);
  Check(this, IDC_GE_SPI_SLAVE, s.spiSlave);
  // Default is chosen by index so that it appears in the dialog's language; other values go in as
  // text, since a number like 300 has no list item.
  if (s.dmaThreshold == "Default") Select(this, IDC_GE_DMA_THRESHOLD, 0);
  else SetText(this, IDC_GE_DMA_THRESHOLD, s.dmaThreshold);
  SetText(this, IDC_GE_CFAR_NEAR, s.cfarNear);
  SetText(this, IDC_GE_CFAR_MIDIUM, s.cfarMidium);
  // Display only: the edit is read-only and ReadState does not take it back.
  SetText(this, IDC_GE_CFAR_FAR, s.cfarFar);
  SetText(this, IDC_GE_CFAR_NEAR_COEF, s.cfarNearCoef);
  SetText(this, IDC_GE_CFAR_MIDIUM_COEF, s.cfarMidiumCoef);
  SetText(this, IDC_GE_CFAR_FAR_COEF, s.cfarFarCoef);
  Check(this, IDC_GE_IIR_ENABLE, s.iirEnable);
  SetText(this, IDC_GE_IIR_COEF, s.iirCoef);
  Check(this, IDC_GE_WIN_COEF_ENABLE, s.winCoefEnable);
  SetText(this, IDC_GE_WIN_COEF_START, s.winCoefStart);
  Select(this, IDC_GE_WIN_COEF_SIZE, s.winCoefSizeItem);
  Check(this, IDC_GE_1DFFT_WINDOW, s.window1D);
  // Adding the type 1, 2 or 3 to the id of the check box gives the radio button, so type 2 ticks
  // Hanning. The type may not be 0 even when the window is off, since 0 would address and tick the
  // check box itself.
  Check(this, IDC_GE_1DFFT_WINDOW + s.window1DType, 1);
  Check(this, IDC_GE_2DFFT_WINDOW, s.window2D);
  Check(this, IDC_GE_2DFFT_WINDOW + s.window2DType, 1);
  Check(this, IDC_GE_NEW_DATA_FORMAT, s.newDataFormat);
  Check(this, IDC_GE_AUTO_BOOTUP, s.autoBootup);
  Check(this, IDC_GE_FRAME_RESET, s.frameReset);
  Check(this, IDC_GE_CHIRP_RESET, s.chirpReset);
}

// The reverse of ShowState, except that cfarFar keeps its loaded value.
void CGarnetEAdvSettingDlg::ReadState() {
  CGarnetEAdvSettingModel::tagSTATE& s = m_model.State();
  s.adcDetect = Checked(this, IDC_GE_ADC_DETECT);
  s.adcThresholdItem = Selection(this, IDC_GE_ADC_THRESHOLD);
  s.iirEnable = Checked(this, IDC_GE_IIR_ENABLE);
  s.iirCoef = Text(this, IDC_GE_IIR_COEF);
  s.spiSlave = Checked(this, IDC_GE_SPI_SLAVE);
  s.dmaThreshold = Text(this, IDC_GE_DMA_THRESHOLD);
  s.cfarNear = Text(this, IDC_GE_CFAR_NEAR);
  s.cfarMidium = Text(this, IDC_GE_CFAR_MIDIUM);
  s.cfarNearCoef = Text(this, IDC_GE_CFAR_NEAR_COEF);
  s.cfarMidiumCoef = Text(this, IDC_GE_CFAR_MIDIUM_COEF);
  s.cfarFarCoef = Text(this, IDC_GE_CFAR_FAR_COEF);
  s.winCoefEnable = Checked(this, IDC_GE_WIN_COEF_ENABLE);
  s.winCoefStart = Text(this, IDC_GE_WIN_COEF_START);
  s.winCoefSizeItem = Selection(this, IDC_GE_WIN_COEF_SIZE);
  s.window1D = Checked(this, IDC_GE_1DFFT_WINDOW);
  s.window2D = Checked(this, IDC_GE_2DFFT_WINDOW);
  // If none of the three is ticked, the type keeps its former value. An unticked window box does
  // not matter here; storing then writes type 0.
  for (int type = 1; type <= 3; ++type) {
    if (Checked(this, IDC_GE_1DFFT_WINDOW + type)) s.window1DType = type;
    if (Checked(this, IDC_GE_2DFFT_WINDOW + type)) s.window2DType = type;
  }
  s.newDataFormat = Checked(this, IDC_GE_NEW_DATA_FORMAT);
  s.autoBootup = Checked(this, IDC_GE_AUTO_BOOTUP);
  s.frameReset = Checked(this, IDC_GE_FRAME_RESET);
  s.chirpReset = Checked(this, IDC_GE_CHIRP_RESET);
}

void CGarnetEAdvSettingDlg::ApplyEnabling() {
  for (int id : {IDC_GE_ADC_THRESHOLD, IDC_GE_IIR_COEF, IDC_GE_1DFFT_HAMMING, IDC_GE_1DFFT_HAMMING + 1,
                 IDC_GE_1DFFT_HAMMING + 2, IDC_GE_WIN_COEF_START, IDC_GE_WIN_COEF_SIZE, IDC_GE_2DFFT_HAMMING,
                 IDC_GE_2DFFT_HAMMING + 1, IDC_GE_2DFFT_HAMMING + 2})
    Enable(this, id, m_model.IsEnabled(id));
}

// The box has already toggled when its command arrives, so ReadState sees the new tick before the
// model is asked what is enabled. Other ids go to the base class.
void CGarnetEAdvSettingDlg::OnCommand(int id) {
  switch (id) {
    case IDC_GE_ADC_DETECT:
    case IDC_GE_IIR_ENABLE:
    case IDC_GE_1DFFT_WINDOW:
    case IDC_GE_WIN_COEF_ENABLE:
    case IDC_GE_2DFFT_WINDOW:
      ReadState();
      ApplyEnabling();
      break;
    default: CUiDialog::OnCommand(id); break;
  }
}

// The controls are read first; Store needs just the model's state and can therefore run after
// EndDialog. It still finishes before DoModal returns, so the caller finds the record updated.
void CGarnetEAdvSettingDlg::OnOK() {
  ReadState();
  EndDialog(IDOK);
  m_model.Store();
}

// ---- Quartz B, Quartz C and Onyx V --------------------------------------

CSocAdvSettingDlg::CSocAdvSettingDlg(const tagSOC_ADV_IDS& ids, QWidget* parent, tagRADARPARAMETER* record, int wave)
    : CUiDialog(&m_template, parent), m_model(ids, record, wave) {
  // The base constructor received the address of m_template before that member was built, so the
  // template may first be read after this body has filled it. The ids differ by chip, hence rows
  // per object.
  m_items = {
      {ids.iirEnable, UI_CHECKBOX, "IIR Wave Filter Coefficient:", "IIR滤波系数:", 7, 7, 124, 10},
      {-1, UI_STATIC, "2^", "2^", 132, 8, 10, 8},
      {ids.iirCoef, UI_COMBOBOX, nullptr, nullptr, 144, 6, 40, 12},
      {-1, UI_STATIC, "High Pass Filter:", "高通滤波:", 7, 24, 80, 8},
      {ids.highPass, UI_COMBOBOX, nullptr, nullptr, 90, 22, 60, 12},
      {-1, UI_STATIC, "FFT out. cutoff bit:", "FFT输出截位:", 7, 40, 80, 8},
      {ids.cutbits, UI_COMBOBOX, nullptr, nullptr, 90, 38, 40, 12},
      {-1, UI_STATIC, "1DFFT-window func.:", "1DFFT窗函数:", 7, 56, 80, 8},
      {ids.window1D, UI_COMBOBOX, nullptr, nullptr, 90, 54, 60, 12},
      {ids.winCoefEnable, UI_CHECKBOX, "1DFFT-window Start:", "1DFFT窗起点:", 7, 72, 88, 10},
      {ids.winCoefStart, UI_CUSTOM, nullptr, nullptr, 98, 70, 36, 12, 0, &CDigitalEdit::Create},
      {-1, UI_STATIC, "Size:", "大小:", 138, 72, 20, 8},
      {ids.winCoefSize, UI_CUSTOM, nullptr, nullptr, 160, 70, 36, 12, 0, &CDigitalEdit::Create},
      {-1, UI_STATIC, "2DFFT-window func.:", "2DFFT窗函数:", 7, 88, 80, 8},
      {ids.window2D, UI_COMBOBOX, nullptr, nullptr, 90, 86, 60, 12},
      {ids.frameReset, UI_CHECKBOX, "Frame head auto reset", "帧头自动复位", 7, 104, 96, 10},
      {ids.chirpReset, UI_CHECKBOX, "Chirp head auto reset", "Chirp头自动复位", 106, 104, 96, 10},
      {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 98, 120, 50, 14},
      {IDCANCEL, UI_PUSHBUTTON, "Cancel", "取消", 152, 120, 50, 14},
  };
  // m_template keeps a bare pointer into m_items, so it is set after the vector is complete, and
  // the vector must not grow afterwards: a reallocation would leave the pointer dangling.
  m_template = {ids.dialog,           "Advanced Setting", "高级设置", 208, 140, "黑体", 9, 0, m_items.data(),
                static_cast<int>(m_items.size())};
}

bool CSocAdvSettingDlg::OnInitDialog() {
  const tagSOC_ADV_IDS& ids = m_model.Ids();
  // Item 0 is coefficient 3, so the index is the coefficient less 3: 6 is item 3.
  FillCombo(this, ids.iirCoef, {{"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}});
  // Without Bypass each filter moves up one place: 150kHz is item 1 instead of item 2. The model
  // has to convert with the same flag.
  if (ids.highPassWithoutBypass)
    FillCombo(this, ids.highPass, {{"75kHz", "75kHz"}, {"150kHz", "150kHz"}, {"300kHz", "300kHz"}});
  else
    FillCombo(this, ids.highPass, {{"Bypass", "旁路"}, {"75kHz", "75kHz"}, {"150kHz", "150kHz"}, {"300kHz", "300kHz"}});
  FillCombo(this, ids.cutbits,
            {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"},
             {"8", "8"}});
  FillCombo(this, ids.window1D, kWindowItems);
  FillCombo(this, ids.window2D, kWindowItems);
  for (int id : {ids.winCoefStart, ids.winCoefSize}) {
    CDigitalEdit* edit = EditOf(this, id);
    edit->SetValueType(DIGITAL_EDIT_UINT32);
  }

  m_model.Load();
  // Set once, as nothing in this dialog moves the ranges later. For an FFT size of 256 on Onyx V
  // the start may be 0 to 255 and the size 0 to 1024.
  for (int id : {ids.winCoefStart, ids.winCoefSize}) SetMustRange(EditOf(this, id), m_model.Range(id));
  const CSocAdvSettingModel::tagSTATE& s = m_model.State();
  Check(this, ids.iirEnable, s.iirEnable);
  Select(this, ids.iirCoef, s.iirCoefItem);
  // The item is -1 when the stored type has no entry, as with type 0 on Onyx V; the list then
  // shows nothing selected.
  Select(this, ids.highPass, s.highPassItem);
  Select(this, ids.cutbits, s.cutbitsItem);
  Select(this, ids.window1D, s.window1DItem);
  Select(this, ids.window2D, s.window2DItem);
  Check(this, ids.winCoefEnable, s.winCoefEnable);
  SetText(this, ids.winCoefStart, s.winCoefStart);
  SetText(this, ids.winCoefSize, s.winCoefSize);
  Check(this, ids.frameReset, s.frameReset);
  Check(this, ids.chirpReset, s.chirpReset);
  ApplyEnabling();
  return true;
}

void CSocAdvSettingDlg::ApplyEnabling() {
  const tagSOC_ADV_IDS& ids = m_model.Ids();
  for (int id : {ids.iirCoef, ids.winCoefStart, ids.winCoefSize}) Enable(this, id, m_model.IsEnabled(id));
}

void CSocAdvSettingDlg::OnCommand(int id) {
  const tagSOC_ADV_IDS& ids = m_model.Ids();
  // The ids are run-time values, so a switch cannot be used. The remaining fields wait for OnOK.
  if (id == ids.iirEnable || id == ids.winCoefEnable) {
    m_model.State().iirEnable = Checked(this, ids.iirEnable);
    m_model.State().winCoefEnable = Checked(this, ids.winCoefEnable);
    ApplyEnabling();
    return;
  }
  CUiDialog::OnCommand(id);
}

void CSocAdvSettingDlg::OnOK() {
  const tagSOC_ADV_IDS& ids = m_model.Ids();
  CSocAdvSettingModel::tagSTATE& s = m_model.State();
  s.iirEnable = Checked(this, ids.iirEnable);
  s.iirCoefItem = Selection(this, ids.iirCoef);
  // An empty selection comes back as -1, and on Onyx V the record then still holds type 0 after
  // Store.
  s.highPassItem = Selection(this, ids.highPass);
  s.cutbitsItem = Selection(this, ids.cutbits);
  s.window1DItem = Selection(this, ids.window1D);
  s.winCoefEnable = Checked(this, ids.winCoefEnable);
  s.winCoefStart = Text(this, ids.winCoefStart);
  s.winCoefSize = Text(this, ids.winCoefSize);
  s.window2DItem = Selection(this, ids.window2D);
  s.frameReset = Checked(this, ids.frameReset);
  s.chirpReset = Checked(this, ids.chirpReset);
  EndDialog(IDOK);
  m_model.Store();
}

CQuartzBAdvSettingDlg::CQuartzBAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int, int wave)
    : CSocAdvSettingDlg(kQuartzBAdvIds, parent, record, wave) {}

CQuartzCAdvSettingDlg::CQuartzCAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int, int wave)
    : CSocAdvSettingDlg(kQuartzCAdvIds, parent, record, wave) {}

COnyxVAdvSettingDlg::COnyxVAdvSettingDlg(QWidget* parent, tagRADARPARAMETER* record, int, int wave)
    : CSocAdvSettingDlg(kOnyxVAdvIds, parent, record, wave) {}
