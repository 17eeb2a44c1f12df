// The boards of the Register Edit dialog without widgets: one device object
// of each kind (serial, libusb, Talon2, Talon4, USB adapter) made by the
// Create export of its source kind and kept for the owner's life, the device-open
// flag, the open and close sequence the dialog runs for the kind chosen in
// its record (SourceType), and the entries of its device list.
//
// Open, by kind (n = ChipCount, command time-outs n x 500 ms), each
// through the device-kind table's open (OpenByKind) with the dialog's
// settings in a copy of the record:
//   COM     the list entry's port at the dialog's baud rate, 8N1, protocol
//           2, keeping command mode, reading the version; then the
//           interface type, the register bit type and the cascade set-up;
//   LIBUSB  bus and port of the list entry, ids 0x0483 and 0x5740, as COM;
//   Talon2  ChipType, then the cascade set-up and configuration interface 0;
//   Talon4  ServerAddr, data port -1, command port 9, not keeping command
//           mode; then interface type, bit type, the UART baud rate and the
//           cascade set-up;
//   USB Adapter  ConfigInterface, DSP output type 0, the dialog's baud rate.
// The cascade set-up is SetCascadingMode(n, a x n, b x n) with (a, b) by
// chip (CascadeArguments). Only the open decides success; the set-up
// calls after it are not checked.
//
// Close: serial and libusb devices leave command mode first (500 ms) when
// connected; every kind is closed only while connected; the flag is
// cleared in any case.
//
// Threads: the owner's (GUI) thread. Workers may use DeviceOf's device for
// register commands while the owner neither opens nor closes it.
#pragma once

#include "procyra/device/RadarDevice.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>
#include <string>
#include <vector>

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
  // Closes and destroys the five, serial to USB adapter.
  ~CRegEditDevices();
  CRegEditDevices(const CRegEditDevices&) = delete;
  CRegEditDevices& operator=(const CRegEditDevices&) = delete;

  // The device of a source kind (1 serial to 5 USB adapter); null for
  // other kinds.
  IRadarDevice* DeviceOf(int sourceType) const;
  // The device-open flag.
  int IsOpen() const { return m_open; }
  // Opens the device of record's SourceType (item: the chosen device
  // list entry's data, the port number or port << 32 | bus). Sets and
  // returns the flag.
  int Open(const tagRADARPARAMETER& record, int baud, uint64_t item);
  // Closes the device of sourceType as above; the flag is cleared.
  void Close(int sourceType);
  // The version text of the device of sourceType ("Unknown" before one
  // was read).
  std::string Version(int sourceType) const;

  // The device list of a kind: COM "COM<n>" with data n, in port order;
  // LIBUSB "B<bus>_P<port>" with data port << 32 | bus; nothing for the
  // others.
  std::vector<tagREGEDIT_DEVICE_ITEM> DeviceItems(int sourceType) const;
  // Cascade set-up factors, the chip's TX and RX channels: Quartz B and C
  // (2, 4), Quartz A (1, 4), Onyx IV (1, 3), Onyx V (3, 2), every other
  // chip (1, 2).
  static void CascadeArguments(int chipType, int* a, int* b);

private:
  static constexpr int kDeviceCount = 5;  // serial to USB adapter
  IRadarDevice* m_devices[kDeviceCount];  // by source kind - 1, owned
  int m_open = 0;
};
