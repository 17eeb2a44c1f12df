/*
 * Builds the Signal Setting pane from a static item table and connects its controls to the
 * controller. User input takes one of three routes to m_controller: handlers registered in
 * OnInitDialog, button ids switched in OnCommand, or slider positions reported through the
 * listener interface. In the other direction, the controller holds the pane as its view and calls
 * it to run the two modal dialogs. The pane, the controller and the dialogs all work on the same
 * record pointer, so no values are copied back here.
 */
#include "dialvex/regconfig/SignalConfigDlg.h"

#include "dialvex/controls/CheckComboBox.h"
#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/MultiWaveSettingDlg.h"
#include "dialvex/regconfig/RegShownTexts.h"
#include "dialvex/regconfig/TourmalineSettingDlg.h"

#include "procyra/parameter/TourmalineTable.h"
#include "ui/UiDialogTemplate.h"

#include <iterator>
#include <utility>

namespace {

// Each row gives id, kind, English and Chinese text, then x, y, width and height. Rows with null
// text have no caption in the table. UI_CUSTOM rows also name the factory that creates the
// control, and OnInitDialog relies on that type when it looks the id up. Neighbours in a row are
// spaced by hand: the wave list starts at x 48 and is 44 wide, so it ends at 92, just before the
// button at 94.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_GROUPBOX, "Wave Setting", "波形设置", 2, 0, 236, 110},
    {-1, UI_STATIC, "Curr. Wave", "当前波形", 6, 12, 40, 8},
    {IDC_SIG_WAVE, UI_COMBOBOX, nullptr, nullptr, 48, 10, 44, 80},
    {IDC_SIG_MULTI_WAVE, UI_PUSHBUTTON, "Setting", "设置", 94, 9, 34, 13},
    {-1, UI_STATIC, "Wave Type", "波形类型", 132, 12, 40, 8},
    {IDC_SIG_WAVE_TYPE, UI_COMBOBOX, nullptr, nullptr, 174, 10, 58, 80},
    {-1, UI_STATIC, "Freq.(MHz):", "频率(MHz):", 6, 27, 44, 8},
    {IDC_SIG_START_FREQ, UI_CUSTOM, nullptr, nullptr, 52, 25, 52, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "-", "-", 106, 27, 6, 8},
    {IDC_SIG_STOP_FREQ, UI_CUSTOM, nullptr, nullptr, 114, 25, 52, 11, 0, &CDigitalEdit::Create},
    {IDC_SIG_FIX, UI_PUSHBUTTON, "Fix", "修正", 170, 24, 26, 13},
    {IDC_SIG_PLL, UI_STATIC, nullptr, nullptr, 6, 41, 140, 8},
    {IDC_SIG_TOURMALINE, UI_PUSHBUTTON, "Tourmaline Config", "Tourmaline配置", 150, 38, 82, 13},
    // The clock labels and the speeds are too long for one row each.
    {-1, UI_STATIC, "SPI clk freq.(MHz)", "SPI时钟(MHz)", 6, 55, 88, 8},
    {IDC_SIG_SPI_CLOCK, UI_COMBOBOX, nullptr, nullptr, 96, 53, 44, 120},
    {IDC_SIG_SPI_LANES, UI_COMBOBOX, nullptr, nullptr, 142, 53, 40, 80},
    {IDC_SIG_LVDS_DIVIDER, UI_STATIC, nullptr, nullptr, 6, 69, 88, 8},
    {IDC_SIG_LVDS_CLOCK, UI_COMBOBOX, nullptr, nullptr, 96, 67, 44, 80},
    {IDC_SIG_LVDS_LANES, UI_COMBOBOX, nullptr, nullptr, 142, 67, 40, 80},
    {-1, UI_STATIC, "UART baudrate", "UART波特率", 6, 83, 88, 8},
    {IDC_SIG_UART, UI_CUSTOM, nullptr, nullptr, 96, 81, 54, 11, 0, &CDigitalEdit::Create},
    {IDC_SIG_SPI_SPEED, UI_STATIC, nullptr, nullptr, 6, 97, 92, 8},
    {IDC_SIG_LVDS_SPEED, UI_STATIC, nullptr, nullptr, 104, 97, 100, 8},

    {-1, UI_GROUPBOX, "Tx Config", "发射配置", 2, 112, 236, 60},
    {IDC_SIG_TX, UI_CUSTOM, nullptr, nullptr, 6, 124, 80, 80, 0, &CCheckComboBox::Create},
    {IDC_SIG_TX_SELECT, UI_COMBOBOX, nullptr, nullptr, 90, 124, 40, 80},
    {IDC_SIG_TX_POWER, UI_STATIC, nullptr, nullptr, 134, 126, 100, 8},
    {IDC_SIG_TX_DOWN, UI_PUSHBUTTON, "-", "-", 6, 140, 14, 13},
    {IDC_SIG_TX_SLIDER, UI_CUSTOM, nullptr, nullptr, 22, 140, 190, 13, 0, &CXSliderCtrl::Create},
    {IDC_SIG_TX_UP, UI_PUSHBUTTON, "+", "+", 214, 140, 14, 13},
    {IDC_SIG_ISOLATION, UI_STATIC, nullptr, nullptr, 6, 158, 200, 8},

    {-1, UI_GROUPBOX, "Rx Config", "接收配置", 2, 174, 236, 46},
    {IDC_SIG_RX, UI_CUSTOM, nullptr, nullptr, 6, 186, 80, 80, 0, &CCheckComboBox::Create},
    {IDC_SIG_RX_SELECT, UI_COMBOBOX, nullptr, nullptr, 90, 186, 40, 80},
    {IDC_SIG_RX_GAIN, UI_STATIC, nullptr, nullptr, 134, 188, 100, 8},
    {IDC_SIG_RX_DOWN, UI_PUSHBUTTON, "-", "-", 6, 202, 14, 13},
    {IDC_SIG_RX_SLIDER, UI_CUSTOM, nullptr, nullptr, 22, 202, 190, 13, 0, &CXSliderCtrl::Create},
    {IDC_SIG_RX_UP, UI_PUSHBUTTON, "+", "+", 214, 202, 14, 13},
};
// The size must cover the lowest and widest group: the Rx box ends at 174 + 46 = 220 of 222, and
// the boxes end at 2 + 236 = 238 of 240. The item count comes from the array, so a new row needs
// no second edit.
const tagUI_DLG_TEMPLATE kTemplate{IDD_SIGNAL_CONFIG, nullptr, nullptr, 240, 222, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

// Tags handed to SetListener and returned with each position change, which is how one callback
// tells the two sliders apart.
constexpr uint64_t kTxSlider = 0;
constexpr uint64_t kRxSlider = 1;

}  // namespace

// The read-only flag goes to the controller alone; the pane asks for it back through IsReadOnly.
// The record is kept here as well because the modal dialogs need it.
CSignalConfigDlg::CSignalConfigDlg(int readOnly, tagRADARPARAMETER* record, QWidget* parent)
    : CRegPaneDlg(&kTemplate, parent), m_record(record), m_controller(readOnly, record) {
  // Set during construction, so the controller has its view before OnInitDialog calls Init.
  m_controller.SetView(this);
}

CSignalConfigDlg::~CSignalConfigDlg() = default;

// Prepares the controls, registers the handlers, lets the controller initialise, and applies
// read-only mode last.
bool CSignalConfigDlg::OnInitDialog() {
  for (int id : {IDC_SIG_START_FREQ, IDC_SIG_STOP_FREQ}) Edit(id)->SetValueType(DIGITAL_EDIT_DOUBLE);
  Edit(IDC_SIG_UART)->SetValueType(DIGITAL_EDIT_UINT32);
  CheckList(IDC_SIG_TX)->SetNoSelectionText(1, UiLoadString(IDS_REGTEXT_TX_OFF));
  CheckList(IDC_SIG_TX)->SetAllText(1, UiLoadString(IDS_REGTEXT_TX_ALL));
  CheckList(IDC_SIG_RX)->SetNoSelectionText(1, UiLoadString(IDS_REGTEXT_RX_OFF));
  CheckList(IDC_SIG_RX)->SetAllText(1, UiLoadString(IDS_REGTEXT_RX_ALL));
  // The cast result is used directly, so both ids must remain rows created by
  // CXSliderCtrl::Create.
  dynamic_cast<CXSliderCtrl*>(Item(IDC_SIG_TX_SLIDER))->SetListener(this, kTxSlider);
  dynamic_cast<CXSliderCtrl*>(Item(IDC_SIG_RX_SLIDER))->SetListener(this, kRxSlider);

  // The lambdas below capture the member behind this reference, not a local, so they stay valid
  // after this function returns.
  CSignalConfigController& c = m_controller;
  using ListHandler = void (CSignalConfigController::*)(int index, int data);
  // These lists share one handler signature, so a plain list needs just a row here. The check
  // lists and edits pass other arguments and are registered separately.
  const std::pair<int, ListHandler> lists[] = {
      {IDC_SIG_WAVE, &CSignalConfigController::OnWaveSelected},
      {IDC_SIG_WAVE_TYPE, &CSignalConfigController::OnWaveTypeSelected},
      {IDC_SIG_SPI_CLOCK, &CSignalConfigController::OnSPIClockSelected},
      {IDC_SIG_SPI_LANES, &CSignalConfigController::OnSPILanesSelected},
      {IDC_SIG_LVDS_CLOCK, &CSignalConfigController::OnLVDSClockSelected},
      {IDC_SIG_LVDS_LANES, &CSignalConfigController::OnLVDSLanesSelected},
      {IDC_SIG_TX_SELECT, &CSignalConfigController::OnTxPowerSelect},
      {IDC_SIG_RX_SELECT, &CSignalConfigController::OnRxGainSelect},
  };
  // The handler is copied into the lambda because the table is local and gone by the time the user
  // picks something.
  for (const auto& [id, handler] : lists)
    OnUserList(id, [&c, handler = handler](int index, int data) { (c.*handler)(index, data); });
  OnUserCheckList(IDC_SIG_TX, [&c](int index, int checked) { c.OnTxChannelsChanged(index, checked); });
  OnUserCheckList(IDC_SIG_RX, [&c](int index, int checked) { c.OnRxChannelsChanged(index, checked); });
  // Both frequency edits share one controller method; the id tells it which end of the range was
  // typed.
  OnUserEdit(IDC_SIG_START_FREQ, [&c](const QString& text) { c.OnFrequencyCommitted(IDC_SIG_START_FREQ, text); });
  OnUserEdit(IDC_SIG_STOP_FREQ, [&c](const QString& text) { c.OnFrequencyCommitted(IDC_SIG_STOP_FREQ, text); });
  OnUserEdit(IDC_SIG_UART, [&c](const QString& text) { c.OnUARTCommitted(text); });
  // Runs once value types, texts and listeners are in place, so the controller starts with fully
  // prepared controls.
  m_controller.Init();
  if (m_controller.IsReadOnly()) DisableAllButLabels(CSignalConfigController::kReadOnlyUsable);
  return true;
}

// The four step buttons share OnStep, where the id carries both the slider and the direction. Ids
// not handled here go on to the base class.
void CSignalConfigDlg::OnCommand(int id) {
  switch (id) {
    case IDC_SIG_MULTI_WAVE: m_controller.OnMultiWaveClicked(); break;
    case IDC_SIG_FIX: m_controller.OnFixClicked(); break;
    case IDC_SIG_TOURMALINE: m_controller.OnTourmalineClicked(); break;
    case IDC_SIG_TX_DOWN:
    case IDC_SIG_TX_UP:
    case IDC_SIG_RX_DOWN:
    case IDC_SIG_RX_UP: m_controller.OnStep(id); break;
    default: CRegPaneDlg::OnCommand(id); break;
  }
}

// The controller refreshes first, so that CheckValue judges the values of the new chip and wave,
// not the previous ones. With validate 0 the extra check is skipped.
void CSignalConfigDlg::RefreshPane(int chip, int wave, int validate) {
  m_controller.RefreshPane(chip, wave);
  if (!validate) return;
  for (int id : {IDC_SIG_START_FREQ, IDC_SIG_STOP_FREQ}) Edit(id)->CheckValue();
}

// Position changes that arrive while the pane is updating are dropped, so moving a thumb in code
// is not taken for user input. Every tag other than kTxSlider counts as Rx, so a third slider
// would need its own case.
void CSignalConfigDlg::OnXSliderCtrlPosChanged(CXSliderCtrl*, int pos, uint64_t user) {
  if (!Updating()) m_controller.OnSliderPosChanged(user == kTxSlider ? IDC_SIG_TX_SLIDER : IDC_SIG_RX_SLIDER, pos);
}

// The dialog lives on the stack for the length of the modal run, and its result goes back to the
// caller unchanged.
long long CSignalConfigDlg::RunMultiWaveSetting() {
  CMultiWaveSettingDlg dlg(this, m_record);
  return dlg.DoModal();
}

// Each table call also fills in its count, so both must run before the dialog is constructed, and
// each pointer must stay paired with its own count.
long long CSignalConfigDlg::RunTourmalineSetting() {
  int gainCount = 0;
  int phaseCount = 0;
  const double* gains = TourmalineTable_GetGainValueTable(gainCount);
  const double* phases = TourmalineTable_GetPhaseValueTable(phaseCount);
  CTourmalineSettingDlg dlg(m_record, gains, gainCount, phases, phaseCount, this);
  return dlg.DoModal();
}
