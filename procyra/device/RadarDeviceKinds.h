// The device kinds a record's SourceType names, in one table: for each its
// keyword in the configuration file, how a device of it is made, how its
// transport is opened with the record's settings and how a board of it is
// looked for. The controller, device detection and the Create exports ask
// this table instead of switching on the kind.
//
// Opening here is the transport only (and, for the protocol boards, the
// command-mode handshake the record asks for); configuring the board
// afterwards is the controller's.
//
// Threads: the rows are constant; open and probe run on the caller's
// thread and block for their command exchanges.
#pragma once

#include "commora/BaseString.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/parameter/RadarParameter.h"

struct tagRADAR_DEVICE_KIND {
  int kind;             // the record's SourceType (eRADAR_SOURCE_TYPE)
  const char* keyword;  // its keyword in the configuration file
  // A new device of the kind, owned by the caller.
  IRadarDevice* (*make)();
  // Opens device (one of this kind; 0 for any other) with the record's
  // settings; keepCmdMode: the board stays in command mode after the
  // handshake. 1 when open; otherwise error (if given) gets the reason.
  // Null for a kind with nothing to open before its Start.
  int (*open)(IRadarDevice* device, const tagRADARPARAMETER& record, int keepCmdMode, CBaseStringA* error);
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

// Serial detection: the record's COMPort first (when its device node
// exists), then every listed port in order; the first that answers the
// handshake (and gives a version, when the record reads one) wins.
// Answers its port number, 0 when none answered.
int RadarDeviceKind_DetectSerialPort(const tagRADARPARAMETER& record, CBaseStringA* version, CBaseStringA* serial);
