#include "procyra/device/RadarDeviceKinds.h"

#include "commora/DbgOutput.h"
#include "commora/SerialUtil.h"
#include "procyra/device/RadarDevice_LibUSB.h"
#include "procyra/device/RadarDevice_NetClient.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/RadarDevice_Simulator.h"
#include "procyra/device/RadarDevice_Talon2.h"
#include "procyra/device/RadarDevice_Talon4.h"
#include "procyra/device/RadarDevice_USBAdapter.h"

#include <cwchar>
#include <memory>
#include <unistd.h>

namespace {

constexpr uint32_t kCleanMs = 150;

// Every command exchange may take 500 ms per chip.
uint32_t CmdTimeoutMs(const tagRADARPARAMETER& r) {
  int chips = r.CHIPCONFIGINFO.ChipCount;
  return static_cast<uint32_t>(chips > 0 ? chips : 0) * 500u;
}

void SetError(CBaseStringA* error, const char* text) {
  if (error) error->Set(text);
}

template <class T>
IRadarDevice* Make() {
  return new T();
}

// ------------------------------------------------------------------ open

int OpenSerial(IRadarDevice* device, const tagRADARPARAMETER& r, int keepCmdMode, CBaseStringA* error) {
  auto* d = dynamic_cast<CRadarDevice_Serial*>(device);
  if (!d) return 0;
  const tagRADAR_PERIPHERAL_DEVICE_INFO& p = r.PERIPHERALDEVICE;
  d->Close();
  int ok = d->GetSerialPort()->OpenSerial(p.COMPort, p.Baudrate, p.ByteSize, p.ParityMode, p.StopBits);
  if (ok) {
    ok = d->SetupOpenedPort(static_cast<uint32_t>(r.PROTOCOL.SupportVersion), keepCmdMode, r.PROTOCOL.ReadVersionInfo,
                            r.PROTOCOL.ReadSNInfo, CmdTimeoutMs(r), kCleanMs);
  }
  if (!ok) {
    if (error) error->Format("COM(%d) Open Failed, Baudrate=%d", p.COMPort, p.Baudrate);
    return 0;
  }
  return 1;
}

int OpenLibUSB(IRadarDevice* device, const tagRADARPARAMETER& r, int keepCmdMode, CBaseStringA* error) {
  auto* d = dynamic_cast<CRadarDevice_LibUSB*>(device);
  if (!d) return 0;
  const tagRADAR_PERIPHERAL_DEVICE_INFO& p = r.PERIPHERALDEVICE;
  if (!d->Open(p.USBBus, p.USBPort, p.USBVID, p.USBPID, static_cast<uint32_t>(r.PROTOCOL.SupportVersion), keepCmdMode,
               r.PROTOCOL.ReadVersionInfo, r.PROTOCOL.ReadSNInfo, CmdTimeoutMs(r), kCleanMs)) {
    SetError(error, "LibUSB Open Failed");
    return 0;
  }
  return 1;
}

int OpenTalon2(IRadarDevice* device, const tagRADARPARAMETER& r, int, CBaseStringA* error) {
  auto* d = dynamic_cast<CRadarDevice_Talon2*>(device);
  if (!d) return 0;
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  d->SetRadarConfigInterface(c.ConfigInterface);
  d->SetDataType(static_cast<eRADAR_DATA_TYPE>(c.DataType));
  if (!d->Open(static_cast<eRADAR_CHIP_TYPE>(c.ChipType))) {
    SetError(error, "TALON2 Open Failed");
    return 0;
  }
  return 1;
}

// Connects to the board's server; reads version and serial when the record
// asks (in command mode, left again unless kept), then reports connect.
int OpenTalon4(IRadarDevice* device, const tagRADARPARAMETER& r, int keepCmdMode, CBaseStringA* error) {
  auto* d = dynamic_cast<CRadarDevice_Talon4*>(device);
  if (!d) return 0;
  const tagRADAR_NETDATA_INFO& n = r.NETDATA;
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  d->SetServer(n.ServerAddr, n.DataPort, n.CmdPort);
  if (!d->ConnectServer(nullptr)) {
    d->Close();
    if (error) error->Format("TALON4(ip=%s, dataport=%d, cmdport=%d) Open Failed", n.ServerAddr, n.DataPort, n.CmdPort);
    return 0;
  }
  if (keepCmdMode || p.ReadVersionInfo || p.ReadSNInfo) {
    IRadarProtocol* protocol = static_cast<CRadarProtocolDevice*>(d);
    if (d->StartCmdMode(static_cast<uint32_t>(p.SupportVersion), CmdTimeoutMs(r), kCleanMs)) {
      if (p.ReadVersionInfo) protocol->ReadVersion();
      if (p.ReadSNInfo) protocol->ReadSerialNumber();
    }
    if (!keepCmdMode) d->StopCmdMode(CmdTimeoutMs(r));
  }
  d->GetDeviceState()->NotifyConnect(d);
  return 1;
}

int OpenUSBAdapter(IRadarDevice* device, const tagRADARPARAMETER& r, int, CBaseStringA* error) {
  auto* d = dynamic_cast<CRadarDevice_USBAdapter*>(device);
  if (!d) return 0;
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  if (!d->Open(c.ConfigInterface, c.DspOutputType, static_cast<uint32_t>(c.UARTBaudrate[0]))) {
    SetError(error, "USB_Adapter Open Failed");
    return 0;
  }
  return 1;
}

// ------------------------------------------------------------------ probe

// A board was found when it answered and, if the version was asked for,
// gave one.
bool ProbeFound(const tagRADARPARAMETER& r, int answered, const CBaseStringA* version) {
  if (!answered) return false;
  return !(r.PROTOCOL.ReadVersionInfo && version && version->Equal("Unknown", -1, 1));
}

int ProbeSerialName(const tagRADARPARAMETER& r, const char* name, CBaseStringA* version, CBaseStringA* serial) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& d = r.PERIPHERALDEVICE;
  return CRadarDevice_Serial::IsRadarDevice(name, d.Baudrate, d.ByteSize, d.ParityMode, d.StopBits,
                                            static_cast<uint32_t>(r.PROTOCOL.SupportVersion), 0,
                                            r.PROTOCOL.ReadVersionInfo, r.PROTOCOL.ReadSNInfo, CmdTimeoutMs(r),
                                            kCleanMs, version, serial);
}

int ProbeSerial(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial, int* port) {
  int found = RadarDeviceKind_DetectSerialPort(r, version, serial);
  DbgOutputA(2, "Detect TTY Device: Detected SerialPort=%d.\r\n", found);
  *port = found;
  return found ? 1 : 0;
}

int ProbeLibUSB(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial, int* port) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& d = r.PERIPHERALDEVICE;
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  auto dev = std::make_unique<CRadarDevice_LibUSB>();
  int opened = dev->Open(d.USBBus, d.USBPort, d.USBVID, d.USBPID, static_cast<uint32_t>(p.SupportVersion), 0,
                         p.ReadVersionInfo, p.ReadSNInfo, CmdTimeoutMs(r), kCleanMs);
  if (version) dev->GetVersion(version);
  if (serial) dev->GetSerialNumber(serial);
  dev->Close();
  if (opened) *port = 0;
  DbgOutputA(2, "Detect LibUSB Device: %d.\r\n", opened);
  return opened ? 1 : 0;
}

int ProbeTalon2(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial, int* port) {
  auto dev = std::make_unique<CRadarDevice_Talon2>();
  int opened = dev->Open(static_cast<eRADAR_CHIP_TYPE>(r.CHIPCONFIGINFO.ChipType));
  if (dev->GetTransport()) {
    if (version) dev->GetVersion(version);
    if (serial) dev->GetSerialNumber(serial);
    dev->Close();
  }
  if (opened) *port = 0;
  DbgOutputA(2, "Detect Talon2 Device: %d.\r\n", opened);
  return opened ? 1 : 0;
}

// Only the command connection: the probe reads no data.
int ProbeTalon4(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial, int* port) {
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  auto dev = std::make_unique<CRadarDevice_Talon4>();
  dev->SetServer(r.NETDATA.ServerAddr, -1, r.NETDATA.CmdPort);
  int connected = dev->ConnectServer(nullptr);
  if (connected) {
    if (p.ReadVersionInfo || p.ReadSNInfo) {
      if (dev->StartCmdMode(static_cast<uint32_t>(p.SupportVersion), CmdTimeoutMs(r), kCleanMs)) {
        IRadarProtocol* protocol = static_cast<CRadarProtocolDevice*>(dev.get());
        if (p.ReadVersionInfo) protocol->ReadVersion();
        if (p.ReadSNInfo) protocol->ReadSerialNumber();
      }
      dev->StopCmdMode(CmdTimeoutMs(r));
    }
    dev->GetDeviceState()->NotifyConnect(dev.get());
  }
  if (version) dev->GetVersion(version);
  if (serial) dev->GetSerialNumber(serial);
  dev->Close();
  if (connected) *port = 0;
  DbgOutputA(2, "Detect Talon4 Device: %d.\r\n", connected);
  return connected ? 1 : 0;
}

int ProbeUSBAdapter(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial, int* port) {
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  auto dev = std::make_unique<CRadarDevice_USBAdapter>();
  int opened = dev->Open(c.ConfigInterface, c.DspOutputType, static_cast<uint32_t>(c.UARTBaudrate[0]));
  if (version) version->Set("UA_1.0.0");
  if (serial) serial->Set("");
  dev->Close();
  if (opened) *port = 0;
  DbgOutputA(2, "Detect USBAdapter Device: %d.\r\n", opened);
  return opened ? 1 : 0;
}

// The simulator is always there.
int ProbeSimulator(const tagRADARPARAMETER&, CBaseStringA*, CBaseStringA*, int*) {
  DbgOutputA(2, "Detect Enumator Device.\r\n");
  return 1;
}

const tagRADAR_DEVICE_KIND kKinds[] = {
    {RADAR_SOURCE_SERIAL, "radar_tty", &Make<CRadarDevice_Serial>, &OpenSerial, &ProbeSerial},
    {RADAR_SOURCE_LIBUSB, "radar_libusb", &Make<CRadarDevice_LibUSB>, &OpenLibUSB, &ProbeLibUSB},
    {RADAR_SOURCE_TALON2, "radar_talon2", &Make<CRadarDevice_Talon2>, &OpenTalon2, &ProbeTalon2},
    {RADAR_SOURCE_TALON4, "radar_talon4", &Make<CRadarDevice_Talon4>, &OpenTalon4, &ProbeTalon4},
    {RADAR_SOURCE_USB_ADAPTER, "radar_usb_adapter", &Make<CRadarDevice_USBAdapter>, &OpenUSBAdapter,
     &ProbeUSBAdapter},
    // Connects in its Start, to the server the controller sets then.
    {RADAR_SOURCE_NET_CLIENT, "radar_netclient", &Make<CRadarDevice_NetClient>, nullptr, nullptr},
    {RADAR_SOURCE_SIMULATOR, "radar_simulator", &Make<CRadarDevice_Simulator>, nullptr, &ProbeSimulator},
};
constexpr int kKindCount = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));

}  // namespace

const tagRADAR_DEVICE_KIND* RadarDeviceKind_Table(int* count) {
  if (count) *count = kKindCount;
  return kKinds;
}

const tagRADAR_DEVICE_KIND* RadarDeviceKind_Find(int kind) {
  for (const tagRADAR_DEVICE_KIND& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

int RadarDeviceKind_DetectSerialPort(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial) {
  int port = r.PERIPHERALDEVICE.COMPort;
  if (port != 0 && access(CSerialUtil::PortPathFromNumber(port).c_str(), F_OK) != 0) port = 0;
  if (port != 0) {
    CBaseStringA name;
    name.Format("COM%d", port);
    if (ProbeFound(r, ProbeSerialName(r, name.GetString(), version, serial), version)) return port;
    port = 0;
  }
  wchar_t** names = nullptr;
  EnumSerialPortNameW(&names);
  for (wchar_t** name = names; name && *name; ++name) {
    if (ProbeFound(r, ProbeSerialName(r, WideToUtf8(*name).c_str(), version, serial), version)) {
      port = static_cast<int>(wcstol(*name + 3, nullptr, 10));
      break;
    }
  }
  FreeSerialPortNameA(names);
  return port;
}
