/*
 * Flat functions that let a caller holding only an IRadarDevice handle reach the protocol
 * operations of that device. Each call looks up the protocol part through ProtocolOf, forwards its
 * arguments to the method of matching name and hands back that method's result. Without a protocol
 * part nothing is forwarded and a fixed fallback comes back, 0 in most cases. No state is kept
 * between calls, so the lookup is repeated every time and the handle must still point to a live
 * object, because dynamic_cast reads it. Array pointers, counts and timeouts are passed on
 * unchecked, which leaves their validity to the caller and the device class.
 */
#include "procyra/control/RadarProtocolExports.h"

#include <cstdint>

namespace {

// The protocol part behind a handle; null for a null handle and for the
// kinds that have none (file, Talon2, USB adapter, network client, simulator).
IRadarProtocol* ProtocolOf(IRadarDevice* dev) { return dev ? dynamic_cast<CRadarProtocolDevice*>(dev) : nullptr; }

// Casting through uintptr_t first makes the widening unsigned. On a 32-bit build the pointer
// 0x80000000 becomes 0x0000000080000000, whereas a direct cast to a 64-bit integer may sign-extend
// on some compilers and yield a number that differs from the address. Only the address travels on;
// the object behind it is not copied here and stays owned by the caller.
uint64_t ContextValue(void* context) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context)); }

}  // namespace

// ------------------------------------------------------------------ protocol

void VRX_Interface_RadarDevice_Protocol_EnableDumpProtocolBuffer(IRadarDevice* dev, int enable) {
  // With no return value, a call on a handle that has no protocol part does nothing and the caller
  // gets no sign of it.
  if (IRadarProtocol* p = ProtocolOf(dev)) p->EnableDumpProtocolBuffer(enable);
}
// A result of 0 is ambiguous: it is the fallback for a handle without a protocol part as well as
// whatever the device reports as 0.
int VRX_Interface_RadarDevice_Protocol_IsDumpProtocolBufferEnable(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->IsDumpProtocolBufferEnable() : 0;
}
// The fallback 0 has to stay distinct from real version numbers if callers are to use this call to
// detect a missing protocol part.
int VRX_Interface_RadarDevice_Protocol_GetProtocolVersion(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->GetProtocolVersion() : 0;
}
int VRX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  // The fallback is 64 rather than 0, so a caller that splits data into pieces of this size still
  // gets a usable positive step. It also means that a result of 64 does not prove the handle has a
  // protocol part.
  return p ? p->GetWriteBufferMaxSize() : 64;
}
// The mode switches from here to SetABDMode take no argument beyond the handle: the choice of
// function is the choice of mode. Each is a separate method on the device, so a new mode needs
// both a method there and a wrapper here.
int VRX_Interface_RadarDevice_Protocol_SetDataTransferMode(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetDataTransferMode() : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetZTGMode(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetZTGMode() : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetVitalSignMode(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetVitalSignMode() : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetGRMode(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetGRMode() : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetABDMode(IRadarDevice* dev) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetABDMode() : 0;
}
// The result is a 16-bit code instead of the int used by the other calls, and the missing protocol
// part has its own code, RADAR_CMD_NO_PROTOCOL. Callers must compare against that constant and not
// assume that 0 stands for failure as it does elsewhere.
uint16_t VRX_Interface_RadarDevice_Protocol_SendCommand(IRadarDevice* dev, uint16_t commandId, const void* data,
                                                        int length, RadarCmdAckCheckFunc checker, void* context,
                                                        uint32_t timeoutMs) {
  IRadarProtocol* p = ProtocolOf(dev);
  // The payload is retyped from void to bytes without copying, and the context pointer is turned
  // into the 64-bit number that the device method takes in its place.
  return p ? p->SendCommand(commandId, static_cast<const unsigned char*>(data), length, checker, ContextValue(context),
                            timeoutMs)
           : RADAR_CMD_NO_PROTOCOL;
}
// This variant takes no checker, context or timeout, so the caller has no way to inspect a reply
// through it. The fallback code is the same as for SendCommand.
uint16_t VRX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(IRadarDevice* dev, uint16_t commandId,
                                                                   const void* data, int length) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SendCommand_NoCheckAck(commandId, static_cast<const unsigned char*>(data), length)
           : RADAR_CMD_NO_PROTOCOL;
}
// One count goes along with both ids and values, and nothing here compares it with the real array
// sizes. With a count of 3, for example, the caller should supply three ids and three values.
int VRX_Interface_RadarDevice_Protocol_SetParameter(IRadarDevice* dev, uint16_t commandId, uint16_t count,
                                                    const uint16_t* ids, const int32_t* values, uint32_t timeoutMs) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetParameter(commandId, count, ids, values, timeoutMs) : 0;
}
// Here values is the output buffer, hence not const. When there is no protocol part the buffer is
// left untouched, so the caller must look at the return value before reading it.
int VRX_Interface_RadarDevice_Protocol_GetParameter(IRadarDevice* dev, uint16_t commandId, uint16_t count,
                                                    const uint16_t* ids, int32_t* values, uint32_t timeoutMs) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->GetParameter(commandId, count, ids, values, timeoutMs) : 0;
}
// Same arguments as SetParameter plus a checker supplied by the caller. Its context is converted
// by ContextValue exactly as in SendCommand, so one checker can serve both paths.
int VRX_Interface_RadarDevice_Protocol_SetParameter_Custom(IRadarDevice* dev, uint16_t commandId, uint16_t count,
                                                           const uint16_t* ids, const int32_t* values,
                                                           RadarCmdAckCheckFunc checker, void* context,
                                                           uint32_t timeoutMs) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetParameter_Custom(commandId, count, ids, values, checker, ContextValue(context), timeoutMs) : 0;
}
// Unlike GetParameter there is no output array. The checker and its context are the only route
// among these arguments by which the values read could reach the caller.
int VRX_Interface_RadarDevice_Protocol_GetParameter_Custom(IRadarDevice* dev, uint16_t commandId, uint16_t count,
                                                           const uint16_t* ids, RadarCmdAckCheckFunc checker,
                                                           void* context, uint32_t timeoutMs) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->GetParameter_Custom(commandId, count, ids, checker, ContextValue(context), timeoutMs) : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetInterfaceType(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType,
                                                        int configInterface, int dspOutputType) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetInterfaceType(chipType, configInterface, dspOutputType) : 0;
}
// The int is converted to unsigned without a range check, so a negative rate wraps: -1 arrives at
// the device method as 4294967295.
int VRX_Interface_RadarDevice_Protocol_SetMCUDSRate(IRadarDevice* dev, int rate) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetMCUDSRate(static_cast<uint32_t>(rate)) : 0;
}
// The flag is not reduced to 0 or 1. An enable of 2 is passed on as 2, so callers should stick to
// 0 and 1.
int VRX_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(IRadarDevice* dev, int enable) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->EnableMCUDataWrapper(static_cast<uint32_t>(enable)) : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetMCUFunction(IRadarDevice* dev, uint16_t function, int value) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetMCUFunction(function, value) : 0;
}
// Separate from the Malachite_SetChipCount wrapper further down, which calls a different device
// method and keeps the value signed.
int VRX_Interface_RadarDevice_Protocol_SetChipCount(IRadarDevice* dev, int count) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetChipCount(static_cast<uint32_t>(count)) : 0;
}
// No length accompanies the array, so the caller must provide at least as many bytes as the device
// method reads.
int VRX_Interface_RadarDevice_Protocol_SetChipAddress(IRadarDevice* dev, const unsigned char* addresses) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetChipAddress(addresses) : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetRegisterBitType(IRadarDevice* dev, eREGISTER_BITTYPE bitType) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetRegisterBitType(static_cast<uint32_t>(bitType)) : 0;
}
// The UART, I2C and SPI wrappers differ only in the method they call. Each converts to unsigned,
// so a negative speed would turn into a very large one instead of being refused here.
int VRX_Interface_RadarDevice_Protocol_SetUartBaudrate(IRadarDevice* dev, int baud) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetUartBaudrate(static_cast<uint32_t>(baud)) : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetI2CBaudrate(IRadarDevice* dev, int baud) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetI2CBaudrate(static_cast<uint32_t>(baud)) : 0;
}
int VRX_Interface_RadarDevice_Protocol_SetSPIBaudrate(IRadarDevice* dev, int baud) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetSPIBaudrate(static_cast<uint32_t>(baud)) : 0;
}
// The three counts stay signed on the way through, in contrast to the unsigned conversion in
// SetChipCount.
int VRX_Interface_RadarDevice_Protocol_SetCascadingMode(IRadarDevice* dev, int chipCount, int txCount, int rxCount) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->SetCascadingMode(chipCount, txCount, rxCount) : 0;
}

// ------------------------------------------------------------------ Tourmaline

int VRX_Interface_RadarDevice_Protocol_Tourmaline_WriteRegister_LongChainMode(IRadarDevice* dev, uint16_t frontEndCount,
                                                                              const uint16_t* channelRegisters,
                                                                              int channelRegisterCount,
                                                                              const uint16_t* globalRegisters,
                                                                              int globalRegisterCount) {
  // Each register array has its own count, and the front-end count is passed separately. No
  // relation between the three numbers is checked here.
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Tourmaline_WriteRegister_LongChainMode(frontEndCount, channelRegisters, channelRegisterCount,
                                                       globalRegisters, globalRegisterCount)
           : 0;
}
// Mirror of the write call with the same argument order, but both arrays are now written to, so
// they must have room for the counts given. Neither is touched if the handle has no protocol part.
int VRX_Interface_RadarDevice_Protocol_Tourmaline_ReadRegister_LongChainMode(IRadarDevice* dev, uint16_t frontEndCount,
                                                                             uint16_t* channelRegisters,
                                                                             int channelRegisterCount,
                                                                             uint16_t* globalRegisters,
                                                                             int globalRegisterCount) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Tourmaline_ReadRegister_LongChainMode(frontEndCount, channelRegisters, channelRegisterCount,
                                                      globalRegisters, globalRegisterCount)
           : 0;
}
// All nine settings are plain ints, so the compiler cannot notice two that have been swapped, such
// as the chirp up and down times. Keep the order here, in the declaration and in the device method
// identical when changing any of them.
int VRX_Interface_RadarDevice_Protocol_Tourmaline_SetTxRotation(IRadarDevice* dev, int frontEndMask, int frontEndCount,
                                                                int chirpsPerFrame, int framePreTimeUS,
                                                                int frameNOPTimeUS, int chirpStartTimeUS,
                                                                int chirpUpTimeUS, int chirpDownTimeUS,
                                                                int chirpStopTimeUS) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Tourmaline_SetTxRotation(frontEndMask, frontEndCount, chirpsPerFrame, framePreTimeUS, frameNOPTimeUS,
                                         chirpStartTimeUS, chirpUpTimeUS, chirpDownTimeUS, chirpStopTimeUS)
           : 0;
}

// ------------------------------------------------------------------ Malachite

int VRX_Interface_RadarDevice_Protocol_Malachite_WriteRegisterItemList(IRadarDevice* dev, int first, int second,
                                                                       int chipCount, const unsigned char* chipAddrs,
                                                                       int count, const tagRADAR_REGISTER_ITEM* items) {
  // Both leading numbers are cut to 16 bits: 65536 becomes 0 and -1 becomes 65535. Callers should
  // keep them within 0 to 65535. chipCount belongs with chipAddrs, and count with items.
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_WriteRegisterItemList(static_cast<uint16_t>(first), static_cast<uint16_t>(second), chipCount,
                                                chipAddrs, count, items)
           : 0;
}
// The item list is not const here, unlike in the write call, so the caller must pass storage that
// may be modified. The two leading numbers are narrowed to 16 bits in the same way.
int VRX_Interface_RadarDevice_Protocol_Malachite_ReadRegisterItemList(IRadarDevice* dev, int first, int second,
                                                                      int chipCount, const unsigned char* chipAddrs,
                                                                      int count, tagRADAR_REGISTER_ITEM* items) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_ReadRegisterItemList(static_cast<uint16_t>(first), static_cast<uint16_t>(second), chipCount,
                                               chipAddrs, count, items)
           : 0;
}
// The cache calls address a single chip by one byte instead of taking a list of addresses, and no
// argument needs converting.
int VRX_Interface_RadarDevice_Protocol_Malachite_WriteCacheRegisterItemList(IRadarDevice* dev, unsigned char chip,
                                                                            int count,
                                                                            const tagRADAR_REGISTER_ITEM* items) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_WriteCacheRegisterItemList(chip, count, items) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_ReadCacheRegisterItemList(IRadarDevice* dev, unsigned char chip,
                                                                           int count, tagRADAR_REGISTER_ITEM* items) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_ReadCacheRegisterItemList(chip, count, items) : 0;
}
// Takes the items as const, so the caller's list is input only, even though the call concerns the
// state of cached registers.
int VRX_Interface_RadarDevice_Protocol_Malachite_SetCacheRegisterItemListDirty(IRadarDevice* dev, unsigned char chip,
                                                                               int count,
                                                                               const tagRADAR_REGISTER_ITEM* items) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetCacheRegisterItemListDirty(chip, count, items) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_SetChipCount(IRadarDevice* dev, int value) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetChipCount(value) : 0;
}
// The value is forwarded as a plain int with no range test, so an unsupported mode number can only
// be turned down by the device method.
int VRX_Interface_RadarDevice_Protocol_Malachite_SwitchCtrlMode(IRadarDevice* dev, int value) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SwitchCtrlMode(value) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_EnableVqqd(IRadarDevice* dev, int value) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_EnableVqqd(value) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_SetSPIClock(IRadarDevice* dev, int value) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetSPIClock(value) : 0;
}
// From here to SetTSCompensation the calls share one shape: a count and a read-only array of
// signed 32-bit values. Negative entries keep their sign on the way through.
int VRX_Interface_RadarDevice_Protocol_Malachite_SetRFChannelEnable(IRadarDevice* dev, int count,
                                                                    const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetRFChannelEnable(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_SetATTValue(IRadarDevice* dev, int count, const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetATTValue(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_SetPSValue(IRadarDevice* dev, int count, const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetPSValue(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_TriggerPDUpdate(IRadarDevice* dev, int count, const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_TriggerPDUpdate(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_TriggerTSUpdate(IRadarDevice* dev, int count, const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_TriggerTSUpdate(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_SetTSCompensation(IRadarDevice* dev, int count,
                                                                   const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetTSCompensation(count, values) : 0;
}
// The getters from here to GetAdcDetectTimeUS use the same shape with a writable array. The caller
// allocates room for count values, and on a handle without a protocol part the array keeps its old
// contents.
int VRX_Interface_RadarDevice_Protocol_Malachite_GetRFChannelEnable(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetRFChannelEnable(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_GetATTValue(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetATTValue(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_GetPSValue(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetPSValue(count, values) : 0;
}
// Reading does not call Malachite_TriggerPDUpdate first; a caller that wants an update triggered
// has to make that call itself. The same holds for GetTSValue and Malachite_TriggerTSUpdate.
int VRX_Interface_RadarDevice_Protocol_Malachite_GetPDValue(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetPDValue(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_GetTSValue(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetTSValue(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_GetTSCompensation(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetTSCompensation(count, values) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_GetAdcDetectTimeUS(IRadarDevice* dev, int count, int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_GetAdcDetectTimeUS(count, values) : 0;
}
// Chip type comes as the enum and is passed unchanged, while first and second are narrowed to 16
// bits, so values outside 0 to 65535 wrap.
int VRX_Interface_RadarDevice_Protocol_Malachite_ChipReset(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType, int first,
                                                           int second) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_ChipReset(chipType, static_cast<uint16_t>(first), static_cast<uint16_t>(second)) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_ApplyModify(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType, int first,
                                                             int second) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_ApplyModify(chipType, static_cast<uint16_t>(first), static_cast<uint16_t>(second)) : 0;
}
// The flag stays a signed int and is not normalised, so 0 and 1 are the values to use.
int VRX_Interface_RadarDevice_Protocol_Malachite_SetWriteCheckEnable(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType,
                                                                     int enable) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetWriteCheckEnable(chipType, enable) : 0;
}
int VRX_Interface_RadarDevice_Protocol_Malachite_SetDefRegister(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType, int count,
                                                                const int32_t* values) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetDefRegister(chipType, count, values) : 0;
}
// Chip type is an int in this signature and is cast to the enum without a check, so the caller
// must pass the number of a real eRADAR_CHIP_TYPE enumerator. The other two numbers are narrowed
// to 16 bits.
int VRX_Interface_RadarDevice_Protocol_Malachite_SetCacheDirtyRegisterToChip(IRadarDevice* dev, int chipType, int first,
                                                                             int second) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_SetCacheDirtyRegisterToChip(static_cast<eRADAR_CHIP_TYPE>(chipType),
                                                      static_cast<uint16_t>(first), static_cast<uint16_t>(second))
           : 0;
}
// Takes the same arguments and applies the same casts as the call above; only the device method
// differs. Keep the two signatures in step, since swapping one call for the other compiles without
// complaint.
int VRX_Interface_RadarDevice_Protocol_Malachite_UpdateCacheDirtyRegisterFromChip(IRadarDevice* dev, int chipType,
                                                                                  int first, int second) {
  IRadarProtocol* p = ProtocolOf(dev);
  return p ? p->Malachite_UpdateCacheDirtyRegisterFromChip(static_cast<eRADAR_CHIP_TYPE>(chipType),
                                                           static_cast<uint16_t>(first), static_cast<uint16_t>(second))
           : 0;
}
