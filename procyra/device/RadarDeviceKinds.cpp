/*
 * Ties each radar source type to the steps that make, open, configure, locate and probe its
 * boards, held as rows of function pointers in kKinds. RadarDeviceKind_OpenAndConfigure finds the
 * row by the record's SourceType, works out whether command mode is needed, opens with that answer
 * and then configures. Register access takes another path: it opens with an adjusted copy of the
 * record and the row's fixed choice about command mode, and RadarDeviceKind_CloseForRegisters
 * undoes it. Steps written for a concrete class enter the table through As, which checks the
 * device's class at run time.
 */
#include "procyra/device/RadarDeviceKinds.h"

#include "commora/DbgOutput.h"
#include "commora/SerialUtil.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/device/RadarDevice_LibUSB.h"
#include "procyra/device/RadarDevice_NetClient.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/RadarDevice_Simulator.h"
#include "procyra/device/RadarDevice_Talon2.h"
#include "procyra/device/RadarDevice_Talon4.h"
#include "procyra/device/RadarDevice_USBAdapter.h"

#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>
#include <unistd.h>

namespace {

constexpr uint32_t kCleanMs = 150;

// Every command exchange may take 500 ms per chip.
uint32_t CmdTimeoutMs(const tagRADARPARAMETER& r) {
  // Three chips give 1500 ms. A count of zero or below gives 0, because a negative number cast to
  // unsigned would become a huge timeout.
  int chips = r.CHIPCONFIGINFO.ChipCount;
  return static_cast<uint32_t>(chips > 0 ? chips : 0) * 500u;
}

// Lets a step report its reason without caring whether the caller wants one: a null error is
// skipped.
void SetError(CBaseStringA* error, const char* text) {
  if (error) error->Set(text);
}

// After a failed step's text: the system's reason, or, without one, that
// the port or socket opened but the board never answered.
void AppendReason(CBaseStringA* error, int systemError) {
  // Adds to the text already in error and does not test the pointer, so callers check it and
  // format the first part before they come here.
  error->AppendFormat(": %s", systemError ? std::strerror(systemError) : "the board did not answer");
}

// Gives a row a plain function pointer that creates its class; the caller owns the new device.
template <class T>
IRadarDevice* Make() {
  return new T();
}

// The one checked cast of a row: its steps are written for their class,
// and As<&Step> is the step over any device, refusing (0, or nothing) a
// device of another kind.
template <class F>
struct tagTYPED_STEP;
// Takes a step's pointer type apart into its class T and the remaining arguments, so that Call
// gets the table's signature with IRadarDevice* in front. For OpenSerial, T is CRadarDevice_Serial
// and A holds the record, the command mode flag and the error pointer.
template <class T, class R, class... A>
struct tagTYPED_STEP<R (*)(T&, A...)> {
  template <R (*Step)(T&, A...)>
  static R Call(IRadarDevice* device, A... args) {
    // Gives null for a null device as well as for one of another class, so Step never receives a
    // reference to the wrong object.
    T* d = dynamic_cast<T*>(device);
    if constexpr (std::is_void_v<R>) {
      if (d) Step(*d, args...);
    } else {
      // R() is 0 for the int steps, which callers read as failure; the error text stays as it was
      // on this path.
      return d ? Step(*d, args...) : R();
    }
  }
};
// The class comes from the step's own first parameter, so a row cannot name a class that disagrees
// with its step.
template <auto Step>
constexpr auto As = &tagTYPED_STEP<decltype(Step)>::template Call<Step>;

// ------------------------------------------------------------------ command mode for the configuration

bool ConfigurationAsked(const tagRADARPARAMETER& r, int keepCmdMode) {
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  // keepCmdMode alone is enough: a caller who wants command mode afterwards gets a yes even when
  // the record configures nothing.
  return keepCmdMode || p.SetDriverType || p.WriteRegister || p.ConfigSysParam;
}

// The front ends' settings need command mode too.
int CmdModeForSettings(const tagRADARPARAMETER& r, int keepCmdMode) {
  return ConfigurationAsked(r, keepCmdMode) || r.TOURMALINE_CONFIG_INFO.UseTourmaline ? 1 : 0;
}

// Talon2 writes its FPGA registers in command mode.
int CmdModeForFPGA(const tagRADARPARAMETER& r, int keepCmdMode) {
  return ConfigurationAsked(r, keepCmdMode) || r.PROTOCOL.WriteFPGARegister ? 1 : 0;
}

// ------------------------------------------------------------------ open

int OpenSerial(CRadarDevice_Serial& d, const tagRADARPARAMETER& r, int keepCmdMode, CBaseStringA* error) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& p = r.PERIPHERALDEVICE;
  // Drops whatever port the device still held before the record's port is opened.
  d.Close();
  int ok = d.GetSerialPort()->OpenSerial(p.COMPort, p.Baudrate, p.ByteSize, p.ParityMode, p.StopBits);
  if (ok) {
    // The handshake runs only on an open port, and its answer replaces ok, so the failure text
    // below serves both a port that would not open and a board that stayed silent.
    ok = d.SetupOpenedPort(static_cast<uint32_t>(r.PROTOCOL.SupportVersion), keepCmdMode, r.PROTOCOL.ReadVersionInfo,
                           r.PROTOCOL.ReadSNInfo, CmdTimeoutMs(r), kCleanMs);
  }
  if (!ok) {
    if (error) {
      // Format has to come first because AppendReason extends the text. Port 3 at 115200 with no
      // system error reads "COM(3) Open Failed, Baudrate=115200: the board did not answer".
      error->Format("COM(%d) Open Failed, Baudrate=%d", p.COMPort, p.Baudrate);
      AppendReason(error, d.GetSerialPort()->GetLastError());
    }
    return 0;
  }
  return 1;
}

int OpenLibUSB(CRadarDevice_LibUSB& d, const tagRADARPARAMETER& r, int keepCmdMode, CBaseStringA* error) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& p = r.PERIPHERALDEVICE;
  if (!d.Open(p.USBBus, p.USBPort, p.USBVID, p.USBPID, static_cast<uint32_t>(r.PROTOCOL.SupportVersion), keepCmdMode,
              r.PROTOCOL.ReadVersionInfo, r.PROTOCOL.ReadSNInfo, CmdTimeoutMs(r), kCleanMs)) {
    SetError(error, "LibUSB Open Failed");
    return 0;
  }
  return 1;
}

// The command mode flag is unnamed because this open does not enter command mode; ConfigureTalon2
// does. Interface and data type are set first so that they are in place when Open runs.
int OpenTalon2(CRadarDevice_Talon2& d, const tagRADARPARAMETER& r, int, CBaseStringA* error) {
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  d.SetRadarConfigInterface(c.ConfigInterface);
  d.SetDataType(static_cast<eRADAR_DATA_TYPE>(c.DataType));
  if (!d.Open(static_cast<eRADAR_CHIP_TYPE>(c.ChipType))) {
    SetError(error, "TALON2 Open Failed");
    return 0;
  }
  return 1;
}

// The run's open and the probe alike: connect to the board's server, read
// version and serial when the record asks (in command mode, left again
// unless kept), report connect. A data port of -1 connects commands only.
int ConnectTalon4(CRadarDevice_Talon4& d, const tagRADARPARAMETER& r, int dataPort, int keepCmdMode) {
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  return d.Open(r.NETDATA.ServerAddr, dataPort, r.NETDATA.CmdPort, nullptr, static_cast<uint32_t>(p.SupportVersion),
                keepCmdMode, p.ReadVersionInfo, p.ReadSNInfo, CmdTimeoutMs(r), kCleanMs);
}

int OpenTalon4(CRadarDevice_Talon4& d, const tagRADARPARAMETER& r, int keepCmdMode, CBaseStringA* error) {
  const tagRADAR_NETDATA_INFO& n = r.NETDATA;
  if (!ConnectTalon4(d, r, n.DataPort, keepCmdMode)) {
    if (error) {
      error->Format("TALON4(ip=%s, dataport=%d, cmdport=%d) Open Failed", n.ServerAddr, n.DataPort, n.CmdPort);
      AppendReason(error, d.GetConnectError());
    }
    return 0;
  }
  return 1;
}

int OpenUSBAdapter(CRadarDevice_USBAdapter& d, const tagRADARPARAMETER& r, int, CBaseStringA* error) {
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  // Uses only the first UART rate. RadarDeviceKind_OpenForRegisters stores its baud in that same
  // element, which is how the rate reaches the adapter.
  if (!d.Open(c.ConfigInterface, c.DspOutputType, static_cast<uint32_t>(c.UARTBaudrate[0]))) {
    SetError(error, "USB_Adapter Open Failed");
    return 0;
  }
  return 1;
}

// ------------------------------------------------------------------ configure

// One configuration step through the owner: run when the record asks for
// it; its failure text follows the kind's prefix.
struct tagSTEP {
  int wanted;
  const char* failure;
  // Captures its surroundings by reference, so it must run while the function that built the list
  // is still active; RunSteps does so within the call.
  std::function<int()> run;
};

// Runs the wanted steps in list order and stops at the first that answers 0, so nothing later
// reaches a board whose earlier set-up failed. With prefix "COM", a failed register write reads
// "COM Write Register Failed". A list with nothing wanted succeeds.
int RunSteps(const std::vector<tagSTEP>& steps, const char* prefix, CBaseStringA* error) {
  for (const tagSTEP& s : steps) {
    if (!s.wanted) continue;
    if (!s.run()) {
      if (error) error->Format("%s %s", prefix, s.failure);
      return 0;
    }
  }
  return 1;
}

// The serial and libusb boards: driver, system settings, registers and the
// front ends' settings.
int ConfigureProtocolBoard(CRadarProtocolDevice& protocol, IRadarDevice& device, IRadarBoardSteps& steps,
                           const tagRADARPARAMETER& r, int keepCmdMode, const char* prefix, CBaseStringA* error) {
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  IRadarProtocol* board = &protocol;
  if (!RunSteps({{p.SetDriverType, "Set Driver Type Failed", [&] { return steps.SetDriverType(board); }},
                 {p.ConfigSysParam, "Set System Paramter Failed", [&] { return steps.ConfigSysParam(board, 0); }},
                 {p.WriteRegister, "Write Register Failed", [&] { return steps.WriteRadarRegister(); }},
                 {r.TOURMALINE_CONFIG_INFO.UseTourmaline, "Set Tourmaline Setting Failed",
                  [&] { return steps.WriteTourmalineSetting(board); }}},
                prefix, error))
    return 0;
  // Reached only when each wanted step has succeeded, and it must stay last because the steps
  // above need command mode.
  if (!keepCmdMode) {
    DbgOutputA(2, "StopCmdMode!\r\n");
    device.StopCmdMode(500);
  }
  return 1;
}

int ConfigureSerial(CRadarDevice_Serial& d, IRadarBoardSteps& steps, const tagRADARPARAMETER& r, int inCmdMode,
                    int keepCmdMode, CBaseStringA* error) {
  // d is passed twice: the steps talk to its protocol part, while leaving command mode goes
  // through its device part. Without command mode, CmdModeForSettings found none of the four steps
  // wanted, so there is nothing to do and that counts as success.
  return inCmdMode ? ConfigureProtocolBoard(d, d, steps, r, keepCmdMode, "COM", error) : 1;
}

int ConfigureLibUSB(CRadarDevice_LibUSB& d, IRadarBoardSteps& steps, const tagRADARPARAMETER& r, int inCmdMode,
                    int keepCmdMode, CBaseStringA* error) {
  return inCmdMode ? ConfigureProtocolBoard(d, d, steps, r, keepCmdMode, "LibUSB", error) : 1;
}

// Talon2 enters command mode here (its open does not); the data type and
// DSP output, the cascade and the FPGA registers are the board's own.
int ConfigureTalon2(CRadarDevice_Talon2& d, IRadarBoardSteps& steps, const tagRADARPARAMETER& r, int inCmdMode,
                    int keepCmdMode, CBaseStringA* error) {
  // 0 means that the caller does not keep command mode and the record asks for neither driver
  // type, system settings, chip registers nor FPGA registers, so the board stays as it was opened.
  if (!inCmdMode) return 1;
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  d.StartCmdMode(static_cast<uint32_t>(p.SupportVersion), CmdTimeoutMs(r), kCleanMs);
  if (p.SetDriverType) {
    d.SetDataType(static_cast<eRADAR_DATA_TYPE>(c.DataType));
    // The short circuit means that a system-on-chip part is never sent a DSP output type; for such
    // a chip the step sets the data type and succeeds.
    if (!RadarChipTraits(c.ChipType).systemOnChip && !d.SetDspOutputType(c.DspOutputType)) {
      SetError(error, "TALON2 Config Driver Type Failed");
      return 0;
    }
  }
  if (p.ConfigSysParam) {
    // Chips that stream one word per sample get no cascade set-up.
    const bool oneWordChip = RadarChip_SendsRawOneWord(c.ChipType);
    const tagTOURMALINE_CONFIG_INFO& t = r.TOURMALINE_CONFIG_INFO;
    // The second argument counts four per front end when these are in use, else one per chip. Two
    // chips with two front ends give (2, 8); two chips without front ends give (2, 2).
    if (!oneWordChip && !d.SetCascadingMode(c.ChipCount, t.UseTourmaline ? t.TourmalineCount * 4 : c.ChipCount)) {
      SetError(error, "TALON2 Set System Parameter Failed");
      return 0;
    }
  }
  if (!RunSteps({{p.WriteRegister, "Write Register Failed", [&] { return steps.WriteRadarRegister(); }},
                 {p.WriteFPGARegister, "Write FPGA Register Failed", [&] { return steps.WriteFPGARegister(); }}},
                "TALON2", error))
    return 0;
  // Leaving command mode is part of success here: if the board does not confirm it, the whole
  // configuration fails. The short circuit skips the call when the caller keeps command mode.
  if (!keepCmdMode && !d.StopCmdMode(500)) {
    SetError(error, "TALON2 Start Data Transfer Failed");
    return 0;
  }
  return 1;
}

// Talon4 takes the interface type with the system settings and its FPGA
// list as it is; it has no front ends.
int ConfigureTalon4(CRadarDevice_Talon4& d, IRadarBoardSteps& steps, const tagRADARPARAMETER& r, int inCmdMode,
                    int keepCmdMode, CBaseStringA* error) {
  if (!inCmdMode) return 1;
  const tagRADAR_PROTOCOL_INFO& p = r.PROTOCOL;
  // Goes to the CRadarProtocolDevice base first and lets that convert to IRadarProtocol, the same
  // route ConfigureProtocolBoard takes for the serial and libusb boards.
  IRadarProtocol* board = static_cast<CRadarProtocolDevice*>(&d);
  // The 1 given to ConfigSysParam asks for the interface type along with the system settings,
  // where the serial and libusb boards pass 0. The FPGA list goes last, after the chip registers.
  if (!RunSteps({{p.SetDriverType, "Set Driver Type Failed", [&] { return steps.SetDriverType(board); }},
                 {p.ConfigSysParam, "Set System Paramter Failed", [&] { return steps.ConfigSysParam(board, 1); }},
                 {p.WriteRegister, "Write Register Failed", [&] { return steps.WriteRadarRegister(); }},
                 {p.WriteFPGARegister, "Write FPGA Register Failed",
                  [&] { return steps.WriteFPGARegisterList(r.RegisterInfo.GetFPGAList()); }}},
                "TALON4", error))
    return 0;
  if (!keepCmdMode) d.StopCmdMode(500);
  return 1;
}

// The adapter writes the registers whether or not command mode was asked.
int ConfigureUSBAdapter(IRadarDevice*, IRadarBoardSteps& steps, const tagRADARPARAMETER& r, int, int,
                        CBaseStringA* error) {
  // Both command mode flags are unnamed because neither changes the result, and no StopCmdMode
  // follows. The function takes a plain IRadarDevice*, so its row needs no As.
  return RunSteps({{r.PROTOCOL.WriteRegister, "Write Register Failed", [&] { return steps.WriteRadarRegister(); }}},
                  "USB_Adapter", error);
}

// The simulator writes the chirp packets of the Garnet family and of
// Quartz B and C only.
int ConfigureSimulator(IRadarDevice*, IRadarBoardSteps& steps, const tagRADARPARAMETER& r, int, int,
                       CBaseStringA* error) {
  const int chip = r.CHIPCONFIGINFO.ChipType;
  // Becomes 1 or 0. For a chip outside these families the 0 tells CheckChainFed that no chip data
  // comes at all, so whether the configuration succeeds depends on the record's chain.
  const int chirps = RadarChip_IsGarnet(chip) || RadarChip_IsSecondGenerationQuartz(chip);
  return steps.CheckChainFed("Simulator", chirps, error);
}

// ------------------------------------------------------------------ run

// The network client connects in its Start, to the server the record
// names then.
void NetClientBeforeStart(CRadarDevice_NetClient& d, const tagRADARPARAMETER& r) {
  d.SetServer(r.NETDATA.ServerAddr, r.NETDATA.DataPort, r.NETDATA.CmdPort);
}

// ------------------------------------------------------------------ register access

// The interface type (no DSP output), the register bit type, then the
// cascade with the chip's transmit and receive channels per chip.
void SetUpProtocolAccess(IRadarProtocol& p, const tagRADARPARAMETER& r, bool withUart, int baud) {
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  p.SetInterfaceType(static_cast<eRADAR_CHIP_TYPE>(c.ChipType), c.ConfigInterface, 0);
  p.SetRegisterBitType(static_cast<eREGISTER_BITTYPE>(c.RegisterBitType));
  if (withUart) p.SetUartBaudrate(static_cast<uint32_t>(baud));
  const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(c.ChipType);
  // Channel totals are the chip's own counts times the number of chips: a chip with 3 transmit and
  // 4 receive channels, used twice, gives (2, 6, 8).
  p.SetCascadingMode(c.ChipCount, t.txChannels * c.ChipCount, t.rxChannels * c.ChipCount);
}

// The rate is unnamed because these boards get no UART rate during set-up; for the serial port it
// was already applied as the peripheral rate when the port was opened.
template <class T>
void SetUpBoardAccess(T& d, const tagRADARPARAMETER& r, int) {
  SetUpProtocolAccess(d, r, false, 0);
}

// Talon4 also takes the UART rate.
void SetUpTalon4Access(CRadarDevice_Talon4& d, const tagRADARPARAMETER& r, int baud) {
  SetUpProtocolAccess(d, r, true, baud);
}

// Talon2 opens on I2C with the raw data type, then reads on interface 0.
void AdjustTalon2Access(tagRADARPARAMETER* r) {
  // Changes the copy that RadarDeviceKind_OpenForRegisters made, never the caller's record.
  // OpenTalon2 then reads both values from that copy.
  r->CHIPCONFIGINFO.ConfigInterface = RADAR_CONFIG_IIC;
  r->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
}

// Must run after the open, which would otherwise put the I2C interface from the adjusted copy back
// in place.
void SetUpTalon2Access(CRadarDevice_Talon2& d, const tagRADARPARAMETER&, int) { d.SetRadarConfigInterface(0); }

// ------------------------------------------------------------------ locate

// The listed serial ports in order.
eRADAR_BOARD_LOCATION LocateSerial(int, int, CPtrCtrl* out) {
  wchar_t** names = nullptr;
  EnumSerialPortNameW(&names);
  // The list ends with a null pointer and may itself be null, hence both tests. Adding 3 skips the
  // prefix, so "COM12" is stored as 12.
  for (wchar_t** name = names; name && *name; ++name)
    out->AddU64(static_cast<uint64_t>(wcstol(*name + 3, nullptr, 10)));
  FreeSerialPortNameA(names);
  return RADAR_BOARD_LOCATION_SERIAL_PORT;
}

eRADAR_BOARD_LOCATION LocateLibUSB(int vid, int pid, CPtrCtrl* out) {
  // The temporary device serves only for this listing and is destroyed at the end of the
  // statement; it is not opened here.
  CRadarDevice_LibUSB().GetDeviceCount(vid, pid, out);
  return RADAR_BOARD_LOCATION_USB;
}

// The leading 1 makes the open stay in command mode, and RadarDeviceKind_CloseForRegisters reads
// the same field to leave it again, so both sides agree.
const tagRADAR_REGISTER_ACCESS kSerialAccess = {1, nullptr, As<&SetUpBoardAccess<CRadarDevice_Serial>>};
const tagRADAR_REGISTER_ACCESS kLibUSBAccess = {1, nullptr, As<&SetUpBoardAccess<CRadarDevice_LibUSB>>};
const tagRADAR_REGISTER_ACCESS kTalon2Access = {0, &AdjustTalon2Access, As<&SetUpTalon2Access>};
const tagRADAR_REGISTER_ACCESS kTalon4Access = {0, nullptr, As<&SetUpTalon4Access>};
// The open alone is enough for this kind: no settings are changed before it and nothing is set up
// after it.
const tagRADAR_REGISTER_ACCESS kUSBAdapterAccess = {0, nullptr, nullptr};

// ------------------------------------------------------------------ probe

// A board was found when it answered and, if the version was asked for,
// gave one.
bool ProbeFound(const tagRADARPARAMETER& r, int answered, const CBaseStringA* version) {
  if (!answered) return false;
  // The text "Unknown" stands for no version. If the record does not read versions, or the caller
  // passes no version text, the answer alone decides.
  return !(r.PROTOCOL.ReadVersionInfo && version && version->Equal("Unknown", -1, 1));
}

// Takes all line settings from the record but not its COMPort, so the same settings can be tried
// on one port name after another.
int ProbeSerialName(const tagRADARPARAMETER& r, const char* name, CBaseStringA* version, CBaseStringA* serial) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& d = r.PERIPHERALDEVICE;
  return CRadarDevice_Serial::IsRadarDevice(name, d.Baudrate, d.ByteSize, d.ParityMode, d.StopBits,
                                            static_cast<uint32_t>(r.PROTOCOL.SupportVersion), 0,
                                            r.PROTOCOL.ReadVersionInfo, r.PROTOCOL.ReadSNInfo, CmdTimeoutMs(r),
                                            kCleanMs, version, serial);
}

int ProbeSerial(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial, int* port) {
  // The port number serves as the answer too: 5 puts 5 into *port and returns 1, while 0 clears
  // *port and returns 0.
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
  // Texts are copied before Close and whether or not the open succeeded, so callers must go by the
  // return value and not by the texts.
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
  // Without a transport there is nothing to ask or close, so version and serial keep what the
  // caller had in them.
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
  auto dev = std::make_unique<CRadarDevice_Talon4>();
  // A data port of -1 connects commands only, and the 0 has command mode left again after version
  // and serial have been read.
  int connected = ConnectTalon4(*dev, r, -1, 0);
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
  // Fixed texts, set even when the open failed; only the return value tells whether an adapter was
  // there.
  if (version) version->Set("UA_1.0.0");
  if (serial) serial->Set("");
  dev->Close();
  if (opened) *port = 0;
  DbgOutputA(2, "Detect USBAdapter Device: %d.\r\n", opened);
  return opened ? 1 : 0;
}

// The simulator is always there.
int ProbeSimulator(const tagRADARPARAMETER&, CBaseStringA*, CBaseStringA*, int*) {
  // The texts and *port stay untouched, so a serial port found by an earlier probe is still the
  // one reported.
  DbgOutputA(2, "Detect Enumator Device.\r\n");
  return 1;
}

// kind, keyword, make, command mode for the configuration, open, configure,
// before start, served on the network, register access, locate, probe.
const tagRADAR_DEVICE_KIND kKinds[] = {
    {RADAR_SOURCE_SERIAL, "radar_tty", &Make<CRadarDevice_Serial>, &CmdModeForSettings, As<&OpenSerial>,
     As<&ConfigureSerial>, nullptr, 1, &kSerialAccess, &LocateSerial, &ProbeSerial},
    {RADAR_SOURCE_LIBUSB, "radar_libusb", &Make<CRadarDevice_LibUSB>, &CmdModeForSettings, As<&OpenLibUSB>,
     As<&ConfigureLibUSB>, nullptr, 1, &kLibUSBAccess, &LocateLibUSB, &ProbeLibUSB},
    {RADAR_SOURCE_TALON2, "radar_talon2", &Make<CRadarDevice_Talon2>, &CmdModeForFPGA, As<&OpenTalon2>,
     As<&ConfigureTalon2>, nullptr, 1, &kTalon2Access, nullptr, &ProbeTalon2},
    {RADAR_SOURCE_TALON4, "radar_talon4", &Make<CRadarDevice_Talon4>, &CmdModeForSettings, As<&OpenTalon4>,
     As<&ConfigureTalon4>, nullptr, 1, &kTalon4Access, nullptr, &ProbeTalon4},
    {RADAR_SOURCE_USB_ADAPTER, "radar_usb_adapter", &Make<CRadarDevice_USBAdapter>, &CmdModeForSettings,
     As<&OpenUSBAdapter>, &ConfigureUSBAdapter, nullptr, 1, &kUSBAdapterAccess, nullptr, &ProbeUSBAdapter},
    // Connects in its Start; what it receives came from a server already.
    {RADAR_SOURCE_NET_CLIENT, "radar_netclient", &Make<CRadarDevice_NetClient>, &CmdModeForSettings, nullptr,
     nullptr, As<&NetClientBeforeStart>, 0, nullptr, nullptr, nullptr},
    {RADAR_SOURCE_SIMULATOR, "radar_simulator", &Make<CRadarDevice_Simulator>, &CmdModeForSettings, nullptr,
     &ConfigureSimulator, nullptr, 1, nullptr, nullptr, &ProbeSimulator},
};
// Follows the array, so a new row needs no second edit.
constexpr int kKindCount = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));

}  // namespace

const tagRADAR_DEVICE_KIND* RadarDeviceKind_Table(int* count) {
  if (count) *count = kKindCount;
  return kKinds;
}

// Compares the kind field and does not index by it, so a value out of range simply finds no row
// and the result does not depend on the order of the rows.
const tagRADAR_DEVICE_KIND* RadarDeviceKind_Find(int kind) {
  for (const tagRADAR_DEVICE_KIND& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

int RadarDeviceKind_OpenAndConfigure(IRadarDevice* device, IRadarBoardSteps& steps, const tagRADARPARAMETER& r,
                                     int keepCmdMode, CBaseStringA* error) {
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(r.CHIPCONFIGINFO.SourceType);
  if (!row) {
    SetError(error, "Device Type Invalid");
    return 0;
  }
  // Called without a null test, so each row has to supply this step, unlike open and configure.
  const int inCmdMode = row->cmdModeForConfigure(r, keepCmdMode);
  // The open gets inCmdMode, not keepCmdMode: the board must stay in command mode for the steps
  // that follow even when the caller does not want it afterwards. The configure step gets both and
  // leaves command mode itself.
  if (row->open && !row->open(device, r, inCmdMode, error)) return 0;
  // A kind with neither step, such as the network client, succeeds here without its device being
  // touched.
  return row->configure ? row->configure(device, steps, r, inCmdMode, keepCmdMode, error) : 1;
}

int RadarDeviceKind_OpenForRegisters(IRadarDevice* device, const tagRADARPARAMETER& record, int baud,
                                     CBaseStringA* error) {
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(record.CHIPCONFIGINFO.SourceType);
  if (!device) {
    SetError(error, "No Device");
    return 0;
  }
  if (!row) {
    SetError(error, "Device Type Invalid");
    return 0;
  }
  // Stops the network client, which has neither, and the simulator, which has no access, before
  // any record is copied.
  if (!row->access || !row->open) {
    SetError(error, "No Register Access");
    return 0;
  }
  const tagRADAR_REGISTER_ACCESS& access = *row->access;
  // The record can be large; the copy lives on the heap.
  auto r = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Copy(r.get(), &record);
  // The rate goes into both places because the kinds read different ones: the serial open uses the
  // peripheral rate, the USB adapter the first UART rate.
  r->PERIPHERALDEVICE.Baudrate = baud;
  r->CHIPCONFIGINFO.UARTBaudrate[0] = baud;
  // Has to come after the copy and before the open: the copy would overwrite the adjusted values,
  // and the open reads them.
  if (access.adjust) access.adjust(r.get());
  if (!row->open(device, *r, access.keepCmdMode, error)) return 0;
  // Gets the caller's record, not the adjusted copy, so the set-up sees the chip settings as
  // given; the rate travels separately because the record still holds its old one.
  if (access.setUp) access.setUp(device, record, baud);
  return 1;
}

void RadarDeviceKind_CloseForRegisters(IRadarDevice* device) {
  if (!device || !device->IsConnected()) return;
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(device->GetSourceType());
  // Command mode has to be left while the connection is still open, so this comes before Close.
  // The row is found by the device's own source type, as no record is at hand here.
  if (row && row->access && row->access->keepCmdMode) device->StopCmdMode(500);
  device->Close();
}

int RadarDeviceKind_DetectSerialPort(const tagRADARPARAMETER& r, CBaseStringA* version, CBaseStringA* serial) {
  int port = r.PERIPHERALDEVICE.COMPort;
  // Tests only that the device node exists, which spares a handshake on a port that is not there;
  // 0 then leads straight to the list.
  if (port != 0 && access(CSerialUtil::PortPathFromNumber(port).c_str(), F_OK) != 0) port = 0;
  if (port != 0) {
    CBaseStringA name;
    name.Format("COM%d", port);
    if (ProbeFound(r, ProbeSerialName(r, name.GetString(), version, serial), version)) return port;
    // A configured port that did not answer is forgotten, so the result stays 0 unless a listed
    // port answers. The search below tries it again if it is in the list.
    port = 0;
  }
  wchar_t** names = nullptr;
  EnumSerialPortNameW(&names);
  for (wchar_t** name = names; name && *name; ++name) {
    if (ProbeFound(r, ProbeSerialName(r, WideToUtf8(*name).c_str(), version, serial), version)) {
      // The probe used the whole name, but the caller wants the number: "COM7" gives 7. Leaving
      // the loop here keeps version and serial from the port that answered.
      port = static_cast<int>(wcstol(*name + 3, nullptr, 10));
      break;
    }
  }
  FreeSerialPortNameA(names);
  return port;
}
