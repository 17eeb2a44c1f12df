// What every device with the framed command protocol (serial, libusb,
// Talon4) answers the same way: the IRadarDevice operations that its
// protocol part carries out (the listener operations and the device state
// are CRadarDeviceBase's). A protocol device derives from this and
// implements its transport: connection, streaming and the command channel
// (ReadCmdData, WriteCmdData, CleanCmdBuffer), which the protocol part
// uses.
//
// Threads: as the protocol part's; one thread at a time runs command
// exchanges on a device.
#pragma once

#include "procyra/device/RadarDeviceBase.h"
#include "procyra/device/RadarProtocol.h"

class CRadarProtocolDeviceBase : public CRadarDeviceBase, public CRadarProtocolDevice {
public:
  CRadarProtocolDeviceBase() : CRadarProtocolDevice(static_cast<IRadarDevice*>(this)) {}
  ~CRadarProtocolDeviceBase() override = default;
  CRadarProtocolDeviceBase(const CRadarProtocolDeviceBase&) = delete;
  CRadarProtocolDeviceBase& operator=(const CRadarProtocolDeviceBase&) = delete;

  // OpenCmdMode(retry 0); when that fails, CleanCmdBuffer(cleanMs) and
  // OpenCmdMode(retry 1).
  int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) override;
  int StopCmdMode(uint32_t timeoutMs) override;
  int IsInCmdMode() override;
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) override;
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) override;
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                       const tagRADAR_REGISTER_ITEM* items) override;
  // Board registers: the register lists with the chip address.
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                               tagRADAR_REGISTER_ITEM* items) override;
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                const tagRADAR_REGISTER_ITEM* items) override;
  // "Unknown" until ReadVersion succeeded; the serial text empty until
  // ReadSerialNumber succeeded.
  void GetVersion(CBaseStringA* out) override;
  int SetSerialNumber(const unsigned char* text, int length) override;
  void GetSerialNumber(CBaseStringA* out) override;
};
