// The boards of the Register Edit dialog without widgets: one device object
// per source kind, made by the Create export of that kind when the dialog
// first needs it and kept for the owner's life, the device-open flag, the
// open and close the dialog runs for the kind chosen in its record
// (SourceType), and the entries of its device list.
//
// Open: the kind's register access (the OpenForRegisters export, the
// device-kind table's row) with the dialog's settings in a copy of the
// record: the list entry's port (COM) or bus and port (LIBUSB, ids 0x0483
// and 0x5740), the dialog's baud rate, 8N1, protocol 2 reading the
// version, the Talon4 server's command port 9 alone, no DSP output type.
// The row decides whether command mode is kept (serial and libusb) and
// the set-up after the open; only the open decides success. The network
// client and the simulator do not open.
//
// Close: the row's (command mode left first where the open kept it), only
// while connected; the flag is cleared in any case.
//
// Threads: the owner's (GUI) thread. Workers may use DeviceOf's device for
// register commands while the owner neither opens nor closes it.
#pragma once

#include "procyra/device/RadarDevice.h"
#include "procyra/parameter/RadarParameter.h"

#include "ui/UiWinTypes.h"

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Strings of a failed open (the library's table).
constexpr UINT IDS_REGEDIT_OPEN_FAILED = 60320;  // "Open device Failed!"
constexpr UINT IDS_REGEDIT_OPEN_TRIED = 60327;   // %1: the board tried
constexpr UINT IDS_REGEDIT_OPEN_REASON = 60328;  // %1: the radar library's reason

// One entry of the device list (51503): its text and its item data.
struct tagREGEDIT_DEVICE_ITEM {
  std::string text;
  uint64_t data;
};

class CRegEditDevices {
public:
  static constexpr int kUsbVid = 0x0483;
  static constexpr int kUsbPid = 0x5740;

  CRegEditDevices();
  // Closes and destroys the devices it made.
  ~CRegEditDevices();
  CRegEditDevices(const CRegEditDevices&) = delete;
  CRegEditDevices& operator=(const CRegEditDevices&) = delete;

  // The device of a source kind; null for a kind it has not made one of.
  IRadarDevice* DeviceOf(int sourceType) const;
  // The device-open flag.
  int IsOpen() const { return m_open; }
  // Opens the device of record's SourceType (item: the chosen device
  // list entry's data, the port number or port << 32 | bus). Sets and
  // returns the flag. A failure fills failure (may be null) with what the
  // user is told: "Open device Failed!", the board tried and why.
  int Open(const tagRADARPARAMETER& record, int baud, uint64_t item, QString* failure = nullptr);
  // Closes the device of sourceType as above; the flag is cleared.
  void Close(int sourceType);
  // The version text of the device of sourceType ("Unknown" before one
  // was read).
  std::string Version(int sourceType) const;

  // The device list of a kind: COM "COM<n>" with data n, in port order;
  // LIBUSB "B<bus>_P<port>" with data port << 32 | bus; nothing for the
  // others.
  std::vector<tagREGEDIT_DEVICE_ITEM> DeviceItems(int sourceType) const;

private:
  // The device of a kind, made on first use; null for a value without one.
  IRadarDevice* Made(int sourceType) const;

  mutable std::mutex m_lock;
  mutable std::map<int, IRadarDevice*> m_devices;  // by source kind, owned; guarded by m_lock
  int m_open = 0;
};
