#include "dialvex/regconfig/RegEditDevices.h"

#include "commora/BaseString.h"
#include "commora/SerialUtil.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/control/RadarProtocolExports.h"

#include <cstdio>
#include <cwchar>
#include <memory>

namespace {

void SetUpProtocol(IRadarDevice* device, const tagRADAR_CHIP_CONFIG_INFO& chip) {
  VRX_Interface_RadarDevice_Protocol_SetInterfaceType(device, static_cast<eRADAR_CHIP_TYPE>(chip.ChipType),
                                                      chip.ConfigInterface, 0);
  VRX_Interface_RadarDevice_Protocol_SetRegisterBitType(device, static_cast<eREGISTER_BITTYPE>(chip.RegisterBitType));
}

void SetUpCascade(IRadarDevice* device, const tagRADAR_CHIP_CONFIG_INFO& chip) {
  int a = 1, b = 2;
  CRegEditDevices::CascadeArguments(chip.ChipType, &a, &b);
  VRX_Interface_RadarDevice_Protocol_SetCascadingMode(device, chip.ChipCount, a * chip.ChipCount, b * chip.ChipCount);
}

}  // namespace

CRegEditDevices::CRegEditDevices() {
  for (int i = 0; i < kDeviceCount; ++i) m_devices[i] = VRX_Interface_RadarDevice_Create(RADAR_SOURCE_SERIAL + i);
}

CRegEditDevices::~CRegEditDevices() {
  for (IRadarDevice* device : m_devices) {
    VRX_Interface_RadarDevice_Close(device);
    VRX_Interface_RadarDevice_Destroy(device);
  }
}

IRadarDevice* CRegEditDevices::DeviceOf(int sourceType) const {
  int i = sourceType - RADAR_SOURCE_SERIAL;
  return i >= 0 && i < kDeviceCount ? m_devices[i] : nullptr;
}

// The factors are the chip's transmit and receive channels.
void CRegEditDevices::CascadeArguments(int chipType, int* a, int* b) {
  const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(chipType);
  *a = t.txChannels;
  *b = t.rxChannels;
}

int CRegEditDevices::Open(const tagRADARPARAMETER& record, int baud, uint64_t item) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = record.CHIPCONFIGINFO;
  IRadarDevice* device = DeviceOf(chip.SourceType);
  int opened = 0;
  if (device) {
    // The kind opens as for a run, with the dialog's own settings over the
    // record's: the chosen list entry, 8N1, the board's USB ids, protocol
    // version 2 reading the version only, the Talon4 command port alone.
    // Talon2 opens on interface 0 with the data type its device starts
    // with; the USB adapter without a DSP output type.
    auto r = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Copy(r.get(), &record);
    tagRADAR_PERIPHERAL_DEVICE_INFO& p = r->PERIPHERALDEVICE;
    p.COMPort = static_cast<int>(item);
    p.ByteSize = 8;
    p.ParityMode = 0;
    p.StopBits = 0;
    p.USBBus = static_cast<int>(item & 0xFFFFFFFFu);
    p.USBPort = static_cast<int>(item >> 32);
    p.USBVID = kUsbVid;
    p.USBPID = kUsbPid;
    r->PROTOCOL.SupportVersion = 2;
    r->PROTOCOL.ReadVersionInfo = 1;
    r->PROTOCOL.ReadSNInfo = 0;
    r->NETDATA.DataPort = -1;
    r->NETDATA.CmdPort = 9;
    r->CHIPCONFIGINFO.DspOutputType = 0;
    if (chip.SourceType == RADAR_SOURCE_TALON2) {
      r->CHIPCONFIGINFO.ConfigInterface = RADAR_CONFIG_IIC;
      r->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
    }
    const int keepCmdMode = chip.SourceType == RADAR_SOURCE_SERIAL || chip.SourceType == RADAR_SOURCE_LIBUSB;
    opened = VRX_Interface_RadarDevice_OpenByKind(device, r.get(), baud, keepCmdMode);
  }
  if (opened) {
    switch (chip.SourceType) {
      case RADAR_SOURCE_SERIAL:
      case RADAR_SOURCE_LIBUSB:
        SetUpProtocol(device, chip);
        SetUpCascade(device, chip);
        break;
      case RADAR_SOURCE_TALON2:
        SetUpCascade(device, chip);
        VRX_Interface_RadarDevice_Talon2_SetRadarConfigInterface(device, 0);
        break;
      case RADAR_SOURCE_TALON4:
        SetUpProtocol(device, chip);
        VRX_Interface_RadarDevice_Protocol_SetUartBaudrate(device, baud);
        SetUpCascade(device, chip);
        break;
      default:
        break;
    }
  }
  m_open = opened ? 1 : 0;
  return m_open;
}

void CRegEditDevices::Close(int sourceType) {
  IRadarDevice* device = DeviceOf(sourceType);
  if (m_open && VRX_Interface_RadarDevice_IsConnected(device)) {
    // The boards this dialog opened keeping command mode leave it first.
    if (sourceType == RADAR_SOURCE_SERIAL || sourceType == RADAR_SOURCE_LIBUSB)
      VRX_Interface_RadarDevice_StopCmdMode(device, 500);
    VRX_Interface_RadarDevice_Close(device);
  }
  m_open = 0;
}

std::string CRegEditDevices::Version(int sourceType) const {
  CBaseStringA text;
  VRX_Interface_RadarDevice_GetVersion(DeviceOf(sourceType), &text);
  return text.GetString() ? text.GetString() : "";
}

std::vector<tagREGEDIT_DEVICE_ITEM> CRegEditDevices::DeviceItems(int sourceType) const {
  std::vector<tagREGEDIT_DEVICE_ITEM> items;
  if (sourceType == RADAR_SOURCE_SERIAL) {
    wchar_t** names = nullptr;
    EnumSerialPortNameW(&names);
    for (wchar_t** name = names; name && *name; ++name)
      items.push_back({WideToUtf8(*name), static_cast<uint64_t>(wcstol(*name + 3, nullptr, 10))});
    FreeSerialPortNameA(names);
  } else if (sourceType == RADAR_SOURCE_LIBUSB) {
    CPtrListCtrl found;
    VRX_Interface_RadarDevice_LibUSB_GetDeviceCount(DeviceOf(RADAR_SOURCE_LIBUSB), kUsbVid, kUsbPid, &found);
    for (int i = 0; i < found.GetCount(); ++i) {
      uint64_t location = found.GetU64(i);
      char text[32];
      std::snprintf(text, sizeof text, "B%d_P%d", static_cast<int>(location & 0xFFFFFFFFu),
                    static_cast<int>(location >> 32));
      items.push_back({text, location});
    }
  }
  return items;
}
