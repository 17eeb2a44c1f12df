#include "dialvex/regconfig/RegEditDevices.h"

#include "commora/BaseString.h"
#include "dialvex/controls/BoardTexts.h"
#include "procyra/control/RadarDeviceExports.h"

#include <cstdio>
#include <memory>
#include <mutex>

CRegEditDevices::CRegEditDevices() = default;

CRegEditDevices::~CRegEditDevices() {
  for (auto& [kind, device] : m_devices) {
    VRX_Interface_RadarDevice_Close(device);
    VRX_Interface_RadarDevice_Destroy(device);
  }
}

IRadarDevice* CRegEditDevices::DeviceOf(int sourceType) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto found = m_devices.find(sourceType);
  return found != m_devices.end() ? found->second : nullptr;
}

IRadarDevice* CRegEditDevices::Made(int sourceType) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto found = m_devices.find(sourceType);
  if (found != m_devices.end()) return found->second;
  IRadarDevice* device = VRX_Interface_RadarDevice_Create(sourceType);
  if (device) m_devices[sourceType] = device;
  return device;
}

int CRegEditDevices::Open(const tagRADARPARAMETER& record, int baud, uint64_t item, QString* failure) {
  // The kind opens as for a run, with the dialog's own settings over the
  // record's: the chosen list entry, 8N1, the board's USB ids, protocol
  // version 2 reading the version only, the Talon4 command port alone, no
  // DSP output type. What a kind changes beyond that, keeps of command mode
  // and sets up after the open is its own (the device-kind table).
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
  IRadarDevice* device = Made(record.CHIPCONFIGINFO.SourceType);
  CBaseStringA reason;
  m_open = VRX_Interface_RadarDevice_OpenForRegisters(device, r.get(), baud, &reason) ? 1 : 0;
  if (!m_open && failure) {
    // The library's reason is English, under the user's language.
    *failure = UiLoadString(IDS_REGEDIT_OPEN_FAILED) + "\r\n" +
               UiLoadString(IDS_REGEDIT_OPEN_TRIED).arg(BoardTriedText(*r, BoardSerialPortText(p.COMPort))) + "\r\n" +
               UiLoadString(IDS_REGEDIT_OPEN_REASON).arg(QString::fromLocal8Bit(reason.GetString()));
  }
  return m_open;
}

void CRegEditDevices::Close(int sourceType) {
  if (m_open) VRX_Interface_RadarDevice_CloseForRegisters(DeviceOf(sourceType));
  m_open = 0;
}

std::string CRegEditDevices::Version(int sourceType) const {
  CBaseStringA text;
  VRX_Interface_RadarDevice_GetVersion(DeviceOf(sourceType), &text);
  return text.GetString() ? text.GetString() : "";
}

std::vector<tagREGEDIT_DEVICE_ITEM> CRegEditDevices::DeviceItems(int sourceType) const {
  std::vector<tagREGEDIT_DEVICE_ITEM> items;
  CPtrListCtrl found;
  const int naming = VRX_Interface_RadarDevice_ListBoards(sourceType, kUsbVid, kUsbPid, &found);
  for (int i = 0; i < found.GetCount(); ++i) {
    uint64_t location = found.GetU64(i);
    char text[32];
    if (naming == RADAR_BOARD_LOCATION_SERIAL_PORT)
      std::snprintf(text, sizeof text, "COM%d", static_cast<int>(location));
    else if (naming == RADAR_BOARD_LOCATION_USB)
      std::snprintf(text, sizeof text, "B%d_P%d", static_cast<int>(location & 0xFFFFFFFFu),
                    static_cast<int>(location >> 32));
    else
      continue;
    items.push_back({text, location});
  }
  return items;
}
