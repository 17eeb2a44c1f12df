/*
 * Builds the pane's widgets from static tables and connects them to the controller, which acts on
 * them through the view interface this dialog implements. OnInitDialog sets the edit limits,
 * creates the sub-panes and registers the handlers before the controller fills its lists. From
 * then on user input goes to the controller's handlers, and the window's refresh and store calls
 * are passed straight on. What a value means for the record is decided in the controller, not
 * here.
 */
#include "dialvex/regconfig/FirmwareConfigDlg.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"

#include "ui/UiDialogTemplate.h"

#include <QLineEdit>

#include <iterator>

namespace {

// A row holds the id, the kind, the English and Chinese texts, then position and size. Labels have
// the id -1, as no code addresses them. The four address edits need consecutive ids, because the
// code reaches them as IDC_FW_CHIP0_ADDR plus the chip number.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_GROUPBOX, "Chip addr.(hex)", "芯片地址(16进制)", 2, 0, 232, 26},
    {-1, UI_STATIC, "Chip0", "Chip0", 6, 12, 20, 8},
    {IDC_FW_CHIP0_ADDR, UI_EDIT, nullptr, nullptr, 28, 10, 26, 11},
    {-1, UI_STATIC, "Chip1", "Chip1", 62, 12, 20, 8},
    {IDC_FW_CHIP0_ADDR + 1, UI_EDIT, nullptr, nullptr, 84, 10, 26, 11},
    {-1, UI_STATIC, "Chip2", "Chip2", 118, 12, 20, 8},
    {IDC_FW_CHIP0_ADDR + 2, UI_EDIT, nullptr, nullptr, 140, 10, 26, 11},
    {-1, UI_STATIC, "Chip3", "Chip3", 174, 12, 20, 8},
    {IDC_FW_CHIP0_ADDR + 3, UI_EDIT, nullptr, nullptr, 196, 10, 26, 11},
    {IDC_FW_MCU_WRAPPER, UI_CHECKBOX, "MCU data encap.", "MCU数据封装", 6, 30, 90, 11},
    {IDC_FW_ADC_RESET, UI_CHECKBOX, "HW ADC Reset", "硬件ADC复位", 118, 30, 90, 11},
    {-1, UI_STATIC, "Chip pre-setup delay(ms)", "芯片预配置延时(ms)", 6, 46, 100, 8},
    {IDC_FW_START_DELAY, UI_CUSTOM, nullptr, nullptr, 118, 44, 50, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Output data smpl. step", "输出数据采样步长", 6, 60, 100, 8},
    {IDC_FW_SAMPLE_STEP, UI_CUSTOM, nullptr, nullptr, 118, 58, 50, 11, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "Conf. intf.", "配置接口", 6, 74, 60, 8},
    {IDC_FW_INTERFACE, UI_COMBOBOX, nullptr, nullptr, 118, 72, 70, 80},
    {-1, UI_STATIC, "Data source", "数据源", 6, 88, 60, 8},
    {IDC_FW_SOURCE, UI_COMBOBOX, nullptr, nullptr, 118, 86, 70, 80},
    {-1, UI_STATIC, "HW interface", "硬件接口", 6, 102, 80, 8},
    {IDC_FW_HW_FRAME, UI_STATIC, nullptr, nullptr, 2, 112, 232, 46, UI_STYLE_BORDER},
};
const tagUI_DLG_TEMPLATE kTemplate{IDD_FIRMWARE_CONFIG, nullptr, nullptr, 236, 160, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

// Positions in the sub-pane tables count from the sub-pane's own corner, not from the pane's.
const tagUI_DLG_ITEM kEthItems[] = {
    {-1, UI_STATIC, "IP addr.", "IP地址", 4, 4, 40, 8},
    {IDC_FW_ETH_ADDR, UI_EDIT, nullptr, nullptr, 50, 2, 90, 11},
    {-1, UI_STATIC, "Data port", "数据端口", 4, 18, 40, 8},
    {IDC_FW_ETH_DATA_PORT, UI_EDIT, nullptr, nullptr, 50, 16, 40, 11},
    {-1, UI_STATIC, "Cmd port", "命令端口", 100, 18, 40, 8},
    {IDC_FW_ETH_CMD_PORT, UI_EDIT, nullptr, nullptr, 146, 16, 40, 11},
};
const tagUI_DLG_ITEM kTtyItems[] = {
    {-1, UI_STATIC, "Com Port", "串口号", 4, 4, 40, 8},
    {IDC_FW_TTY_PORT, UI_EDIT, nullptr, nullptr, 50, 2, 40, 11},
    {-1, UI_STATIC, "Baud Rate", "波特率", 100, 4, 40, 8},
    {IDC_FW_TTY_BAUD, UI_EDIT, nullptr, nullptr, 146, 2, 50, 11},
};
// The VID and PID edits hold text such as 0x04b4, so they are plain edits and not numeric ones.
const tagUI_DLG_ITEM kUsbItems[] = {
    {-1, UI_STATIC, "BUS", "BUS", 4, 4, 40, 8},
    {IDC_FW_USB_BUS, UI_EDIT, nullptr, nullptr, 50, 2, 40, 11},
    {-1, UI_STATIC, "Port", "Port", 100, 4, 40, 8},
    {IDC_FW_USB_PORT, UI_EDIT, nullptr, nullptr, 146, 2, 40, 11},
    {-1, UI_STATIC, "VID", "VID", 4, 18, 40, 8},
    {IDC_FW_USB_VID, UI_EDIT, nullptr, nullptr, 50, 16, 40, 11},
    {-1, UI_STATIC, "PID", "PID", 100, 18, 40, 8},
    {IDC_FW_USB_PID, UI_EDIT, nullptr, nullptr, 146, 16, 40, 11},
};
// Each sub-pane is 232 by 46, the size of the frame in kItems, so a change of one needs the other.
// OnInitDialog stores one dialog per row in m_subPanes, which has three places: a fourth row needs
// a larger array.
const tagUI_DLG_TEMPLATE kSubTemplates[] = {
    {IDD_FW_ETH, nullptr, nullptr, 232, 46, "黑体", 9, 0, kEthItems, static_cast<int>(std::size(kEthItems))},
    {IDD_FW_TTY, nullptr, nullptr, 232, 46, "黑体", 9, 0, kTtyItems, static_cast<int>(std::size(kTtyItems))},
    {IDD_FW_USB, nullptr, nullptr, 232, 46, "黑体", 9, 0, kUsbItems, static_cast<int>(std::size(kUsbItems))},
};

// The plain edits: each text change goes to the record.
constexpr int kTextFields[] = {
    IDC_FW_CHIP0_ADDR, IDC_FW_CHIP0_ADDR + 1, IDC_FW_CHIP0_ADDR + 2, IDC_FW_CHIP0_ADDR + 3,
    IDC_FW_ETH_ADDR,   IDC_FW_ETH_DATA_PORT,  IDC_FW_ETH_CMD_PORT,   IDC_FW_TTY_PORT,
    IDC_FW_TTY_BAUD,   IDC_FW_USB_BUS,        IDC_FW_USB_PORT,       IDC_FW_USB_VID,
    IDC_FW_USB_PID,
};

}  // namespace

// The controller only gets its view here. Its Init has to wait for OnInitDialog, since the lists
// it fills do not exist yet.
CFirmwareConfigDlg::CFirmwareConfigDlg(int readOnly, tagRADARPARAMETER* record, QWidget* parent)
    : CRegPaneDlg(&kTemplate, parent), m_readOnly(readOnly), m_controller(readOnly, record) {
  m_controller.SetView(this);
}

// The sub-panes are members, so they are deleted before the QWidget base deletes the children it
// still has, and none is deleted twice.
CFirmwareConfigDlg::~CFirmwareConfigDlg() = default;

bool CFirmwareConfigDlg::OnInitDialog() {
  for (int id : {IDC_FW_START_DELAY, IDC_FW_SAMPLE_STEP}) Edit(id)->SetValueType(DIGITAL_EDIT_UINT32);
  Edit(IDC_FW_START_DELAY)->SetMustMinValue(0, ControlText(CONTROL_TEXT_MIN_VALUE));
  // A typed 6000 becomes 5000 in the edit, with a balloon, and the controller receives the
  // corrected value.
  Edit(IDC_FW_START_DELAY)
      ->SetMustMaxValue(static_cast<UINT64>(CFirmwareConfigController::kMaxStartDelayMs), ControlText(CONTROL_TEXT_MAX_VALUE));
  // Only a lower limit is set: a step of 0 is not a valid one, and the controller's store also
  // raises it to 1.
  Edit(IDC_FW_SAMPLE_STEP)->SetMustMinValue(1, ControlText(CONTROL_TEXT_MIN_VALUE));

  // All three are created up front, and a change of source merely shows another one. The serial
  // one starts visible, until the controller's refresh chooses by the source.
  for (size_t i = 0; i < std::size(kSubTemplates); ++i) {
    m_subPanes[i] = std::make_unique<CUiDialog>(&kSubTemplates[i]);
    UiCreatePaneOnFrame(m_subPanes[i].get(), this, IDC_FW_HW_FRAME);
    m_subPanes[i]->setVisible(kSubTemplates[i].id == IDD_FW_TTY);
  }

  OnUserEdit(IDC_FW_START_DELAY, [this](const QString& text) { m_controller.OnStartDelayCommitted(text); });
  OnUserEdit(IDC_FW_SAMPLE_STEP, [this](const QString& text) { m_controller.OnSampleStepCommitted(text); });
  // Comes after the sub-panes, because most of these ids are theirs. The text reaches only the
  // controller's fields; the record gets it at StoreControls. The id is captured by value, as the
  // loop variable is gone when the handler runs.
  for (int id : kTextFields) OnUserText(id, [this, id](const QString& text) { m_controller.OnTextChanged(id, text); });
  OnUserList(IDC_FW_INTERFACE, [this](int index, int data) { m_controller.OnInterfaceSelected(index, data); });
  OnUserList(IDC_FW_SOURCE, [this](int index, int data) { m_controller.OnSourceSelected(index, data); });
  m_controller.Init();
  // After Init, so that nothing it does to the controls can undo this. Later refreshes keep them
  // disabled, because the controller enables nothing when read-only.
  if (m_readOnly) DisableAllButLabels();
  return true;
}

// A box changed while the pane is updating is dropped here and does not reach the base class
// either. Otherwise the state is read after the click, so the controller gets the new one.
void CFirmwareConfigDlg::OnCommand(int id) {
  if (id == IDC_FW_MCU_WRAPPER) {
    if (!Updating()) m_controller.OnMcuWrapperClicked(Checked(id));
  } else if (id == IDC_FW_ADC_RESET) {
    if (!Updating()) m_controller.OnAdcResetClicked(Checked(id));
  } else {
    CRegPaneDlg::OnCommand(id);
  }
}

// The arguments are ignored: the pane always shows the whole record's firmware settings, whatever
// chip or wave is selected.
void CFirmwareConfigDlg::RefreshPane(int, int, int) { m_controller.RefreshPane(); }

// Text in an edit that still has the focus is included, since each change has already reached the
// controller.
void CFirmwareConfigDlg::StoreControls() { m_controller.StoreControls(); }
