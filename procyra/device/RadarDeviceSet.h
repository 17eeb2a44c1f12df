// One device of every kind in the device-kind table, made by its row and
// kept for the owner's life, and the replay file device. The devices live
// across opens and runs: a port, claim or socket stays open from OpenDevice
// to CloseDevice, listeners added once hear every run, and the library's
// per-kind exports reach the same object every time.
//
// Threads: made and destroyed by the owner; the accessors only read.
#pragma once

#include "procyra/device/RadarDevice_File.h"
#include "procyra/device/RadarDevice_LibUSB.h"
#include "procyra/device/RadarDevice_NetClient.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/RadarDevice_Simulator.h"
#include "procyra/device/RadarDevice_Talon2.h"
#include "procyra/device/RadarDevice_Talon4.h"
#include "procyra/device/RadarDevice_USBAdapter.h"

#include <memory>
#include <vector>

class CRadarDeviceSet {
public:
  CRadarDeviceSet();
  virtual ~CRadarDeviceSet();
  CRadarDeviceSet(const CRadarDeviceSet&) = delete;
  CRadarDeviceSet& operator=(const CRadarDeviceSet&) = delete;

  // The device of a source kind (the file device for 0); null for a value
  // without a row.
  IRadarDevice* GetDevice(int kind);
  // Every device, the file device first, then the rows' in table order.
  int GetDeviceCount() const { return static_cast<int>(m_devices.size()) + 1; }
  IRadarDevice* GetDeviceAt(int index);

  // The devices by class, for what only that class offers.
  CRadarDevice_File* GetFileDevice() { return &m_file; }
  CRadarDevice_Serial* GetSerialDevice() { return Of<CRadarDevice_Serial>(RADAR_SOURCE_SERIAL); }
  CRadarDevice_LibUSB* GetLibUSBDevice() { return Of<CRadarDevice_LibUSB>(RADAR_SOURCE_LIBUSB); }
  CRadarDevice_Talon2* GetTalon2Device() { return Of<CRadarDevice_Talon2>(RADAR_SOURCE_TALON2); }
  CRadarDevice_Talon4* GetTalon4Device() { return Of<CRadarDevice_Talon4>(RADAR_SOURCE_TALON4); }
  CRadarDevice_USBAdapter* GetUSBAdapterDevice() { return Of<CRadarDevice_USBAdapter>(RADAR_SOURCE_USB_ADAPTER); }
  CRadarDevice_NetClient* GetNetClientDevice() { return Of<CRadarDevice_NetClient>(RADAR_SOURCE_NET_CLIENT); }
  CRadarDevice_Simulator* GetSimulatorDevice() { return Of<CRadarDevice_Simulator>(RADAR_SOURCE_SIMULATOR); }

private:
  template <class T>
  T* Of(int kind) {
    return static_cast<T*>(GetDevice(kind));
  }

  CRadarDevice_File m_file;
  std::vector<std::unique_ptr<IRadarDevice>> m_devices;  // one per row, in table order
};
