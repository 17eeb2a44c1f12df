// The board's framed command protocol.
//
// Frame (host to board and back), little-endian:
//   u32 magic 0xFAFBFCFD (FD FC FB FA), u16 L, u16 command id, L - 2 bytes
//   of data, u32 tail 0x01020304 (04 03 02 01); L + 10 bytes in all.
// The board answers every command with an acknowledgement frame whose id
// is the command id + 0x100. From protocol version 1 on its data starts
// with a u16 status (0 = success); in version 0 a plain acknowledgement is
// one u16 that is 1 for success.
//
// CRadarProtocolDevice runs every operation as transactions over the
// command channel of one IRadarDevice (its IsConnected, ReadCmdData,
// WriteCmdData and CleanCmdBuffer only). It keeps no per-transaction state
// and takes no lock: one thread at a time may talk to a device's command
// channel (the GUI thread, or one worker of a dialog). On devices whose
// command answers and data stream share one receive path, a transaction
// made while the pipeline is fetching competes with it for received blocks.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarRegisterInfo.h"

#include <cstdint>

// The command-protocol version agreed at command-mode entry; 1 before any.
enum eRADAR_PROTOCOL_VERSION : int32_t {
  RADAR_PROTOCOL_VERSION_0 = 0,
  RADAR_PROTOCOL_VERSION_1 = 1,
  RADAR_PROTOCOL_VERSION_2 = 2,
  RADAR_PROTOCOL_VERSION_3 = 3,
};

// Result codes of a transaction (0 is success; any other value is the
// board's own status word, passed through).
constexpr uint16_t RADAR_CMD_OK = 0;
constexpr uint16_t RADAR_CMD_ACK_TIMEOUT = 0xA001;     // answer incomplete within the time-out
constexpr uint16_t RADAR_CMD_ACK_BAD_FRAME = 0xA002;   // magic, tail, id or a length field wrong
constexpr uint16_t RADAR_CMD_ACK_BAD_SIZE = 0xA004;    // answer too short or of the wrong count
constexpr uint16_t RADAR_CMD_NOT_CONNECTED = 0xA005;   // not connected, short write, version-0 refusal
constexpr uint16_t RADAR_CMD_NO_PROTOCOL = 0xA006;     // no protocol part behind the device

constexpr uint32_t RADAR_CMD_FRAME_MAGIC = 0xFAFBFCFDu;
constexpr uint32_t RADAR_CMD_FRAME_TAIL = 0x01020304u;
constexpr uint16_t RADAR_CMD_ACK_OFFSET = 0x100;
// The largest acknowledgement frame a transaction reads; an acknowledgement
// announcing more is a bad frame.
constexpr int RADAR_CMD_ACK_FRAME_MAX = 4096;

// Checks an acknowledgement's data (after the id; length L - 2) and answers
// the transaction's result. context is the caller's value.
typedef uint16_t (*RadarCmdAckCheckFunc)(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length,
                                         uint64_t context);

// The standard checker: length under 2 gives 0xA004; in version 0 the
// result is 0 when the first u16 is 1, else 0xA005; in later versions the
// first u16 itself (the board's status).
VRX_C_EXPORT uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length,
                                              uint64_t context);

// The command interface of a radar board. Results are 1 for success and 0
// for failure unless said otherwise; an operation on a device that is not
// connected fails without sending.
class IRadarProtocol {
public:
  virtual ~IRadarProtocol() = default;

  // Handshake: enter command mode asking for protocol version (0 to 3);
  // with retry the other versions are tried, 3, 2, 1, 0.
  virtual int OpenCmdMode(int retry, uint32_t version, uint32_t timeoutMs) = 0;
  virtual int CloseCmdMode(uint32_t timeoutMs) = 0;
  virtual int IsInCmdMode() = 0;
  virtual void CleanCmdBuffer(uint32_t ms) = 0;
  virtual void EnableDumpProtocolBuffer(int on) = 0;
  virtual int IsDumpProtocolBufferEnable() = 0;
  virtual int GetProtocolVersion() = 0;
  virtual int GetWriteBufferMaxSize() = 0;
  virtual int ReadVersion() = 0;
  virtual int WriteSerialNumber(const unsigned char* text, int length) = 0;
  virtual int ReadSerialNumber() = 0;
  virtual int SetDataTransferMode() = 0;
  virtual int SetZTGMode() = 0;
  virtual int SetVitalSignMode() = 0;
  virtual int SetGRMode() = 0;
  virtual int SetABDMode() = 0;
  virtual int ReadFactoryConfig(int* o1, int* o2, int* o3, int* o4, int* o5, int* o6, int* o7) = 0;
  virtual int UpdateFactoryResult(uint32_t result) = 0;
  virtual int SetMCUDSRate(uint32_t rate) = 0;
  virtual int EnableMCUDataWrapper(uint32_t on) = 0;
  virtual int PrepareDataTransfer(uint32_t kind) = 0;
  virtual int SetChipCount(uint32_t count) = 0;
  virtual int SetChipAddress(const unsigned char addrs[4]) = 0;
  virtual int SetRegisterBitType(uint32_t type) = 0;
  virtual int SetUartBaudrate(uint32_t baud) = 0;
  virtual int SetI2CBaudrate(uint32_t baud) = 0;
  virtual int SetSPIBaudrate(uint32_t baud) = 0;
  virtual int SetSPIChannels(uint32_t bits) = 0;
  virtual int SetRegisterSegmentInfo(uint16_t index, uint16_t count) = 0;
  virtual int SetMCUFunction(int id, int value) = 0;
  virtual int SetCascadingMode(int a, int b, int c) = 0;
  virtual int SetRxChannelBit(int chipCount, int bitsPerChip, const int32_t* masks) = 0;
  virtual int SetNOPConfig(int enable, int b, int c, CPtrCtrl* list3, CPtrCtrl* list4) = 0;
  virtual int Tourmaline_WriteRegister_LongChainMode(uint16_t n, const uint16_t* channelRegs, int channelRegCount,
                                                     const uint16_t* globalRegs, int globalRegCount) = 0;
  virtual int Tourmaline_ReadRegister_LongChainMode(uint16_t n, uint16_t* channelRegs, int channelRegCount,
                                                    uint16_t* globalRegs, int globalRegCount) = 0;
  virtual int Tourmaline_SetTxRotation(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) = 0;
  virtual int Tourmaline_SetPhaseShiftConfig(uint8_t flags, int enable, uint16_t count) = 0;
  virtual int Tourmaline_SetPhaseShiftRegister(uint16_t first, const uint16_t* regs, int count) = 0;
  virtual int Malachite_WriteRegisterItemList(uint16_t first, uint16_t second, int chipCount,
                                              const unsigned char* chipAddrs, int count,
                                              const tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int Malachite_ReadRegisterItemList(uint16_t first, uint16_t second, int chipCount,
                                             const unsigned char* chipAddrs, int count,
                                             tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int Malachite_WriteCacheRegisterItemList(uint8_t chip, int count, const tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int Malachite_ReadCacheRegisterItemList(uint8_t chip, int count, tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int Malachite_SetCacheRegisterItemListDirty(uint8_t chip, int count,
                                                      const tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int Malachite_SetChipCount(int value) = 0;
  virtual int Malachite_SwitchCtrlMode(int value) = 0;
  virtual int Malachite_EnableVqqd(int value) = 0;
  virtual int Malachite_SetSPIClock(int value) = 0;
  virtual int Malachite_SetRFChannelEnable(int count, const int32_t* values) = 0;
  virtual int Malachite_SetATTValue(int count, const int32_t* values) = 0;
  virtual int Malachite_SetPSValue(int count, const int32_t* values) = 0;
  virtual int Malachite_TriggerPDUpdate(int count, const int32_t* values) = 0;
  virtual int Malachite_TriggerTSUpdate(int count, const int32_t* values) = 0;
  virtual int Malachite_SetTSCompensation(int count, const int32_t* values) = 0;
  virtual int Malachite_GetRFChannelEnable(int maxCount, int32_t* values) = 0;
  virtual int Malachite_GetATTValue(int maxCount, int32_t* values) = 0;
  virtual int Malachite_GetPSValue(int maxCount, int32_t* values) = 0;
  virtual int Malachite_GetPDValue(int maxCount, int32_t* values) = 0;
  virtual int Malachite_GetTSValue(int maxCount, int32_t* values) = 0;
  virtual int Malachite_GetTSCompensation(int maxCount, int32_t* values) = 0;
  virtual int Malachite_GetAdcDetectTimeUS(int maxCount, int32_t* values) = 0;
  virtual int Malachite_ChipReset(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) = 0;
  virtual int Malachite_ApplyModify(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) = 0;
  virtual int Malachite_SetWriteCheckEnable(eRADAR_CHIP_TYPE chip, int on) = 0;
  virtual int Malachite_SetDefRegister(eRADAR_CHIP_TYPE chip, int count, const int32_t* values) = 0;
  virtual int Malachite_SetCacheDirtyRegisterToChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) = 0;
  virtual int Malachite_UpdateCacheDirtyRegisterFromChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) = 0;
  virtual int SetInterfaceType(eRADAR_CHIP_TYPE chip, int configInterface, int dspOutputType) = 0;
  virtual int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) = 0;
  virtual int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) = 0;
  virtual int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                   tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                    const tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                               int count, const tagRADAR_REGISTER_ITEM* items) = 0;
  // One acknowledged transaction; answers the result code.
  virtual uint16_t SendCommand(uint16_t commandId, const unsigned char* data, int length,
                               RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) = 0;
  // The frame written once; nothing is read. 0 or 0xA005.
  virtual uint16_t SendCommand_NoCheckAck(uint16_t commandId, const unsigned char* data, int length) = 0;
  virtual int SetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, const int32_t* values,
                           uint32_t timeoutMs) = 0;
  virtual int GetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, int32_t* values,
                           uint32_t timeoutMs) = 0;
  virtual int SetParameter_Custom(uint16_t commandId, uint16_t count, const uint16_t* ids, const int32_t* values,
                                  RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) = 0;
  virtual int GetParameter_Custom(uint16_t commandId, uint16_t count, const uint16_t* ids,
                                  RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) = 0;
  virtual int SetParameter_MultiValue(uint16_t commandId, uint16_t id, uint16_t count, const int32_t* values,
                                      uint32_t timeoutMs) = 0;
  virtual int GetParameter_MultiValue(uint16_t commandId, uint16_t id, int maxCount, int32_t* values,
                                      uint32_t timeoutMs) = 0;
};

// The protocol engine over one device's command channel. The serial,
// libusb and Talon4 devices derive from it (over their own IRadarDevice
// part); RadarProtocol_CreateInterface makes a free-standing one.
class CRadarProtocolDevice : public IRadarProtocol {
public:
  // device: the command channel (not owned; null sends nothing).
  explicit CRadarProtocolDevice(IRadarDevice* device);
  ~CRadarProtocolDevice() override;

  int OpenCmdMode(int retry, uint32_t version, uint32_t timeoutMs) override;
  int CloseCmdMode(uint32_t timeoutMs) override;
  int IsInCmdMode() override { return m_inCmdMode; }
  void CleanCmdBuffer(uint32_t ms) override;
  void EnableDumpProtocolBuffer(int on) override { m_dumpEnabled = on ? 1 : 0; }
  int IsDumpProtocolBufferEnable() override { return m_dumpEnabled; }
  int GetProtocolVersion() override { return m_protocolVersion; }
  int GetWriteBufferMaxSize() override { return m_bufferSize; }
  int ReadVersion() override;
  int WriteSerialNumber(const unsigned char* text, int length) override;
  int ReadSerialNumber() override;
  int SetDataTransferMode() override;
  int SetZTGMode() override;
  int SetVitalSignMode() override;
  int SetGRMode() override;
  int SetABDMode() override;
  int ReadFactoryConfig(int* o1, int* o2, int* o3, int* o4, int* o5, int* o6, int* o7) override;
  int UpdateFactoryResult(uint32_t result) override;
  int SetMCUDSRate(uint32_t rate) override;
  int EnableMCUDataWrapper(uint32_t on) override;
  int PrepareDataTransfer(uint32_t kind) override;
  int SetChipCount(uint32_t count) override;
  int SetChipAddress(const unsigned char addrs[4]) override;
  int SetRegisterBitType(uint32_t type) override;
  int SetUartBaudrate(uint32_t baud) override;
  int SetI2CBaudrate(uint32_t baud) override;
  int SetSPIBaudrate(uint32_t baud) override;
  int SetSPIChannels(uint32_t bits) override;
  int SetRegisterSegmentInfo(uint16_t index, uint16_t count) override;
  int SetMCUFunction(int id, int value) override;
  int SetCascadingMode(int a, int b, int c) override;
  int SetRxChannelBit(int chipCount, int bitsPerChip, const int32_t* masks) override;
  int SetNOPConfig(int enable, int b, int c, CPtrCtrl* list3, CPtrCtrl* list4) override;
  // Tourmaline front ends (commands 0x30-0x34): long-chain blocks of 72
  // channel and 4 global 16-bit registers per unit, sent as pair words (two
  // registers in one u32, the first in the upper half, little-endian) and
  // read back as big-endian u16; a wrong register count is refused before
  // anything is sent. An odd phase-shift register count sends its last two
  // data bytes as zero. Malachite chips (0x40-0x44, 0x50-0x52): register
  // lists with target chips, the board's register cache, multi-value
  // parameters and chip control; a read entry's value is its bytes 2 and 3
  // (big-endian). Lists of no items answer 1 and send nothing.
  int Tourmaline_WriteRegister_LongChainMode(uint16_t n, const uint16_t* channelRegs, int channelRegCount,
                                             const uint16_t* globalRegs, int globalRegCount) override;
  int Tourmaline_ReadRegister_LongChainMode(uint16_t n, uint16_t* channelRegs, int channelRegCount,
                                            uint16_t* globalRegs, int globalRegCount) override;
  int Tourmaline_SetTxRotation(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) override;
  int Tourmaline_SetPhaseShiftConfig(uint8_t flags, int enable, uint16_t count) override;
  int Tourmaline_SetPhaseShiftRegister(uint16_t first, const uint16_t* regs, int count) override;
  int Malachite_WriteRegisterItemList(uint16_t first, uint16_t second, int chipCount, const unsigned char* chipAddrs,
                                      int count, const tagRADAR_REGISTER_ITEM* items) override;
  int Malachite_ReadRegisterItemList(uint16_t first, uint16_t second, int chipCount, const unsigned char* chipAddrs,
                                     int count, tagRADAR_REGISTER_ITEM* items) override;
  int Malachite_WriteCacheRegisterItemList(uint8_t chip, int count, const tagRADAR_REGISTER_ITEM* items) override;
  int Malachite_ReadCacheRegisterItemList(uint8_t chip, int count, tagRADAR_REGISTER_ITEM* items) override;
  int Malachite_SetCacheRegisterItemListDirty(uint8_t chip, int count, const tagRADAR_REGISTER_ITEM* items) override;
  int Malachite_SetChipCount(int value) override;
  int Malachite_SwitchCtrlMode(int value) override;
  int Malachite_EnableVqqd(int value) override;
  int Malachite_SetSPIClock(int value) override;
  int Malachite_SetRFChannelEnable(int count, const int32_t* values) override;
  int Malachite_SetATTValue(int count, const int32_t* values) override;
  int Malachite_SetPSValue(int count, const int32_t* values) override;
  int Malachite_TriggerPDUpdate(int count, const int32_t* values) override;
  int Malachite_TriggerTSUpdate(int count, const int32_t* values) override;
  int Malachite_SetTSCompensation(int count, const int32_t* values) override;
  int Malachite_GetRFChannelEnable(int maxCount, int32_t* values) override;
  int Malachite_GetATTValue(int maxCount, int32_t* values) override;
  int Malachite_GetPSValue(int maxCount, int32_t* values) override;
  int Malachite_GetPDValue(int maxCount, int32_t* values) override;
  int Malachite_GetTSValue(int maxCount, int32_t* values) override;
  int Malachite_GetTSCompensation(int maxCount, int32_t* values) override;
  int Malachite_GetAdcDetectTimeUS(int maxCount, int32_t* values) override;
  int Malachite_ChipReset(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override;
  int Malachite_ApplyModify(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override;
  int Malachite_SetWriteCheckEnable(eRADAR_CHIP_TYPE chip, int on) override;
  int Malachite_SetDefRegister(eRADAR_CHIP_TYPE chip, int count, const int32_t* values) override;
  int Malachite_SetCacheDirtyRegisterToChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override;
  int Malachite_UpdateCacheDirtyRegisterFromChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override;
  int SetInterfaceType(eRADAR_CHIP_TYPE chip, int configInterface, int dspOutputType) override;
  // (bufferSize + (withChipAddr ? 0 : 2) - 14) / width, and / (2 x width)
  // for writes; width 4 for A32_D32, else 2.
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) override;
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) override;
  // Lists go out in packets of at most the maximum count, in order; the
  // first failed packet ends the list (earlier packets stay applied or
  // filled in). A count of 0 or no items answers 1 and sends nothing.
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                       const tagRADAR_REGISTER_ITEM* items) override;
  uint16_t SendCommand(uint16_t commandId, const unsigned char* data, int length, RadarCmdAckCheckFunc checker,
                       uint64_t context, uint32_t timeoutMs) override;
  uint16_t SendCommand_NoCheckAck(uint16_t commandId, const unsigned char* data, int length) override;
  int SetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, const int32_t* values,
                   uint32_t timeoutMs) override;
  int GetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, int32_t* values,
                   uint32_t timeoutMs) override;
  int SetParameter_Custom(uint16_t commandId, uint16_t count, const uint16_t* ids, const int32_t* values,
                          RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) override;
  int GetParameter_Custom(uint16_t commandId, uint16_t count, const uint16_t* ids, RadarCmdAckCheckFunc checker,
                          uint64_t context, uint32_t timeoutMs) override;
  int SetParameter_MultiValue(uint16_t commandId, uint16_t id, uint16_t count, const int32_t* values,
                              uint32_t timeoutMs) override;
  int GetParameter_MultiValue(uint16_t commandId, uint16_t id, int maxCount, int32_t* values,
                              uint32_t timeoutMs) override;

  // The version text ("Unknown" until ReadVersion succeeds), the serial
  // text (empty until ReadSerialNumber succeeds), and the two numbers of a
  // version-1 version answer.
  void GetVersionText(CBaseStringA* out) const;
  void GetSerialText(CBaseStringA* out) const;
  uint32_t GetVersionNumber(int which) const { return which == 0 ? m_versionNumber[0] : m_versionNumber[1]; }

protected:
  // One acknowledged transaction (the result code). name goes to the log.
  uint16_t SendCommand_Priv(const char* name, uint16_t commandId, const unsigned char* data, int length,
                            RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs);
  // The frame written once with a 100 ms write time-out: 0 or 0xA005.
  uint16_t SendCommand_NoCheckAck_Priv(const char* name, uint16_t commandId, const unsigned char* data, int length);
  uint16_t SetParameter_Priv(const char* name, uint16_t commandId, uint16_t count, const uint16_t* ids,
                             const int32_t* values, RadarCmdAckCheckFunc checker, uint64_t context,
                             uint32_t timeoutMs);
  uint16_t SetParameter_MultiValue_Priv(const char* name, uint16_t commandId, uint16_t id, uint16_t count,
                                        const int32_t* values, uint32_t timeoutMs);
  uint16_t GetParameter_MultiValue_Priv(const char* name, uint16_t commandId, uint16_t id, int maxCount,
                                        int32_t* values, uint32_t timeoutMs);
  uint16_t ReadRegisterItemList_Priv(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int n,
                                     tagRADAR_REGISTER_ITEM* items);
  uint16_t WriteRegisterItemList_Priv(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int n,
                                      const tagRADAR_REGISTER_ITEM* items);
  int HasConnectedDevice();

  // StartCmdMode of a protocol device: OpenCmdMode(retry 0); when that
  // fails, the device's CleanCmdBuffer(cleanMs) and OpenCmdMode(retry 1).
  int StartCmdModeWithRetry(uint32_t version, uint32_t timeoutMs, uint32_t cleanMs);

  // The handshake that ends the open of a protocol device: when any of
  // keepCmdMode, readVersion, readSerial is set, the device's StartCmdMode;
  // when that succeeded, ReadVersion and ReadSerialNumber as asked; then,
  // unless keepCmdMode, the device's StopCmdMode (also after a failed
  // StartCmdMode).
  struct tagOPEN_HANDSHAKE {
    int requested;  // a handshake was asked for
    int cmdModeOk;  // StartCmdMode succeeded (1 when none was asked for)
    int readsOk;    // every requested read succeeded
  };
  tagOPEN_HANDSHAKE RunOpenHandshake(uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                     uint32_t timeoutMs, uint32_t cleanMs);

private:
  int OpenCmdModeAttempt(uint32_t version, uint32_t timeoutMs);
  int SetSystemParameter(const char* name, uint16_t id, uint32_t value, uint32_t timeoutMs);
  // A command whose answer is the result code: 1 when it is 0, else 0.
  int SendAckedCommand(const char* name, uint16_t commandId, const unsigned char* data, int length,
                       uint32_t timeoutMs);
  // A Malachite register list read: on success the count 32-bit values of
  // the answer go into items[].value and it answers 1; else 0, items kept.
  int ReadMalachiteRegisterValues(const char* name, uint16_t commandId, const CBaseBuffer& data, int count,
                                  tagRADAR_REGISTER_ITEM* items);

  IRadarDevice* m_device;             // set at construction
  // The fields below are changed by the one thread that runs transactions.
  CBaseStringA m_versionText;         // "Unknown" until a version was read
  CBaseStringA m_serialText;
  uint32_t m_versionNumber[2] = {0, 0};
  int m_protocolVersion = 1;
  int m_bufferSize = 64;
  int m_inCmdMode = 0;
  int m_dumpEnabled = 0;
};

// The longest any transaction of the process waits for an acknowledgement,
// whatever its caller asked (0, the default: no ceiling). For tests and
// tools that must not wait seconds on a board that stays silent.
VRX_C_EXPORT void RadarProtocol_SetAckTimeoutCeiling(uint32_t ms);

// Frame and payload composers. Each sets the buffer's capacity and used
// length to the exact size, fills it and answers its first byte (null for
// a null buffer or a negative count). Little-endian throughout.
VRX_C_EXPORT IRadarProtocol* RadarProtocol_CreateInterface(IRadarDevice* device);
VRX_C_EXPORT void RadarProtocol_DeleteInterface(IRadarProtocol* protocol);
// {u16 commandId, data}: length + 2 bytes.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_WithBuffer(CBaseBuffer* buffer, uint16_t commandId,
                                                                    const unsigned char* data, int length);
// magic, u16 payloadLength, payload (starting with the command id), tail.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdFrame(CBaseBuffer* buffer, const unsigned char* payload,
                                                          int payloadLength);
// [u16 chip address] then per item its address (and for a write its value)
// in 2 bytes, or 4 for A32_D32.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_ReadWriteRegister(CBaseBuffer* buffer, int readOnly,
                                                                           eREGISTER_BITTYPE type, int withChipAddr,
                                                                           uint32_t chipAddr, int count,
                                                                           const tagRADAR_REGISTER_ITEM* items);
// {u16 first, u16 second, u16 chipCount, chipCount x u16 address, per item
// u32 address [u32 value]}.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(
    CBaseBuffer* buffer, int readOnly, uint16_t first, uint16_t second, int chipCount, const unsigned char* chipAddrs,
    int count, const tagRADAR_REGISTER_ITEM* items);
// {u16 chip address, per item u32 address [u32 value]}.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(
    CBaseBuffer* buffer, int readOnly, uint32_t chipAddr, int count, const tagRADAR_REGISTER_ITEM* items);
// count x {u16 id, u32 value}.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_SetParameter(CBaseBuffer* buffer, uint16_t count,
                                                                      const uint16_t* ids, const int32_t* values);
// count x u16 id.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_GetParameter(CBaseBuffer* buffer, uint16_t count,
                                                                      const uint16_t* ids);
// {u16 id, u16 count, count x u32}.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_SetParameter_MultiValue(CBaseBuffer* buffer, uint16_t id,
                                                                                 uint16_t count,
                                                                                 const int32_t* values);
// {u16 id}.
VRX_C_EXPORT unsigned char* RadarProtocol_ComposeCmdData_GetParameter_MultiValue(CBaseBuffer* buffer, uint16_t id);
