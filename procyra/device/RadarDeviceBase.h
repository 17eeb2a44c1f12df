// What a device answers for the operations it has no use for, and the
// listener operations on its device state, written once. A device derives
// from this and overrides what its transport really does; whatever it
// leaves answers as below.
//
// The answers: command mode is always on (start, stop and the query
// answer 1); at most one register item per read or write; register and
// board-register lists, serial-number writes and command-channel reads
// and writes answer 0 and touch nothing; committing a block, cancelling a
// read and cleaning the command buffer do nothing; the serial text is
// empty. A list written without acknowledgement goes the way of the
// acknowledged write.
//
// Threads: the listener operations as CRadarDeviceState's; the answers
// touch nothing and may come from any thread.
#pragma once

#include "procyra/device/RadarDevice.h"

class CRadarDeviceBase : public IRadarDevice {
public:
  CRadarDeviceBase() = default;
  ~CRadarDeviceBase() override = default;
  CRadarDeviceBase(const CRadarDeviceBase&) = delete;
  CRadarDeviceBase& operator=(const CRadarDeviceBase&) = delete;

  void AddRadarDeviceListener(IRadarDeviceListener* listener, uint64_t context) override;
  void DelRadarDeviceListener(IRadarDeviceListener* listener) override;
  void DelAllRadarDeviceListener() override;
  int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) override;
  int StopCmdMode(uint32_t timeoutMs) override;
  int IsInCmdMode() override;
  void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) override;
  void CancelRead() override;
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) override;
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) override;
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                       const tagRADAR_REGISTER_ITEM* items) override;
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                               tagRADAR_REGISTER_ITEM* items) override;
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                const tagRADAR_REGISTER_ITEM* items) override;
  int SetSerialNumber(const unsigned char* text, int length) override;
  void GetSerialNumber(CBaseStringA* out) override;
  int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) override;
  int WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) override;
  void CleanCmdBuffer(uint32_t ms) override;

  CRadarDeviceState* GetDeviceState() { return &m_state; }

protected:
  CRadarDeviceState m_state;
};
