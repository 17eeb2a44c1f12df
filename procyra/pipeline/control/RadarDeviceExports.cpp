/*
 * Wraps the radar device classes in plain functions that take an IRadarDevice pointer as a handle.
 * The generic calls forward through the base interface, while the calls for one device kind first
 * recover the concrete class with a checked cast; both treat a null handle as a quiet failure.
 * Devices come either from gRadarControl, as shared defaults, or from the Create functions, whose
 * results the caller gives back to the matching Destroy. The detection functions at the end need
 * no handle: they read their settings from gRadarParameter, probe the configured kind of source
 * and record the serial port they found in gDetectedPort.
 */
#include "procyra/pipeline/control/RadarDeviceExports.h"

#include "commora/DbgOutput.h"
#include "commora/SerialUtil.h"
#include "procyra/pipeline/control/RadarControl.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <unistd.h>

namespace {

// Port number of the last serial detection, with 0 meaning none. The detection functions write it,
// and VRX_Interface_RadarDevice_DetectRadarDevice reads it back to fill its port argument. It is
// atomic, so a single load or store is never torn, but a whole detection run is not one atomic
// step.
std::atomic<int> gDetectedPort{0};

// Recovers the concrete device class from a handle. The dynamic_cast gives null when the handle is
// of another kind, so callers need one null test to cover both a missing and a mismatched handle.
template <class T>
T* As(IRadarDevice* dev) {
  return dev ? dynamic_cast<T*>(dev) : nullptr;
}

// Deletes the device only if it really is a T. On a null or mismatched handle the cast yields
// null, and deleting null does nothing. After a match the handle is dangling and must not be used
// again.
template <class T>
void DestroyAs(IRadarDevice* dev) {
  delete As<T>(dev);
}

// Closes the device without freeing it, so the handle stays valid and still has to be destroyed by
// its owner.
template <class T>
void CloseAs(IRadarDevice* dev) {
  if (T* d = As<T>(dev)) d->Close();
}

void CopyText(CBaseStringA* out, const char* text) {
  if (out) out->Set(text);
}

// Returns a reference to the global settings, not a copy, so each use sees the values current at
// that moment.
const tagRADARPARAMETER& Param() { return gRadarParameter; }

// Allows 500 ms per configured chip: 4 chips give 2000 ms. A zero or negative count is clamped to
// 0 before the multiplication, since a negative number turned into uint32_t would become a huge
// timeout.
uint32_t ProbeTimeoutMs() {
  int chips = Param().CHIPCONFIGINFO.ChipCount;
  return static_cast<uint32_t>(chips > 0 ? chips : 0) * 500u;
}

// Whether a probe found a board: it answered, and, when the version was
// asked for, it gave one.
bool ProbeFound(int answered, const CBaseStringA* version) {
  if (!answered) return false;
  // The text "Unknown" counts as no version, so a port that answered but could not name its
  // version is rejected. The test is skipped when version reading is switched off or the caller
  // passed no string, and then the answer alone is enough.
  return !(Param().PROTOCOL.ReadVersionInfo && version && version->Equal("Unknown", -1, 1));
}

// Probes one named port with the configured line settings. The fixed 0 is keepCmdMode and the
// fixed 150 is cleanMs; the rest comes from the parameters, including whether to read version and
// serial number.
int ProbeSerialName(const char* name, CBaseStringA* version, CBaseStringA* serial) {
  const tagRADARPARAMETER& r = Param();
  const tagRADAR_PERIPHERAL_DEVICE_INFO& d = r.PERIPHERALDEVICE;
  return VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(
      name, static_cast<uint32_t>(d.Baudrate), d.ByteSize, d.ParityMode, d.StopBits,
      static_cast<uint32_t>(r.PROTOCOL.SupportVersion), 0, r.PROTOCOL.ReadVersionInfo, r.PROTOCOL.ReadSNInfo,
      ProbeTimeoutMs(), 150, version, serial);
}

}  // namespace

// ------------------------------------------------------------------ generic

IRadarDevice* VRX_Interface_RadarDevice_GetDefault() { return gRadarControl.GetCurrentDevice(); }
int VRX_Interface_RadarDevice_IsConnected(IRadarDevice* dev) { return dev ? dev->IsConnected() : 0; }
int VRX_Interface_RadarDevice_ReConnect(IRadarDevice* dev) { return dev ? dev->ReConnect() : 0; }
void VRX_Interface_RadarDevice_Start(IRadarDevice* dev) {
  if (dev) dev->Start();
}
void VRX_Interface_RadarDevice_Stop(IRadarDevice* dev) {
  if (dev) dev->Stop();
}
int VRX_Interface_RadarDevice_StartCmdMode(IRadarDevice* dev, uint32_t protocolVersion, uint32_t timeoutMs,
                                           uint32_t cleanMs) {
  return dev ? dev->StartCmdMode(protocolVersion, timeoutMs, cleanMs) : 0;
}
// As with the other forwarding calls that return int, 0 stands both for a null handle and for a 0
// returned by the device, so a caller cannot tell the two apart from the result.
int VRX_Interface_RadarDevice_StopCmdMode(IRadarDevice* dev, uint32_t timeoutMs) {
  return dev ? dev->StopCmdMode(timeoutMs) : 0;
}
int VRX_Interface_RadarDevice_IsInCmdMode(IRadarDevice* dev) { return dev ? dev->IsInCmdMode() : 0; }
int VRX_Interface_RadarDevice_FetchDataBuffer(IRadarDevice* dev, tagRADAR_DATA_BUFFER* block, uint32_t timeoutMs) {
  return dev ? dev->FetchDataBuffer(block, timeoutMs) : 0;
}
void VRX_Interface_RadarDevice_CommitDataBuffer(IRadarDevice* dev, tagRADAR_DATA_BUFFER* block) {
  if (dev) dev->CommitDataBuffer(block);
}
void VRX_Interface_RadarDevice_CancelRead(IRadarDevice* dev) {
  if (dev) dev->CancelRead();
}
// A null handle gives 1 here instead of 0, so a caller that splits a register list into batches of
// this size still gets a usable step. The write variant below does the same.
int VRX_Interface_RadarDevice_GetRegisterItemReadMaxCount(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                          int withChipAddr) {
  return dev ? dev->GetRegisterItemReadMaxCount(type, withChipAddr) : 1;
}
int VRX_Interface_RadarDevice_GetRegisterItemWriteMaxCount(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                           int withChipAddr) {
  return dev ? dev->GetRegisterItemWriteMaxCount(type, withChipAddr) : 1;
}
int VRX_Interface_RadarDevice_ReadRegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type, int withChipAddr,
                                                   unsigned char chipAddr, int count, tagRADAR_REGISTER_ITEM* items) {
  return dev ? dev->ReadRegisterItemList(type, withChipAddr, chipAddr, count, items) : 0;
}
int VRX_Interface_RadarDevice_ReadFPGARegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                       unsigned char chipAddr, int count,
                                                       tagRADAR_REGISTER_ITEM* items) {
  return dev ? dev->ReadFPGARegisterItemList(type, chipAddr, count, items) : 0;
}
// Needs both the handle and the string. If either is null nothing is called and the string keeps
// its earlier content, so callers should not take old text for a fresh answer.
void VRX_Interface_RadarDevice_GetVersion(IRadarDevice* dev, CBaseStringA* out) {
  if (dev && out) dev->GetVersion(out);
}
int VRX_Interface_RadarDevice_SetSerialNumber(IRadarDevice* dev, const unsigned char* serial, int length) {
  return dev ? dev->SetSerialNumber(serial, length) : 0;
}
void VRX_Interface_RadarDevice_GetSerialNumber(IRadarDevice* dev, CBaseStringA* out) {
  if (dev && out) dev->GetSerialNumber(out);
}
int VRX_Interface_RadarDevice_ReadCmdData(IRadarDevice* dev, unsigned char* buffer, int length, uint32_t timeoutMs,
                                          int readAll) {
  return dev ? dev->ReadCmdData(buffer, length, timeoutMs, readAll) : 0;
}
int VRX_Interface_RadarDevice_WriteCmdData(IRadarDevice* dev, const unsigned char* buffer, int length,
                                           uint32_t timeoutMs) {
  return dev ? dev->WriteCmdData(buffer, length, timeoutMs) : 0;
}
void VRX_Interface_RadarDevice_CleanCmdBuffer(IRadarDevice* dev, uint32_t ms) {
  if (dev) dev->CleanCmdBuffer(ms);
}

// ------------------------------------------------------------------ file

IRadarDevice* VRX_Interface_RadarDevice_File_GetDefault() { return gRadarControl.GetFileDevice(); }
void VRX_Interface_RadarDevice_File_SetFileRadarDataSource(IFileRadarDataSource* callbacks, uint64_t context) {
  gRadarControl.GetFileDevice()->SetFileRadarDataSource(callbacks, context);
}
void VRX_Interface_RadarDevice_File_SetLoopReadFile(int loop) { gRadarControl.GetFileDevice()->SetLoopReadFile(loop); }
// Acts on two objects in a fixed order: the file device is told to switch first, and only then is
// the data source of gRadarControl reset. Reversing them would let the reset happen while the old
// file is still the current one.
void VRX_Interface_RadarDevice_File_ForceSwitchFile() {
  gRadarControl.GetFileDevice()->ForceSwitchFile();
  gRadarControl.GetSource()->ResetData();
}
void VRX_Interface_RadarDevice_File_SeekToPercent(int percent) { gRadarControl.GetFileDevice()->SeekToPercent(percent); }
void VRX_Interface_RadarDevice_File_SeekToPos(double mb) { gRadarControl.GetFileDevice()->SeekToPos(mb); }

// ------------------------------------------------------------------ Talon2

IRadarDevice* VRX_Interface_RadarDevice_Talon2_GetDefault() { return gRadarControl.GetTalon2Device(); }
// The caller owns the new device and must pass it to the Destroy function of the same kind;
// another kind's Destroy would fail the cast and leave it allocated. The Create functions further
// down follow the same rule.
IRadarDevice* VRX_Interface_RadarDevice_Talon2_Create() { return new CRadarDevice_Talon2(); }
void VRX_Interface_RadarDevice_Talon2_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_Talon2>(dev); }
int VRX_Interface_RadarDevice_Talon2_Open(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType) {
  CRadarDevice_Talon2* d = As<CRadarDevice_Talon2>(dev);
  return d ? d->Open(chipType) : 0;
}
void VRX_Interface_RadarDevice_Talon2_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_Talon2>(dev); }
void VRX_Interface_RadarDevice_Talon2_SetDspOutputType(IRadarDevice* dev, int type) {
  if (CRadarDevice_Talon2* d = As<CRadarDevice_Talon2>(dev)) d->SetDspOutputType(type);
}
void VRX_Interface_RadarDevice_Talon2_SetRadarConfigInterface(IRadarDevice* dev, int configInterface) {
  if (CRadarDevice_Talon2* d = As<CRadarDevice_Talon2>(dev)) d->SetRadarConfigInterface(configInterface);
}
void VRX_Interface_RadarDevice_Talon2_SetCascadingMode(IRadarDevice* dev, int mode, int kind) {
  if (CRadarDevice_Talon2* d = As<CRadarDevice_Talon2>(dev)) d->SetCascadingMode(mode, kind);
}

// ------------------------------------------------------------------ USB adapter

IRadarDevice* VRX_Interface_RadarDevice_USBAdapter_GetDefault() { return gRadarControl.GetUSBAdapterDevice(); }
IRadarDevice* VRX_Interface_RadarDevice_USBAdapter_Create() { return new CRadarDevice_USBAdapter(); }
void VRX_Interface_RadarDevice_USBAdapter_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_USBAdapter>(dev); }
// The second parameter is unnamed and ignored; it only holds a place in the signature.
// Configuration interface, output type and baud rate are what reach the device.
int VRX_Interface_RadarDevice_USBAdapter_Open(IRadarDevice* dev, int, int configInterface, int dspOutputType,
                                              int uartBaudrate) {
  CRadarDevice_USBAdapter* d = As<CRadarDevice_USBAdapter>(dev);
  return d ? d->Open(configInterface, dspOutputType, static_cast<uint32_t>(uartBaudrate)) : 0;
}
void VRX_Interface_RadarDevice_USBAdapter_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_USBAdapter>(dev); }

// ------------------------------------------------------------------ libusb

IRadarDevice* VRX_Interface_RadarDevice_LibUSB_GetDefault() { return gRadarControl.GetLibUSBDevice(); }
IRadarDevice* VRX_Interface_RadarDevice_LibUSB_Create() { return new CRadarDevice_LibUSB(); }
void VRX_Interface_RadarDevice_LibUSB_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_LibUSB>(dev); }
void VRX_Interface_RadarDevice_LibUSB_GetDeviceCount(IRadarDevice* dev, int vid, int pid, CPtrCtrl* out) {
  if (!out) return;
  // The list is emptied before the handle is checked, so a null or mismatched handle leaves an
  // empty list and not the result of an earlier call.
  out->DeleteAll();
  if (CRadarDevice_LibUSB* d = As<CRadarDevice_LibUSB>(dev)) d->GetDeviceCount(vid, pid, out);
}
int VRX_Interface_RadarDevice_LibUSB_Open(IRadarDevice* dev, int bus, int port, int vid, int pid,
                                          uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                          uint32_t timeoutMs, uint32_t cleanMs) {
  CRadarDevice_LibUSB* d = As<CRadarDevice_LibUSB>(dev);
  return d ? d->Open(bus, port, vid, pid, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs)
           : 0;
}
void VRX_Interface_RadarDevice_LibUSB_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_LibUSB>(dev); }

// ------------------------------------------------------------------ serial

IRadarDevice* VRX_Interface_RadarDevice_Serial_GetDefault() { return gRadarControl.GetSerialDevice(); }
IRadarDevice* VRX_Interface_RadarDevice_Serial_Create() { return new CRadarDevice_Serial(); }
void VRX_Interface_RadarDevice_Serial_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_Serial>(dev); }
void VRX_Interface_RadarDevice_Serial_AddRadarDeviceListener(IRadarDevice* dev, IRadarDeviceListener* listener,
                                                             uint64_t context) {
  if (CRadarDevice_Serial* d = As<CRadarDevice_Serial>(dev)) d->AddRadarDeviceListener(listener, context);
}
void VRX_Interface_RadarDevice_Serial_DelRadarDeviceListener(IRadarDevice* dev, IRadarDeviceListener* listener) {
  if (CRadarDevice_Serial* d = As<CRadarDevice_Serial>(dev)) d->DelRadarDeviceListener(listener);
}
void VRX_Interface_RadarDevice_Serial_DelAllRadarDeviceListener(IRadarDevice* dev) {
  if (CRadarDevice_Serial* d = As<CRadarDevice_Serial>(dev)) d->DelAllRadarDeviceListener();
}

namespace {

// Shared second half of both serial open functions. The port must already be open, because
// SetupOpenedPort works on it; if opening failed this returns 0 without touching d. Otherwise the
// result of the setup is the result of the whole open.
int OpenSerialThen(CRadarDevice_Serial* d, bool opened, uint32_t protocolVersion, int keepCmdMode, int readVersion,
                   int readSerial, uint32_t timeoutMs, uint32_t cleanMs) {
  if (!opened) return 0;
  return d->SetupOpenedPort(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

}  // namespace

int VRX_Interface_RadarDevice_Serial_OpenByPortNum(IRadarDevice* dev, int port, uint32_t baud, int byteSize,
                                                   int parity, int stopBits, uint32_t protocolVersion,
                                                   int keepCmdMode, int readVersion, int readSerial,
                                                   uint32_t timeoutMs, uint32_t cleanMs) {
  CRadarDevice_Serial* d = As<CRadarDevice_Serial>(dev);
  if (!d) return 0;
  // Any earlier connection is closed before the port is opened again, so reopening with new
  // settings starts from a closed device. It also means a failed open leaves the device closed
  // instead of on its old port.
  d->Close();
  // The line settings are narrowed to the types OpenSerial takes: byte size, parity and stop bits
  // must fit in 8 bits, or the upper bits are lost.
  bool opened = d->GetSerialPort()->OpenSerial(port, static_cast<int>(baud), static_cast<uint8_t>(byteSize),
                                               static_cast<uint8_t>(parity), static_cast<uint8_t>(stopBits)) != 0;
  return OpenSerialThen(d, opened, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

int VRX_Interface_RadarDevice_Serial_OpenByPortName(IRadarDevice* dev, const char* portName, uint32_t baud,
                                                    int byteSize, int parity, int stopBits, uint32_t protocolVersion,
                                                    int keepCmdMode, int readVersion, int readSerial,
                                                    uint32_t timeoutMs, uint32_t cleanMs) {
  CRadarDevice_Serial* d = As<CRadarDevice_Serial>(dev);
  // A missing name is refused before Close runs, so this kind of bad call leaves an existing
  // connection as it was.
  if (!d || !portName) return 0;
  d->Close();
  bool opened = d->GetSerialPort()->OpenSerial(portName, static_cast<int>(baud), static_cast<uint8_t>(byteSize),
                                               static_cast<uint8_t>(parity), static_cast<uint8_t>(stopBits)) != 0;
  return OpenSerialThen(d, opened, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

void VRX_Interface_RadarDevice_Serial_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_Serial>(dev); }

// Turns the number into a name and hands over to the name variant: port 3 becomes "COM3". Both
// ways of probing therefore share one path, and every other argument passes through unchanged.
int VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(int port, uint32_t baud, int byteSize, int parity,
                                                             int stopBits, uint32_t protocolVersion, int keepCmdMode,
                                                             int readVersion, int readSerial, uint32_t timeoutMs,
                                                             uint32_t cleanMs, CBaseStringA* version,
                                                             CBaseStringA* serial) {
  CBaseStringA name;
  name.Format("COM%d", port);
  return VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(name.GetString(), baud, byteSize, parity,
                                                                   stopBits, protocolVersion, keepCmdMode,
                                                                   readVersion, readSerial, timeoutMs, cleanMs,
                                                                   version, serial);
}

// Needs no device handle, since the probe is a static function of the serial class. A null name
// counts as no device found.
int VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(const char* portName, uint32_t baud, int byteSize,
                                                              int parity, int stopBits, uint32_t protocolVersion,
                                                              int keepCmdMode, int readVersion, int readSerial,
                                                              uint32_t timeoutMs, uint32_t cleanMs,
                                                              CBaseStringA* version, CBaseStringA* serial) {
  if (!portName) return 0;
  return CRadarDevice_Serial::IsRadarDevice(portName, static_cast<int>(baud), byteSize, parity, stopBits,
                                            protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs,
                                            version, serial);
}

// ------------------------------------------------------------------ Talon4

IRadarDevice* VRX_Interface_RadarDevice_Talon4_GetDefault() { return gRadarControl.GetTalon4Device(); }
IRadarDevice* VRX_Interface_RadarDevice_Talon4_Create() { return new CRadarDevice_Talon4(); }
void VRX_Interface_RadarDevice_Talon4_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_Talon4>(dev); }
int VRX_Interface_RadarDevice_Talon4_Open(IRadarDevice* dev, const char* ip, int dataPort, int cmdPort,
                                          void* connectArg, uint32_t protocolVersion, int keepCmdMode,
                                          int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs) {
  CRadarDevice_Talon4* d = As<CRadarDevice_Talon4>(dev);
  return d ? d->Open(ip, dataPort, cmdPort, connectArg, protocolVersion, keepCmdMode, readVersion, readSerial,
                     timeoutMs, cleanMs)
           : 0;
}
void VRX_Interface_RadarDevice_Talon4_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_Talon4>(dev); }
// Reads the version through the CRadarProtocolDevice base of the Talon4 class. The result is 0 for
// a null handle or a device of another kind.
uint32_t VRX_Interface_RadarDevice_Talon4_GetProtocolVersion(IRadarDevice* dev) {
  CRadarDevice_Talon4* d = As<CRadarDevice_Talon4>(dev);
  return d ? static_cast<uint32_t>(static_cast<CRadarProtocolDevice*>(d)->GetProtocolVersion()) : 0;
}
// Tests an address by really opening it with a temporary device, which the unique_ptr frees on
// every return path. If the open fails, version and serial are left untouched.
int VRX_Interface_RadarDevice_Talon4_IsRadarDevice(const char* ip, int dataPort, int cmdPort, void* connectArg,
                                                   uint32_t protocolVersion, int keepCmdMode, int readVersion,
                                                   int readSerial, uint32_t timeoutMs, uint32_t cleanMs,
                                                   CBaseStringA* version, CBaseStringA* serial) {
  auto d = std::make_unique<CRadarDevice_Talon4>();
  if (!d->Open(ip, dataPort, cmdPort, connectArg, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs,
               cleanMs))
    return 0;
  // Each string is filled only when the caller both asked for the read and supplied a place for
  // it. This happens before Close, while the connection is still up.
  if (readVersion && version) d->GetVersion(version);
  if (readSerial && serial) d->GetSerialNumber(serial);
  d->Close();
  return 1;
}

// ------------------------------------------------------------------ detection

int VRX_Interface_RadarDevice_DetectSerialRadarPort(CBaseStringA* version, CBaseStringA* serial) {
  const tagRADARPARAMETER& r = Param();
  const tagRADAR_PERIPHERAL_DEVICE_INFO& d = r.PERIPHERALDEVICE;
  int port = d.COMPort;
  // A configured port whose device path does not exist is dropped at once, which avoids spending
  // the probe timeout on it. Setting it to 0 makes the code go straight to the search.
  if (port != 0 && access(CSerialUtil::PortPathFromNumber(port).c_str(), F_OK) != 0) port = 0;
  if (port != 0) {
    int answered = VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(
        port, static_cast<uint32_t>(d.Baudrate), d.ByteSize, d.ParityMode, d.StopBits,
        static_cast<uint32_t>(r.PROTOCOL.SupportVersion), 0, r.PROTOCOL.ReadVersionInfo, r.PROTOCOL.ReadSNInfo,
        ProbeTimeoutMs(), 150, version, serial);
    if (ProbeFound(answered, version)) {
      gDetectedPort = port;
      return port;
    }
    port = 0;
  }
  // Clears the shared value before the search, so a port from an earlier run is not reported while
  // the probes below are still going on.
  gDetectedPort = 0;
  wchar_t** names = nullptr;
  EnumSerialPortNameW(&names);
  // The list ends with a null entry, and the extra test on names covers an enumeration that left
  // the pointer null.
  for (wchar_t** name = names; name && *name; ++name) {
    // The inner probe finishes, and so fills version, before ProbeFound looks at it. The temporary
    // UTF-8 string lives until the end of the full expression, so its c_str pointer stays valid
    // throughout the probe.
    if (ProbeFound(ProbeSerialName(WideToUtf8(*name).c_str(), version, serial), version)) {
      // Skips the three-character prefix and reads the rest as a decimal number: "COM12" gives 12.
      // The first port that passes ends the search, so the order of enumeration decides between
      // several boards.
      port = static_cast<int>(wcstol(*name + 3, nullptr, 10));
      break;
    }
  }
  FreeSerialPortNameA(names);
  gDetectedPort = port;
  return port;
}

// Checks only the source type set in the configuration, not every kind in turn. Returns that type
// when the device was reached and 0 otherwise. The hardware branches other than serial each use a
// temporary device, so the shared defaults in gRadarControl are not opened or closed here.
int VRX_Interface_RadarDevice_DetectRadarDevice(CBaseStringA* version, CBaseStringA* serial, int* port) {
  const tagRADARPARAMETER& r = Param();
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  const tagRADAR_PERIPHERAL_DEVICE_INFO& d = r.PERIPHERALDEVICE;
  DbgOutputA(2, "VRX_Interface_RadarDevice_DetectRadarDevice +++\r\n");
  int result = 0;
  switch (c.SourceType) {
    case RADAR_SOURCE_SERIAL: {
      // The serial helper updates gDetectedPort itself, so this branch only has to translate a
      // nonzero port into the source type.
      int found = VRX_Interface_RadarDevice_DetectSerialRadarPort(version, serial);
      DbgOutputA(2, "Detect TTY Device: Detected SerialPort=%d.\r\n", found);
      if (found) result = RADAR_SOURCE_SERIAL;
      break;
    }
    case RADAR_SOURCE_LIBUSB: {
      auto dev = std::make_unique<CRadarDevice_LibUSB>();
      int opened = dev->Open(d.USBBus, d.USBPort, d.USBVID, d.USBPID, static_cast<uint32_t>(p.SupportVersion), 0,
                             p.ReadVersionInfo, p.ReadSNInfo, ProbeTimeoutMs(), 150);
      // The strings are fetched whether or not the open succeeded, so the return value, and not
      // the text, tells whether a device is there.
      if (version) dev->GetVersion(version);
      if (serial) dev->GetSerialNumber(serial);
      dev->Close();
      if (opened) {
        // A device reached without a serial port reports port 0, which also wipes the number left
        // by an earlier serial detection. The Talon2, Talon4 and USB adapter branches do the same
        // on success.
        gDetectedPort = 0;
        result = RADAR_SOURCE_LIBUSB;
      }
      DbgOutputA(2, "Detect LibUSB Device: %d.\r\n", opened);
      break;
    }
    case RADAR_SOURCE_TALON2: {
      auto dev = std::make_unique<CRadarDevice_Talon2>();
      int opened = dev->Open(static_cast<eRADAR_CHIP_TYPE>(c.ChipType));
      // Reading the strings and closing are done only if Open left a transport behind. Without
      // one, version and serial keep what the caller had in them.
      if (dev->GetTransport()) {
        if (version) dev->GetVersion(version);
        if (serial) dev->GetSerialNumber(serial);
        dev->Close();
      }
      if (opened) {
        gDetectedPort = 0;
        result = RADAR_SOURCE_TALON2;
      }
      DbgOutputA(2, "Detect Talon2 Device: %d.\r\n", opened);
      break;
    }
    case RADAR_SOURCE_TALON4: {
      auto dev = std::make_unique<CRadarDevice_Talon4>();
      // Only the configured command port is passed on; the argument before it is -1. The probe
      // goes through ConnectServer directly instead of Open, so the steps that follow are spelled
      // out here.
      dev->SetServer(r.NETDATA.ServerAddr, -1, r.NETDATA.CmdPort);
      int connected = dev->ConnectServer(nullptr);
      if (connected) {
        // Command mode is entered only when there is something to read; with both reads switched
        // off, a successful connection is all that is tested.
        if (p.ReadVersionInfo || p.ReadSNInfo) {
          if (dev->StartCmdMode(static_cast<uint32_t>(p.SupportVersion), ProbeTimeoutMs(), 150)) {
            IRadarProtocol* protocol = static_cast<CRadarProtocolDevice*>(dev.get());
            if (p.ReadVersionInfo) protocol->ReadVersion();
            if (p.ReadSNInfo) protocol->ReadSerialNumber();
          }
          // Runs even when StartCmdMode failed, so a device that got partway into command mode is
          // still told to leave it.
          dev->StopCmdMode(ProbeTimeoutMs());
        }
        // Comes after the version and serial reads and after command mode has ended, and only for
        // a connection that succeeded.
        dev->GetDeviceState()->NotifyConnect(dev.get());
      }
      if (version) dev->GetVersion(version);
      if (serial) dev->GetSerialNumber(serial);
      dev->Close();
      if (connected) {
        gDetectedPort = 0;
        result = RADAR_SOURCE_TALON4;
      }
      DbgOutputA(2, "Detect Talon4 Device: %d.\r\n", connected);
      break;
    }
    case RADAR_SOURCE_USB_ADAPTER: {
      auto dev = std::make_unique<CRadarDevice_USBAdapter>();
      // Only the first entry of the baud rate table is used for this probe.
      int opened = dev->Open(c.ConfigInterface, c.DspOutputType, static_cast<uint32_t>(c.UARTBaudrate[0]));
      // The version is a fixed text and is not read from the adapter. It is set even if the open
      // failed, so it proves nothing about a device being present.
      CopyText(version, "UA_1.0.0");
      CopyText(serial, "");
      dev->Close();
      if (opened) {
        gDetectedPort = 0;
        result = RADAR_SOURCE_USB_ADAPTER;
      }
      DbgOutputA(2, "Detect USBAdapter Device: %d.\r\n", opened);
      break;
    }
    // There is no hardware to probe, so this source counts as found every time; version and serial
    // are not written.
    case RADAR_SOURCE_SIMULATOR:
      DbgOutputA(2, "Detect Enumator Device.\r\n");
      result = RADAR_SOURCE_SIMULATOR;
      break;
    // An unknown source type is only logged; result keeps its initial 0, which callers read as
    // nothing detected.
    default: DbgOutputA(2, "Detect Device Type INVALID!\r\n"); break;
  }
  // The port pointer is optional. After a serial hit on port 5 it receives 5, and after a LibUSB
  // hit it receives 0, so the return value is needed to tell what was found.
  if (port) *port = gDetectedPort.load();
  DbgOutputA(2, "VRX_Interface_RadarDevice_DetectRadarDevice ---\r\n");
  return result;
}
