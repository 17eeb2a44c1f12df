// The device kinds a record's SourceType names, in one table: for each its
// keyword in the configuration file and everything its owners do
// differently by kind: how a device of it is made, opened with the
// record's settings, configured after the open, prepared for a run, opened
// and closed for single register reads and writes, and how a board of it
// is looked for. The controller, the Register Edit dialog (through the
// library interface), device detection and the Create exports ask this
// table instead of switching on the kind; a new kind is its device files
// and one row.
//
// Threads: the rows are constant; their steps run on the caller's thread
// and block for their command exchanges.
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/device/RadarProtocol.h"
#include "procyra/parameter/RadarParameter.h"

// The configuration steps a row's configure step runs in its order: the
// ones that need the whole pipeline (the current device's register lists,
// the chain), carried out by the owner of the devices (the controller).
// Each answers 1 on success.
class IRadarBoardSteps {
public:
  virtual ~IRadarBoardSteps() = default;
  virtual int SetDriverType(IRadarProtocol* protocol) = 0;
  // interfaceType: the board takes the chip's interface type with them.
  virtual int ConfigSysParam(IRadarProtocol* protocol, int interfaceType) = 0;
  virtual int WriteTourmalineSetting(IRadarProtocol* protocol) = 0;
  // The record's chip register lists, to the current device.
  virtual int WriteRadarRegister() = 0;
  // The record's FPGA list, announced first where the protocol wants it.
  virtual int WriteFPGARegister() = 0;
  // A list of FPGA registers as it is, without announcing it.
  virtual int WriteFPGARegisterList(const CPtrCtrl* list) = 0;
  // For a source that writes nothing but the chirp packets of the record's
  // chip (chirps set) or no chip data at all (chirps 0): 1 when the
  // record's chain runs on that; otherwise error (if given) says what
  // `who` cannot produce.
  virtual int CheckChainFed(const char* who, int chirps, CBaseStringA* error) = 0;
};

// How single register reads and writes (the Register Edit dialog) open a
// board of a kind: the record then carries the dialog's settings.
struct tagRADAR_REGISTER_ACCESS {
  // The open keeps command mode, and the close leaves it first.
  int keepCmdMode;
  // Settings of the kind's own over the record's before the open; null
  // for none.
  void (*adjust)(tagRADARPARAMETER* record);
  // Set-up after a successful open (baud: the dialog's rate); null for
  // none. Its calls are not checked: only the open decides success.
  void (*setUp)(IRadarDevice* device, const tagRADARPARAMETER& record, int baud);
};

struct tagRADAR_DEVICE_KIND {
  int kind;             // the record's SourceType (eRADAR_SOURCE_TYPE)
  const char* keyword;  // its keyword in the configuration file
  // A new device of the kind, owned by the caller.
  IRadarDevice* (*make)();
  // Whether the board is to stay in command mode after the open for the
  // configuration the record asks (keepCmdMode: the caller keeps command
  // mode afterwards).
  int (*cmdModeForConfigure)(const tagRADARPARAMETER& record, int keepCmdMode);
  // Opens device (one of this kind; 0 for any other) with the record's
  // settings; keepCmdMode: the board stays in command mode after the
  // handshake. 1 when open; otherwise error (if given) gets the reason:
  // the failed step and, where there is one, the system's reason.
  // Null for a kind with nothing to open before its Start.
  int (*open)(IRadarDevice* device, const tagRADARPARAMETER& record, int keepCmdMode, CBaseStringA* error);
  // The configuration after a successful open: inCmdMode as
  // cmdModeForConfigure answered, keepCmdMode as the caller asked. 1 when
  // done; otherwise error gets the reason. Null for nothing to configure.
  int (*configure)(IRadarDevice* device, IRadarBoardSteps& steps, const tagRADARPARAMETER& record, int inCmdMode,
                   int keepCmdMode, CBaseStringA* error);
  // Readies the device for a run from the record just before the source
  // starts; null for nothing to do.
  void (*beforeStart)(IRadarDevice* device, const tagRADARPARAMETER& record);
  // 1 when the network output serves the kind's data again (not for data
  // that came from such a server).
  int servedOnNetwork;
  // Single register access; null for a kind the Register Edit dialog does
  // not open.
  const tagRADAR_REGISTER_ACCESS* access;
  // Lists where boards of the kind can be opened now (USB boards with the
  // ids given) into out and answers how the values name them; null for a
  // kind whose boards are not listed.
  eRADAR_BOARD_LOCATION (*locate)(int vid, int pid, CPtrCtrl* out);
  // Looks for a board of the kind with the record's settings through a
  // device of its own, closed again, and copies its version and serial
  // texts (when given). 1 when a board answered. *port is the serial port
  // detection reports from now on: the serial probe always sets it (0 when
  // none answered), the others set 0 when they found a board and leave it
  // otherwise. Null for a kind that cannot be looked for.
  int (*probe)(const tagRADARPARAMETER& record, CBaseStringA* version, CBaseStringA* serial, int* port);
};

// The rows, kinds 1 (serial) to 7 (simulator) in order; *count gets their
// number.
const tagRADAR_DEVICE_KIND* RadarDeviceKind_Table(int* count);
// The row of a SourceType; null for any value without one.
const tagRADAR_DEVICE_KIND* RadarDeviceKind_Find(int kind);

// Opens device with the row of the record's SourceType and configures it
// through steps. 1 when both succeeded; 0 with the reason in error
// ("Device Type Invalid" for a value without a row) otherwise; the caller
// closes the device then.
int RadarDeviceKind_OpenAndConfigure(IRadarDevice* device, IRadarBoardSteps& steps, const tagRADARPARAMETER& record,
                                     int keepCmdMode, CBaseStringA* error);

// Register access: opens device (of the record's SourceType) for single
// register reads and writes as the row's access says, with the record's
// settings and baud as the peripheral and UART rate. 1 when open; 0 for a
// failed open or a kind without register access, with the reason in error
// (may be null).
int RadarDeviceKind_OpenForRegisters(IRadarDevice* device, const tagRADARPARAMETER& record, int baud,
                                     CBaseStringA* error);
// Closes a device the access opened, leaving command mode first when its
// row keeps it; nothing for a device that is not connected.
void RadarDeviceKind_CloseForRegisters(IRadarDevice* device);

// Serial detection: the record's COMPort first (when its device node
// exists), then every listed port in order; the first that answers the
// handshake (and gives a version, when the record reads one) wins.
// Answers its port number, 0 when none answered.
int RadarDeviceKind_DetectSerialPort(const tagRADARPARAMETER& record, CBaseStringA* version, CBaseStringA* serial);
