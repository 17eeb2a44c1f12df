#include "dialvex/regconfig/RegEditDevices.h"

#include "commora/BaseString.h"
#include "commora/SerialUtil.h"
#include "procyra/pipeline/control/RadarDeviceExports.h"
#include "procyra/pipeline/control/RadarProtocolExports.h"

#include <cstdio>
#include <cwchar>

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

void CRegEditDevices::CascadeArguments(int chipType, int* a, int* b) {
  switch (chipType) {
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C: *a = 2, *b = 4; break;
    case RADAR_CHIP_QUARTZ_A: *a = 1, *b = 4; break;
    case RADAR_CHIP_ONYX_IV: *a = 1, *b = 3; break;
    case RADAR_CHIP_ONYX_V: *a = 3, *b = 2; break;
    default: *a = 1, *b = 2; break;
  }
}

int CRegEditDevices::Open(const tagRADARPARAMETER& record, int baud, uint64_t item) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = record.CHIPCONFIGINFO;
  const uint32_t timeoutMs = static_cast<uint32_t>(chip.ChipCount > 0 ? chip.ChipCount : 0) * 500u;
  IRadarDevice* device = DeviceOf(chip.SourceType);
  int opened = 0;
  switch (chip.SourceType) {
    case RADAR_SOURCE_SERIAL:
      opened = VRX_Interface_RadarDevice_Serial_OpenByPortNum(device, static_cast<int>(item), static_cast<uint32_t>(baud),
                                                              8, 0, 0, 2, 1, 1, 0, timeoutMs, 150);
      if (opened) {
        SetUpProtocol(device, chip);
        SetUpCascade(device, chip);
      }
      break;
    case RADAR_SOURCE_LIBUSB:
      opened = VRX_Interface_RadarDevice_LibUSB_Open(device, static_cast<int>(item & 0xFFFFFFFFu),
                                                     static_cast<int>(item >> 32), kUsbVid, kUsbPid, 2, 1, 1, 0,
                                                     timeoutMs, 150);
      if (opened) {
        SetUpProtocol(device, chip);
        SetUpCascade(device, chip);
      }
      break;
    case RADAR_SOURCE_TALON2:
      opened = VRX_Interface_RadarDevice_Talon2_Open(device, static_cast<eRADAR_CHIP_TYPE>(chip.ChipType));
      if (opened) {
        SetUpCascade(device, chip);
        VRX_Interface_RadarDevice_Talon2_SetRadarConfigInterface(device, 0);
      }
      break;
    case RADAR_SOURCE_TALON4:
      opened = VRX_Interface_RadarDevice_Talon4_Open(device, record.NETDATA.ServerAddr, -1, 9, nullptr, 2, 0, 1, 0,
                                                     timeoutMs, 150);
      if (opened) {
        SetUpProtocol(device, chip);
        VRX_Interface_RadarDevice_Protocol_SetUartBaudrate(device, baud);
        SetUpCascade(device, chip);
      }
      break;
    case RADAR_SOURCE_USB_ADAPTER:
      opened = VRX_Interface_RadarDevice_USBAdapter_Open(device, chip.ChipType, chip.ConfigInterface, 0, baud);
      break;
    default:
      break;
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
