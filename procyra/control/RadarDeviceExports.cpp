/*
 * Exposes radar devices to applications as plain functions on an IRadarDevice pointer. Generic
 * calls go through the base interface. Kind-specific ones first cast the pointer to the class they
 * need and do nothing, or return 0, when it does not match. Devices come either from gRadarControl
 * (the GetDefault functions) or from the table of device kinds (the Create functions), and the
 * latter have to be destroyed by the caller. The same table supplies the functions that open,
 * locate and probe each kind. Detection at the end works from the global record gRadarParameter
 * and remembers the last port between calls.
 */
#include "procyra/control/RadarDeviceExports.h"

#include "commora/DbgOutput.h"
#include "commora/SerialUtil.h"
#include "procyra/control/RadarControl.h"
#include "procyra/device/RadarDeviceKinds.h"

#include <atomic>
#include <memory>

namespace {

// Port from the latest detection, 0 before the first one. Both detection functions write it, and
// DetectRadarDevice also hands it to the probe as a starting value. Being atomic covers a single
// load or store, not a sequence of them.
std::atomic<int> gDetectedPort{0};

// Checked downcast behind all the kind-specific functions. Null comes back for a null device and
// for one of another class, so a single test in the caller covers both.
template <class T>
T* As(IRadarDevice* dev) {
  return dev ? dynamic_cast<T*>(dev) : nullptr;
}

// A device of another class casts to null, and deleting null has no effect: the device stays alive
// and the caller still owns it. VRX_Interface_RadarDevice_Destroy has no such filter.
template <class T>
void DestroyAs(IRadarDevice* dev) {
  delete As<T>(dev);
}

template <class T>
void CloseAs(IRadarDevice* dev) {
  if (T* d = As<T>(dev)) d->Close();
}

// The row is used without a test, so the kind must be present in the table. It is called here with
// the RADAR_SOURCE_ constants only; numbers from outside go through
// VRX_Interface_RadarDevice_Create, which handles an unknown kind.
IRadarDevice* MakeKind(int kind) { return RadarDeviceKind_Find(kind)->make(); }

}  // namespace

// ------------------------------------------------------------------ generic

IRadarDevice* VRX_Interface_RadarDevice_GetDefault() { return gRadarControl.GetCurrentDevice(); }
// A null device is accepted throughout this generic group: functions with a result return 0 (the
// two register count limits return 1) and the others do nothing. A 0 can therefore mean "no
// device" as well as the device's own answer.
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
int VRX_Interface_RadarDevice_GetRegisterItemReadMaxCount(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                          int withChipAddr) {
  // The fallback is 1 rather than 0, so a caller that splits a register list by this number gets a
  // usable batch size even without a device: 10 registers become 10 batches, not a division by
  // zero.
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
void VRX_Interface_RadarDevice_GetVersion(IRadarDevice* dev, CBaseStringA* out) {
  // When either pointer is null, *out keeps its former text; it is not cleared.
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

// ------------------------------------------------------------------ any kind

IRadarDevice* VRX_Interface_RadarDevice_Create(int sourceType) {
  // An unknown source type has no row and gives null. Otherwise the caller receives a new device
  // and has to release it with a Destroy function.
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(sourceType);
  return row ? row->make() : nullptr;
}
// Deletes a device of any kind, and null is harmless. Meant for devices from a Create function:
// those from GetDefault stay in use by gRadarControl and must not be passed here.
void VRX_Interface_RadarDevice_Destroy(IRadarDevice* dev) { delete dev; }
void VRX_Interface_RadarDevice_Close(IRadarDevice* dev) {
  if (dev) dev->Close();
}
// Opens dev with the settings of a record but with another baud rate. The open function is chosen
// by the record's SourceType, not by the class of dev, so the two have to match. The caller's
// record stays unchanged because the rate is replaced in a copy.
int VRX_Interface_RadarDevice_OpenByKind(IRadarDevice* dev, const tagRADARPARAMETER* record, int baudrate,
                                         int keepCmdMode) {
  if (!dev || !record) return 0;
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(record->CHIPCONFIGINFO.SourceType);
  // A kind may be listed without an open function; that counts as a failure just like an unknown
  // kind.
  if (!row || !row->open) return 0;
  // The record can be large; the copy lives on the heap.
  auto r = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Copy(r.get(), record);
  // The rate is stored in both places, so an open function sees the same value whichever it reads:
  // with 115200 passed in, both fields hold 115200. Only the first UARTBaudrate entry is replaced;
  // the others keep the record's values.
  r->PERIPHERALDEVICE.Baudrate = baudrate;
  r->CHIPCONFIGINFO.UARTBaudrate[0] = baudrate;
  return row->open(dev, *r, keepCmdMode, nullptr);
}

int VRX_Interface_RadarDevice_OpenForRegisters(IRadarDevice* dev, const tagRADARPARAMETER* record, int baudrate,
                                               CBaseStringA* error) {
  // A null record has to be caught here, since the call below takes it by reference. The error
  // text is optional, and the 0 is returned with or without it.
  if (!record) {
    if (error) error->Set("No Parameter");
    return 0;
  }
  return RadarDeviceKind_OpenForRegisters(dev, *record, baudrate, error);
}
void VRX_Interface_RadarDevice_CloseForRegisters(IRadarDevice* dev) { RadarDeviceKind_CloseForRegisters(dev); }
int VRX_Interface_RadarDevice_ListBoards(int sourceType, int vid, int pid, CPtrCtrl* out) {
  if (!out) return RADAR_BOARD_LOCATION_NONE;
  // Emptied before the lookup, so that an unknown kind, or one without a locate function, leaves
  // an empty list and not the boards of an earlier call.
  out->DeleteAll();
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(sourceType);
  return row && row->locate ? row->locate(vid, pid, out) : RADAR_BOARD_LOCATION_NONE;
}

// ------------------------------------------------------------------ file

IRadarDevice* VRX_Interface_RadarDevice_File_GetDefault() { return gRadarControl.GetFileDevice(); }
// The setters and seeks of this group take no device pointer: they act on the controller's own
// file device, so a file device made with VRX_Interface_RadarDevice_Create is not affected by
// them.
void VRX_Interface_RadarDevice_File_SetFileRadarDataSource(IFileRadarDataSource* callbacks, uint64_t context) {
  gRadarControl.GetFileDevice()->SetFileRadarDataSource(callbacks, context);
}
void VRX_Interface_RadarDevice_File_SetLoopReadFile(int loop) { gRadarControl.GetFileDevice()->SetLoopReadFile(loop); }
void VRX_Interface_RadarDevice_File_ForceSwitchFile() {
  // The switch comes first and the reset second. Resetting earlier would leave room for more data
  // of the old file to be queued before the switch, and it would then mix with the new file's
  // data.
  gRadarControl.GetFileDevice()->ForceSwitchFile();
  gRadarControl.GetSource()->ResetData();
}
void VRX_Interface_RadarDevice_File_SeekToPercent(int percent) { gRadarControl.GetFileDevice()->SeekToPercent(percent); }
void VRX_Interface_RadarDevice_File_SeekToPos(double mb) { gRadarControl.GetFileDevice()->SeekToPos(mb); }

// ------------------------------------------------------------------ Talon2

IRadarDevice* VRX_Interface_RadarDevice_Talon2_GetDefault() { return gRadarControl.GetTalon2Device(); }
// The new device is separate from the one GetDefault returns, and the caller releases it with the
// matching Destroy. The same holds for the Create functions of the other kinds below.
IRadarDevice* VRX_Interface_RadarDevice_Talon2_Create() { return MakeKind(RADAR_SOURCE_TALON2); }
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
IRadarDevice* VRX_Interface_RadarDevice_USBAdapter_Create() { return MakeKind(RADAR_SOURCE_USB_ADAPTER); }
void VRX_Interface_RadarDevice_USBAdapter_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_USBAdapter>(dev); }
// The second parameter is unnamed and ignored, so its value makes no difference. It still takes a
// place in the argument list, and callers have to pass something for it.
int VRX_Interface_RadarDevice_USBAdapter_Open(IRadarDevice* dev, int, int configInterface, int dspOutputType,
                                              int uartBaudrate) {
  CRadarDevice_USBAdapter* d = As<CRadarDevice_USBAdapter>(dev);
  return d ? d->Open(configInterface, dspOutputType, static_cast<uint32_t>(uartBaudrate)) : 0;
}
void VRX_Interface_RadarDevice_USBAdapter_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_USBAdapter>(dev); }

// ------------------------------------------------------------------ libusb

IRadarDevice* VRX_Interface_RadarDevice_LibUSB_GetDefault() { return gRadarControl.GetLibUSBDevice(); }
IRadarDevice* VRX_Interface_RadarDevice_LibUSB_Create() { return MakeKind(RADAR_SOURCE_LIBUSB); }
void VRX_Interface_RadarDevice_LibUSB_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_LibUSB>(dev); }
// Despite the name, no number is returned: the result is the content of *out. The list is emptied
// before the device is checked, so a null device or one of another kind leaves it empty.
void VRX_Interface_RadarDevice_LibUSB_GetDeviceCount(IRadarDevice* dev, int vid, int pid, CPtrCtrl* out) {
  if (!out) return;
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
IRadarDevice* VRX_Interface_RadarDevice_Serial_Create() { return MakeKind(RADAR_SOURCE_SERIAL); }
void VRX_Interface_RadarDevice_Serial_Destroy(IRadarDevice* dev) { DestroyAs<CRadarDevice_Serial>(dev); }
// Registers on this one device only, whereas VRX_Interface_RadarCtrl_AddRadarDeviceListener
// registers on each device of the controller. The matching Del functions below are just as narrow.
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

// Second half shared by the two serial open functions, which differ only in how they name the
// port. A port that did not open ends it with 0 before any setup is tried; otherwise the setup's
// result is the result of the whole open. The callers have already checked that d is not null.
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
  // The device keeps one serial port object and reuses it, so an earlier connection is closed
  // before the new one is opened. If the new open fails, the earlier connection is not restored.
  d->Close();
  // The three line settings are narrowed to one byte, so they must lie in 0 to 255: a byteSize of
  // 8 stays 8, but 256 would turn into 0.
  bool opened = d->GetSerialPort()->OpenSerial(port, static_cast<int>(baud), static_cast<uint8_t>(byteSize),
                                               static_cast<uint8_t>(parity), static_cast<uint8_t>(stopBits)) != 0;
  return OpenSerialThen(d, opened, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

int VRX_Interface_RadarDevice_Serial_OpenByPortName(IRadarDevice* dev, const char* portName, uint32_t baud,
                                                    int byteSize, int parity, int stopBits, uint32_t protocolVersion,
                                                    int keepCmdMode, int readVersion, int readSerial,
                                                    uint32_t timeoutMs, uint32_t cleanMs) {
  CRadarDevice_Serial* d = As<CRadarDevice_Serial>(dev);
  // Tested before Close, so a call with a null name returns 0 and leaves an existing connection as
  // it was.
  if (!d || !portName) return 0;
  d->Close();
  bool opened = d->GetSerialPort()->OpenSerial(portName, static_cast<int>(baud), static_cast<uint8_t>(byteSize),
                                               static_cast<uint8_t>(parity), static_cast<uint8_t>(stopBits)) != 0;
  return OpenSerialThen(d, opened, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

void VRX_Interface_RadarDevice_Serial_Close(IRadarDevice* dev) { CloseAs<CRadarDevice_Serial>(dev); }

int VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(int port, uint32_t baud, int byteSize, int parity,
                                                             int stopBits, uint32_t protocolVersion, int keepCmdMode,
                                                             int readVersion, int readSerial, uint32_t timeoutMs,
                                                             uint32_t cleanMs, CBaseStringA* version,
                                                             CBaseStringA* serial) {
  CBaseStringA name;
  // Port 3 becomes "COM3", and the check then runs by name. OpenByPortNum differs here: it passes
  // the number itself to the serial port object.
  name.Format("COM%d", port);
  return VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(name.GetString(), baud, byteSize, parity,
                                                                   stopBits, protocolVersion, keepCmdMode,
                                                                   readVersion, readSerial, timeoutMs, cleanMs,
                                                                   version, serial);
}

int VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(const char* portName, uint32_t baud, int byteSize,
                                                              int parity, int stopBits, uint32_t protocolVersion,
                                                              int keepCmdMode, int readVersion, int readSerial,
                                                              uint32_t timeoutMs, uint32_t cleanMs,
                                                              CBaseStringA* version, CBaseStringA* serial) {
  // No device pointer is involved. The static check receives the port name and line settings
  // directly, and its result and the two text outputs pass through unchanged.
  if (!portName) return 0;
  return CRadarDevice_Serial::IsRadarDevice(portName, static_cast<int>(baud), byteSize, parity, stopBits,
                                            protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs,
                                            version, serial);
}

// ------------------------------------------------------------------ Talon4

IRadarDevice* VRX_Interface_RadarDevice_Talon4_GetDefault() { return gRadarControl.GetTalon4Device(); }
IRadarDevice* VRX_Interface_RadarDevice_Talon4_Create() { return MakeKind(RADAR_SOURCE_TALON4); }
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
uint32_t VRX_Interface_RadarDevice_Talon4_GetProtocolVersion(IRadarDevice* dev) {
  CRadarDevice_Talon4* d = As<CRadarDevice_Talon4>(dev);
  // The cast to the base makes the name lookup start in CRadarProtocolDevice, whatever the Talon4
  // class itself may declare under that name. The 0 for a null or different device is the same
  // type as a real version, so callers should not read it as one.
  return d ? static_cast<uint32_t>(static_cast<CRadarProtocolDevice*>(d)->GetProtocolVersion()) : 0;
}
int VRX_Interface_RadarDevice_Talon4_IsRadarDevice(const char* ip, int dataPort, int cmdPort, void* connectArg,
                                                   uint32_t protocolVersion, int keepCmdMode, int readVersion,
                                                   int readSerial, uint32_t timeoutMs, uint32_t cleanMs,
                                                   CBaseStringA* version, CBaseStringA* serial) {
  // Uses a temporary device instead of the controller's. The unique_ptr destroys it on every way
  // out, including the early return after a failed open.
  auto d = std::make_unique<CRadarDevice_Talon4>();
  if (!d->Open(ip, dataPort, cmdPort, connectArg, protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs,
               cleanMs))
    return 0;
  // The two flags serve twice: Open receives them, and here they decide what is copied out. Each
  // text is written only if its flag is set and its pointer is not null, and neither is written
  // when the open failed. The copying is done before Close, while the device is still open.
  if (readVersion && version) d->GetVersion(version);
  if (readSerial && serial) d->GetSerialNumber(serial);
  d->Close();
  return 1;
}

// ------------------------------------------------------------------ detection

int VRX_Interface_RadarDevice_DetectSerialRadarPort(CBaseStringA* version, CBaseStringA* serial) {
  int port = RadarDeviceKind_DetectSerialPort(gRadarParameter, version, serial);
  // Stored whatever the outcome, so a search that finds nothing also replaces the port of an
  // earlier one.
  gDetectedPort = port;
  return port;
}

// Checks for the configured source kind only; it does not try the others in turn. Returns that
// kind's number when its probe succeeds and 0 when the probe fails or the kind has none.
int VRX_Interface_RadarDevice_DetectRadarDevice(CBaseStringA* version, CBaseStringA* serial, int* port) {
  const tagRADARPARAMETER& r = gRadarParameter;
  DbgOutputA(2, "VRX_Interface_RadarDevice_DetectRadarDevice +++\r\n");
  int result = 0;
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(r.CHIPCONFIGINFO.SourceType);
  if (row && row->probe) {
    // The probe takes a plain int pointer, so it works on a local copy of the atomic. It starts
    // from the last known port and may replace it.
    int detected = gDetectedPort.load();
    if (row->probe(r, version, serial, &detected)) result = row->kind;
    // Written back even if the probe failed. A probe that leaves the value alone thus keeps the
    // earlier port: 5 before the call is still 5 after it.
    gDetectedPort = detected;
  } else {
    DbgOutputA(2, "Detect Device Type INVALID!\r\n");
  }
  // Filled on every path, also for a kind without a probe. After an earlier search found port 5,
  // such a call returns 0 with *port at 5, so success has to be judged by the result and not by
  // the port.
  if (port) *port = gDetectedPort.load();
  DbgOutputA(2, "VRX_Interface_RadarDevice_DetectRadarDevice ---\r\n");
  return result;
}
