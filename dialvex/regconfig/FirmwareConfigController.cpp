/*
 * Connects the firmware pane's controls with the record. Init fills the two lists, RefreshPane
 * shows the record and caches the plain fields in m_fields, and StoreControls writes that cache
 * back. Edits take two routes: addresses, ports and the ADC reset wait in the cache, while the
 * wrapper flag, start delay, sample step, interface and source go into the record at once and
 * notify the window. Choosing a source also decides which sub-pane shows and which other settings
 * are forced.
 */
#include "dialvex/regconfig/FirmwareConfigController.h"

#include "dialvex/regconfig/RegFormModel.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "commora/NumberText.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"
#include "ui/UiStrings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The sources the list offers, with their names' string ids.
struct tagSOURCE_ITEM {
  int type;
  UINT text;
};
// The type travels as the item's data, so the order here is only the order on screen and can
// change without affecting stored values.
constexpr tagSOURCE_ITEM kSources[] = {
    {RADAR_SOURCE_SERIAL, IDS_FW_SOURCE_TTY},         {RADAR_SOURCE_LIBUSB, IDS_FW_SOURCE_TTY + 1},
    {RADAR_SOURCE_TALON2, IDS_FW_SOURCE_TTY + 2},     {RADAR_SOURCE_TALON4, IDS_FW_SOURCE_TTY + 3},
    {RADAR_SOURCE_USB_ADAPTER, IDS_FW_SOURCE_TTY + 4}, {RADAR_SOURCE_SIMULATOR, IDS_FW_SOURCE_SIMULATOR},
};

// The position becomes the item's data and from there ConfigInterface, so the order must follow
// the values of the RADAR_CONFIG constants.
const char* const kInterfaces[] = {"IIC", "SPI", "UART"};


// The wide string needs a name of its own because the parser gets a pointer into it.
uint32_t HexOf(const QString& text) {
  std::wstring wide = text.toStdWString();
  return HexStringToUint32W(wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace

// Limits the address to kMaxServerAddrBytes without splitting a UTF-8 character. Bytes of the form
// 10xxxxxx continue a character, so if the limit falls on the third byte of a three-byte
// character, cut moves back two places and the whole character is dropped. If the byte at the
// limit starts a character, cut stays.
std::string CFirmwareConfigController::ServerAddrBytes(const QString& text) {
  std::string bytes = text.toUtf8().toStdString();
  if (bytes.size() <= static_cast<size_t>(kMaxServerAddrBytes)) return bytes;
  size_t cut = kMaxServerAddrBytes;
  // Back to the first byte of the character that does not fit.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  return bytes.substr(0, cut);
}

// Has to run before RefreshPane, which looks items up by their data.
void CFirmwareConfigController::Init() {
  m_lists.Reset(IDC_FW_INTERFACE);
  for (int i = 0; i < 3; ++i) m_lists.Add(IDC_FW_INTERFACE, QString::fromLatin1(kInterfaces[i]), i);
  m_lists.Reset(IDC_FW_SOURCE);
  for (const tagSOURCE_ITEM& source : kSources) {
    QString text = UiLoadString(source.text);
    // A missing string falls back to the library's own name, so the item never depends on the
    // string table alone.
    if (text.isEmpty()) text = QString::fromLatin1(RadarParameter_GetSourceTypeName(source.type));
    m_lists.Add(IDC_FW_SOURCE, text, source.type);
  }
}

void CFirmwareConfigController::RefreshPane() {
  // Covers the whole refresh, so it must stand before the first control is written.
  const CRefreshing refreshing(&m_refreshing);
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  for (int i = 0; i < RADAR_MAX_CHIP_COUNT; ++i)
    m_view->SetText(IDC_FW_CHIP0_ADDR + i, QString::asprintf("%x", ci.ChipAddr[i]));
  m_view->SetCheck(IDC_FW_ADC_RESET, ci.EnableHWAdcReset ? 1 : 0);
  m_view->ShowControl(IDC_FW_ADC_RESET, RadarChip_IsGarnet(ci.ChipType));
  // This source takes no wrapped data, so even a refresh clears the flag in the record and locks
  // the check box. The other branch must unlock it again after a change of source.
  if (ci.SourceType == RADAR_SOURCE_TALON2) {
    ci.MCUDataWrapper = 0;
    m_view->SetCheck(IDC_FW_MCU_WRAPPER, 0);
    EnableControl(IDC_FW_MCU_WRAPPER, false);
  } else {
    EnableControl(IDC_FW_MCU_WRAPPER, true);
    m_view->SetCheck(IDC_FW_MCU_WRAPPER, ci.MCUDataWrapper ? 1 : 0);
  }
  m_view->SetText(IDC_FW_START_DELAY, QString::number(ci.StartDelayTimeMS));
  // For sources with a fixed step this text is replaced by "1" when OnSourceSelected runs below.
  m_view->SetText(IDC_FW_SAMPLE_STEP, QString::number(static_cast<uint32_t>(ci.MCUDSRate)));

  const tagRADAR_NETDATA_INFO& net = m_record->NETDATA;
  // The length is bounded by the array, so an address that fills it without a terminator is not
  // read past its end.
  const QString serverAddr =
      QString::fromUtf8(net.ServerAddr, static_cast<int>(strnlen(net.ServerAddr, sizeof net.ServerAddr)));
  m_view->SetText(IDC_FW_ETH_ADDR, serverAddr);
  m_view->SetText(IDC_FW_ETH_DATA_PORT, QString::number(net.DataPort));
  m_view->SetText(IDC_FW_ETH_CMD_PORT, QString::number(net.CmdPort));
  const tagRADAR_PERIPHERAL_DEVICE_INFO& dev = m_record->PERIPHERALDEVICE;
  m_view->SetText(IDC_FW_TTY_PORT, QString::number(dev.COMPort));
  m_view->SetText(IDC_FW_TTY_BAUD, QString::number(dev.Baudrate));
  m_view->SetText(IDC_FW_USB_BUS, QString::number(dev.USBBus));
  m_view->SetText(IDC_FW_USB_PORT, QString::number(dev.USBPort));
  m_view->SetText(IDC_FW_USB_VID, QString::asprintf("0x%04x", static_cast<unsigned>(dev.USBVID)));
  m_view->SetText(IDC_FW_USB_PID, QString::asprintf("0x%04x", static_cast<unsigned>(dev.USBPID)));
  // What the fields now show; the store writes it back unless the user
  // changes it.
  std::copy(std::begin(ci.ChipAddr), std::end(ci.ChipAddr), std::begin(m_fields.chipAddr));
  m_fields.adcReset = ci.EnableHWAdcReset ? 1 : 0;
  m_fields.serverAddr = ServerAddrBytes(serverAddr);
  m_fields.dataPort = net.DataPort;
  m_fields.cmdPort = net.CmdPort;
  m_fields.comPort = dev.COMPort;
  m_fields.baudrate = dev.Baudrate;
  m_fields.usbBus = dev.USBBus;
  m_fields.usbPort = dev.USBPort;
  m_fields.usbVid = dev.USBVID;
  m_fields.usbPid = dev.USBPID;

  // An interface without an item shows as the first one, IIC.
  const int interfaceItem = m_lists.ItemWithData(IDC_FW_INTERFACE, ci.ConfigInterface);
  m_lists.Select(IDC_FW_INTERFACE, interfaceItem < 0 ? 0 : interfaceItem);
  // A source the list does not offer stays as it is, with no item chosen.
  m_lists.Select(IDC_FW_SOURCE, m_lists.ItemWithData(IDC_FW_SOURCE, ci.SourceType));
  // Called directly so that the sub-pane, sample step and wrapper box follow the source just
  // shown.
  OnSourceSelected(m_lists.Selection(IDC_FW_SOURCE), m_lists.SelectedData(IDC_FW_SOURCE));

  // Only chips in use can be edited: with ChipCount 2, fields 0 and 1 are enabled and the rest are
  // not.
  for (int i = 0; i < RADAR_MAX_CHIP_COUNT; ++i) EnableControl(IDC_FW_CHIP0_ADDR + i, i < ci.ChipCount);
}

// Needs an earlier RefreshPane; otherwise the cache's initial values would overwrite the record.
void CFirmwareConfigController::StoreControls() {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  std::copy(std::begin(m_fields.chipAddr), std::end(m_fields.chipAddr), std::begin(ci.ChipAddr));
  ci.EnableHWAdcReset = m_fields.adcReset;
  // OnSampleStepCommitted stores what was typed, even 0 or a negative number; the lower limit is
  // applied here.
  if (ci.MCUDSRate < 1) ci.MCUDSRate = 1;

  tagRADAR_NETDATA_INFO& net = m_record->NETDATA;
  // Clearing first removes the tail of a longer old address. The copy has no length check of its
  // own: it relies on ServerAddrBytes, so kMaxServerAddrBytes must stay below the array size to
  // leave a terminator.
  std::memset(net.ServerAddr, 0, sizeof net.ServerAddr);
  std::memcpy(net.ServerAddr, m_fields.serverAddr.data(), m_fields.serverAddr.size());
  net.DataPort = m_fields.dataPort;
  net.CmdPort = m_fields.cmdPort;
  tagRADAR_PERIPHERAL_DEVICE_INFO& dev = m_record->PERIPHERALDEVICE;
  dev.COMPort = m_fields.comPort;
  dev.Baudrate = m_fields.baudrate;
  dev.USBBus = m_fields.usbBus;
  dev.USBPort = m_fields.usbPort;
  dev.USBVID = m_fields.usbVid;
  dev.USBPID = m_fields.usbPid;
}

void CFirmwareConfigController::OnTextChanged(int id, const QString& text) {
  const int number = RegParseInt(text.toStdString());
  if (id >= IDC_FW_CHIP0_ADDR && id < IDC_FW_CHIP0_ADDR + RADAR_MAX_CHIP_COUNT) {
    // Only the low byte is kept: a parsed 0x1A5 becomes 0xA5.
    m_fields.chipAddr[id - IDC_FW_CHIP0_ADDR] = static_cast<uint8_t>(HexOf(text) & 0xFF);
    return;
  }
  switch (id) {
    case IDC_FW_ETH_ADDR: m_fields.serverAddr = ServerAddrBytes(text); break;
    case IDC_FW_ETH_DATA_PORT: m_fields.dataPort = number; break;
    case IDC_FW_ETH_CMD_PORT: m_fields.cmdPort = number; break;
    case IDC_FW_TTY_PORT: m_fields.comPort = number; break;
    case IDC_FW_TTY_BAUD: m_fields.baudrate = number; break;
    case IDC_FW_USB_BUS: m_fields.usbBus = number; break;
    case IDC_FW_USB_PORT: m_fields.usbPort = number; break;
    case IDC_FW_USB_VID: m_fields.usbVid = static_cast<int32_t>(HexOf(text)); break;
    case IDC_FW_USB_PID: m_fields.usbPid = static_cast<int32_t>(HexOf(text)); break;
    default: break;
  }
}

void CFirmwareConfigController::OnAdcResetClicked(int checked) { m_fields.adcReset = checked ? 1 : 0; }

void CFirmwareConfigController::OnMcuWrapperClicked(int checked) {
  m_record->CHIPCONFIGINFO.MCUDataWrapper = checked ? 1 : 0;
  if (IsUser(IDC_FW_MCU_WRAPPER)) m_view->PostToWindow(RegSetNote::ParamChanged{false});
}

void CFirmwareConfigController::OnStartDelayCommitted(const QString& text) {
  const int delay = RegParseInt(text.toStdString());
  // An unchanged value returns early, so leaving the field without an edit sends no notice.
  if (delay == m_record->CHIPCONFIGINFO.StartDelayTimeMS) return;
  m_record->CHIPCONFIGINFO.StartDelayTimeMS = delay;
  m_view->PostToWindow(RegSetNote::ParamChanged{false});
}

void CFirmwareConfigController::OnSampleStepCommitted(const QString& text) {
  const int step = RegParseInt(text.toStdString());
  if (step == m_record->CHIPCONFIGINFO.MCUDSRate) return;
  m_record->CHIPCONFIGINFO.MCUDSRate = step;
  m_view->PostToWindow(RegSetNote::ParamChanged{false});
}

void CFirmwareConfigController::OnInterfaceSelected(int index, int data) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  m_lists.Shows(IDC_FW_INTERFACE, index);
  // Without a selected item data means nothing, so the interface falls back to IIC.
  ci.ConfigInterface = m_lists.Selection(IDC_FW_INTERFACE) < 0 ? RADAR_CONFIG_IIC : data;
  if (ci.ConfigInterface == RADAR_CONFIG_UART) ci.UARTBaudrate[0] = 115200;
  if (!IsUser(IDC_FW_INTERFACE)) return;
  m_view->SendToWindow(RegSetNote::InterfaceChanged{});
  m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

// An id that matches none of the three, such as 0, hides them all.
void CFirmwareConfigController::ShowSubPane(int templateId) {
  for (int pane : {IDD_FW_ETH, IDD_FW_TTY, IDD_FW_USB}) m_view->ShowControl(pane, pane == templateId);
}

// Record, text and enabled state change together, so the pane can't show a step the record doesn't
// have. In OnSourceSelected only the serial and LIBUSB branch enables the field again.
void CFirmwareConfigController::FixSampleStep() {
  m_record->CHIPCONFIGINFO.MCUDSRate = 1;
  m_view->SetText(IDC_FW_SAMPLE_STEP, QStringLiteral("1"));
  EnableControl(IDC_FW_SAMPLE_STEP, false);
}

void CFirmwareConfigController::OnSourceSelected(int index, int data) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  // Tells a user's choice from a refresh. Output type and interface are adjusted only for the
  // user, so a loaded record keeps its own.
  const bool user = IsUser(IDC_FW_SOURCE);
  m_lists.Shows(IDC_FW_SOURCE, index);
  // No item: a source the list does not offer, kept.
  if (m_lists.Selection(IDC_FW_SOURCE) >= 0) ci.SourceType = data;
  int& dsp = ci.DspOutputType;
  switch (ci.SourceType) {
    case RADAR_SOURCE_SERIAL:
    case RADAR_SOURCE_LIBUSB:
      // An output this source can use is kept, anything else becomes DSP_SPI: DSP_UART stays,
      // while ADC_LVDS left over from TALON4 is replaced.
      if (user && dsp != RADAR_DSP_OUTPUT_DSP_SPI && dsp != RADAR_DSP_OUTPUT_DSP_UART) dsp = RADAR_DSP_OUTPUT_DSP_SPI;
      ShowSubPane(ci.SourceType == RADAR_SOURCE_SERIAL ? IDD_FW_TTY : IDD_FW_USB);
      EnableControl(IDC_FW_SAMPLE_STEP, true);
      break;
    case RADAR_SOURCE_TALON2:
      if (user && dsp != RADAR_DSP_OUTPUT_ADC_IO && dsp != RADAR_DSP_OUTPUT_DSP_SPI) dsp = RADAR_DSP_OUTPUT_ADC_IO;
      ShowSubPane(0);
      FixSampleStep();
      ci.MCUDataWrapper = 0;
      break;
    case RADAR_SOURCE_TALON4:
      if (user && dsp != RADAR_DSP_OUTPUT_ADC_IO && dsp != RADAR_DSP_OUTPUT_DSP_SPI && dsp != RADAR_DSP_OUTPUT_ADC_LVDS)
        dsp = RADAR_DSP_OUTPUT_DSP_SPI;
      ShowSubPane(IDD_FW_ETH);
      FixSampleStep();
      break;
    case RADAR_SOURCE_USB_ADAPTER:
      if (user) {
        // This source leaves no choice: output and interface are both set, and the list is moved
        // along so that it matches the record.
        dsp = RADAR_DSP_OUTPUT_DSP_UART;
        ci.ConfigInterface = RADAR_CONFIG_IIC;
        m_lists.Select(IDC_FW_INTERFACE, m_lists.ItemWithData(IDC_FW_INTERFACE, RADAR_CONFIG_IIC));
      }
      ShowSubPane(0);
      FixSampleStep();
      ci.MCUDataWrapper = 0;
      break;
    case RADAR_SOURCE_SIMULATOR:
      // The simulator sends wrapped data; a loaded file keeps its own flag.
      ShowSubPane(0);
      FixSampleStep();
      if (user) ci.MCUDataWrapper = 1;
      break;
    default: ShowSubPane(IDD_FW_TTY); break;
  }
  // Comes after the switch because several branches change the flag.
  m_view->SetCheck(IDC_FW_MCU_WRAPPER, ci.MCUDataWrapper ? 1 : 0);
  if (!user) return;
  // Both notices follow the last change, so a receiver reads a record that already fits the new
  // source.
  m_view->SendToWindow(RegSetNote::SourceChanged{});
  m_view->PostToWindow(RegSetNote::ParamChanged{true});
}
